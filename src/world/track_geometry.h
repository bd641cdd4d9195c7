// Builds the meshes of a closed track (road, kerbs, run-off, embankment, barriers, ground) from
// samples of its centre line; pure data work, so it runs and is tested without a scene.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/mesh.h"
#include "platform/core/quaternion.h"
#include "platform/core/vector3.h"

namespace apex {

/// One cross-section of the track: a point of the route centre line and its frame.
struct RouteSample {
  Vector3 position;    ///< centre of the road, world units
  Vector3 forward;     ///< unit direction the route runs, horizontal
  Vector3 right;       ///< unit horizontal right of `forward`
  float distance = 0;  ///< route distance of the sample from node 0, world units
};

/// How one segment of the track (from a sample to the next) is dressed.
struct SegmentStyle {
  bool paved = true;    ///< false: no road, kerbs or run-off here; the ground is the surface
  int roadSurface = 0;  ///< index into the caller's surface list
  int runoffSurface = 0;
  bool kerbs = true;  ///< false: the kerb strip is laid flat in the road surface
  bool barriers = true;
};

class TrackGeometry {
 public:
  /// Cross-section sizes in world units.
  struct Profile {
    float roadWidth = 12;        ///< kerb to kerb, > 0
    float kerbWidth = 1.2f;      ///< each side, >= 0
    float kerbHeight = 0.04f;    ///< rise of the kerb's outer edge above the road
    float runoffWidth = 8;       ///< each side, beyond the kerb, >= 0
    float barrierHeight = 1.2f;  ///< above the run-off's outer edge
    float barrierThickness = 0.6f;
    float embankmentSlope = 0.5f;  ///< drop per unit of width from the barrier foot to the ground
    float stripeLength = 4;        ///< length of one kerb colour stripe
    float groundHeight = 0;        ///< world height of the ground plane and embankment foot
    float groundMargin = 60;       ///< ground plane reach beyond the track's outermost point
    bool groundPlane = true;       ///< build the flat ground quad under everything
    bool embankments = true;       ///< slopes from the barrier foot down to the ground height
    /// Normals, texture coordinates and colours for drawing; off where no frame is drawn, the
    /// meshes then hold positions and triangles only (what colliders and rays need).
    bool drawn = true;
  };

  enum class PartKind { Road, Kerbs, RunOff, Embankment, Barriers, Ground };

  /// One generated mesh; parts of the same kind and surface share a mesh.
  struct Part {
    PartKind kind = PartKind::Road;
    int surface = -1;  ///< index into the caller's surface list; -1 for kerbs, barriers, ground
    std::shared_ptr<Mesh> mesh;
  };

  /// A solid barrier block (static box collider), pose and size in world units.
  struct BarrierBox {
    Vector3 center;
    Quaternion rotation;
    Vector3 size;
  };

  struct Output {
    std::vector<Part> parts;  ///< in a fixed order: kind, then surface
    std::vector<BarrierBox> barrierBoxes;
  };

  /// Builds every part. `samples` is a closed loop (the last joins the first) of at least 3
  /// points; `styles` holds one entry per segment (same size as samples). Bad input gives an
  /// empty output.
  static Output Build(const std::vector<RouteSample>& samples,
                      const std::vector<SegmentStyle>& styles, const Profile& profile);

  /// Largest lateral offset usable on each side of every sample before the inside of a bend
  /// folds over itself: a fraction of the local bend radius, the tightest within `reach` along
  /// the route. Unlimited sides read a large number.
  static void InnerLimits(const std::vector<RouteSample>& samples, float reach,
                          std::vector<float>& left, std::vector<float>& right);

  /// Horizontal frame of a route direction: forward flattened, right = up x forward.
  static RouteSample MakeSample(const Vector3& position, const Vector3& direction, float distance);

  static const char* KindName(PartKind kind);
};

}  // namespace apex
