// Engine start-up: the order matters — types and loaders before any content file is read.
#include "platform/app/engine_setup.h"

#include "platform/ads/local_ad_settings.h"
#include "platform/animation/animation_types.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_types.h"
#include "platform/content/asset_loaders.h"
#include "platform/content/content.h"
#include "platform/content/content_scene_loader.h"
#include "platform/core/component.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_material.h"
#include "platform/physics/register_physics_types.h"
#include "platform/render/material.h"
#include "platform/render/mesh_primitives.h"
#include "platform/render/quality_settings.h"
#include "platform/render/render_types.h"
#include "platform/render/texture2d.h"
#include "platform/store/store.h"
#include "platform/ui/ui_types.h"

namespace apex {
namespace {

// Reads an optional settings file: absent keeps the built-in defaults, broken is an error.
template <typename Apply>
Status ApplySettings(const char* relative, Apply apply) {
  // Only a missing file counts as success here. With any other status the code goes on to
  // ReadJson, so a file that exists but cannot be read or parsed comes back as an error.
  Content::Located found = Content::Locate(relative);
  if (found.status == Content::Located::Status::kMissing) return {};
  auto json = Content::ReadJson(relative);
  if (!json) return Error{json.error()};
  // The apply functions may throw while taking values out of the JSON. The catch turns that into
  // an Error that starts with the file's path, so start-up reports it like any other failure.
  try {
    return apply(json.value(), found.file);
  } catch (const std::exception& e) {
    return Error{found.file + ": " + e.what()};
  }
}

// Handed to Material::LoadJson so that materials get their textures through the loader registered
// for Texture2D. That loader returns a plain Asset, hence the cast, which gives null for an asset
// of another kind.
Result<std::shared_ptr<Texture2D>> LoadTexture(const std::string& path) {
  auto asset = AssetLoaders::Load(Texture2D::kAssetType, path);
  if (!asset) return Error{asset.error()};
  auto texture = std::dynamic_pointer_cast<Texture2D>(asset.value());
  if (!texture) return Error{"asset \"" + path + "\" is not a texture"};
  return texture;
}

}  // namespace

// The loader lambdas run when an asset is loaded, not here. The material loader may therefore be
// registered before the texture loader it depends on.
void EngineSetup::RegisterEngineTypes() {
  TypeRegistry::Register<Transform>();
  RegisterPhysicsTypes();
  RegisterRenderTypes();
  RegisterAnimationTypes();
  RegisterAudioTypes();
  RegisterUiTypes();

  // Each loader below repeats one pattern: the concrete result is either unwrapped and widened to
  // a shared Asset pointer, or its error text is passed on unchanged.
  AssetLoaders::Register(
      PhysicsMaterial::kAssetType, PhysicsMaterial::kFileExtension,
      [](const Json& json, const std::string& file) -> Result<std::shared_ptr<Asset>> {
        auto material = PhysicsMaterial::LoadJson(json, file);
        if (!material) return Error{material.error()};
        return std::shared_ptr<Asset>(material.value());
      });
  AssetLoaders::Register(
      Material::kAssetType, ".mat.json",
      [](const Json& json, const std::string& file) -> Result<std::shared_ptr<Asset>> {
        auto material = Material::LoadJson(json, file, LoadTexture);
        if (!material) return Error{material.error()};
        return std::shared_ptr<Asset>(material.value());
      });
  AssetLoaders::Register(
      Mesh::kAssetType, ".mesh.json",
      [](const Json& json, const std::string& file) -> Result<std::shared_ptr<Asset>> {
        auto mesh = MeshPrimitives::LoadJson(json, file);
        if (!mesh) return Error{mesh.error()};
        return std::shared_ptr<Asset>(mesh.value());
      });
  // RegisterFile loaders receive the path instead of parsed JSON, because these formats are binary
  // and read by their own decoders.
  AssetLoaders::RegisterFile(Texture2D::kAssetType, ".png",
                             [](const std::string& file) -> Result<std::shared_ptr<Asset>> {
                               auto texture = Texture2D::LoadPng(file);
                               if (!texture) return Error{texture.error()};
                               return std::shared_ptr<Asset>(texture.value());
                             });
  // Both extensions lead to one loader, since AudioClip::Decode picks the decoder from the file's
  // first bytes and not from its extension.
  AssetLoaders::RegisterFile(AudioClip::kAssetType, ".ogg|.wav",
                             [](const std::string& file) -> Result<std::shared_ptr<Asset>> {
                               auto clip = AudioClip::LoadFile(file);
                               if (!clip) return Error{clip.error()};
                               return std::shared_ptr<Asset>(clip.value());
                             });
}

// Stops at the first failure. Settings applied before it stay in force, so an error does not mean
// that nothing changed.
Status EngineSetup::LoadSettings() {
  if (Status s = ApplySettings("settings/physics.json", Physics::LoadSettings); !s) return s;
  if (Status s = ApplySettings("settings/input.json", Input::LoadSettings); !s) return s;
  if (Status s = ApplySettings("settings/quality.json", QualitySettings::LoadJson); !s) return s;
  if (Status s = ApplySettings("settings/ads.json", LocalAdSettings::LoadJson); !s) return s;
  return {};
}

// Content must be configured before LoadSettings, which finds its files through it. An error
// return leaves the steps after it undone: a broken settings file means neither the scene loader
// nor the save store is set.
Status EngineSetup::Init(const EngineOptions& options) {
  RegisterEngineTypes();
  Content::Configure(options.argv0, options.userContent);
  // One of the two roots is enough; start-up fails only when both are empty.
  if (Content::bundledRoot().empty() && Content::userRoot().empty())
    return Error{"no content folder found (looked next to the executable and in the source tree)"};
  if (Status s = LoadSettings(); !s) return s;
  ContentSceneLoader::Install();

  // Only this exact text selects the memory store. An empty path takes the default location, and
  // other text is used as the file path.
  if (options.savePath == ":memory:") {
    Store::SetMain(Store::OpenMemory());
  } else {
    Store::SetMain(Store::OpenFile(options.savePath.empty() ? Store::DefaultPath()
                                                            : options.savePath));
  }
  return {};
}

}  // namespace apex
