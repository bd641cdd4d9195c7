// The race report picture: the report of a recording painted on a Cairo canvas.
#include "report/report_picture.h"

#include "replay/replay_file.h"
#include "report/cairo_canvas.h"
#include "report/report_file.h"
#include "report/report_painter.h"

namespace apex {

Status ReportPicture::Write(const ReplayFile& recording, const std::string& path) {
  RaceReport report = ReportFile::For(recording);
  CairoCanvas canvas(ReportPainter::kWidth, ReportPainter::kHeight, ReportPainter::kBackground);
  ReportPainter::Paint(report, canvas);
  return canvas.WritePng(path);
}

}  // namespace apex
