// An RGBA8 image held in memory (PNG files or made in code) that the renderer uploads on demand.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/result.h"
#include "platform/render/texture.h"

namespace apex {

class Texture2D : public Texture {
 public:
  static constexpr const char* kAssetType = "Texture2D";
  const char* assetType() const override { return kAssetType; }

  Texture2D() = default;
  /// A width x height image filled with `fill`; sizes below 1 become 1.
  Texture2D(int width, int height, Color fill = Color::white());

  /// Reads a PNG (any channel count, expanded to RGBA); the error names the file.
  static Result<std::shared_ptr<Texture2D>> LoadPng(const std::string& file);
  /// Decodes PNG bytes; `name` is used for the asset name and in the error.
  static Result<std::shared_ptr<Texture2D>> LoadPngFromMemory(const uint8_t* data, size_t size,
                                                              const std::string& name);
  /// Writes the pixels as a PNG file.
  Status WritePng(const std::string& file) const;

  /// Pixel at x, y (0, 0 is the first row of the file); clamped to the image.
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, const Color& c);
  /// Four bytes per pixel, rows top to bottom as in the file.
  const std::vector<uint8_t>& pixels() const { return _pixels; }
  /// Replaces the image; `rgba` must hold width * height * 4 bytes, otherwise nothing changes.
  bool SetPixels(int width, int height, std::vector<uint8_t> rgba);
  /// Marks the pixels as changed so the next draw re-uploads them.
  void Apply() { MarkChanged(); }

 private:
  std::vector<uint8_t> _pixels;
};

}  // namespace apex
