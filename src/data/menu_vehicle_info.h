// What the menu shows and sells of a player vehicle, kept on the vehicle's resource; on the
// player's vehicle in a race it puts on the body colour and rims the player applied in the menu.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/render/material.h"

namespace apex {

class MenuVehicleInfo : public Component {
  APEX_COMPONENT(MenuVehicleInfo)

 public:
  /// Shown in the menu, and the store key of the vehicle's unlock flag and applied looks; empty
  /// takes the name of the vehicle's resource (the menu and the race's preferences loader fill
  /// it in).
  std::string name;
  int price = 0;          ///< purchase price in currency
  bool unlocked = false;  ///< owned from the first run
  /// Stat bars, 0 to 1.
  float speed = 0.5f, acceleration = 0.5f, handling = 0.5f, braking = 0.5f;
  /// The shared materials of the model whose main texture the body colours and the rims
  /// replace; every renderer of the vehicle using one of them takes the applied look.
  std::shared_ptr<Material> vehicleBody;
  std::shared_ptr<Material> VehicleRims;

  static void Reflect(TypeBuilder<MenuVehicleInfo>& t) {
    t.Field("name", &MenuVehicleInfo::name)
        .Field("price", &MenuVehicleInfo::price)
        .Field("unlocked", &MenuVehicleInfo::unlocked)
        .Field("speed", &MenuVehicleInfo::speed)
        .Field("acceleration", &MenuVehicleInfo::acceleration)
        .Field("handling", &MenuVehicleInfo::handling)
        .Field("braking", &MenuVehicleInfo::braking)
        .Field("vehicleBody", &MenuVehicleInfo::vehicleBody)
        .Field("VehicleRims", &MenuVehicleInfo::VehicleRims);
  }

  /// On the "Player"-tagged vehicle: the looks stored for this vehicle, each on a material of
  /// its own.
  void Start() override;

  /// The menu name of the vehicle `root` loaded from resources/PlayerVehicles/`resourceName`:
  /// its info's `name`, else the resource name.
  static std::string MenuName(const SceneObject& root, std::string_view resourceName);
  /// Store keys of the applied looks' textures (content paths), next to the index keys
  /// "CurrentBodyColor" / "CurrentRim" + name the menu keeps.
  static std::string BodyTextureKey(std::string_view vehicleName);
  static std::string RimTextureKey(std::string_view vehicleName);
  /// Puts `to` in place of the shared material `from` in every renderer slot under `root` and
  /// in every material user's (a generated model's) materials; returns the number of uses
  /// changed.
  static int ReplaceMaterial(SceneObject& root, const Material* from,
                             const std::shared_ptr<Material>& to);
  /// Makes `material` show `texture`: the texture carries the paint's own colour, so the tint
  /// becomes white (alpha kept).
  static void PaintWith(Material& material, std::shared_ptr<Texture> texture);
};

}  // namespace apex
