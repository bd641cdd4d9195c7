// PNG reading and writing through stb (the implementations live in the system's libstb).
#include "platform/render/texture2d.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <filesystem>

#include "platform/core/mathf.h"

namespace apex {
namespace {

uint8_t ToByte(float v) { return static_cast<uint8_t>(Mathf::RoundToInt(Mathf::Clamp01(v) * 255)); }

// Drops the folders and the last extension only: "art/road.v2.png" becomes "road.v2".
std::string BaseName(const std::string& file) {
  return std::filesystem::path(file).stem().string();
}

}  // namespace

Texture2D::Texture2D(int width, int height, Color fill) {
  _width = std::max(1, width);
  _height = std::max(1, height);
  _pixels.resize(static_cast<size_t>(_width) * static_cast<size_t>(_height) * 4);
  const uint8_t rgba[4] = {ToByte(fill.r), ToByte(fill.g), ToByte(fill.b), ToByte(fill.a)};
  for (size_t i = 0; i < _pixels.size(); ++i) _pixels[i] = rgba[i % 4];
}

Result<std::shared_ptr<Texture2D>> Texture2D::LoadPng(const std::string& file) {
  int w = 0, h = 0, channels = 0;
  uint8_t* data = stbi_load(file.c_str(), &w, &h, &channels, 4);
  if (!data) {
    const char* why = stbi_failure_reason();
    return Error{file + ": cannot read PNG (" + std::string(why ? why : "unknown error") + ")"};
  }
  auto texture = std::make_shared<Texture2D>();
  texture->_width = w;
  texture->_height = h;
  texture->_pixels.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(data);
  texture->name = BaseName(file);
  return texture;
}

Result<std::shared_ptr<Texture2D>> Texture2D::LoadPngFromMemory(const uint8_t* bytes, size_t size,
                                                                const std::string& name) {
  // stb takes the length as an int, so a larger size is refused before the cast could turn it
  // negative.
  if (!bytes || size == 0 || size > static_cast<size_t>(INT32_MAX))
    return Error{name + ": cannot read PNG (no data)"};
  int w = 0, h = 0, channels = 0;
  uint8_t* data = stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &channels, 4);
  if (!data) {
    const char* why = stbi_failure_reason();
    return Error{name + ": cannot read PNG (" + std::string(why ? why : "unknown error") + ")"};
  }
  auto texture = std::make_shared<Texture2D>();
  texture->_width = w;
  texture->_height = h;
  texture->_pixels.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(data);
  texture->name = name;
  return texture;
}

Status Texture2D::WritePng(const std::string& file) const {
  if (_pixels.empty()) return Error{file + ": cannot write PNG (empty image)"};
  // The last argument is the row stride in bytes; rows have no padding, so a width of 1280 gives
  // 5120.
  if (!stbi_write_png(file.c_str(), _width, _height, 4, _pixels.data(), _width * 4))
    return Error{file + ": cannot write PNG"};
  return {};
}

Color Texture2D::GetPixel(int x, int y) const {
  // Must precede the clamps: with a width of 0 the upper bound would be -1, below the lower one,
  // which std::clamp does not allow.
  if (_pixels.empty()) return Color::clear();
  x = std::clamp(x, 0, _width - 1);
  y = std::clamp(y, 0, _height - 1);
  const uint8_t* p = &_pixels[(static_cast<size_t>(y) * _width + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

// Unlike GetPixel, coordinates outside the image are ignored. The version is not bumped, so call
// Apply after a batch of edits.
void Texture2D::SetPixel(int x, int y, const Color& c) {
  if (x < 0 || y < 0 || x >= _width || y >= _height || _pixels.empty()) return;
  uint8_t* p = &_pixels[(static_cast<size_t>(y) * _width + x) * 4];
  p[0] = ToByte(c.r);
  p[1] = ToByte(c.g);
  p[2] = ToByte(c.b);
  p[3] = ToByte(c.a);
}

bool Texture2D::SetPixels(int width, int height, std::vector<uint8_t> rgba) {
  // Checked before anything is assigned, so a refusal keeps the old image; 2 x 2 needs exactly 16
  // bytes.
  if (width < 1 || height < 1 ||
      rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
    return false;
  _width = width;
  _height = height;
  _pixels = std::move(rgba);
  MarkChanged();
  return true;
}

}  // namespace apex
