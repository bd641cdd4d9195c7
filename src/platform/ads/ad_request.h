// What an advert is asked for with: the default request carries nothing the game chooses.
#pragma once

#include <string>
#include <vector>

namespace apex {

struct AdRequest {
  /// Words that describe the game to the advertising service; none by default.
  std::vector<std::string> keywords;

  /// The request the game loads every advert with.
  static AdRequest Default() { return {}; }
};

}  // namespace apex
