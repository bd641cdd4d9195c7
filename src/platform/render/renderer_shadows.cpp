// Renderer shadows: cascaded shadow maps for the sun. The camera's view up to the quality level's
// shadow distance is cut into cascades, near ones small and sharp, far ones wide; each is drawn
// from the sun into its own tile of one depth atlas, its box snapped to whole texels so shadows
// do not crawl as the camera moves.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "platform/core/debug.h"
#include "platform/core/mathf.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/quality_settings.h"
#include "platform/render/renderer.h"
#include "platform/render/renderer_gl.h"

namespace apex {

using namespace gl;

namespace {

/// How far behind a cascade (towards the sun) casters still throw shadows into it, metres.
constexpr float kCasterReach = 120;
/// Blend between logarithmic and even cascade splits.
constexpr float kSplitBlend = 0.75f;

}  // namespace

bool Renderer::PrepareShadows(Camera& camera, const Vector3& cameraPos) {
  _cascadeCount = 0;
  const QualityLevel& q = QualitySettings::current();
  Light* sun = Light::sun();
  if (!q.shadows || !sun || sun->shadows == LightShadows::None || q.shadowDistance <= 0)
    return false;
  // Renders without per-pixel lights (reflections) and flat top-down views (maps) go without.
  if (QualitySettings::pixelLightCount <= 0 || camera.orthographic) return false;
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

  const int count = std::clamp(q.shadowCascades, 1, kMaxCascades);
  const int tileSize = count > 1 ? size / 2 : size;
  Vector3 dir = sun->direction().normalized();
  if (dir.sqrMagnitude() < 0.5f) dir = Vector3::down();
  Vector3 up = std::fabs(dir.y) > 0.99f ? Vector3::forward() : Vector3::up();

  // The camera's frame, from its view matrix (which may have been set directly).
  Matrix4x4 camToWorld = camera.worldToCameraMatrix().inverse();
  Vector3 right = camToWorld.MultiplyVector(Vector3::right()).normalized();
  Vector3 camUp = camToWorld.MultiplyVector(Vector3::up()).normalized();
  Vector3 forward = camToWorld.MultiplyVector(Vector3::forward()).normalized();
  float tanY = std::tan(Mathf::Clamp(camera.fieldOfView, 1.0f, 179.0f) * 0.5f * Mathf::Deg2Rad);
  float tanX = tanY * camera.aspect();
  const float nearDist = std::max(camera.nearClipPlane, 0.05f);
  const float farDist = std::min(q.shadowDistance, camera.farClipPlane);
  if (farDist <= nearDist) return false;

  glBindFramebuffer(GL_FRAMEBUFFER, _shadowFbo);
  glViewport(0, 0, size, size);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  glEnable(GL_SCISSOR_TEST);
  _depth.Use();

  float sliceNear = nearDist;
  for (int i = 0; i < count; ++i) {
    float t = static_cast<float>(i + 1) / static_cast<float>(count);
    float logSplit = nearDist * std::pow(farDist / nearDist, t);
    float evenSplit = nearDist + (farDist - nearDist) * t;
    float sliceFar = i == count - 1 ? farDist : Mathf::Lerp(evenSplit, logSplit, kSplitBlend);
    // A sphere around the slice of the view: its size does not change as the camera turns, so
    // the cascade's texels keep their size.
    float sliceMid = (sliceNear + sliceFar) * 0.5f;
    Vector3 centre = cameraPos + forward * sliceMid;
    float radius = 0;
    for (float d : {sliceNear, sliceFar})
      for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f}) {
          Vector3 corner = cameraPos + forward * d + right * (sx * tanX * d) + camUp * (sy * tanY * d);
          radius = std::max(radius, Vector3::Distance(corner, centre));
        }
    radius = std::ceil(radius * 4) / 4;
    float texel = radius * 2 / static_cast<float>(tileSize);
    // Whole texels in the light's frame: moving the camera slides the map by whole texels.
    Matrix4x4 rotation = Matrix4x4::LookAt(Vector3::zero(), dir, up);
    Vector3 lc = rotation.MultiplyPoint3x4(centre);
    lc.x = std::floor(lc.x / texel) * texel;
    lc.y = std::floor(lc.y / texel) * texel;
    centre = rotation.inverse().MultiplyPoint3x4(lc);
    float back = radius + kCasterReach;
    Cascade& c = _cascades[i];
    c.lightView = Matrix4x4::LookAt(centre - dir * back, centre, up);
    float depthRange = back + radius;
    Matrix4x4 proj = Matrix4x4::Ortho(-radius, radius, -radius, radius, 0, depthRange);
    c.lightViewProj = proj * c.lightView;
    c.radius = radius;
    c.depth = depthRange;
    c.split = sliceFar;
    c.texel = texel;
    // About a texel of depth, plus a little for the filter's reach.
    c.bias = texel * 1.5f / depthRange;
    // Clip space to the tile's uv and depth: scale 0.5 and shift 0.5, then into the tile.
    float tileScale = count > 1 ? 0.5f : 1.0f;
    float ox = count > 1 ? static_cast<float>(i % 2) * 0.5f : 0;
    float oy = count > 1 ? static_cast<float>(i / 2) * 0.5f : 0;
    Matrix4x4 toTile;
    toTile.Set(0, 0, 0.5f * tileScale);
    toTile.Set(1, 1, 0.5f * tileScale);
    toTile.Set(2, 2, 0.5f);
    toTile.Set(0, 3, 0.5f * tileScale + ox);
    toTile.Set(1, 3, 0.5f * tileScale + oy);
    toTile.Set(2, 3, 0.5f);
    c.toShadowMap = toTile * c.lightViewProj;
    DrawShadowCasters(c, i, tileSize);
    sliceNear = sliceFar;
  }
  _cascadeCount = count;
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
  return true;
}

