// Command-line parsing with exact error texts for the one-line stderr report.
#include "platform/app/command_line.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/core/utf8.h"

namespace apex {

// Turns program arguments into named text values and converts them on request. Options are
// declared first, since Parse accepts only names it finds among them and stores what it reads in a
// map keyed by the full name, dashes included. The getters read that map alone, so asking for an
// undeclared name simply yields the fallback. Numbers are checked when they are fetched, not while
// parsing, so a malformed number surfaces only at its getter.
void CommandLine::AddFlag(std::string name, std::string help) {
  _options.push_back({std::move(name), "", std::move(help)});
}

// An empty valueName would make this a flag, because that is how Parse tells the two apart.
void CommandLine::AddOption(std::string name, std::string valueName, std::string help) {
  _options.push_back({std::move(name), std::move(valueName), std::move(help)});
}

// The pointer goes into the vector, so declaring another option may invalidate it. The first of
// two equal names wins.
const CommandLine::Option* CommandLine::Find(std::string_view name) const {
  for (const Option& s : _options)
    if (s.name == name) return &s;
  return nullptr;
}

Status CommandLine::Parse(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return Parse(args);
}

// Starts afresh, dropping values stored earlier with Set, so program defaults must be set after
// parsing. On an error the arguments read before it stay stored.
Status CommandLine::Parse(const std::vector<std::string>& args) {
  _values.clear();
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string inlineValue;
    bool hasInline = false;
    // Only the first '=' splits, so "--scene=a=b" gives the value "a=b". Text without leading
    // dashes is looked up whole.
    if (size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      hasInline = true;
    }
    const Option* option = Find(arg);
    if (!option) return Error{"unknown argument '" + Printable(args[i]) + "' (see --help)"};
    if (_values.count(arg)) return Error{"argument '" + arg + "' is given twice"};
    if (option->valueName.empty()) {
      if (hasInline) return Error{"argument '" + arg + "' takes no value"};
      // The empty entry makes Has true; Get then returns empty text, not its fallback.
      _values[arg] = "";
      continue;
    }
    // The inline form takes anything, even an empty value or one starting with "--", which the
    // separate form below refuses.
    if (hasInline) {
      _values[arg] = inlineValue;
      continue;
    }
    // A single dash is let through, so a negative number such as "-5" can be a value.
    if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
      return Error{"argument '" + arg + "' needs a value " + option->valueName};
    _values[arg] = args[++i];
  }
  return {};
}

bool CommandLine::Has(std::string_view name) const { return _values.find(name) != _values.end(); }

std::string CommandLine::Get(std::string_view name, std::string_view fallback) const {
  auto it = _values.find(name);
  return it == _values.end() ? std::string(fallback) : it->second;
}

Result<float> CommandLine::GetFloat(std::string_view name, float fallback) const {
  auto it = _values.find(name);
  if (it == _values.end()) return fallback;
  const std::string& text = it->second;
  char* end = nullptr;
  float v = std::strtof(text.c_str(), &end);
  // Empty text needs its own test, since there the end pointer equals the start and would match.
  // Overflow such as "1e40" becomes infinity and is refused too.
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v))
    return Error{"argument '" + std::string(name) + "' expects a number, got '" + Printable(text) +
                 "'"};
  return v;
}

Result<int> CommandLine::GetInt(std::string_view name, int fallback) const {
  auto it = _values.find(name);
  if (it == _values.end()) return fallback;
  const std::string& text = it->second;
  int v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be consumed: "12.5" stops at the dot and fails, as does a number too large
  // for int.
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size())
    return Error{"argument '" + std::string(name) + "' expects a whole number, got '" +
                 Printable(text) + "'"};
  return v;
}

namespace {

std::string RangeText(double min, double max) {
  char text[64];
  std::snprintf(text, sizeof text, "from %.10g to %.10g", min, max);
  return text;
}

}  // namespace

Result<float> CommandLine::GetFloat(std::string_view name, float fallback, float min,
                                    float max) const {
  auto it = _values.find(name);
  if (it == _values.end()) return fallback;
  const std::string& text = it->second;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);  // as double: "1e30" is out of range, not junk
  if (text.empty() || end != text.c_str() + text.size() || std::isnan(v))
    return Error{"argument '" + std::string(name) + "' expects a number, got '" + Printable(text) +
                 "'"};
  // Infinity gets this far, so it is reported as out of range. The fallback above is returned
  // without a range check.
  if (!(v >= min && v <= max))
    return Error{"argument '" + std::string(name) + "' must be " + RangeText(min, max) +
                 ", got '" + Printable(text) + "'"};
  return static_cast<float>(v);
}

Result<int64_t> CommandLine::GetInt(std::string_view name, int64_t fallback, int64_t min,
                                    int64_t max) const {
  auto it = _values.find(name);
  if (it == _values.end()) return fallback;
  const std::string& text = it->second;
  int64_t v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // On overflow from_chars still moves past all the digits, so an overlong number counts as whole
  // and gets the range error, while "12x" does not.
  bool whole = !text.empty() && ptr == text.data() + text.size();
  if (!whole || (ec != std::errc() && ec != std::errc::result_out_of_range))
    return Error{"argument '" + std::string(name) + "' expects a whole number, got '" +
                 Printable(text) + "'"};
  // The error code must be tested as well, because v keeps its initial 0 on overflow and could
  // pass the limits.
  if (ec == std::errc::result_out_of_range || v < min || v > max)
    return Error{"argument '" + std::string(name) + "' must be " +
                 RangeText(static_cast<double>(min), static_cast<double>(max)) + ", got '" +
                 Printable(text) + "'"};
  return v;
}

std::string CommandLine::Printable(std::string_view text) { return Utf8::Printable(text); }

std::string CommandLine::Usage(std::string_view program) const {
  std::string out = "usage: " + std::string(program) + " [options]\n\noptions:\n";
  for (const Option& s : _options) {
    std::string left = "  " + s.name + (s.valueName.empty() ? "" : " " + s.valueName);
    // Short entries are padded so the help texts line up; longer ones are kept whole and push
    // their help to the right.
    if (left.size() < 28) left.resize(28, ' ');
    out += left + " " + s.help + "\n";
  }
  return out;
}

}  // namespace apex
