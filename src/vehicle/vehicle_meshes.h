// Generated render meshes of the vehicle kinds: rounded car bodies with cabin, glass, lamps and
// trim, motorbikes with fairing or plastics, tank, seat, frame, engine, exhausts and a front end
// with fork and handlebars, and wheels with tyres, rims and spokes. Built from a few measures in
// the vehicle's own space (x right, y up, z forward, the ground at y 0).
#pragma once

#include <memory>

#include "platform/core/matrix4x4.h"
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
  /// Needle angles round z (degrees) at a dial's first and last mark: a needle turned from
  /// kDialZero down to kDialFull sweeps clockwise, as the viewer sees it, from lower left over
  /// the top to lower right. Both stay clear of 0/360, where read-back angles wrap.
  static constexpr float kDialZero = 300, kDialFull = 30;
  /// Adds an instrument dial to `into`, made in a space centred on the needle's pivot with its
  /// face towards -z (the viewer) and moved by `place`: bezel, face, marks from kDialZero to
  /// kDialFull (the last fifth red when `redLine`) and the hub; with a `mount` (in the dial's
  /// space) a stay runs from the dial's back to it.
  static void AddDial(Mesh& into, const Matrix4x4& place, float radius, bool redLine,
                      const Vector3* mount = nullptr);
  /// A needle for a dial of `radius`, round its pivot at the origin, just in front of the face
  /// (-z); turned to kDialZero it points at the first mark.
  static std::shared_ptr<Mesh> Needle(float radius);
  /// True for the two motorbike styles.
  static bool IsBike(VehicleStyle style) {
    return style == VehicleStyle::RoadBike || style == VehicleStyle::DirtBike;
  }
};

}  // namespace apex

APEX_ENUM(apex::VehicleStyle, "Coupe", "Hatch", "RoadBike", "DirtBike");