void Renderer::DrawShadowCasters(const Cascade& cascade, int tile, int tileSize) {
  // One cascade fills the map; more share it as a 2 x 2 grid of tiles.
  const bool whole = tileSize == _shadowSize;
  int x = whole ? 0 : (tile % 2) * tileSize;
  int y = whole ? 0 : (tile / 2) * tileSize;
  glViewport(x, y, tileSize, tileSize);
  glScissor(x, y, tileSize, tileSize);
  SetMatrix(_depth.Location(Uniform::LightViewProj), cascade.lightViewProj);
  const Matrix4x4& view = cascade.lightView;
  for (const Drawable& d : _drawables) {
    if (!d.castsShadows) continue;
    // The caster's box in the light's frame must reach into the cascade's box.
    Vector3 c = (d.boundsMin + d.boundsMax) * 0.5f;
    Vector3 e = (d.boundsMax - d.boundsMin) * 0.5f;
    Vector3 lc = view.MultiplyPoint3x4(c);
    float ex = std::fabs(view.Get(0, 0)) * e.x + std::fabs(view.Get(0, 1)) * e.y +
               std::fabs(view.Get(0, 2)) * e.z;
    float ey = std::fabs(view.Get(1, 0)) * e.x + std::fabs(view.Get(1, 1)) * e.y +
               std::fabs(view.Get(1, 2)) * e.z;
    float ez = std::fabs(view.Get(2, 0)) * e.x + std::fabs(view.Get(2, 1)) * e.y +
               std::fabs(view.Get(2, 2)) * e.z;
    if (lc.x + ex < -cascade.radius || lc.x - ex > cascade.radius) continue;
    if (lc.y + ey < -cascade.radius || lc.y - ey > cascade.radius) continue;
    if (lc.z + ez < 0 || lc.z - ez > cascade.depth) continue;
    SetMatrix(_depth.Location(Uniform::Model), d.model);
    glBindVertexArray(d.mesh->vao);
    glDrawElements(GL_TRIANGLES, d.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
    ++_drawCalls;
  }
}

}  // namespace apex
