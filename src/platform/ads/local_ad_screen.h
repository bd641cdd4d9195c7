// The local advertising service's own full-screen advert, drawn with the UI widgets over
// everything else: an interstitial card whose close button appears after a short delay, or a
// rewarded countdown that can be skipped (earning nothing) and pays when it runs out.
#pragma once

#include <memory>
#include <string>

#include "platform/core/ref.h"
#include "platform/core/scene_object.h"

namespace apex {

class UIButton;
class UIText;

class LocalAdScreen {
 public:
  enum class Kind { Interstitial, Rewarded };

  /// Puts the advert on screen. `seconds` is the close-button delay of an interstitial or the
  /// running time of a rewarded video; `variant` picks which of the in-house adverts shows.
  LocalAdScreen(Kind kind, float seconds, int variant);
  /// Takes the advert off the screen.
  ~LocalAdScreen();
  LocalAdScreen(const LocalAdScreen&) = delete;
  LocalAdScreen& operator=(const LocalAdScreen&) = delete;

  /// Advances the advert by real seconds.
  void Tick(float seconds);
  /// The player closed it, or its objects were taken away (a reset of the game).
  bool closed() const;
  /// A rewarded video ran to its end while on screen.
  bool watched() const { return _watched; }

  /// Names of the advert's objects, for tests and the window's input.
  static constexpr const char* kRootName = "Advert";
  static constexpr const char* kCloseName = "CloseAdvert";

 private:
  void Build(int variant);
  void ShowClose(const char* label);

  Kind _kind;
  float _seconds;
  float _elapsed = 0;
  bool _watched = false;
  std::shared_ptr<bool> _closePressed = std::make_shared<bool>(false);
  Ref<SceneObject> _root;
  Ref<SceneObject> _close;
  Ref<UIText> _closeLabel;
  Ref<UIText> _countdown;
};

}  // namespace apex
