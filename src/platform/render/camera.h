// A view into the scene: lens, draw order, viewport, culling mask, target texture and the
// matrices and point conversions between world, viewport and screen.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/layers.h"
#include "platform/core/matrix4x4.h"
#include "platform/render/ray.h"
#include "platform/render/rect.h"
#include "platform/render/render_texture.h"

namespace apex {

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera : public Component {
  APEX_COMPONENT(Camera)

 public:
  /// Vertical field of view in degrees (perspective only), 1..179.
  float fieldOfView = 60;
  float nearClipPlane = 0.3f;  ///< world units
  float farClipPlane = 1000;   ///< world units
  /// Draw order: cameras with a higher depth draw later, over the others.
  float depth = 0;
  /// Viewport in 0..1 of the screen (or of the target texture), origin bottom left.
  Rect rect{0, 0, 1, 1};
  /// Layers this camera draws (bit i = layer i).
  uint32_t cullingMask = Layers::kAllLayers;
  /// Objects whose box lies farther than this from the camera are left out, world units; 0 =
  /// only the quality level's draw distance applies (set by code, not saved).
  float cullDistance = 0;
  /// Off-screen target; null draws to the screen.
  std::shared_ptr<RenderTexture> targetTexture;
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
  bool orthographic = false;
  float orthographicSize = 5;  ///< half the view height in world units

  /// Width / height of the viewport in pixels, unless SetAspect fixed it.
  float aspect() const;
  void SetAspect(float a) { _aspect = a; }
  void ResetAspect() { _aspect.reset(); }
  /// The viewport in pixels of the screen or target texture, origin bottom left.
  Rect pixelRect() const;
  int pixelWidth() const;
  int pixelHeight() const;

  /// The lens matrix (OpenGL clip space), or the one set with SetProjectionMatrix.
  Matrix4x4 projectionMatrix() const;
  void SetProjectionMatrix(const Matrix4x4& m) { _projection = m; }
  void ResetProjectionMatrix() { _projection.reset(); }
  /// World to view space (view looks along +z, +y up), from the transform unless set.
  Matrix4x4 worldToCameraMatrix() const;
  void SetWorldToCameraMatrix(const Matrix4x4& m) { _worldToCamera = m; }
  void ResetWorldToCameraMatrix() { _worldToCamera.reset(); }
  Matrix4x4 cameraToWorldMatrix() const { return worldToCameraMatrix().inverse(); }
  /// The projection with its near plane replaced by `clipPlane` (a, b, c, d in view space;
  /// points with a x + b y + c z + d >= 0 stay), far plane kept as well as possible.
  Matrix4x4 CalculateObliqueMatrix(const Vector4& clipPlane) const;

  /// x, y in pixels (bottom left 0, 0); z = distance in front of the camera in world units.
  Vector3 WorldToScreenPoint(const Vector3& world) const;
  /// x, y in 0..1 of the viewport; z as for WorldToScreenPoint.
  Vector3 WorldToViewportPoint(const Vector3& world) const;
  /// The world point at pixel x, y and distance z in front of the camera.
  Vector3 ScreenToWorldPoint(const Vector3& screen) const;
  Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
  Vector3 ScreenToViewportPoint(const Vector3& screen) const;
  Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
  /// Ray from the near plane through the pixel.
  Ray ScreenPointToRay(const Vector3& screen) const;
  Ray ViewportPointToRay(const Vector3& viewport) const;

  /// Renders this camera now (on-demand cameras that stay disabled); does nothing headless.
  void Render();
  /// Mirrored views (planar reflections) reverse the winding of front faces while they render.
  static inline bool invertCulling = false;
  /// Set by the renderer so Render() reaches it.
  static inline void (*renderHook)(Camera&) = nullptr;

  /// The enabled camera tagged "MainCamera", else the first enabled camera; null if none.
  static Camera* main();
  /// The camera being rendered right now (null outside rendering).
  static Camera* current() { return _current.get(); }
  static void SetCurrent(Camera* c) { _current = c; }
  /// Enabled cameras in creation order (no copies made).
  static const std::vector<Ref<Camera>>& allCameras();
  static int allCamerasCount() { return static_cast<int>(allCameras().size()); }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  static void Reflect(TypeBuilder<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("depth", &Camera::depth)
        .Field("rect", &Camera::rect)
        .Field("cullingMask", &Camera::cullingMask)
        .Field("clearFlags", &Camera::clearFlags)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize);
  }

 private:
  /// Unprojects a viewport point on the near (ndcZ -1) or far (+1) plane into world space.
  Vector3 Unproject(float vx, float vy, float ndcZ) const;

  std::optional<float> _aspect;
  std::optional<Matrix4x4> _projection;
  std::optional<Matrix4x4> _worldToCamera;
  static inline Ref<Camera> _current;
  static std::vector<Ref<Camera>>& Registry();
};

}  // namespace apex

APEX_ENUM(apex::CameraClearFlags, "Skybox", "SolidColor", "Depth", "Nothing");
