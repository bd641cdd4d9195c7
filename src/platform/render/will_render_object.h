// Implemented by components that must act just before a camera draws their object (planar
// reflections render their mirror image here).
#pragma once

namespace apex {

class Camera;

class WillRenderObject {
 public:
  virtual ~WillRenderObject() = default;
  /// Called once per camera per frame while a MeshRenderer on the same object is in the view
  /// of `camera` (and on a layer it draws), before anything of that camera is drawn. May render
  /// other cameras; renderers it moves or adds show from the next frame.
  virtual void OnWillRenderObject(Camera& camera) = 0;
};

}  // namespace apex
