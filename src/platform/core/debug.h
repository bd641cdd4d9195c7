// The game's log: info, warning and error lines to stderr, with a capture sink for tests.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace apex {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
  LogLevel level = LogLevel::Info;
  std::string text;
};

class Debug {
 public:
  static void Log(std::string_view text);
  static void LogWarning(std::string_view text);
  static void LogError(std::string_view text);
  static void Write(LogLevel level, std::string_view text);

  /// Lines below this level are not printed (they still reach captures). Default Info.
  static void SetPrintLevel(LogLevel level);
  /// When false nothing is printed to stderr; captures still see every line.
  static void SetPrintEnabled(bool enabled);
};

/// Collects every log line written while it lives (tests compare exact texts).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogEntry>& entries() const { return _entries; }
  /// True when a line of the level has exactly this text.
  bool Contains(std::string_view text, LogLevel level) const;
  bool Contains(std::string_view text) const;
  int Count(std::string_view text) const;
  void Clear() { _entries.clear(); }

 private:
  friend class Debug;
  std::vector<LogEntry> _entries;
};

}  // namespace apex
