// A track's picture drawn from its route at load time: the road as seen from above, outlined,
// with the start line, on a clear background; and the route's length.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/reflection.h"
#include "platform/core/vector3.h"
#include "platform/render/texture2d.h"

namespace apex {

class TrackPicture {
 public:
  /// Road width used when the scene's TrackBuilder does not set one (its own default).
  static constexpr float kDefaultRoadWidth = 12;

  /// The route nodes of a track scene file, in driving order: the TrackLayout's `points`, or
  /// else the positions of the route object's children. Empty when the file has neither.
  static std::vector<Vector3> RoutePoints(const Json& scene);
  /// The TrackBuilder's `roadWidth`, or the default.
  static float RoadWidth(const Json& scene);
  /// The closed spline through `points` (the curve the route follows), `perSegment` samples
  /// between two nodes; the last sample repeats the first. Fewer than 3 points give them back.
  static std::vector<Vector3> Sample(const std::vector<Vector3>& points, int perSegment = 8);
  /// Length of the sampled loop, world units.
  static float Length(const std::vector<Vector3>& samples);
  /// "2.9 km", or "850 m" below one kilometre.
  static std::string LengthText(float metres);
  /// Draws the loop seen from above (+x right, +z up the picture) into a size x size picture,
  /// the road `roadWidth` wide (at least a 28th of the picture) and the start line at the
  /// first sample. Null for fewer than 3 samples.
  static std::shared_ptr<Texture2D> Draw(const std::vector<Vector3>& samples, float roadWidth,
                                         int size = 512);

  static constexpr Color kRoad{0.86f, 0.87f, 0.9f, 1};
  static constexpr Color kEdge{0.05f, 0.06f, 0.08f, 1};
  static constexpr Color kStart{0.95f, 0.25f, 0.15f, 1};
};

}  // namespace apex
