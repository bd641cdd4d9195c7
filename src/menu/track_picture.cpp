// Route reading, spline sampling and a small anti-aliased rasteriser for thick polylines.
#include "menu/track_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ai/waypoint_circuit.h"
#include "platform/core/mathf.h"
#include "platform/core/vector2.h"

namespace apex {
namespace {

// Turns a track scene's JSON into a picture of its route and a length text. RoutePoints and
// RoadWidth read the scene tree, Sample rounds the nodes into a closed curve, and Length and Draw
// work on those samples, not on the raw nodes. Draw fits the curve to the picture, gathers
// coverage masks for outline, road and start line with Stroke, then blends them into RGBA bytes.
// Nothing is kept between calls, so the caller passes each result on to the next step.
const Json* FindComponent(const Json& object, const char* type) {
  auto list = object.find("components");
  if (list == object.end() || !list->is_array()) return nullptr;
  for (const Json& c : *list)
    if (c.is_object() && c.value("type", "") == type) return &c;
  return nullptr;
}

/// Depth-first over every object of a scene file, children after their parent.
template <typename Fn>
void ForEachObject(const Json& objects, Fn&& fn) {
  if (!objects.is_array()) return;
  for (const Json& o : objects) {
    if (!o.is_object()) continue;
    fn(o);
    if (auto children = o.find("children"); children != o.end()) ForEachObject(*children, fn);
  }
}

// Takes [x, y, z] or an object with x, y and z, where an absent key counts as 0. On any other
// shape it returns false and leaves out untouched.
bool ReadVector(const Json& j, Vector3& out) {
  if (j.is_array() && j.size() == 3 && j[0].is_number() && j[1].is_number() && j[2].is_number()) {
    out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
    return true;
  }
  if (j.is_object()) {
    out = {j.value("x", 0.0f), j.value("y", 0.0f), j.value("z", 0.0f)};
    return true;
  }
  return false;
}

float DistanceToSegment(Vector2 p, Vector2 a, Vector2 b) {
  Vector2 ab = b - a;
  float len2 = Vector2::Dot(ab, ab);
  // A zero-length segment, as from two equal samples, has no direction; t = 0 then measures to the
  // point a instead of dividing by zero.
  float t = len2 > 0 ? Mathf::Clamp01(Vector2::Dot(p - a, ab) / len2) : 0;
  Vector2 closest = a + ab * t;
  return (p - closest).magnitude();
}

/// Coverage 0..1 of a line `width` pixels wide along a..b, kept as the maximum per pixel.
void Stroke(std::vector<float>& cover, int size, Vector2 a, Vector2 b, float width) {
  float half = width * 0.5f;
  // The box reaches one pixel past the line's half width to include the soft rim, and is clipped
  // to the picture, so a line wholly outside gives an empty loop.
  int x0 = std::max(0, static_cast<int>(std::floor(std::min(a.x, b.x) - half - 1)));
  int x1 = std::min(size - 1, static_cast<int>(std::ceil(std::max(a.x, b.x) + half + 1)));
  int y0 = std::max(0, static_cast<int>(std::floor(std::min(a.y, b.y) - half - 1)));
  int y1 = std::min(size - 1, static_cast<int>(std::ceil(std::max(a.y, b.y) + half + 1)));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      Vector2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
      // Coverage fades over one pixel around the line's border: at width 4, a distance of 1.5
      // gives 1, 2 gives 0.5 and 2.5 gives 0.
      float c = Mathf::Clamp01(half + 0.5f - DistanceToSegment(p, a, b));
      float& slot = cover[static_cast<size_t>(y) * static_cast<size_t>(size) + x];
      // Taking the maximum keeps joints even, since neighbouring segments overlap there and a sum
      // would darken the soft rim.
      slot = std::max(slot, c);
    }
}

}  // namespace

std::vector<Vector3> TrackPicture::RoutePoints(const Json& scene) {
  std::vector<Vector3> points;
  if (!scene.is_object()) return points;
  const Json* objects = scene.contains("objects") ? &scene["objects"] : nullptr;
  if (!objects) return points;
  ForEachObject(*objects, [&](const Json& o) {
    // The walk cannot be stopped, so later objects are skipped here: the first object in walk
    // order that yields a point supplies the whole route.
    if (!points.empty()) return;
    if (const Json* layout = FindComponent(o, "TrackLayout")) {
      if (auto list = layout->find("points"); list != layout->end() && list->is_array())
        for (const Json& p : *list) {
          Vector3 v;
          if (ReadVector(p, v)) points.push_back(v);
        }
    }
    // A route container that lists its nodes as children.
    if (points.empty() && FindComponent(o, "WaypointCircuit")) {
      if (auto children = o.find("children"); children != o.end() && children->is_array())
        for (const Json& child : *children) {
          Vector3 v;
          if (child.is_object() && child.contains("position") && ReadVector(child["position"], v))
            points.push_back(v);
        }
    }
  });
  return points;
}

// Walks the whole tree, so with several builders the last numeric roadWidth wins.
float TrackPicture::RoadWidth(const Json& scene) {
  float width = kDefaultRoadWidth;
  if (!scene.is_object() || !scene.contains("objects")) return width;
  ForEachObject(scene["objects"], [&](const Json& o) {
    if (const Json* builder = FindComponent(o, "TrackBuilder"))
      if (auto w = builder->find("roadWidth"); w != builder->end() && w->is_number())
        width = w->get<float>();
  });
  return width;
}

