// Renderer shadows: the sun's shadow map drawn from the casters around the camera.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "platform/core/debug.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/quality_settings.h"
#include "platform/render/render_registry.h"
#include "platform/render/renderer.h"
#include "platform/render/renderer_gl.h"

namespace apex {

using namespace gl;

bool Renderer::PrepareShadows(Camera& camera) {
  const QualityLevel& q = QualitySettings::current();
  Light* sun = Light::sun();
  if (!q.shadows || !sun || sun->shadows == LightShadows::None || q.shadowDistance <= 0)
    return false;
  int size = std::clamp(q.shadowResolution, 256, 8192);
  if (size != _shadowSize || !_shadowFbo) {
    if (_shadowTexture) glDeleteTextures(1, &_shadowTexture);
    if (_shadowFbo) glDeleteFramebuffers(1, &_shadowFbo);
    glGenTextures(1, &_shadowTexture);
    glBindTexture(GL_TEXTURE_2D, _shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &_shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _shadowTexture, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    _shadowSize = size;
    if (!complete) {
      Debug::LogError("renderer: the shadow map cannot be made; shadows are off");
      glDeleteFramebuffers(1, &_shadowFbo);
      _shadowFbo = 0;
      return false;
    }
  }
  // The light's box covers a sphere in front of the camera, as far as the level's distance.
  const Transform* ct = camera.transform();
  float radius = q.shadowDistance * 0.5f;
  Vector3 center = ct->position() + ct->forward() * radius;
  Vector3 dir = sun->direction().normalized();
  if (dir.sqrMagnitude() < 0.5f) dir = Vector3::down();
  Vector3 up = std::fabs(dir.y) > 0.99f ? Vector3::forward() : Vector3::up();
  float back = radius * 2 + 50;
  Matrix4x4 lightView = Matrix4x4::LookAt(center - dir * back, center, up);
  Matrix4x4 lightProj = Matrix4x4::Ortho(-radius, radius, -radius, radius, 0.1f, back + radius * 2);
  _lightViewProj = lightProj * lightView;

  glBindFramebuffer(GL_FRAMEBUFFER, _shadowFbo);
  glViewport(0, 0, size, size);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);
  _depth.Use();
  SetMatrix(_depth.Location(Uniform::LightViewProj), _lightViewProj);
  const auto& renderers = RenderRegistry<MeshRenderer>::items();
  for (size_t i = 0; i < renderers.size(); ++i) {
    MeshRenderer* r = renderers[i].get();
    if (!r || !r->isActiveAndEnabled() || r->shadowCastingMode == ShadowCastingMode::Off) continue;
    Material* m = r->sharedMaterial();
    if (!m || m->IsTransparent()) continue;
    MeshFilter* filter = r->GetComponent<MeshFilter>();
    const GpuMesh* mesh = filter ? _meshes.Get(filter->mesh) : nullptr;
    if (!mesh) continue;
    SetMatrix(_depth.Location(Uniform::Model), r->transform()->localToWorldMatrix());
    glBindVertexArray(mesh->vao);
    glDrawElements(GL_TRIANGLES, mesh->indexCount, GL_UNSIGNED_INT, nullptr);
    ++_drawCalls;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindVertexArray(0);
  return true;
}

}  // namespace apex
