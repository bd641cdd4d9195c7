// The forward renderer: per-camera passes, shadow map, sorted geometry, billboards and text.
#include "platform/render/renderer.h"

#include <epoxy/gl.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>

#include "platform/core/debug.h"
#include "platform/core/mathf.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/quality_settings.h"
#include "platform/render/render_registry.h"
#include "platform/render/render_settings.h"
#include "platform/render/render_texture.h"
#include "platform/render/renderer_gl.h"
#include "platform/render/screen.h"
#include "platform/render/shader_sources.h"
#include "platform/render/texture2d.h"
#include "platform/render/will_render_object.h"

namespace apex {

using namespace gl;

namespace {

constexpr int kMaxNesting = 4;    // cameras rendered from inside another camera's render

}  // namespace


Renderer::Renderer() = default;

Renderer::~Renderer() {
  if (_active == this) {
    _active = nullptr;
    Camera::renderHook = nullptr;
  }
}

Status Renderer::Init() {
  if (_initialized) return {};
  _gles = !epoxy_is_desktop_gl();
  int version = epoxy_gl_version();
  if ((_gles && version < 30) || (!_gles && version < 33))
    return Error{"renderer: OpenGL " + std::string(_gles ? "ES " : "") +
                 std::to_string(version / 10) + "." + std::to_string(version % 10) +
                 " is too old (needs 3.3, or ES 3.0)"};
  const char* prefix = shaders::Prefix(_gles);
  if (Status s = _lit.Build("lit", prefix, shaders::kLitVertex, shaders::kLitFragment); !s)
    return s;
  if (Status s = _sprite.Build("sprite", prefix, shaders::kSpriteVertex, shaders::kSpriteFragment);
      !s)
    return s;
  if (Status s = _sky.Build("sky", prefix, shaders::kSkyVertex, shaders::kSkyFragment); !s)
    return s;
  if (Status s = _depth.Build("depth", prefix, shaders::kDepthVertex, shaders::kDepthFragment); !s)
    return s;

  const uint8_t white[4] = {255, 255, 255, 255};
  _whiteTexture = MakeTexture(1, 1, white, false);
  // Particles without a texture are soft round dots.
  constexpr int kDot = 32;
  std::vector<uint8_t> dot(kDot * kDot * 4);
  for (int y = 0; y < kDot; ++y)
    for (int x = 0; x < kDot; ++x) {
      float dx = (x + 0.5f) / kDot * 2 - 1, dy = (y + 0.5f) / kDot * 2 - 1;
      float a = Mathf::Clamp01(1 - std::sqrt(dx * dx + dy * dy));
      uint8_t* p = &dot[(y * kDot + x) * 4];
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<uint8_t>(a * a * 255);
    }
  _dotTexture = MakeTexture(kDot, kDot, dot.data(), true);

  glGenVertexArrays(1, &_skyVao);
  glGenVertexArrays(1, &_spriteVao);
  glGenBuffers(1, &_spriteVbo);
  glBindVertexArray(_spriteVao);
  glBindBuffer(GL_ARRAY_BUFFER, _spriteVbo);
  const GLsizei stride = kSpriteFloats * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(5 * sizeof(float)));
  glBindVertexArray(0);

  _generation = ++CurrentGeneration();
  Texture::releaseGpu = &QueueRelease;
  _active = this;
  Camera::renderHook = [](Camera& c) {
    if (_active) _active->RenderCamera(c);
  };
  _initialized = true;
  return {};
}

