// Generated render meshes of the vehicle kinds: rounded car bodies with cabin, glass, lamps and
// trim, motorbikes with fairing or plastics, tank, seat, frame, engine, exhausts and a front end
// with fork and handlebars, and wheels with tyres, rims and spokes. Built from a few measures in
// the vehicle's own space (x right, y up, z forward, the ground at y 0).
#pragma once

#include <memory>

#include "platform/core/mesh.h"
#include "platform/core/reflection.h"

namespace apex {

/// The shape family a vehicle model is made in.
enum class VehicleStyle { Coupe, Hatch, RoadBike, DirtBike };

/// Where the wheels are and how big the body is; the bundled templates give them from their
/// colliders and wheel positions.
struct VehicleMeasures {
  VehicleStyle style = VehicleStyle::Coupe;
  float length = 4.3f;      ///< body, bumper to bumper (cars), metres
  float width = 1.8f;       ///< body, side to side (cars)
  float roofHeight = 1.4f;  ///< top of the roof above the ground (cars)
  float frontAxleZ = 1.35f, rearAxleZ = -1.3f;
  float axleHeight = 0.33f;  ///< wheel centres above the ground, standing
  float trackHalf = 0.78f;   ///< wheel centres from the middle, sideways (cars)
  float wheelRadius = 0.33f, wheelWidth = 0.24f;
  Vector3 steeringWheel{-0.37f, 1.1f, 0.35f};  ///< centre of the steering wheel (cars)
};

/// The meshes of one vehicle, each for one material; null where the style has none.
struct VehicleParts {
  std::shared_ptr<Mesh> paint;      ///< body panels in the paint (vertex colour white)
  std::shared_ptr<Mesh> glass;      ///< cabin windows or the bike's screen
  std::shared_ptr<Mesh> trim;       ///< plastics, chrome, seats, lenses, plates (vertex colours)
  std::shared_ptr<Mesh> headGlow;   ///< the lit head lamps
  std::shared_ptr<Mesh> brakeGlow;  ///< the lit brake lamps
  std::shared_ptr<Mesh> frontEnd;   ///< bikes: fork, yoke, bars, fender (turns with the bars)
  std::shared_ptr<Mesh> steering;   ///< cars: the steering wheel, round its own centre
};

class VehicleMeshes {
 public:
  /// The body parts, in vehicle space (the steering wheel in a space centred on
  /// `measures.steeringWheel` and facing the driver along -z).
  static VehicleParts Body(const VehicleMeasures& measures);
  /// A tyre round the x axis, centred on the origin.
  static std::shared_ptr<Mesh> Tyre(VehicleStyle style, float radius, float width);
  /// A rim with its spokes and hub round the x axis; `side` +1 shows its face towards +x (a
  /// right-hand car wheel), -1 towards -x, 0 on both sides (a motorbike wheel).
  static std::shared_ptr<Mesh> Rim(VehicleStyle style, float radius, float width, int side);
  /// True for the two motorbike styles.
  static bool IsBike(VehicleStyle style) {
    return style == VehicleStyle::RoadBike || style == VehicleStyle::DirtBike;
  }
};

}  // namespace apex

APEX_ENUM(apex::VehicleStyle, "Coupe", "Hatch", "RoadBike", "DirtBike");
