// The running program as game code sees it: asking it to quit.
#pragma once

namespace apex {

class Application {
 public:
  /// Asks the program to end after the current frame (the window's loop checks it); headless
  /// runs and tests only read the request.
  static void Quit() { _quitRequested = true; }
  static bool quitRequested() { return _quitRequested; }
  /// Forgets a request (a fresh run or test).
  static void ResetQuit() { _quitRequested = false; }

 private:
  static inline bool _quitRequested = false;
};

}  // namespace apex
