// The planar mirror: a reflection matrix about the object's plane, an oblique near plane on the
// plane itself, and one companion camera per viewing camera rendering into one texture.
#include "camera/reflection.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/scene_object.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/quality_settings.h"

namespace apex {

Reflection::Reflection(const Reflection& other)
    : Component(other),
      WillRenderObject(other),
      reflectionQuality(other.reflectionQuality),
      m_ClipPlaneOffset(other.m_ClipPlaneOffset),
      m_ReflectLayers(other.m_ReflectLayers),
      reflectionDistance(other.reflectionDistance),
      m_DisablePixelLights(other.m_DisablePixelLights) {}

void Reflection::Reflect(TypeBuilder<Reflection>& t) {
  t.Field("reflectionQuality", &Reflection::reflectionQuality)
      .Field("m_ClipPlaneOffset", &Reflection::m_ClipPlaneOffset)
      .Field("m_ReflectLayers", &Reflection::m_ReflectLayers);
}

int Reflection::TextureSizeFor(ReflectionQuality quality) {
  switch (quality) {
    case ReflectionQuality::Medium:
      return 512;
    case ReflectionQuality::High:
      return 1024;
    case ReflectionQuality::Low:
      break;
  }
  return 256;
}

Camera* Reflection::CompanionOf(const Camera& viewer) const {
  for (const auto& [view, companion] : m_ReflectionCameras)
    if (view.get() == &viewer) return companion.get();
  return nullptr;
}

void Reflection::OnWillRenderObject(Camera& camera) {
  auto* renderer = GetComponent<MeshRenderer>();
  if (!isActiveAndEnabled() || !renderer || !renderer->isActiveAndEnabled() ||
      !renderer->sharedMaterial())
    return;
  Camera* current = &camera;
  // A mirror seen inside a reflection is not rendered again, nor any other mirror.
  if (s_InsideRendering) return;
  s_InsideRendering = true;

  Camera* reflectionCamera = nullptr;
  CreateMirrorObjects(*current, reflectionCamera);
  if (!reflectionCamera) {
    s_InsideRendering = false;
    return;
  }

  const Vector3 pos = transform()->position();
  const Vector3 normal = transform()->up();

  const int oldPixelLightCount = QualitySettings::pixelLightCount;
  if (m_DisablePixelLights) QualitySettings::pixelLightCount = 0;

  UpdateCameraModes(*current, *reflectionCamera);

  const float d = -Vector3::Dot(normal, pos) - m_ClipPlaneOffset;
  const Vector4 reflectionPlane{normal.x, normal.y, normal.z, d};
  const Matrix4x4 reflection = CalculateReflectionMatrix(reflectionPlane);
  const Vector3 oldPos = current->transform()->position();
  const Vector3 newPos = reflection.MultiplyPoint(oldPos);
  reflectionCamera->SetWorldToCameraMatrix(current->worldToCameraMatrix() * reflection);

  // The near plane lies on the mirror, so what is below it never shows in the reflection.
  const Vector4 clipPlane = CameraSpacePlane(reflectionCamera->worldToCameraMatrix(), pos, normal,
                                             1.0f, m_ClipPlaneOffset);
  reflectionCamera->SetProjectionMatrix(current->CalculateObliqueMatrix(clipPlane));
  // Nothing the viewer leaves out shows in its reflection (the minimap's racer dots, say).
  reflectionCamera->cullingMask =
      m_ReflectLayers & current->cullingMask & ~(1u << kNeverReflectedLayer);
  reflectionCamera->targetTexture = m_ReflectionTexture;
  reflectionCamera->cullDistance = reflectionDistance > 0 && current->cullDistance > 0
                                       ? std::min(reflectionDistance, current->cullDistance)
                                       : std::max(reflectionDistance, current->cullDistance);

  // The mirrored view turns front faces around.
  const bool oldCulling = Camera::invertCulling;
  Camera::invertCulling = !oldCulling;
  Transform* rt = reflectionCamera->transform();
  const Vector3 euler = current->transform()->eulerAngles();
  rt->SetPositionAndRotation(newPos, Quaternion::Euler({0, euler.y, euler.z}));
  reflectionCamera->Render();
  rt->SetPosition(oldPos);
  Camera::invertCulling = oldCulling;

  for (const std::shared_ptr<Material>& m : renderer->materials)
    if (m && m->textures().count("_ReflectionTex"))
      m->SetTexture("_ReflectionTex", m_ReflectionTexture);

  if (m_DisablePixelLights) QualitySettings::pixelLightCount = oldPixelLightCount;
  s_InsideRendering = false;
}

void Reflection::OnDisable() {
  if (m_ReflectionTexture) {
    // Materials let go of it too, so a disabled mirror shows no stale picture.
    if (auto* renderer = GetComponent<MeshRenderer>())
      for (const std::shared_ptr<Material>& m : renderer->materials)
        if (m && m->GetTexture("_ReflectionTex") == m_ReflectionTexture)
          m->SetTexture("_ReflectionTex", nullptr);
    m_ReflectionTexture.reset();
  }
  for (auto& [view, companion] : m_ReflectionCameras)
    if (Camera* c = companion.get()) Object::Destroy(c->gameObject());
  m_ReflectionCameras.clear();
  m_OldReflectionTextureSize = 0;
}

void Reflection::UpdateCameraModes(const Camera& src, Camera& dest) {
  // One sky serves every camera, so a companion that clears to the sky shows the same sky.
  dest.clearFlags = src.clearFlags;
  dest.backgroundColor = src.backgroundColor;
  dest.farClipPlane = src.farClipPlane;
  dest.nearClipPlane = src.nearClipPlane;
  dest.orthographic = src.orthographic;
  dest.fieldOfView = src.fieldOfView;
  dest.SetAspect(src.aspect());
  dest.orthographicSize = src.orthographicSize;
}

void Reflection::CreateMirrorObjects(Camera& current, Camera*& reflectionCamera) {
  reflectionCamera = nullptr;
  m_TextureSize = TextureSizeFor(reflectionQuality);
  if (!m_ReflectionTexture || m_OldReflectionTextureSize != m_TextureSize) {
    m_ReflectionTexture.reset();  // the old GPU image goes with its last owner
    m_ReflectionTexture = std::make_shared<RenderTexture>(m_TextureSize, m_TextureSize, 16);
    m_ReflectionTexture->name = "__MirrorReflection" + std::to_string(creationIndex());
    m_ReflectionTexture->isPowerOfTwo = true;
    m_ReflectionTexture->dontSave = true;
    m_OldReflectionTextureSize = m_TextureSize;
  }

  // Companions of cameras that are gone are dropped with them.
  for (size_t i = 0; i < m_ReflectionCameras.size();) {
    auto& [view, companion] = m_ReflectionCameras[i];
    if (view && companion) {
      ++i;
      continue;
    }
    if (Camera* c = companion.get()) Object::Destroy(c->gameObject());
    m_ReflectionCameras.erase(m_ReflectionCameras.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (Camera* found = CompanionOf(current)) {
    reflectionCamera = found;
    return;
  }
  Scene* scene = gameObject()->scene();
  if (!scene) return;
  std::string name = "Mirror Refl Camera id" + std::to_string(creationIndex()) + " for " +
                     std::to_string(current.creationIndex());
  // Made inactive so its camera is switched off before it wakes: it renders only on demand.
  SceneObject* go = SceneObject::CreateIn(*scene, name, nullptr, false);
  auto* camera = go->AddComponent<Camera>();
  camera->SetEnabled(false);
  go->transform()->SetPositionAndRotation(transform()->position(), transform()->rotation());
  go->SetActive(true);
  m_ReflectionCameras.emplace_back(Ref<Camera>(&current), Ref<Camera>(camera));
  reflectionCamera = camera;
}

Vector4 Reflection::CameraSpacePlane(const Matrix4x4& worldToCamera, const Vector3& pos,
                                     const Vector3& normal, float sideSign, float offset) {
  const Vector3 offsetPos = pos + normal * offset;
  const Vector3 cpos = worldToCamera.MultiplyPoint(offsetPos);
  const Vector3 cnormal = worldToCamera.MultiplyVector(normal).normalized() * sideSign;
  return {cnormal.x, cnormal.y, cnormal.z, -Vector3::Dot(cpos, cnormal)};
}

Matrix4x4 Reflection::CalculateReflectionMatrix(const Vector4& plane) {
  const float a = plane.x, b = plane.y, c = plane.z, d = plane.w;
  Matrix4x4 r;
  r.Set(0, 0, 1 - 2 * a * a);
  r.Set(0, 1, -2 * a * b);
  r.Set(0, 2, -2 * a * c);
  r.Set(0, 3, -2 * a * d);
  r.Set(1, 0, -2 * b * a);
  r.Set(1, 1, 1 - 2 * b * b);
  r.Set(1, 2, -2 * b * c);
  r.Set(1, 3, -2 * b * d);
  r.Set(2, 0, -2 * c * a);
  r.Set(2, 1, -2 * c * b);
  r.Set(2, 2, 1 - 2 * c * c);
  r.Set(2, 3, -2 * c * d);
  r.Set(3, 0, 0);
  r.Set(3, 1, 0);
  r.Set(3, 2, 0);
  r.Set(3, 3, 1);
  return r;
}

}  // namespace apex
