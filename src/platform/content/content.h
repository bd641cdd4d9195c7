// The content folders (a user folder before the bundled one), safe relative paths inside them,
// and reading text and JSON files found there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/reflection.h"
#include "platform/core/result.h"

namespace apex {

class Content {
 public:
  /// Where a content-relative path was found.
  struct Located {
    enum class Status { kFound, kMissing, kRefused };
    Status status = Status::kMissing;
    /// The file as found: the root joined with the relative path, e.g.
    /// "content/scenes/Canyon.scene.json". Used in every message about the file.
    std::string file;
  };

  /// The user content folder, searched before the bundled one ("" for none). The app sets it
  /// from `--content DIR` or the APEX_CONTENT_PATH environment variable.
  static void SetUserRoot(std::string dir);
  /// The content folder that ships with the program ("" for none).
  static void SetBundledRoot(std::string dir);
  static const std::string& userRoot();
  static const std::string& bundledRoot();
  /// The folders searched, in order: the user root first, then the bundled root.
  static std::vector<std::string> Roots();

  /// The bundled folder next to the executable: `<exe dir>/../share/apex/content`, then
  /// `<exe dir>/content`, then the build's source content folder. "" when none exists.
  /// `argv0` without a slash falls back to the running executable's own path.
  static std::string FindBundledRoot(std::string_view argv0);
  /// Sets both roots as the program does at start: the bundled one from FindBundledRoot(argv0),
  /// the user one from `userDir`, or from APEX_CONTENT_PATH when `userDir` is empty.
  static void Configure(std::string_view argv0, std::string_view userDir);

  /// False for names that could leave the content folder: empty, containing "..", starting
  /// with "/", containing a backslash or a NUL character.
  static bool IsSafePath(std::string_view relative);
  /// Finds a content-relative file in the roots, first root first. Unsafe names, and files
  /// whose real location (after symlinks) lies outside their root, are refused.
  static Located Locate(std::string_view relative);
  /// The located file, or an error saying why there is none: "Resources: refused path \"x\""
  /// (also logged as an error) or "x: not found in the content folders".
  static Result<std::string> LocateOrFail(std::string_view relative);
  /// Content-relative files `<dir>/<stem><suffix>` of every root, as stems, sorted, each once.
  static std::vector<std::string> List(std::string_view dir, std::string_view suffix);

  /// The whole text of a content-relative file.
  static Result<std::string> ReadText(std::string_view relative);
  /// A content-relative JSON file, e.g. ReadJson("settings/physics.json").
  static Result<Json> ReadJson(std::string_view relative);
  /// Reads a file already located (`file` as Located::file gives it); files larger than
  /// kMaxFileBytes are refused.
  static Result<std::string> ReadFile(const std::string& file);
  /// Deepest nesting of arrays and objects a content JSON file may have.
  static constexpr int kMaxNesting = 256;
  /// Largest content JSON file, in bytes.
  static constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;

  /// Parses JSON text; the error names `file` and the line and column of the fault. Files
  /// larger than kMaxFileBytes, nested deeper than kMaxNesting or with a number no numeric type
  /// holds are refused; no exception leaves this call.
  static Result<Json> ParseJson(const std::string& text, const std::string& file);
  /// Refuses text whose arrays and objects nest deeper than kMaxNesting.
  static Status CheckNesting(const std::string& text, const std::string& file);

  /// Drops the template and asset caches (and the template scenes); the roots stay.
  static void Clear();
};

}  // namespace apex
