// The forward renderer: per-camera passes, shadow map, sorted geometry, billboards and text.
#include "platform/render/renderer.h"

#include <epoxy/gl.h>
#include <imgui.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "platform/core/debug.h"
#include "platform/core/mathf.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/quality_settings.h"
#include "platform/render/render_registry.h"
#include "platform/render/render_settings.h"
#include "platform/render/render_texture.h"
#include "platform/render/screen.h"
#include "platform/render/shader_sources.h"
#include "platform/render/text_mesh.h"
#include "platform/render/texture2d.h"
#include "platform/render/will_render_object.h"

namespace apex {
namespace {

constexpr int kSpriteFloats = 9;  // position 3, uv 2, colour 4
constexpr int kMaxNesting = 4;    // cameras rendered from inside another camera's render

// GPU names of textures that died since the last frame; freed with the context current.
std::vector<GpuTextureNames>& PendingReleases() {
  static std::vector<GpuTextureNames> pending;
  return pending;
}

uint64_t& CurrentGeneration() {
  static uint64_t generation = 0;
  return generation;
}

void QueueRelease(const GpuTextureNames& names) {
  // Names of an earlier renderer died with its context.
  if (names.owner == CurrentGeneration()) PendingReleases().push_back(names);
}

void SetMatrix(int loc, const Matrix4x4& m) {
  if (loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, &m.m[0][0]);
}
void SetColor(int loc, const Color& c) {
  if (loc >= 0) glUniform4f(loc, c.r, c.g, c.b, c.a);
}
void SetVec3(int loc, const Vector3& v) {
  if (loc >= 0) glUniform3f(loc, v.x, v.y, v.z);
}
void SetRgb(int loc, const Color& c, float scale = 1) {
  if (loc >= 0) glUniform3f(loc, c.r * scale, c.g * scale, c.b * scale);
}
void SetInt(int loc, int v) {
  if (loc >= 0) glUniform1i(loc, v);
}
void SetFloat(int loc, float v) {
  if (loc >= 0) glUniform1f(loc, v);
}

void NormalMatrix(const Matrix4x4& model, float out[9]) {
  Matrix4x4 n = model.inverse().transpose();
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) out[c * 3 + r] = n.m[c][r];
}

unsigned MakeTexture(int w, int h, const uint8_t* rgba, bool mipmaps) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
  return t;
}

// Decodes one UTF-8 code point; malformed bytes read as U+FFFD and advance by one.
unsigned NextCodePoint(const char*& p, const char* end) {
  auto b = static_cast<unsigned char>(*p);
  int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  if (extra < 0 || p + extra >= end + (extra ? 0 : 1)) {
    ++p;
    return 0xFFFD;
  }
  unsigned cp = extra == 0 ? b : (b & (0x3F >> extra));
  for (int i = 1; i <= extra; ++i) {
    auto c = static_cast<unsigned char>(p[i]);
    if ((c & 0xC0) != 0x80) {
      ++p;
      return 0xFFFD;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  p += extra + 1;
  return cp;
}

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

void Renderer::FlushReleases() {
  auto& pending = PendingReleases();
  for (const GpuTextureNames& n : pending) {
    if (n.texture) glDeleteTextures(1, &n.texture);
    if (n.framebuffer) glDeleteFramebuffers(1, &n.framebuffer);
    if (n.depthBuffer) glDeleteRenderbuffers(1, &n.depthBuffer);
  }
  pending.clear();
}

void Renderer::Adopt(const Texture& texture) const {
  if (texture.gpu.owner != _generation) {
    texture.ForgetGpu();
    texture.gpu.owner = _generation;
  }
}

unsigned Renderer::UploadTexture2D(const Texture& texture) {
  const auto& t2d = static_cast<const Texture2D&>(texture);
  const std::vector<uint8_t>& px = t2d.pixels();
  int w = t2d.width(), h = t2d.height();
  if (px.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 4 || px.empty()) return 0;
  GpuTextureNames& gpu = texture.gpu;
  if (!gpu.texture) glGenTextures(1, &gpu.texture);
  glBindTexture(GL_TEXTURE_2D, gpu.texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // GL's first row is the bottom one; images keep the top row first.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  size_t row = static_cast<size_t>(w) * 4;
  for (int y = 0; y < h; ++y)
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, h - 1 - y, w, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                    px.data() + row * static_cast<size_t>(y));
  bool mips = texture.filterMode == FilterMode::Trilinear;
  GLint minFilter = texture.filterMode == FilterMode::Point ? GL_NEAREST
                    : mips                                  ? GL_LINEAR_MIPMAP_LINEAR
                                                            : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                  texture.filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR);
  GLint wrap = texture.wrapMode == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  if (mips) glGenerateMipmap(GL_TEXTURE_2D);
  gpu.uploadedVersion = texture.version();
  gpu.width = w;
  gpu.height = h;
  return gpu.texture;
}

bool Renderer::EnsureRenderTexture(RenderTexture& rt) {
  Adopt(rt);
  GpuTextureNames& gpu = rt.gpu;
  if (gpu.framebuffer && gpu.width == rt.width() && gpu.height == rt.height()) return true;
  FlushReleases();
  if (gpu.texture) glDeleteTextures(1, &gpu.texture);
  if (gpu.framebuffer) glDeleteFramebuffers(1, &gpu.framebuffer);
  if (gpu.depthBuffer) glDeleteRenderbuffers(1, &gpu.depthBuffer);
  gpu = {};
  gpu.owner = _generation;
  gpu.texture = MakeTexture(rt.width(), rt.height(), nullptr, false);
  GLint wrap = rt.wrapMode == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glGenFramebuffers(1, &gpu.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, gpu.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gpu.texture, 0);
  if (rt.depth() > 0) {
    glGenRenderbuffers(1, &gpu.depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, gpu.depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER,
                          rt.depth() > 16 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16, rt.width(),
                          rt.height());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              gpu.depthBuffer);
  }
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gpu.width = rt.width();
  gpu.height = rt.height();
  gpu.uploadedVersion = rt.version();
  if (!complete) {
    Debug::LogError("renderer: render texture \"" + rt.name + "\" cannot be drawn into");
    return false;
  }
  return true;
}

