// Makes a flat surface (wet road, water, glossy floor) mirror the scene: whenever a camera is
// about to draw the object, a hidden companion camera renders the scene reflected in the
// object's plane, with an oblique near plane so nothing below the surface shows, into a texture
// the object's materials read as "_ReflectionTex".
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/matrix4x4.h"
#include "platform/render/camera.h"
#include "platform/render/render_texture.h"
#include "platform/render/will_render_object.h"

namespace apex {

/// The reflection texture's edge: 256, 512 or 1024 pixels.
enum class ReflectionQuality { Low = 0, Medium = 1, High = 2 };

class Reflection : public Component, public WillRenderObject {
  APEX_COMPONENT(Reflection)

 public:
  /// Layer index that is never drawn into a reflection (the water layer).
  static constexpr int kNeverReflectedLayer = 4;

  Reflection() = default;
  /// A copy takes the settings only; its texture and companions are made again when needed.
  Reflection(const Reflection& other);

  ReflectionQuality reflectionQuality = ReflectionQuality::Low;
  /// The mirror plane is pushed this far along its normal, metres.
  float m_ClipPlaneOffset = 0.02f;
  /// Layers drawn into the reflection (bit i = layer i).
  uint32_t m_ReflectLayers = Layers::kAllLayers;
  /// Objects farther than this from the mirrored camera are left out of the reflection, metres
  /// (0 = the viewer's own draw distance): a cheaper mirror shows only what is near.
  float reflectionDistance = 0;

  static void Reflect(TypeBuilder<Reflection>& t);

  void OnWillRenderObject(Camera& camera) override;
  void OnDisable() override;
  void OnDestroy() override { OnDisable(); }

  /// The reflection matrix of the plane (a, b, c, d) with a unit normal (a, b, c).
  static Matrix4x4 CalculateReflectionMatrix(const Vector4& plane);
  /// The plane through `pos` with normal `normal`, pushed `offset` along it, in the camera
  /// space of the world-to-camera matrix `worldToCamera`; `sideSign` flips which side it keeps.
  static Vector4 CameraSpacePlane(const Matrix4x4& worldToCamera, const Vector3& pos,
                                  const Vector3& normal, float sideSign, float offset);
  /// Edge length of the texture for a quality.
  static int TextureSizeFor(ReflectionQuality quality);

  /// The reflection image (null before the first render and after disabling).
  const std::shared_ptr<RenderTexture>& reflectionTexture() const { return m_ReflectionTexture; }
  /// The companion camera made for a viewing camera, or null.
  Camera* CompanionOf(const Camera& viewer) const;
  int companionCount() const { return static_cast<int>(m_ReflectionCameras.size()); }
  /// True while any mirror renders its reflection.
  static bool insideRendering() { return s_InsideRendering; }

 private:
  void CreateMirrorObjects(Camera& current, Camera*& reflectionCamera);
  static void UpdateCameraModes(const Camera& src, Camera& dest);

  bool m_DisablePixelLights = true;
  int m_TextureSize = 256;
  std::vector<std::pair<Ref<Camera>, Ref<Camera>>> m_ReflectionCameras;
  std::shared_ptr<RenderTexture> m_ReflectionTexture;
  int m_OldReflectionTextureSize = 0;
  static inline bool s_InsideRendering = false;
};

}  // namespace apex

APEX_ENUM(apex::ReflectionQuality, "Low", "Medium", "High");
