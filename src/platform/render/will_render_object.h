// Implemented by components that must act just before a camera draws their object (planar
// reflections render their mirror image here).
#pragma once

namespace apex {

class Camera;

class WillRenderObject {
 public:
  virtual ~WillRenderObject() = default;
  /// Called once per camera per frame while a MeshRenderer on the same object is drawn by
  /// `camera`, before anything of that camera is drawn. May render other cameras.
  virtual void OnWillRenderObject(Camera& camera) = 0;
};

}  // namespace apex
