// Identities of keyboard keys, mouse buttons and game-controller buttons.
#pragma once

#include "platform/core/reflection.h"

namespace apex {

// One list drives the enum and the names content files use, so they cannot drift apart.
#define APEX_KEY_CODES(X)                                                                          \
  X(None)                                                                                          \
  X(Backspace)                                                                                     \
  X(Tab) X(Clear) X(Return) X(Pause) X(Escape) X(Space) X(Delete) X(Insert) X(Home) X(End) X(      \
      PageUp) X(PageDown) X(UpArrow) X(DownArrow) X(RightArrow) X(LeftArrow) X(Alpha0) X(Alpha1)   \
      X(Alpha2) X(Alpha3) X(Alpha4) X(Alpha5) X(Alpha6) X(Alpha7) X(Alpha8) X(Alpha9) X(A) X(B) X( \
          C) X(D) X(E) X(F) X(G) X(H) X(I) X(J) X(K) X(L) X(M) X(N) X(O) X(P) X(Q) X(R) X(S) X(T)  \
          X(U) X(V) X(W) X(X) X(Y) X(Z) X(Keypad0) X(Keypad1) X(Keypad2) X(Keypad3) X(Keypad4) X(  \
              Keypad5) X(Keypad6) X(Keypad7) X(Keypad8) X(Keypad9) X(KeypadPeriod) X(KeypadDivide) \
              X(KeypadMultiply) X(KeypadMinus) X(KeypadPlus) X(                                    \
                  KeypadEnter) X(KeypadEquals) X(F1) X(F2) X(F3) X(F4) X(F5) X(F6) X(F7) X(F8)     \
                  X(F9) X(F10) X(                                                                  \
                      F11) X(F12) X(Minus) X(Equals) X(LeftBracket) X(RightBracket) X(Backslash)   \
                      X(Semicolon) X(Quote) X(BackQuote) X(Comma)                                  \
                          X(Period) X(Slash) X(CapsLock) X(Numlock) X(ScrollLock) X(Print) X(Menu) \
                              X(LeftShift) X(RightShift) X(LeftControl) X(RightControl) X(         \
                                  LeftAlt) X(RightAlt)                                             \
                                  X(LeftCommand) X(RightCommand) X(Mouse0) X(Mouse1) X(Mouse2) X(  \
                                      Mouse3) X(Mouse4) X(Mouse5)                                  \
                                      X(Mouse6) X(JoystickButton0) X(JoystickButton1) X(           \
                                          JoystickButton2) X(JoystickButton3) X(JoystickButton4)   \
                                          X(JoystickButton5) X(JoystickButton6) X(JoystickButton7) \
                                              X(JoystickButton8) X(JoystickButton9)                \
                                                  X(JoystickButton10) X(JoystickButton11)          \
                                                      X(JoystickButton12) X(JoystickButton13)      \
                                                          X(JoystickButton14) X(JoystickButton15)  \
                                                              X(JoystickButton16)                  \
                                                                  X(JoystickButton17)              \
                                                                      X(JoystickButton18)          \
                                                                          X(JoystickButton19)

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
