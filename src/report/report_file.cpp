// Route reading for reports, and the report of a recording on its route.
#include "report/report_file.h"

#include "menu/track_picture.h"
#include "platform/content/content.h"
#include "replay/replay_file.h"

namespace apex {

std::vector<Vector3> ReportFile::TrackRoute(const std::string& track, float* roadWidth) {
  // Set before the early returns, so the caller has a usable width even when no route comes back.
  if (roadWidth) *roadWidth = TrackPicture::kDefaultRoadWidth;
  // The name becomes part of a file path, so it is checked before anything is read.
  if (track.empty() || !Content::IsSafePath(track)) return {};
  auto scene = Content::ReadJson("scenes/" + track + ".scene.json");
  if (!scene) return {};
  if (roadWidth) *roadWidth = TrackPicture::RoadWidth(scene.value());
  return TrackPicture::Sample(TrackPicture::RoutePoints(scene.value()), 8);
}

RaceReport ReportFile::For(const ReplayFile& recording) {
  float width = TrackPicture::kDefaultRoadWidth;
  // An empty route is passed on as it is; Build then measures distances along the path driven.
  std::vector<Vector3> route = TrackRoute(recording.setup.track, &width);
  return RaceReport::Build(recording, route, width);
}

}  // namespace apex