void Renderer::Shutdown() {
  if (!_initialized) return;
  FlushReleases();
  _meshes.Clear();
  _lit.Release();
  _sprite.Release();
  _sky.Release();
  _depth.Release();
  GLuint textures[] = {_whiteTexture, _dotTexture, _shadowTexture};
  glDeleteTextures(3, textures);
  if (_shadowFbo) glDeleteFramebuffers(1, &_shadowFbo);
  glDeleteVertexArrays(1, &_skyVao);
  glDeleteVertexArrays(1, &_spriteVao);
  glDeleteBuffers(1, &_spriteVbo);
  _whiteTexture = _dotTexture = _shadowTexture = _shadowFbo = 0;
  _skyVao = _spriteVao = _spriteVbo = 0;
  _shadowSize = 0;
  if (_active == this) {
    _active = nullptr;
    Camera::renderHook = nullptr;
    Texture::releaseGpu = nullptr;
  }
  PendingReleases().clear();
  ++CurrentGeneration();  // names made so far belong to no renderer now
  _initialized = false;
}

void Renderer::RenderFrame(int width, int height) {
  if (!_initialized) return;
  ++_frames;
  FlushReleases();
  if (_frames % 600 == 0) _meshes.DropDead();
  _drawCalls = 0;
  _screenWidth = std::max(1, width);
  _screenHeight = std::max(1, height);
  Screen::width = _screenWidth;
  Screen::height = _screenHeight;

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, _screenWidth, _screenHeight);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // Cameras by depth; equal depths keep creation order (the registry's order).
  static std::vector<Camera*> cameras;
  cameras.clear();
  for (const Ref<Camera>& r : Camera::allCameras())
    if (Camera* c = r.get(); c && c->isActiveAndEnabled()) cameras.push_back(c);
  std::sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) {
    if (a->depth != b->depth) return a->depth < b->depth;
    return a->creationIndex() < b->creationIndex();
  });
  for (size_t i = 0; i < cameras.size(); ++i) RenderCamera(*cameras[i]);

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, _screenWidth, _screenHeight);
  glDisable(GL_SCISSOR_TEST);
}

void Renderer::CallWillRender(Camera& camera) {
  const auto& renderers = RenderRegistry<MeshRenderer>::items();
  for (size_t i = 0; i < renderers.size(); ++i) {
    MeshRenderer* r = renderers[i].get();
    if (!r || !r->isActiveAndEnabled()) continue;
    if (!(camera.cullingMask & (1u << (r->gameObject()->layer() & 31)))) continue;
    for (Component* c : r->gameObject()->components())
      if (auto* listener = dynamic_cast<WillRenderObject*>(c); listener && c->isActiveAndEnabled())
        listener->OnWillRenderObject(camera);
  }
}

void Renderer::BindTarget(RenderTexture* target, int& width, int& height) {
  if (target && EnsureRenderTexture(*target)) {
    glBindFramebuffer(GL_FRAMEBUFFER, target->gpu.framebuffer);
    width = target->width();
    height = target->height();
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    width = _screenWidth ? _screenWidth : Screen::width;
    height = _screenHeight ? _screenHeight : Screen::height;
  }
}

