// Listing and reading the content folders' vehicles and tracks for the menu.
#include "menu/menu_catalog.h"

#include <algorithm>
#include <memory>

#include "data/menu_track_info.h"
#include "data/menu_vehicle_info.h"
#include "menu/showroom_model.h"
#include "menu/track_picture.h"
#include "platform/content/asset_loaders.h"
#include "platform/content/content.h"
#include "platform/content/resources.h"
#include "platform/core/debug.h"
#include "platform/core/runtime.h"
#include "platform/core/scene.h"
#include "platform/core/type_info.h"

namespace apex {
namespace {

// Builds the menu's lists of vehicles and tracks from the content folders, leaving out those the
// caller already knows. Vehicles are loaded as resources, while tracks are read as scene JSON and
// searched for a race and an optional info entry, without loading the scene itself. Both lists
// pass through the same shop sort before they are returned. The showroom model and a track's
// missing length and picture are made separately, one entry at a time.
constexpr const char* kVehicleFolder = "resources/PlayerVehicles";
constexpr const char* kResourcePrefix = "PlayerVehicles/";

bool FromUserFolder(const std::string& relative) {
  const std::string& user = Content::userRoot();
  // An empty root would be a prefix of every path, marking all content as the user's.
  if (user.empty()) return false;
  Content::Located found = Content::Locate(relative);
  return found.status == Content::Located::Status::kFound && found.file.rfind(user, 0) == 0;
}

/// Field loading for an info component read straight from a scene file: assets load as they do
/// in a scene, refs are refused (an info has none).
class InfoLoadContext : public LoadContext {
 public:
  // DeferRef cannot return a failure, so the first one is kept here for ReadTrackInfo to check
  // once the fields are loaded.
  std::string refError;
  void DeferRef(const Json&, const std::string& jsonPath, RefRequest) override {
    if (refError.empty()) refError = jsonPath + ": a ref cannot be used here";
  }
  Result<std::shared_ptr<Asset>> LoadAsset(const Json& entry, std::string_view assetType,
                                           const std::string& jsonPath) override {
    if (!entry.is_object() || !entry.contains("asset") || !entry["asset"].is_string())
      return Error{reflection::Mismatch(jsonPath, "{\"asset\": path}", entry).error()};
    auto asset = AssetLoaders::Load(assetType, entry["asset"].get<std::string>());
    if (!asset) return Error{jsonPath + ": " + asset.error()};
    return asset;
  }
};

struct SceneFacts {
  bool hasRace = false;
  // Points into the parsed scene, so the JSON must outlive these facts.
  const Json* info = nullptr;  ///< the MenuTrackInfo entry
  std::string infoPath;        ///< its JSON pointer
};

// Walks the object tree depth first, an object's components before its children, and collects the
// facts in one pass. The path grows with each level, as in "/objects/2/children/0/components/1",
// so that a later field error can name its exact place.
void Scan(const Json& objects, const std::string& path, SceneFacts& facts) {
  if (!objects.is_array()) return;
  for (size_t i = 0; i < objects.size(); ++i) {
    const Json& o = objects[i];
    if (!o.is_object()) continue;
    std::string here = path + "/" + std::to_string(i);
    if (auto list = o.find("components"); list != o.end() && list->is_array())
      for (size_t k = 0; k < list->size(); ++k) {
        const Json& c = (*list)[k];
        if (!c.is_object()) continue;
        std::string type = c.value("type", "");
        if (type == "RaceManager") facts.hasRace = true;
        // The first info met wins; later ones are ignored.
        if (type == "MenuTrackInfo" && !facts.info) {
          facts.info = &c;
          facts.infoPath = here + "/components/" + std::to_string(k);
        }
      }
    if (auto children = o.find("children"); children != o.end())
      Scan(*children, here + "/children", facts);
  }
}

/// The info's fields as the scene gives them, on a component of a scene that never runs.
Status ReadTrackInfo(const Json& entry, const std::string& path, MenuTrackInfo& info) {
  // Stops at the first bad field, which leaves the info partly filled, so callers must drop it on
  // an error.
  InfoLoadContext context;
  for (auto it = entry.begin(); it != entry.end(); ++it) {
    // These two keys describe the component entry itself, not the info's own fields.
    if (it.key() == "type" || it.key() == "enabled") continue;
    const TypeInfo* owner = nullptr;
    const FieldInfo* field = MenuTrackInfo::StaticType().FindField(it.key(), &owner);
    std::string fieldPath = path + "/" + it.key();
    if (!field) return Error{fieldPath + ": unknown field"};
    // A field may be declared by a base type, so its owner converts the info's address before the
    // load writes through it.
    if (Status s = field->load(owner->toSelf(&info), it.value(), context, fieldPath); !s) return s;
  }
  if (!context.refError.empty()) return Error{context.refError};
  return {};
}

// The flag in each pair tells user content from bundled. A bundled entry at 900 therefore comes
// before a user one at 100; within a group the cheaper comes first, then the name decides, and
// full ties keep their listing order.
template <typename Entry>
void SortForShop(std::vector<std::pair<bool, Entry>>& found) {
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return !a.first;  // bundled before user content
    if (a.second.price != b.second.price) return a.second.price < b.second.price;
    return a.second.name < b.second.name;
  });
}

}  // namespace

