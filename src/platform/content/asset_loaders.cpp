// Asset loader registry, the path cache, and the built-in text asset loader.
#include "platform/content/asset_loaders.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "platform/content/content.h"

namespace apex {
namespace {

struct Loader {
  std::string extension;
  JsonAssetLoader fromJson;
  FileAssetLoader fromFile;
};

Result<std::shared_ptr<Asset>> LoadTextAsset(const std::string& file) {
  auto text = Content::ReadFile(file);
  if (!text) return Error{text.error()};
  auto asset = std::make_shared<TextAsset>();
  asset->text = std::move(text.value());
  return std::shared_ptr<Asset>(std::move(asset));
}

struct Registry {
  std::map<std::string, Loader, std::less<>> loaders;
  /// Keyed by (asset type, path): the same path may name assets of different types.
  std::map<std::pair<std::string, std::string>, std::shared_ptr<Asset>> cache;
  /// Assets being loaded now, to refuse a loader that asks for its own file again.
  std::vector<std::pair<std::string, std::string>> loading;

  Registry() { loaders[TextAsset::kAssetType] = Loader{".txt", nullptr, LoadTextAsset}; }
};

// Never destroyed: assets may hold device resources that must not be freed after the
// devices have shut down at exit.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

}  // namespace

void AssetLoaders::Register(std::string assetType, std::string extension, JsonAssetLoader loader) {
  TheRegistry().loaders[std::move(assetType)] = Loader{std::move(extension), std::move(loader), {}};
}

void AssetLoaders::RegisterFile(std::string assetType, std::string extension,
                                FileAssetLoader loader) {
  TheRegistry().loaders[std::move(assetType)] = Loader{std::move(extension), {}, std::move(loader)};
}

bool AssetLoaders::Has(std::string_view assetType) {
  return TheRegistry().loaders.find(assetType) != TheRegistry().loaders.end();
}

std::string AssetLoaders::ExtensionOf(std::string_view assetType) {
  auto it = TheRegistry().loaders.find(assetType);
  return it == TheRegistry().loaders.end() ? "" : it->second.extension;
}

Result<std::shared_ptr<Asset>> AssetLoaders::Load(std::string_view assetType,
                                                  std::string_view path) {
  Registry& registry = TheRegistry();
  if (!Content::IsSafePath(path)) return Error{"refused path " + Quoted(path)};
  auto loaderIt = registry.loaders.find(assetType);
  if (loaderIt == registry.loaders.end())
    return Error{"no loader for asset type " + Quoted(assetType)};
  std::pair<std::string, std::string> key{std::string(assetType), std::string(path)};
  if (auto cached = registry.cache.find(key); cached != registry.cache.end()) return cached->second;
  if (std::find(registry.loading.begin(), registry.loading.end(), key) != registry.loading.end())
    return Error{"asset " + Quoted(path) + " needs itself while loading"};

  // Copy the loader: a loader may register others or load further assets meanwhile.
  Loader loader = loaderIt->second;
  // An extension list such as ".ogg|.wav" is tried in order; the first file found wins.
  Content::Located found;
  for (size_t start = 0; start <= loader.extension.size();) {
    size_t bar = loader.extension.find('|', start);
    if (bar == std::string::npos) bar = loader.extension.size();
    found = Content::Locate(std::string(path) + loader.extension.substr(start, bar - start));
    if (found.status != Content::Located::Status::kMissing) break;
    start = bar + 1;
  }
  if (found.status == Content::Located::Status::kRefused)
    return Error{"refused path " + Quoted(path)};
  if (found.status == Content::Located::Status::kMissing)
    return Error{"missing asset " + Quoted(path)};

  registry.loading.push_back(key);
  Result<std::shared_ptr<Asset>> loaded = Error{""};
  // A loader's fault in a file (a JSON value read as the wrong type) is that file's error.
  try {
    if (loader.fromJson) {
      auto text = Content::ReadFile(found.file);
      auto json =
          text ? Content::ParseJson(text.value(), found.file) : Result<Json>(Error{text.error()});
      loaded = json ? loader.fromJson(json.value(), found.file)
                    : Result<std::shared_ptr<Asset>>(Error{json.error()});
    } else {
      loaded = loader.fromFile(found.file);
    }
  } catch (const std::exception& e) {
    loaded = Error{found.file + ": " + e.what()};
  }
  registry.loading.erase(std::find(registry.loading.begin(), registry.loading.end(), key));
  if (!loaded) return loaded;
  std::shared_ptr<Asset> asset = loaded.value();
  if (!asset) return Error{found.file + ": the " + key.first + " loader made nothing"};
  asset->path = key.second;
  if (asset->name.empty()) {
    size_t slash = key.second.rfind('/');
    asset->name = slash == std::string::npos ? key.second : key.second.substr(slash + 1);
  }
  registry.cache[key] = asset;
  return asset;
}

bool AssetLoaders::IsCached(std::string_view assetType, std::string_view path) {
  return TheRegistry().cache.count({std::string(assetType), std::string(path)}) > 0;
}

void AssetLoaders::ClearCache() { TheRegistry().cache.clear(); }

}  // namespace apex
