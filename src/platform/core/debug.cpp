// Log output and the capture sinks tests install.
#include "platform/core/debug.h"

#include <algorithm>
#include <cstdio>

namespace apex {
namespace {

// Sends each message to the installed captures and then, if the switch and level allow, to stderr.
// One shared state holds the print settings and the list of captures. A LogCapture joins that list
// when constructed and leaves it when destroyed, so it records just what is logged during its
// lifetime.
struct LogState {
  LogLevel printLevel = LogLevel::Info;
  bool printEnabled = true;
  std::vector<LogCapture*> captures;
};

// Never destroyed, so components torn down during exit can still log.
LogState& State() {
  static LogState* state = new LogState();
  return *state;
}

const char* Prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

}  // namespace

void Debug::Log(std::string_view text) { Write(LogLevel::Info, text); }
void Debug::LogWarning(std::string_view text) { Write(LogLevel::Warning, text); }
void Debug::LogError(std::string_view text) { Write(LogLevel::Error, text); }

void Debug::Write(LogLevel level, std::string_view text) {
  LogState& state = State();
  // Captures are filled before the print filter: with the print level at Warning, an Info message
  // is recorded but not printed.
  for (LogCapture* capture : state.captures) capture->_entries.push_back({level, std::string(text)});
  if (state.printEnabled && level >= state.printLevel) {
    // A string_view need not end in a null character, so the length is passed along with the
    // pointer.
    std::fprintf(stderr, "[%s] %.*s\n", Prefix(level), static_cast<int>(text.size()), text.data());
  }
}

void Debug::SetPrintLevel(LogLevel level) { State().printLevel = level; }
void Debug::SetPrintEnabled(bool enabled) { State().printEnabled = enabled; }

// The list stores this object's address, so a capture must stay where it is until its destructor
// removes it.
LogCapture::LogCapture() { State().captures.push_back(this); }

LogCapture::~LogCapture() {
  auto& captures = State().captures;
  captures.erase(std::remove(captures.begin(), captures.end(), this), captures.end());
}

// Compares the whole text, not a part: an entry "a b" does not match "a".
bool LogCapture::Contains(std::string_view text, LogLevel level) const {
  return std::any_of(_entries.begin(), _entries.end(),
                     [&](const LogEntry& e) { return e.level == level && e.text == text; });
}

bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

int LogCapture::Count(std::string_view text) const {
  return static_cast<int>(std::count_if(_entries.begin(), _entries.end(),
                                        [&](const LogEntry& e) { return e.text == text; }));
}

}  // namespace apex
