// Race reports from recordings: the report of a recording on its track's route.
#pragma once

#include <string>
#include <vector>

#include "platform/core/result.h"
#include "platform/core/vector3.h"
#include "report/race_report.h"

namespace apex {

class ReplayFile;

class ReportFile {
 public:
  /// The closed route of a track scene (its route nodes through the route's curve) and its road
  /// width, read from the content folders; an empty loop when the scene cannot be read.
  static std::vector<Vector3> TrackRoute(const std::string& track, float* roadWidth = nullptr);
  /// The report of `recording` on its track's route (ReportPicture writes it as a picture).
  static RaceReport For(const ReplayFile& recording);
};

}  // namespace apex
