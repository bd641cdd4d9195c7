// Identities of keyboard keys, mouse buttons and game-controller buttons.
#pragma once

#include "platform/core/reflection.h"

namespace apex {

// One list drives the enum and the names content files use, so they cannot drift apart.
// clang-format off
#define APEX_KEY_CODES(KEY) \
  KEY(None) KEY(Backspace) KEY(Tab) KEY(Clear) KEY(Return) KEY(Pause) KEY(Escape) KEY(Space) \
  KEY(Delete) KEY(Insert) KEY(Home) KEY(End) KEY(PageUp) KEY(PageDown) KEY(UpArrow) \
  KEY(DownArrow) KEY(RightArrow) KEY(LeftArrow) KEY(Alpha0) KEY(Alpha1) KEY(Alpha2) \
  KEY(Alpha3) KEY(Alpha4) KEY(Alpha5) KEY(Alpha6) KEY(Alpha7) KEY(Alpha8) KEY(Alpha9) \
  KEY(A) KEY(B) KEY(C) KEY(D) KEY(E) KEY(F) KEY(G) KEY(H) KEY(I) KEY(J) KEY(K) KEY(L) \
  KEY(M) KEY(N) KEY(O) KEY(P) KEY(Q) KEY(R) KEY(S) KEY(T) KEY(U) KEY(V) KEY(W) KEY(X) \
  KEY(Y) KEY(Z) KEY(Keypad0) KEY(Keypad1) KEY(Keypad2) KEY(Keypad3) KEY(Keypad4) KEY(Keypad5) \
  KEY(Keypad6) KEY(Keypad7) KEY(Keypad8) KEY(Keypad9) KEY(KeypadPeriod) KEY(KeypadDivide) \
  KEY(KeypadMultiply) KEY(KeypadMinus) KEY(KeypadPlus) KEY(KeypadEnter) KEY(KeypadEquals) \
  KEY(F1) KEY(F2) KEY(F3) KEY(F4) KEY(F5) KEY(F6) KEY(F7) KEY(F8) KEY(F9) KEY(F10) KEY(F11) \
  KEY(F12) KEY(Minus) KEY(Equals) KEY(LeftBracket) KEY(RightBracket) KEY(Backslash) \
  KEY(Semicolon) KEY(Quote) KEY(BackQuote) KEY(Comma) KEY(Period) KEY(Slash) KEY(CapsLock) \
  KEY(Numlock) KEY(ScrollLock) KEY(Print) KEY(Menu) KEY(LeftShift) KEY(RightShift) KEY(LeftControl) \
  KEY(RightControl) KEY(LeftAlt) KEY(RightAlt) KEY(LeftCommand) KEY(RightCommand) KEY(Mouse0) \
  KEY(Mouse1) KEY(Mouse2) KEY(Mouse3) KEY(Mouse4) KEY(Mouse5) KEY(Mouse6) KEY(JoystickButton0) \
  KEY(JoystickButton1) KEY(JoystickButton2) KEY(JoystickButton3) KEY(JoystickButton4) \
  KEY(JoystickButton5) KEY(JoystickButton6) KEY(JoystickButton7) KEY(JoystickButton8) \
  KEY(JoystickButton9) KEY(JoystickButton10) KEY(JoystickButton11) KEY(JoystickButton12) \
  KEY(JoystickButton13) KEY(JoystickButton14) KEY(JoystickButton15) KEY(JoystickButton16) \
  KEY(JoystickButton17) KEY(JoystickButton18) KEY(JoystickButton19)
// clang-format on

/// A key, mouse button (Mouse0 = left, Mouse1 = right, Mouse2 = middle) or button of a game
/// controller. Controller buttons: 0 a, 1 b, 2 x, 3 y, 4 left shoulder, 5 right shoulder,
/// 6 back, 7 start, 8 left stick, 9 right stick, 10-13 d-pad up/down/left/right, 14 guide,
/// 15 misc, 16-19 paddles.
enum class KeyCode {
#define APEX_KEY_ENUM(name) name,
  APEX_KEY_CODES(APEX_KEY_ENUM)
#undef APEX_KEY_ENUM
      kCount
};

inline constexpr int kKeyCodeCount = static_cast<int>(KeyCode::kCount);

}  // namespace apex

#define APEX_KEY_NAME(name) #name,
APEX_ENUM(apex::KeyCode, APEX_KEY_CODES(APEX_KEY_NAME));
#undef APEX_KEY_NAME
