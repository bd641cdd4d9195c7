// Route reading for reports and the report picture written through Cairo.
#include "report/report_file.h"

#include "menu/track_picture.h"
#include "platform/content/content.h"
#include "replay/replay_file.h"
#include "report/cairo_canvas.h"
#include "report/report_painter.h"

namespace apex {

std::vector<Vector3> ReportFile::TrackRoute(const std::string& track, float* roadWidth) {
  if (roadWidth) *roadWidth = TrackPicture::kDefaultRoadWidth;
  if (track.empty() || !Content::IsSafePath(track)) return {};
  auto scene = Content::ReadJson("scenes/" + track + ".scene.json");
  if (!scene) return {};
  if (roadWidth) *roadWidth = TrackPicture::RoadWidth(scene.value());
  return TrackPicture::Sample(TrackPicture::RoutePoints(scene.value()), 8);
}

RaceReport ReportFile::For(const ReplayFile& recording) {
  float width = TrackPicture::kDefaultRoadWidth;
  std::vector<Vector3> route = TrackRoute(recording.setup.track, &width);
  return RaceReport::Build(recording, route, width);
}

Status ReportFile::Write(const ReplayFile& recording, const std::string& path) {
  RaceReport report = For(recording);
  CairoCanvas canvas(ReportPainter::kWidth, ReportPainter::kHeight, ReportPainter::kBackground);
  ReportPainter::Paint(report, canvas);
  return canvas.WritePng(path);
}

}  // namespace apex
