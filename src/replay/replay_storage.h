// Where kept replays and best-lap ghosts live (beside the save store), and the content hash that
// ties a recording to the game content it was made with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/result.h"

namespace apex {

class ReplayFile;

class ReplayStorage {
 public:
  /// How many race replays are kept; saving one more removes the oldest.
  static constexpr int kKeptReplays = 10;

  /// The folder of the main store's file; "" while the store lives in memory only (then nothing
  /// is kept).
  static std::string SaveFolder();
  /// `<save folder>/replays` and `<save folder>/ghosts`; "" without a save folder.
  static std::string ReplayFolder();
  static std::string GhostFolder();
  /// The kept replays, oldest first.
  static std::vector<std::string> KeptReplays();
  /// Saves a race replay into the replay folder under a name that sorts by time, then removes
  /// the oldest beyond kKeptReplays. Returns the file written.
  static Result<std::string> KeepReplay(const ReplayFile& replay);
  /// The best-lap ghost file of a track and player vehicle; "" without a save folder.
  static std::string GhostFile(std::string_view track, std::string_view vehicle);

  /// A hash of every content file a race reads (scenes, templates, resources, settings,
  /// materials, meshes), as the content folders resolve them; sounds and documents are left
  /// out. A recording made with other content would not play back the same.
  static uint64_t ContentHash();
  /// `name` with everything but letters, digits, '-' and '_' replaced by '_'.
  static std::string SafeName(std::string_view name);
};

}  // namespace apex
