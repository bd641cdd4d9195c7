// The debug inspector: an ImGui window with the live scene tree and, for the selected object,
// every component with its reflected fields.
#pragma once

#include "platform/core/ref.h"

namespace apex {

class SceneObject;
class Scene;

class Inspector {
 public:
  bool visible() const { return _visible; }
  void Toggle() { _visible = !_visible; }
  void SetVisible(bool v) { _visible = v; }
  /// Draws the window; call inside an ImGui frame. Does nothing while hidden. The window takes
  /// the left 40% of the screen and its text TextPixels high, laid out again whenever the screen
  /// changes size.
  void Draw();
  /// Height of the inspector's text for a screen `displayHeight` pixels high: 15 at 720, in
  /// proportion, within 12..32.
  static float TextPixels(float displayHeight);

 private:
  void DrawScene(Scene& scene);
  void DrawNode(SceneObject& object);
  void DrawSelection();

  bool _visible = false;
  float _laidOutWidth = 0, _laidOutHeight = 0;  ///< screen size the window was last laid out for
  Ref<SceneObject> _selected;
};

}  // namespace apex
