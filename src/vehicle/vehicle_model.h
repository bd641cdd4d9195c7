// A vehicle's look, made when it wakes in a scene that is drawn: body panels, glass, trim and
// lamps (or a bike's panels, frame, engine, exhausts and front end) and, on every visual wheel,
// a tyre and a rim, and dials with their needles, one mesh per material so a vehicle is a handful of draws. Headless runs and
// templates build nothing; the colliders and everything the simulation reads stay as they are.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/render/material.h"
#include "platform/render/material_user.h"
#include "vehicle/vehicle_meshes.h"

namespace apex {

class VehicleModel : public Component, public MaterialUser {
  APEX_COMPONENT(VehicleModel)

 public:
  VehicleStyle style = VehicleStyle::Coupe;
  float length = 4.3f;      ///< car body, bumper to bumper, metres
  float width = 1.8f;       ///< car body, side to side
  float roofHeight = 1.4f;  ///< top of a car's roof above the ground
  float wheelRadius = 0.33f, wheelWidth = 0.24f;

  /// Gets the body's meshes as children "Paint", "Glass" and "Trim" (the vehicle's root when
  /// empty). On a motorbike this is the leaning chassis.
  Ref<Transform> body;
  /// Motorbikes: the handlebars, which get the fork, yoke, bars and front fender ("FrontEnd").
  Ref<Transform> frontEnd;
  /// Cars: the steering wheel the controller turns; gets its rim and spokes ("Rim").
  Ref<Transform> steeringWheel;
  /// The groups shown while the lamps are lit; each gets its lit lenses ("Glow").
  Ref<SceneObject> headLights, brakeLights;
  /// The instrument needles (optional), each turning round its own z; each gets its "Needle",
  /// and a dial round its pivot goes into the mesh of the part it hangs on (the front end on a
  /// motorbike's bars, the body's "Trim" otherwise).
  Ref<Transform> speedNeedle, rpmNeedle;
  float dialRadius = 0.05f;  ///< metres
  /// The visual wheels the controller turns; each gets a "Tyre" and a "Rim".
  std::vector<Ref<Transform>> wheels;

  std::shared_ptr<Material> paint, glass, trim, headLightGlow, brakeLightGlow, tyre, rim;

  static void Reflect(TypeBuilder<VehicleModel>& t);

  void Awake() override;
  /// Makes the meshes now (once); false when there is nothing to make them from.
  bool Build();
  bool built() const { return _built; }
  /// The measures the meshes are made from: the fields above, the wheels' places.
  VehicleMeasures Measures() const;
  /// Swaps a material the model is still to use (before it is built; its renderers after).
  int ReplaceMaterial(const Material* from, const std::shared_ptr<Material>& to) override;

 private:
  bool _built = false;
};

}  // namespace apex
