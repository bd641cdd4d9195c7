// Shared, immutable-by-default content loaded by path (clips, meshes, materials, texts).
#pragma once

#include <string>

namespace apex {

class Asset {
 public:
  virtual ~Asset() = default;
  /// Type name used in content files and error messages, e.g. "AudioClip".
  virtual const char* assetType() const = 0;
  std::string name;
  /// Content path without extension the asset was loaded from ("" when made in code).
  std::string path;
};

/// A text resource, e.g. "RacerNames": the file's whole text.
class TextAsset : public Asset {
 public:
  static constexpr const char* kAssetType = "TextAsset";
  const char* assetType() const override { return kAssetType; }
  std::string text;
};

}  // namespace apex
