// Command-line parsing: flags and options declared up front, one clear error for anything else.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/result.h"

namespace apex {

class CommandLine {
 public:
  /// A switch without a value, e.g. "--headless".
  void AddFlag(std::string name, std::string help);
  /// An option that takes one value, e.g. "--scene NAME".
  void AddOption(std::string name, std::string valueName, std::string help);

  /// Reads argv; unknown arguments, missing values and repeated options are errors.
  Status Parse(int argc, const char* const* argv);
  Status Parse(const std::vector<std::string>& args);

  bool Has(std::string_view name) const;
  /// Sets an option's value as if it had been given (a default chosen by the program).
  void Set(std::string_view name, std::string value) {
    _values[std::string(name)] = std::move(value);
  }
  /// The option's value, or `fallback` when it was not given.
  std::string Get(std::string_view name, std::string_view fallback = "") const;
  /// The option as a number; an error names the option and the bad text.
  Result<float> GetFloat(std::string_view name, float fallback) const;
  Result<int> GetInt(std::string_view name, int fallback) const;
  /// The option as a number within [min, max]; outside it the error states the range.
  Result<float> GetFloat(std::string_view name, float fallback, float min, float max) const;
  Result<int64_t> GetInt(std::string_view name, int64_t fallback, int64_t min, int64_t max) const;
  /// Argument text for a one-line message: control characters and bytes that are not UTF-8
  /// written as escapes ("a\nb").
  static std::string Printable(std::string_view text);
  /// Usage text listing every flag and option with its help.
  std::string Usage(std::string_view program) const;

 private:
  struct Option {
    std::string name;
    std::string valueName;  ///< empty for flags
    std::string help;
  };
  const Option* Find(std::string_view name) const;
  std::vector<Option> _options;
  std::map<std::string, std::string, std::less<>> _values;
};

}  // namespace apex