std::vector<MenuManager::MenuVehicle> MenuCatalog::ContentVehicles(
    const std::vector<std::string>& known) {
  std::vector<std::pair<bool, MenuManager::MenuVehicle>> found;
  for (const std::string& resource : Content::List(kVehicleFolder, ".json")) {
    // Compared by resource name, not by the name shown, and before loading, so known vehicles cost
    // nothing here.
    if (std::find(known.begin(), known.end(), resource) != known.end()) continue;
    SceneObject* source = Resources::Load<SceneObject>(kResourcePrefix + resource);
    if (!source) continue;
    MenuManager::MenuVehicle v;
    v.resourceName = resource;
    v.name = MenuVehicleInfo::MenuName(*source, resource);
    if (auto* info = source->GetComponent<MenuVehicleInfo>()) {
      v.price = info->price;
      v.unlocked = info->unlocked;
      v.speed = info->speed;
      v.acceleration = info->acceleration;
      v.handling = info->handling;
      v.braking = info->braking;
    } else {
      // Without an info the vehicle is still offered, unlocked and with the same middling rating
      // in all four columns.
      v.unlocked = true;
      v.speed = v.acceleration = v.handling = v.braking = 0.5f;
    }
    found.emplace_back(FromUserFolder(std::string(kVehicleFolder) + "/" + resource + ".json"), v);
  }
  SortForShop(found);
  std::vector<MenuManager::MenuVehicle> out;
  for (auto& [user, v] : found) out.push_back(std::move(v));
  return out;
}

std::vector<MenuManager::MenuTrack> MenuCatalog::ContentTracks(
    const std::vector<std::string>& known) {
  std::vector<std::pair<bool, MenuManager::MenuTrack>> found;
  // Made when the first info needs it and reused for later tracks; it owns the holders until the
  // listing ends.
  std::unique_ptr<Scene> scratch;
  for (const std::string& scene : Content::List("scenes", ".scene.json")) {
    if (std::find(known.begin(), known.end(), scene) != known.end()) continue;
    const std::string relative = "scenes/" + scene + ".scene.json";
    auto json = Content::ReadJson(relative);
    if (!json) continue;  // the scene is refused when loaded too; the menu leaves it out
    SceneFacts facts;
    if (json.value().is_object() && json.value().contains("objects"))
      Scan(json.value()["objects"], "/objects", facts);
    // Scenes without a race, such as a menu, are no tracks, even when they carry an info.
    if (!facts.hasRace) continue;
    MenuManager::MenuTrack t;
    t.sceneName = scene;
    // The scene's file name serves as the title unless the info gives a name of its own.
    t.name = scene;
    t.unlocked = true;
    if (facts.info) {
      if (!scratch) scratch = Runtime::MakeTemplateScene("MenuCatalog");
      SceneObject* holder = SceneObject::CreateIn(*scratch, scene, nullptr, false);
      auto* info = holder->AddComponent<MenuTrackInfo>();
      // A broken info drops the whole track, with the file and field logged, rather than listing
      // it with half its values.
      if (Status read = ReadTrackInfo(*facts.info, facts.infoPath, *info); !read) {
        Debug::LogError(Content::Locate(relative).file + ": " + read.error());
        continue;
      }
      if (!info->name.empty()) t.name = info->name;
      t.trackLength = info->trackLength;
      t.image = info->image;
      t.raceType = info->raceType;
      t.aiDifficulty = info->aiDifficulty;
      t.laps = info->laps;
      t.aiCount = info->aiCount;
      t.price = info->price;
      t.unlocked = info->unlocked;
    }
    found.emplace_back(FromUserFolder(relative), t);
  }
  SortForShop(found);
  std::vector<MenuManager::MenuTrack> out;
  for (auto& [user, t] : found) out.push_back(std::move(t));
  return out;
}

// The entry is changed only once the source is found, so a false return leaves it as it was. A
// vehicle without an info passes no body or rims to the builder.
bool MenuCatalog::BuildModel(MenuManager::MenuVehicle& entry, Transform* parent) {
  SceneObject* source = Resources::Load<SceneObject>(kResourcePrefix + entry.resourceName);
  if (!source) {
    Debug::LogError("Menu: no player vehicle \"" + entry.resourceName + "\" for " + entry.name);
    return false;
  }
  auto* info = source->GetComponent<MenuVehicleInfo>();
  ShowroomModel::Built built = ShowroomModel::Build(*source, parent, entry.resourceName,
                                                    info ? info->vehicleBody.get() : nullptr,
                                                    info ? info->VehicleRims.get() : nullptr);
  entry.vehicle = built.root->transform();
  entry.vehicleBody = built.body;
  entry.VehicleRims = built.rims;
  return true;
}

// Fills only what is missing, so a length or picture the entry already has is kept. When both are
// there the scene is not read at all, and when it cannot be read the entry stays unchanged.
void MenuCatalog::CompleteTrack(MenuManager::MenuTrack& entry) {
  if (entry.image && !entry.trackLength.empty()) return;
  auto json = Content::ReadJson("scenes/" + entry.sceneName + ".scene.json");
  if (!json) return;
  std::vector<Vector3> route = TrackPicture::Sample(TrackPicture::RoutePoints(json.value()));
  // Fewer than three points enclose no circuit to measure or draw.
  if (route.size() < 3) return;
  if (entry.trackLength.empty())
    entry.trackLength = TrackPicture::LengthText(TrackPicture::Length(route));
  if (!entry.image)
    entry.image = TrackPicture::Draw(route, TrackPicture::RoadWidth(json.value()), kPictureSize);
}

}  // namespace apex