unsigned Renderer::TextureName(const Texture& texture) {
  if (!_initialized) return 0;
  if (auto* rt = dynamic_cast<const RenderTexture*>(&texture)) {
    if (!EnsureRenderTexture(const_cast<RenderTexture&>(*rt))) return 0;
    return rt->gpu.texture;
  }
  if (dynamic_cast<const Texture2D*>(&texture)) {
    Adopt(texture);
    if (texture.gpu.texture && texture.gpu.uploadedVersion == texture.version())
      return texture.gpu.texture;
    return UploadTexture2D(texture);
  }
  return 0;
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

void Renderer::DrawSprites(const FrameUniforms& f, unsigned texture, bool additive,
                           bool alphaOnly) {
  if (_spriteScratch.empty()) return;
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                      GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  _sprite.Use();
  SetMatrix(_sprite.Location(Uniform::ViewProj), f.viewProj);
  SetColor(_sprite.Location(Uniform::Color), Color::white());
  SetInt(_sprite.Location(Uniform::Texture), 0);
  SetInt(_sprite.Location(Uniform::AlphaOnly), alphaOnly ? 1 : 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glBindVertexArray(_spriteVao);
  glBindBuffer(GL_ARRAY_BUFFER, _spriteVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_spriteScratch.size() * sizeof(float)),
               _spriteScratch.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(_spriteScratch.size() / kSpriteFloats));
  ++_drawCalls;
  glBindVertexArray(0);
}

namespace {

void PushVertex(std::vector<float>& out, const Vector3& p, float u, float v, const Color& c) {
  out.insert(out.end(), {p.x, p.y, p.z, u, v, c.r, c.g, c.b, c.a});
}

void PushQuad(std::vector<float>& out, const Vector3 corners[4], const float uv[4][2],
              const Color& c) {
  static const int kOrder[6] = {0, 1, 2, 0, 2, 3};
  for (int i : kOrder) PushVertex(out, corners[i], uv[i][0], uv[i][1], c);
}

}  // namespace

void Renderer::DrawParticles(Camera& camera, const Matrix4x4& view, const FrameUniforms& f) {
  // The camera's axes in the world face every billboard towards it.
  Vector3 right{view.m[0][0], view.m[1][0], view.m[2][0]};
  Vector3 up{view.m[0][1], view.m[1][1], view.m[2][1]};
  static const float kUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const auto& systems = RenderRegistry<ParticleSystem>::items();
  for (size_t i = 0; i < systems.size(); ++i) {
    ParticleSystem* ps = systems[i].get();
    if (!ps || !ps->isActiveAndEnabled() || ps->particleCount() == 0) continue;
    if (!(camera.cullingMask & (1u << (ps->gameObject()->layer() & 31)))) continue;
    const Material* m = ps->material.get();
    Color tint = m ? m->color : Color::white();
    bool local = ps->simulationSpace == ParticleSimulationSpace::Local;
    const Transform* t = ps->transform();
    _spriteScratch.clear();
    const Particle* p = ps->particles();
    for (int k = 0; k < ps->particleCount(); ++k) {
      Vector3 c = local ? t->TransformPoint(p[k].position) : p[k].position;
      float h = p[k].size * 0.5f;
      Vector3 corners[4] = {c - right * h - up * h, c + right * h - up * h, c + right * h + up * h,
                            c - right * h + up * h};
      Color col{p[k].color.r * tint.r, p[k].color.g * tint.g, p[k].color.b * tint.b,
                p[k].color.a * tint.a};
      PushQuad(_spriteScratch, corners, kUv, col);
    }
    unsigned tex = m && m->mainTexture ? TextureName(*m->mainTexture) : 0;
    DrawSprites(f, tex ? tex : _dotTexture, m && m->IsAdditive(), false);
  }
}

void Renderer::DrawTexts(Camera& camera, const FrameUniforms& f) {
  if (!_font || !_fontTexture) return;
  const auto& texts = RenderRegistry<TextMesh>::items();
  _spriteScratch.clear();
  const float bake = _font->FontSize > 0 ? _font->FontSize : 13.0f;
  for (size_t i = 0; i < texts.size(); ++i) {
    TextMesh* tm = texts[i].get();
    if (!tm || !tm->isActiveAndEnabled() || tm->text.empty()) continue;
    if (!(camera.cullingMask & (1u << (tm->gameObject()->layer() & 31)))) continue;
    const Transform* t = tm->transform();
    Matrix4x4 model = tm->faceCamera ? Matrix4x4::TRS(t->position(), camera.transform()->rotation(),
                                                      t->lossyScale())
                                     : t->localToWorldMatrix();
    float scale = tm->LineHeight() / bake;
    float lineStep = tm->LineHeight() * tm->lineSpacing;
    // Measure lines for the anchor and alignment (in font pixels).
    const std::string& s = tm->text;
    int lines = 1 + static_cast<int>(std::count(s.begin(), s.end(), '\n'));
    float totalH = lineStep * static_cast<float>(lines - 1) + tm->LineHeight();
    int a = static_cast<int>(tm->anchor);
    int column = a % 3, row = a / 3;
    float top = row == 0 ? 0 : (row == 1 ? totalH * 0.5f : totalH);
    float blockW = 0;
    for (size_t start = 0; start <= s.size();) {
      size_t end = s.find('\n', start);
      if (end == std::string::npos) end = s.size();
      blockW = std::max(
          blockW,
          _font->CalcTextSizeA(bake, FLT_MAX, 0, s.data() + start, s.data() + end).x * scale);
      start = end + 1;
    }
    float blockLeft = column == 0 ? 0 : (column == 1 ? -blockW * 0.5f : -blockW);
    int line = 0;
    for (size_t start = 0; start <= s.size(); ++line) {
      size_t end = s.find('\n', start);
      if (end == std::string::npos) end = s.size();
      const char* b = s.data() + start;
      const char* e = s.data() + end;
      float w = _font->CalcTextSizeA(bake, FLT_MAX, 0, b, e).x * scale;
      float x = blockLeft + (tm->alignment == TextAlignment::Left     ? 0
                             : tm->alignment == TextAlignment::Center ? (blockW - w) * 0.5f
                                                                      : blockW - w);
      float baseY = top - lineStep * static_cast<float>(line);
      for (const char* p = b; p < e;) {
        unsigned cp = NextCodePoint(p, e);
        const ImFontGlyph* g = _font->FindGlyph(static_cast<ImWchar>(cp > 0xFFFF ? 0xFFFD : cp));
        if (!g) continue;
        if (g->Visible) {
          Vector3 corners[4] = {
              model.MultiplyPoint3x4({x + g->X0 * scale, baseY - g->Y1 * scale, 0}),
              model.MultiplyPoint3x4({x + g->X1 * scale, baseY - g->Y1 * scale, 0}),
              model.MultiplyPoint3x4({x + g->X1 * scale, baseY - g->Y0 * scale, 0}),
              model.MultiplyPoint3x4({x + g->X0 * scale, baseY - g->Y0 * scale, 0})};
          const float uv[4][2] = {{g->U0, g->V1}, {g->U1, g->V1}, {g->U1, g->V0}, {g->U0, g->V0}};
          PushQuad(_spriteScratch, corners, uv, tm->color);
        }
        x += g->AdvanceX * scale;
      }
      start = end + 1;
    }
  }
  DrawSprites(f, _fontTexture, false, false);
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
