// The race report of a recording painted through Cairo and written as a PNG picture.
#pragma once

#include <string>

#include "platform/core/result.h"

namespace apex {

class ReplayFile;

class ReportPicture {
 public:
  /// Paints the report of `recording` and writes it to `path` (a PNG, whole or not at all).
  static Status Write(const ReplayFile& recording, const std::string& path);
};

}  // namespace apex
