// Ground grain from tileable value noise: a few octaves over a wrapping lattice, coloured per
// surface (asphalt gets light and dark aggregate flecks, grass blades, dirt stones and ruts).
#include "world/ground_textures.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>

namespace apex {
namespace {

// Sorts surface names into a few kinds and paints one square image per kind from hashed noise. Get
// looks the kind up in a cache and, on a miss, runs Pixel for each texel, packs the colours into
// bytes and keeps the texture. Pixel layers smooth noise that wraps at the image edges with a
// separate hash per pixel. Seeds are constants, so a kind is painted alike in every run.
enum class Kind { Asphalt, Grass, Dirt, Mud, Sand, Gravel, Concrete, Other };

// The first match wins, so the order of the tests decides mixed names: "Dirt Road" is Asphalt
// because "road" is tried before "dirt". An empty name falls through to Other.
Kind KindOf(std::string_view name) {
  std::string n(name);
  // Taking unsigned char keeps non-ASCII bytes from reaching std::tolower as negative values, for
  // which it is undefined.
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
  if (n.find("asphalt") != std::string::npos || n.find("road") != std::string::npos)
    return Kind::Asphalt;
  if (n.find("grass") != std::string::npos) return Kind::Grass;
  if (n.find("mud") != std::string::npos) return Kind::Mud;
  if (n.find("dirt") != std::string::npos) return Kind::Dirt;
  if (n.find("sand") != std::string::npos) return Kind::Sand;
  if (n.find("gravel") != std::string::npos) return Kind::Gravel;
  if (n.find("concrete") != std::string::npos) return Kind::Concrete;
  return Kind::Other;
}

/// A fixed hash of lattice point (x, y) with seed `s`, in 0..1.
float Hash(int x, int y, uint32_t s) {
  // The casts to unsigned make the multiplications wrap; signed overflow would be undefined.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               s * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  // The low 24 bits fit a float exactly, so dividing by their maximum reaches both 0 and 1.
  return static_cast<float>((h ^ (h >> 16)) & 0xffffffu) / 16777215.0f;
}

/// Value noise of period `cells` lattice cells across the image, smoothly interpolated.
float Noise(float u, float v, int cells, uint32_t seed) {
  float x = u * cells, y = v * cells;
  int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  float fx = x - x0, fy = y - y0;
  // Smoothstep has zero slope at 0 and 1, so no creases show along the lattice lines; 0.25 becomes
  // 0.156.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  // Wraps lattice indices, which makes the image tile: with 4 cells, index 4 reads point 0 and -1
  // reads point 3.
  auto at = [&](int i, int j) { return Hash(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed); };
  float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
  return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}

/// Octaves from `cells` up, each twice as fine and half as strong, 0..1.
float Fractal(float u, float v, int cells, int octaves, uint32_t seed) {
  float sum = 0, weight = 0, amp = 1;
  for (int o = 0; o < octaves; ++o) {
    // Doubling keeps a whole number of cells, so every octave still tiles. From 4 cells, three
    // octaves use 4, 8 and 16 with weights 1, 0.5 and 0.25, and the sum is divided by 1.75.
    sum += Noise(u, v, cells << o, seed + o) * amp;
    weight += amp;
    amp *= 0.5f;
  }
  return sum / weight;
}

Color Mix(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}
Color Scale(const Color& c, float f) { return {c.r * f, c.g * f, c.b * f, 1}; }

Color Pixel(Kind kind, float u, float v, int px, int py) {
  const float fine = Hash(px, py, 91);
  switch (kind) {
    case Kind::Asphalt: {
      float broad = Fractal(u, v, 4, 3, 11);
      Color c = Scale({0.32f, 0.32f, 0.34f, 1}, 0.85f + broad * 0.3f);
      if (fine > 0.93f) c = Scale(c, 1.35f);  // light aggregate
      if (fine < 0.06f) c = Scale(c, 0.7f);   // dark grains
      return c;
    }
    case Kind::Grass: {
      float broad = Fractal(u, v, 4, 3, 21);
      Color c = Mix({0.22f, 0.42f, 0.14f, 1}, {0.36f, 0.52f, 0.18f, 1}, broad);
      // Integer division gives rows 0 to 2 the same hash, so a streak is one pixel wide and three
      // high.
      float blade = Hash(px, py / 3, 23);  // short vertical streaks read as blades
      return Scale(c, 0.8f + blade * 0.35f);
    }
    case Kind::Dirt: {
      float broad = Fractal(u, v, 4, 4, 31);
      Color c = Mix({0.46f, 0.34f, 0.22f, 1}, {0.62f, 0.48f, 0.32f, 1}, broad);
      if (fine > 0.96f) c = Mix(c, {0.7f, 0.66f, 0.6f, 1}, 0.7f);  // pebbles
      return Scale(c, 0.9f + fine * 0.15f);
    }
    case Kind::Mud: {
      float broad = Fractal(u, v, 3, 4, 41);
      Color c = Mix({0.24f, 0.17f, 0.11f, 1}, {0.36f, 0.27f, 0.18f, 1}, broad);
      return Scale(c, 0.92f + fine * 0.1f);
    }
    case Kind::Sand: {
      float broad = Fractal(u, v, 4, 3, 51);
      return Scale(Mix({0.74f, 0.64f, 0.45f, 1}, {0.84f, 0.75f, 0.56f, 1}, broad),
                   0.93f + fine * 0.1f);
    }
    case Kind::Gravel: {
      // Starting at 32 cells makes patches of 8 and then 4 pixels in a 256-pixel image.
      float stones = Fractal(u, v, 32, 2, 61);
      return Scale({0.55f, 0.53f, 0.5f, 1}, 0.7f + stones * 0.5f);
    }
    case Kind::Concrete: {
      float broad = Fractal(u, v, 4, 4, 71);
      return Scale({0.62f, 0.62f, 0.6f, 1}, 0.88f + broad * 0.2f + fine * 0.05f);
    }
    case Kind::Other: break;
  }
  return Scale({0.6f, 0.6f, 0.6f, 1}, 0.9f + Fractal(u, v, 4, 3, 81) * 0.2f);
}

}  // namespace

// These constants are kept by hand beside Pixel's: grass is the midpoint of its two mix colours,
// so red 0.22 and 0.36 give 0.29. Change both together.
Color GroundTextures::BaseColor(std::string_view surface) {
  switch (KindOf(surface)) {
    case Kind::Asphalt: return {0.32f, 0.32f, 0.34f, 1};
    case Kind::Grass: return {0.29f, 0.47f, 0.16f, 1};
    case Kind::Dirt: return {0.54f, 0.41f, 0.27f, 1};
    case Kind::Mud: return {0.3f, 0.22f, 0.15f, 1};
    case Kind::Sand: return {0.79f, 0.7f, 0.5f, 1};
    case Kind::Gravel: return {0.55f, 0.53f, 0.5f, 1};
    case Kind::Concrete: return {0.62f, 0.62f, 0.6f, 1};
    case Kind::Other: break;
  }
  return {0.6f, 0.6f, 0.6f, 1};
}

std::shared_ptr<Texture2D> GroundTextures::Get(std::string_view surface) {
  // Kept to the end of the process and never destroyed: textures that die release their GPU
  // names through the renderer's queue, which static destruction may already have taken down.
  static auto* made = new std::map<Kind, std::shared_ptr<Texture2D>>();
  const Kind kind = KindOf(surface);
  // Keyed by kind, not name, so "Road" and "Asphalt" share one texture, named after whichever was
  // asked for first.
  std::shared_ptr<Texture2D>& slot = (*made)[kind];
  if (slot) return slot;
  std::vector<uint8_t> rgba(static_cast<size_t>(kSize) * kSize * 4);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Sampling at pixel centres keeps u and v strictly between 0 and 1.
      Color c = Pixel(kind, (x + 0.5f) / kSize, (y + 0.5f) / kSize, x, y);
      uint8_t* p = &rgba[(static_cast<size_t>(y) * kSize + x) * 4];
      // Adding 0.5 rounds instead of truncating: 0.32 gives 82, not 81.
      p[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255 + 0.5f);
      p[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255 + 0.5f);
      p[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255 + 0.5f);
      p[3] = 255;
    }
  slot = std::make_shared<Texture2D>(kSize, kSize);
  slot->SetPixels(kSize, kSize, std::move(rgba));
  slot->name = "Ground " + std::string(surface);
  slot->filterMode = FilterMode::Trilinear;
  slot->anisoLevel = 1;
  return slot;
}

}  // namespace apex