std::vector<Vector3> TrackPicture::Sample(const std::vector<Vector3>& points, int perSegment) {
  const int n = static_cast<int>(points.size());
  if (n < 3) return points;
  perSegment = std::max(1, perSegment);
  std::vector<Vector3> out;
  out.reserve(static_cast<size_t>(n * perSegment + 1));
  // Wraps indices both ways, as C++ % keeps the sign: with n = 5, -1 becomes (-1 + 5) % 5 = 4 and
  // 6 becomes 1.
  auto at = [&](int i) { return points[static_cast<size_t>(((i % n) + n) % n)]; };
  for (int i = 0; i < n; ++i)
    for (int s = 0; s < perSegment; ++s) {
      // t stops short of 1 because the next segment's t = 0 supplies that node; 5 nodes at 8 per
      // segment give 40 samples, plus the closing one.
      float t = static_cast<float>(s) / static_cast<float>(perSegment);
      out.push_back(WaypointCircuit::CatmullRom(at(i - 1), at(i), at(i + 1), at(i + 2), t));
    }
  out.push_back(out.front());
  return out;
}

// Sums straight chords in all three axes, so climbs count; fewer than two samples give 0.
float TrackPicture::Length(const std::vector<Vector3>& samples) {
  float length = 0;
  for (size_t i = 1; i < samples.size(); ++i) length += (samples[i] - samples[i - 1]).magnitude();
  return length;
}

std::string TrackPicture::LengthText(float metres) {
  char text[32];
  if (metres < 1000)
    std::snprintf(text, sizeof text, "%d m", static_cast<int>(std::lround(metres)));
  else
    std::snprintf(text, sizeof text, "%.1f km", static_cast<double>(metres) / 1000.0);
  return text;
}

std::shared_ptr<Texture2D> TrackPicture::Draw(const std::vector<Vector3>& samples, float roadWidth,
                                              int size) {
  if (samples.size() < 3 || size < 8) return nullptr;
  float minX = samples[0].x, maxX = minX, minZ = samples[0].z, maxZ = minZ;
  for (const Vector3& p : samples) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minZ = std::min(minZ, p.z);
    maxZ = std::max(maxZ, p.z);
  }
  const float fsize = static_cast<float>(size);
  const float margin = fsize * 0.08f;
  // The larger span sets one scale for both axes, keeping the track's proportions; the floor of 1
  // avoids dividing by zero when all samples coincide.
  const float extent = std::max({maxX - minX, maxZ - minZ, 1.0f});
  const float scale = (fsize - 2 * margin) / extent;
  // Centred; rows run top to bottom in the picture, so +z (up the picture) is a smaller row.
  const float offX = (fsize - (maxX - minX) * scale) * 0.5f;
  const float offZ = (fsize - (maxZ - minZ) * scale) * 0.5f;
  auto toPixels = [&](const Vector3& p) {
    return Vector2{offX + (p.x - minX) * scale, fsize - (offZ + (p.z - minZ) * scale)};
  };
  // Keeps long tracks legible: at size 512 a 1000-unit extent scales by about 0.43, so a 12-unit
  // road would be 5.2 pixels and is raised to 18.3. The outline then becomes about 24.7.
  const float road = std::max(roadWidth * scale, fsize / 28);
  const float edge = road + std::max(3.0f, road * 0.35f);

  const size_t count = static_cast<size_t>(size) * static_cast<size_t>(size);
  // Separate masks let the road be laid over the finished outline; painting segment by segment
  // would draw a later outline across earlier road.
  std::vector<float> edgeCover(count, 0), roadCover(count, 0), startCover(count, 0);
  for (size_t i = 1; i < samples.size(); ++i) {
    Vector2 a = toPixels(samples[i - 1]), b = toPixels(samples[i]);
    Stroke(edgeCover, size, a, b, edge);
    Stroke(roadCover, size, a, b, road);
  }
  // The start line across the road at the first node.
  Vector2 start = toPixels(samples[0]);
  Vector2 along = toPixels(samples[1]) - start;
  // If the first two samples coincide there is no direction to turn into a perpendicular, so the
  // start line is left out.
  if (along.sqrMagnitude() > 0) {
    along = along.normalized();
    Vector2 across{-along.y, along.x};
    Stroke(startCover, size, start - across * (edge * 0.65f), start + across * (edge * 0.65f),
           std::max(3.0f, road * 0.45f));
  }

  std::vector<uint8_t> rgba(count * 4, 0);
  for (size_t i = 0; i < count; ++i) {
    // Layers from the bottom: edge, road, start line, each over the one below.
    Color c{0, 0, 0, 0};
    // Source-over blending with colours not premultiplied by alpha, hence the division by outA;
    // the early return keeps clear pixels from dividing by zero.
    auto over = [&](const Color& top, float coverage) {
      float a = top.a * coverage;
      float outA = a + c.a * (1 - a);
      if (outA <= 0) return;
      c = {(top.r * a + c.r * c.a * (1 - a)) / outA, (top.g * a + c.g * c.a * (1 - a)) / outA,
           (top.b * a + c.b * c.a * (1 - a)) / outA, outA};
    };
    over(kEdge, edgeCover[i]);
    over(kRoad, roadCover[i]);
    over(kStart, startCover[i]);
    // Rounds rather than truncates, so 0.5 becomes 128, and clamps first so the value fits a byte.
    auto byte = [](float v) { return static_cast<uint8_t>(std::lround(Mathf::Clamp01(v) * 255)); };
    rgba[i * 4 + 0] = byte(c.r);
    rgba[i * 4 + 1] = byte(c.g);
    rgba[i * 4 + 2] = byte(c.b);
    rgba[i * 4 + 3] = byte(c.a);
  }
  auto picture = std::make_shared<Texture2D>(size, size);
  picture->SetPixels(size, size, std::move(rgba));
  return picture;
}

}  // namespace apex
