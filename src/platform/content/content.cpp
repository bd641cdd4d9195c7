// Content roots, path checks and file reading.
#include "platform/content/content.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/content/asset_loaders.h"
#include "platform/content/template_library.h"
#include "platform/core/debug.h"

#ifndef APEX_CONTENT_DIR
#define APEX_CONTENT_DIR ""
#endif

namespace apex {
namespace {

namespace fs = std::filesystem;

struct Roots {
  std::string user;
  std::string bundled;
};

// Built on first use and shared by every function here. `userRoot()` and `bundledRoot()` hand out
// references into it, so a held reference shows later changes.
Roots& TheRoots() {
  static Roots roots;
  return roots;
}

// An absolute `relative` would replace `root` in the path `/` operator, so the path has to pass
// `IsSafePath` before it comes here.
std::string Join(const std::string& root, std::string_view relative) {
  return (fs::path(root) / fs::path(relative)).generic_string();
}

bool IsDirectory(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// True when `file`, with symlinks resolved, lies inside `root`.
bool InsideRoot(const std::string& root, const std::string& file) {
  // Both paths are made absolute and resolved first, then compared part by part. Comparing whole
  // parts matters: with root `/a/content`, the file `/a/content2/x` shares the text prefix but
  // differs at `content2`, so it is outside.
  std::error_code ec;
  fs::path realRoot = fs::weakly_canonical(fs::absolute(root, ec), ec);
  if (ec) return false;
  fs::path realFile = fs::weakly_canonical(fs::absolute(file, ec), ec);
  if (ec) return false;
  auto r = realRoot.begin();
  auto f = realFile.begin();
  for (; r != realRoot.end(); ++r, ++f) {
    if (r->empty()) continue;  // a trailing separator
    if (f == realFile.end() || *r != *f) return false;
  }
  return true;
}

std::string RefusedMessage(std::string_view relative) {
  return "Resources: refused path \"" + std::string(relative) + "\"";
}

}  // namespace

// Turns the three outcomes of `Locate` into a file or an error for `ReadText` and `ReadJson`. A
// refused path is also logged, whether its text was rejected or its symlinks lead out of the root;
// a missing file only returns the error, leaving the caller to decide how serious it is.
Result<std::string> Content::LocateOrFail(std::string_view relative) {
  Located found = Locate(relative);
  switch (found.status) {
    case Located::Status::kRefused: {
      std::string message = RefusedMessage(relative);
      Debug::LogError(message);
      return Error{message};
    }
    case Located::Status::kMissing:
      return Error{std::string(relative) + ": not found in the content folders"};
    case Located::Status::kFound:
      break;
  }
  return found.file;
}

void Content::SetUserRoot(std::string dir) { TheRoots().user = std::move(dir); }
void Content::SetBundledRoot(std::string dir) { TheRoots().bundled = std::move(dir); }
const std::string& Content::userRoot() { return TheRoots().user; }
const std::string& Content::bundledRoot() { return TheRoots().bundled; }

// The order is the search priority: the user folder comes first, so its files hide bundled ones
// with the same relative path. Unset roots are left out.
std::vector<std::string> Content::Roots() {
  std::vector<std::string> out;
  if (!TheRoots().user.empty()) out.push_back(TheRoots().user);
  if (!TheRoots().bundled.empty()) out.push_back(TheRoots().bundled);
  return out;
}

std::string Content::FindBundledRoot(std::string_view argv0) {
  fs::path exe;
  // A name with a slash already tells where the program lies. A bare name was found through the
  // search path, so the running program's own link is read instead; if that fails, `exe` stays
  // empty and both folders beside the program are skipped.
  if (argv0.find('/') != std::string_view::npos) {
    exe = fs::path(argv0);
  } else {
    std::error_code ec;
    exe = fs::read_symlink("/proc/self/exe", ec);
  }
  std::vector<fs::path> candidates;
  if (!exe.empty()) {
    fs::path dir = exe.parent_path();
    if (dir.empty()) dir = ".";
    candidates.push_back(dir / ".." / "share" / "apex" / "content");
    candidates.push_back(dir / "content");
  }
  if (std::string_view(APEX_CONTENT_DIR).size() > 0) candidates.push_back(APEX_CONTENT_DIR);
  // The first folder that exists wins. A program at `/opt/bin/apex` tries
  // `/opt/bin/../share/apex/content`, returned as `/opt/share/apex/content`, before
  // `/opt/bin/content`.
  for (const fs::path& c : candidates)
    if (IsDirectory(c)) return c.lexically_normal().generic_string();
  return "";
}

void Content::Configure(std::string_view argv0, std::string_view userDir) {
  SetBundledRoot(FindBundledRoot(argv0));
  std::string user(userDir);
  // The environment variable counts only when no folder was passed in. With neither, the user root
  // is set to empty, which drops any earlier one.
  if (user.empty()) {
    const char* env = std::getenv("APEX_CONTENT_PATH");
    if (env) user = env;
  }
  SetUserRoot(user);
}

bool Content::IsSafePath(std::string_view relative) {
  if (relative.empty() || relative.front() == '/') return false;
  // Two dots are refused anywhere, not just as a whole path part, so a name like `maps/a..b` fails
  // too.
  if (relative.find("..") != std::string_view::npos) return false;
  if (relative.find('\\') != std::string_view::npos) return false;
  if (relative.find('\0') != std::string_view::npos) return false;
  return true;
}

Content::Located Content::Locate(std::string_view relative) {
  Located out;
  if (!IsSafePath(relative)) {
    out.status = Located::Status::kRefused;
    return out;
  }
  for (const std::string& root : Roots()) {
    std::string file = Join(root, relative);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) continue;
    out.file = file;
    // The first root holding the file decides. If that file resolves outside its root the result
    // is refused, and the next root is not tried.
    out.status = InsideRoot(root, file) ? Located::Status::kFound : Located::Status::kRefused;
    return out;
  }
  return out;
}

std::vector<std::string> Content::List(std::string_view dir, std::string_view suffix) {
  // The set merges names found in both roots into one and returns them sorted.
  std::set<std::string> stems;
  if (!IsSafePath(dir)) return {};
  for (const std::string& root : Roots()) {
    fs::path folder = fs::path(root) / fs::path(dir);
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) continue;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      std::error_code fileEc;
      if (!it->is_regular_file(fileEc)) continue;
      std::string name = it->path().filename().string();
      // With suffix `.json`, `Oval.json` gives `Oval`, while a file named just `.json` is skipped
      // because its stem would be empty.
      if (name.size() <= suffix.size() ||
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        continue;
      stems.insert(name.substr(0, name.size() - suffix.size()));
    }
  }
  return {stems.begin(), stems.end()};
}