void Renderer::RenderCamera(Camera& camera) {
  if (!_initialized || _depthOfNesting >= kMaxNesting) return;
  ++_depthOfNesting;
  Camera* previous = Camera::current();
  Camera::SetCurrent(&camera);
  // Callbacks first: they may render other cameras, which reuse this renderer's state.
  CallWillRender(camera);

  Matrix4x4 view = camera.worldToCameraMatrix();
  Matrix4x4 proj = camera.projectionMatrix();
  FrameUniforms f;
  f.viewProj = proj * view;
  Matrix4x4 camToWorld = view.inverse();
  f.cameraPos = {camToWorld.m[3][0], camToWorld.m[3][1], camToWorld.m[3][2]};
  bool shadows = PrepareShadows(camera);

  int width = 0, height = 0;
  BindTarget(camera.targetTexture.get(), width, height);
  Rect pr = camera.pixelRect();
  int vx = static_cast<int>(std::lround(pr.x)), vy = static_cast<int>(std::lround(pr.y));
  int vw = std::max(1, static_cast<int>(std::lround(pr.width)));
  int vh = std::max(1, static_cast<int>(std::lround(pr.height)));
  glViewport(vx, vy, vw, vh);
  glEnable(GL_SCISSOR_TEST);
  glScissor(vx, vy, vw, vh);
  glDepthMask(GL_TRUE);
  switch (camera.clearFlags) {
    case CameraClearFlags::Skybox:
      glClear(GL_DEPTH_BUFFER_BIT);
      DrawSky(f.viewProj, f.cameraPos);
      break;
    case CameraClearFlags::SolidColor:
      glClearColor(camera.backgroundColor.r, camera.backgroundColor.g, camera.backgroundColor.b,
                   camera.backgroundColor.a);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClearFlags::Depth:
      glClear(GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClearFlags::Nothing:
      break;
  }

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  Collect(camera, f.cameraPos);
  DrawItems(0, _firstBlended, f, shadows);
  DrawItems(_firstBlended, _items.size(), f, shadows);
  DrawParticles(camera, view, f);
  DrawTexts(camera, f);

  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
  Camera::SetCurrent(previous);
  --_depthOfNesting;
}

void Renderer::DrawSky(const Matrix4x4& viewProj, const Vector3& cameraPos) {
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  _sky.Use();
  SetMatrix(_sky.Location(Uniform::InvViewProj), viewProj.inverse());
  SetVec3(_sky.Location(Uniform::CameraPos), cameraPos);
  SetRgb(_sky.Location(Uniform::Top), RenderSettings::skyTopColor);
  SetRgb(_sky.Location(Uniform::Horizon), RenderSettings::skyHorizonColor);
  SetRgb(_sky.Location(Uniform::Ground), RenderSettings::skyGroundColor);
  glBindVertexArray(_skyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++_drawCalls;
  glDepthMask(GL_TRUE);
}

void Renderer::Collect(Camera& camera, const Vector3& cameraPos) {
  _items.clear();
  const auto& renderers = RenderRegistry<MeshRenderer>::items();
  for (size_t i = 0; i < renderers.size(); ++i) {
    MeshRenderer* r = renderers[i].get();
    if (!r || !r->isActiveAndEnabled()) continue;
    if (r->shadowCastingMode == ShadowCastingMode::ShadowsOnly) continue;
    if (!(camera.cullingMask & (1u << (r->gameObject()->layer() & 31)))) continue;
    MeshFilter* filter = r->GetComponent<MeshFilter>();
    if (!filter || !filter->mesh) continue;
    const GpuMesh* mesh = _meshes.Get(filter->mesh);
    if (!mesh) continue;
    float distance = Vector3::Distance(r->transform()->position(), cameraPos);
    // Several materials draw the mesh once each, in slot order.
    for (size_t m = 0; m < r->materials.size(); ++m) {
      Material* material = r->materials[m].get();
      if (!material) continue;
      _items.push_back({r, material, mesh, material->EffectiveRenderQueue(), distance,
                        r->creationIndex() * 8 + std::min<size_t>(m, 7)});
    }
  }
  // The order keys are unique, so plain sorts are deterministic (and allocate nothing).
  auto firstBlended = std::partition(_items.begin(), _items.end(),
                                     [](const DrawItem& d) { return d.queue < 2500; });
  _firstBlended = static_cast<size_t>(firstBlended - _items.begin());
  std::sort(_items.begin(), firstBlended, [](const DrawItem& a, const DrawItem& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    return a.order < b.order;
  });
  // Blended geometry back to front so nearer surfaces blend over farther ones.
  std::sort(firstBlended, _items.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    if (a.distance != b.distance) return a.distance > b.distance;
    return a.order < b.order;
  });
}

void Renderer::DrawItems(size_t begin, size_t end, const FrameUniforms& f, bool shadows) {
  if (begin >= end) return;
  _lit.Use();
  SetMatrix(_lit.Location(Uniform::ViewProj), f.viewProj);
  SetVec3(_lit.Location(Uniform::CameraPos), f.cameraPos);
  SetRgb(_lit.Location(Uniform::Ambient), RenderSettings::ambientLight);
  Light* sun = Light::sun();
  if (sun) {
    SetVec3(_lit.Location(Uniform::LightDir), sun->direction().normalized());
    SetRgb(_lit.Location(Uniform::LightColor), sun->color, sun->intensity);
  } else {
    SetVec3(_lit.Location(Uniform::LightDir), Vector3::down());
    SetRgb(_lit.Location(Uniform::LightColor), Color::black());
  }
  SetColor(_lit.Location(Uniform::FogColor), RenderSettings::fogColor);
  float mode = !RenderSettings::fog ? 0.0f : 1.0f + static_cast<float>(RenderSettings::fogMode);
  if (int loc = _lit.Location(Uniform::FogParams); loc >= 0)
    glUniform4f(loc, mode, RenderSettings::fogDensity, RenderSettings::fogStartDistance,
                RenderSettings::fogEndDistance);
  SetMatrix(_lit.Location(Uniform::LightViewProj), _lightViewProj);
  SetFloat(_lit.Location(Uniform::ShadowStrength), sun ? Mathf::Clamp01(sun->shadowStrength) : 0);
  SetInt(_lit.Location(Uniform::Texture), 0);
  SetInt(_lit.Location(Uniform::ShadowMap), 1);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadows ? _shadowTexture : 0);
  glActiveTexture(GL_TEXTURE0);

  bool blendedPass = _items[begin].queue >= 2500;
  if (blendedPass) {
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);  // blended surfaces (marks, glass) show from both sides
  } else {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Meshes wind clockwise seen from the front, which stays clockwise on screen.
    glFrontFace(Camera::invertCulling ? GL_CCW : GL_CW);
  }
  float normal[9];
  for (size_t i = begin; i < end; ++i) {
    const DrawItem& d = _items[i];
    Material& m = *d.material;
    if (blendedPass) {
      // The colour blends; the target's alpha only gains coverage, so screens stay opaque.
      if (m.IsAdditive())
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      else
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    const Matrix4x4& model = d.renderer->transform()->localToWorldMatrix();
    SetMatrix(_lit.Location(Uniform::Model), model);
    NormalMatrix(model, normal);
    if (int loc = _lit.Location(Uniform::NormalMatrix); loc >= 0)
      glUniformMatrix3fv(loc, 1, GL_FALSE, normal);
    SetColor(_lit.Location(Uniform::Color), m.color);
    SetInt(_lit.Location(Uniform::Lit), m.kind() == ShaderKind::Lit ? 1 : 0);
    SetInt(_lit.Location(Uniform::ShadowOn), shadows && d.renderer->receiveShadows ? 1 : 0);
    unsigned tex = m.mainTexture ? TextureName(*m.mainTexture) : 0;
    glBindTexture(GL_TEXTURE_2D, tex ? tex : _whiteTexture);
    glBindVertexArray(d.mesh->vao);
    glDrawElements(GL_TRIANGLES, d.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
    ++_drawCalls;
  }
  glBindVertexArray(0);
  glDisable(GL_CULL_FACE);
}

void Renderer::ReadPixels(int x, int y, int width, int height, std::vector<uint8_t>& out) const {
  width = std::max(0, width);
  height = std::max(0, height);
  out.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  if (out.empty() || !_initialized) return;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  // GL reads bottom row first; images keep the top row first.
  size_t row = static_cast<size_t>(width) * 4;
  for (int r = 0; r < height / 2; ++r)
    std::swap_ranges(out.begin() + static_cast<std::ptrdiff_t>(row * r),
                     out.begin() + static_cast<std::ptrdiff_t>(row * (r + 1)),
                     out.begin() + static_cast<std::ptrdiff_t>(row * (height - 1 - r)));
}

Status Renderer::WritePng(const std::string& file, int width, int height,
                          const std::vector<uint8_t>& rgba) {
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
    return Error{file + ": cannot write PNG (pixel data does not match " + std::to_string(width) +
                 "x" + std::to_string(height) + ")"};
  if (!stbi_write_png(file.c_str(), width, height, 4, rgba.data(), width * 4))
    return Error{file + ": cannot write PNG"};
  return {};
}

}  // namespace apex
