// Report pictures written from recordings, with one line said on success or failure.
#include "main/report_commands.h"

#include <cstdio>

#include "replay/replay_file.h"
#include "replay/replay_manager.h"
#include "report/report_picture.h"

namespace apex {
namespace {

// Draws report pictures from a recording file or from the race that just ran. Both entry points
// check that there is a race to show, then hand it to one writer that says the outcome on stderr
// and turns it into an exit code.
int Write(const ReplayFile& recording, const std::string& picturePath) {
  if (Status written = ReportPicture::Write(recording, picturePath); !written) {
    std::fprintf(stderr, "apex: %s\n", written.error().c_str());
    return ReportCommands::kExitNotWritten;
  }
  std::fprintf(stderr, "apex: wrote the race report %s\n", picturePath.c_str());
  return ReportCommands::kExitOk;
}

}  // namespace

int ReportCommands::FromRecording(const std::string& recordingPath,
                                  const std::string& picturePath) {
  Result<ReplayFile> loaded = ReplayFile::Load(recordingPath);
  if (!loaded) {
    std::fprintf(stderr, "apex: %s\n", loaded.error().c_str());
    return kExitBadFile;
  }
  // A ghost loads without error, so its kind has to be checked separately.
  if (loaded->kind != ReplayFile::Kind::Race) {
    std::fprintf(stderr, "apex: %s: a best-lap ghost, not the recording of a race\n",
                 recordingPath.c_str());
    return kExitBadFile;
  }
  return Write(loaded.value(), picturePath);
}

int ReportCommands::FromLastRace(const std::string& picturePath) {
  ReplayManager* replay = ReplayManager::instance;
  // Reads the live manager, so this must run while the race's recording is still held; no manager
  // or no frames means nothing to draw.
  if (!replay || replay->GetTotalFrames() <= 0) {
    std::fprintf(stderr, "apex: the race left no recording to report\n");
    return kExitNotWritten;
  }
  return Write(replay->ToFile(), picturePath);
}

}  // namespace apex