Result<std::string> Content::ReadFile(const std::string& file) {
  std::error_code ec;
  uintmax_t size = fs::file_size(file, ec);
  // When the size cannot be read, the check is passed over and opening the file below reports the
  // failure.
  if (!ec && size > kMaxFileBytes)
    return Error{file + ": larger than " + std::to_string(kMaxFileBytes / (1024 * 1024)) +
                 " MiB"};
  std::ifstream in(file, std::ios::binary);
  if (!in) return Error{file + ": cannot be read"};
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return Error{file + ": cannot be read"};
  return text.str();
}

// Scans the brackets without recursion and ignores those inside strings. Mismatched or surplus
// closing brackets are not reported here; the parser finds them.
Status Content::CheckNesting(const std::string& text, const std::string& file) {
  int depth = 0;
  int line = 1;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') ++line;
    if (inString) {
      if (c == '\\') {
        ++i;  // the escaped character cannot end the string
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxNesting)
        return Error{file + ": invalid JSON at line " + std::to_string(line) +
                     ": nested deeper than " + std::to_string(kMaxNesting) + " levels"};
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return {};
}

Result<Json> Content::ParseJson(const std::string& text, const std::string& file) {
  // Repeated from `ReadFile` because the text may come from a caller that did not read it there.
  if (text.size() > kMaxFileBytes)
    return Error{file + ": larger than " + std::to_string(kMaxFileBytes / (1024 * 1024)) +
                 " MiB"};
  // Checked before parsing: code that walks a document recurses once per level.
  if (Status nesting = CheckNesting(text, file); !nesting) return Error{nesting.error()};
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& e) {
    // nlohmann's text reads "[json.exception.parse_error.101] parse error at line 3, column 5:
    // ..."; keep the part from the line number on.
    std::string what = e.what();
    const std::string marker = "parse error at ";
    size_t at = what.find(marker);
    std::string detail = at == std::string::npos ? what : what.substr(at + marker.size());
    return Error{file + ": invalid JSON at " + detail};
  } catch (const Json::out_of_range& e) {
    // A number too large for any numeric type: "number overflow parsing '1401e999'".
    std::string what = e.what();
    size_t at = what.find("] ");
    return Error{file + ": invalid JSON: " + (at == std::string::npos ? what : what.substr(at + 2))};
  } catch (const std::exception& e) {
    return Error{file + ": invalid JSON: " + e.what()};
  }
}

Result<std::string> Content::ReadText(std::string_view relative) {
  auto file = LocateOrFail(relative);
  if (!file) return Error{file.error()};
  return ReadFile(file.value());
}

Result<Json> Content::ReadJson(std::string_view relative) {
  auto file = LocateOrFail(relative);
  if (!file) return Error{file.error()};
  auto text = ReadFile(file.value());
  if (!text) return Error{text.error()};
  return ParseJson(text.value(), file.value());
}

// Drops loaded data but keeps the roots and the registered loaders, so the next load reads from
// the same folders again. Assets still held elsewhere live on as separate objects from those
// loaded afterwards.
void Content::Clear() {
  TemplateLibrary::Clear();
  AssetLoaders::ClearCache();
}

}  // namespace apex
