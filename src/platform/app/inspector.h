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
  /// Draws the window; call inside an ImGui frame. Does nothing while hidden.
  void Draw();

 private:
  void DrawScene(Scene& scene);
  void DrawNode(SceneObject& object);
  void DrawSelection();

  bool _visible = false;
  Ref<SceneObject> _selected;
};

}  // namespace apex
