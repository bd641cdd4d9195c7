// Kept replays and ghosts beside the save store, and the content hash of recordings.
#include "replay/replay_storage.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/content/content.h"
#include "platform/store/store.h"
#include "replay/replay_file.h"

namespace apex {
namespace fs = std::filesystem;

std::string ReplayStorage::SaveFolder() {
  const std::string& store = Store::Main().path();
  if (store.empty()) return "";
  fs::path parent = fs::path(store).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

std::string ReplayStorage::ReplayFolder() {
  std::string base = SaveFolder();
  return base.empty() ? "" : (fs::path(base) / "replays").string();
}

std::string ReplayStorage::GhostFolder() {
  std::string base = SaveFolder();
  return base.empty() ? "" : (fs::path(base) / "ghosts").string();
}

std::vector<std::string> ReplayStorage::KeptReplays() {
  std::vector<std::string> kept;
  std::string folder = ReplayFolder();
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return kept;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file(ec) && entry.path().extension() == ReplayFile::kReplayExtension)
      kept.push_back(entry.path().string());
  // The names start with the time they were kept, so name order is age order.
  std::sort(kept.begin(), kept.end());
  return kept;
}

Result<std::string> ReplayStorage::KeepReplay(const ReplayFile& replay) {
  std::string folder = ReplayFolder();
  if (folder.empty()) return Error{"replays are kept only with a save file"};
  // Named after the moment it is kept, to the millisecond; a name already taken moves on by a
  // millisecond, so names stay unique and sort by age.
  using namespace std::chrono;
  int64_t ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  std::error_code ec;
  fs::path file;
  for (;; ++ms) {
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    // In UTC: local time steps back an hour once a year, and the names would then sort wrong.
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    char millis[8];
    std::snprintf(millis, sizeof millis, "%03d", static_cast<int>(ms % 1000));
    file = fs::path(folder) / (std::string(stamp) + millis + "-" + SafeName(replay.setup.track) +
                               ReplayFile::kReplayExtension);
    if (!fs::exists(file, ec)) break;
  }
  if (Status saved = replay.Save(file.string()); !saved) return Error{saved.error()};
  std::vector<std::string> kept = KeptReplays();
  for (size_t k = 0; k + kKeptReplays < kept.size(); ++k) fs::remove(kept[k], ec);
  return file.string();
}

std::string ReplayStorage::GhostFile(std::string_view track, std::string_view vehicle) {
  std::string folder = GhostFolder();
  if (folder.empty()) return "";
  return (fs::path(folder) / (SafeName(track) + "-" + SafeName(vehicle) +
                              ReplayFile::kGhostExtension))
      .string();
}

uint64_t ReplayStorage::ContentHash() {
  // Relative path -> file, the first content folder that has a path winning, as lookups do.
  std::map<std::string, fs::path> files;
  std::error_code ec;
  for (const std::string& root : Content::Roots()) {
    if (!fs::is_directory(root, ec)) continue;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      fs::path relative = it->path().lexically_relative(root);
      std::string name = relative.generic_string();
      if (name.rfind("audio/", 0) == 0 || relative.extension() == ".md") continue;
      files.emplace(name, it->path());
    }
  }
  uint64_t hash = ReplayFile::kHashStart;
  for (const auto& [name, path] : files) {
    hash = ReplayFile::Hash(name, hash);
    hash = ReplayFile::Hash(std::string_view("\0", 1), hash);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    hash = ReplayFile::Hash(bytes.str(), hash);
  }
  return hash;
}

std::string ReplayStorage::SafeName(std::string_view name) {
  std::string out;
  for (char c : name) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '_';
    out.push_back(keep ? c : '_');
  }
  return out.empty() ? "_" : out;
}

}  // namespace apex
