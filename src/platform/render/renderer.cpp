// The forward renderer: per-camera passes, view culling, sorted geometry, sky and the
// multisampled screen image.
#include "platform/render/renderer.h"

#include <epoxy/gl.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>

#include "platform/core/debug.h"
#include "platform/core/mathf.h"
#include "platform/core/time.h"
#include "platform/render/camera.h"
#include "platform/render/graphics.h"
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

// Draws each frame with OpenGL: RenderFrame picks the target image, gathers the enabled meshes
// once and calls RenderCamera for the enabled cameras in depth order. A camera first runs its
// callbacks and shadows, then culls and sorts into _items, and draws opaque geometry, sky, blended
// geometry, particles and texts in that order. Init must succeed before anything draws; it
// installs the hooks through which cameras and textures reach the active renderer, and Shutdown
// takes them back. Nested camera renders share the lists and the GL state, so the order of steps
// matters.
constexpr int kMaxNesting = 4;  // cameras rendered from inside another camera's render
constexpr GLenum kMaxAnisotropyLimit = 0x84FF;  // GL_MAX_TEXTURE_MAX_ANISOTROPY(_EXT)

// Texture units of the lit shader.
constexpr int kUnitMain = 0, kUnitShadow = 1, kUnitControl = 2, kUnitSplat1 = 3,
              kUnitSplat2 = 4, kUnitSplat3 = 5, kUnitReflection = 6;

// Tileable smooth noise for the clouds: value noise on a wrapping lattice, several octaves.
std::vector<uint8_t> CloudNoise(int size) {
  std::vector<float> lattice;
  std::vector<uint8_t> out(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
  std::vector<float> sum(static_cast<size_t>(size) * static_cast<size_t>(size), 0);
  // A fixed seed makes the same clouds on every run. It must not be zero, since the xorshift steps
  // below would then yield nothing but zero.
  uint32_t state = 0x9E3779B9u;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
  };
  float amplitude = 0.5f, total = 0;
  // Four octaves of 4, 8, 16 and 32 cells are summed with weights 0.5, 0.25, 0.125 and 0.0625, so
  // total ends at 0.9375 and dividing by it brings the sum back into 0..1.
  for (int cells = 4; cells <= 32; cells *= 2, amplitude *= 0.5f) {
    lattice.resize(static_cast<size_t>(cells) * static_cast<size_t>(cells));
    for (float& v : lattice) v = next();
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        float fx = static_cast<float>(x) * cells / size, fy = static_cast<float>(y) * cells / size;
        int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
        float tx = fx - x0, ty = fy - y0;
        tx = tx * tx * (3 - 2 * tx);
        ty = ty * ty * (3 - 2 * ty);
        auto at = [&](int i, int j) {
          // Taking the index modulo cells joins the right edge to the left. At size 128 with 4
          // cells, x = 127 gives fx = 3.96875, so x0 is 3 and its neighbour 4 wraps to column 0.
          return lattice[static_cast<size_t>((j % cells) * cells + (i % cells))];
        };
        float a = Mathf::Lerp(at(x0, y0), at(x0 + 1, y0), tx);
        float b = Mathf::Lerp(at(x0, y0 + 1), at(x0 + 1, y0 + 1), tx);
        sum[static_cast<size_t>(y * size + x)] += Mathf::Lerp(a, b, ty) * amplitude;
      }
    total += amplitude;
  }
  for (size_t i = 0; i < sum.size(); ++i) {
    auto v = static_cast<uint8_t>(Mathf::Clamp01(sum[i] / total) * 255);
    out[i * 4 + 0] = out[i * 4 + 1] = out[i * 4 + 2] = v;
    out[i * 4 + 3] = 255;
  }
  return out;
}

// The six planes of a view-projection matrix (a, b, c, d with inside >= 0).
void FrustumPlanes(const Matrix4x4& m, Vector4 planes[6]) {
  // A point is inside when its clip coordinates lie in -w..w, so w + x >= 0 is row 3 plus row 0
  // and w - x >= 0 is row 3 minus row 0. The planes are not normalised: only the sign of a result
  // has a meaning, not its size.
  Vector4 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
  auto add = [](const Vector4& a, const Vector4& b, float s) {
    return Vector4{a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, a.w + b.w * s};
  };
  planes[0] = add(r3, r0, 1);
  planes[1] = add(r3, r0, -1);
  planes[2] = add(r3, r1, 1);
  planes[3] = add(r3, r1, -1);
  planes[4] = add(r3, r2, 1);
  planes[5] = add(r3, r2, -1);
}

/// The draw distance of a camera: the nearer of its own and the quality level's, 0 = none.
float DrawDistanceOf(const Camera& camera) {
  const float level = QualitySettings::current().drawDistance;
  const float own = camera.cullDistance;
  if (level > 0 && own > 0) return std::min(level, own);
  // Here at most one limit is above zero, so the larger is the one that is set: 450 and 0 give
  // 450, while 0 and 0 give no limit.
  return std::max(level, own);
}

/// Whether the box reaches within `distance` of `point` (always when `distance` is 0).
bool BoxWithin(const Vector3& point, const Vector3& min, const Vector3& max, float distance) {
  if (distance <= 0) return true;
  // Each axis gives the gap between the point and the box, or 0 when the point lies within the
  // box's extent. For a box from 2 to 5 and a point at 10 the gap is 5. Squares are compared to
  // spare the root.
  const float dx = std::max({min.x - point.x, 0.0f, point.x - max.x});
  const float dy = std::max({min.y - point.y, 0.0f, point.y - max.y});
  const float dz = std::max({min.z - point.z, 0.0f, point.z - max.z});
  return dx * dx + dy * dy + dz * dz <= distance * distance;
}

// Tests one corner per plane, the one farthest along the plane's normal: if even that is outside,
// the whole box is. The test errs towards drawing, as a box near a frustum corner can be outside
// without lying wholly behind one plane.
bool BoxInside(const Vector4 planes[6], const Vector3& min, const Vector3& max) {
  for (int i = 0; i < 6; ++i) {
    const Vector4& p = planes[i];
    Vector3 far{p.x >= 0 ? max.x : min.x, p.y >= 0 ? max.y : min.y, p.z >= 0 ? max.z : min.z};
    if (p.x * far.x + p.y * far.y + p.z * far.z + p.w < 0) return false;
  }
  return true;
}

// The box of a mesh carried into the world: centre moved, half sizes through |rotation|.
void WorldBox(const Matrix4x4& model, const Vector3& min, const Vector3& max, Vector3& outMin,
              Vector3& outMax) {
  Vector3 c = (min + max) * 0.5f;
  Vector3 e = (max - min) * 0.5f;
  Vector3 wc = model.MultiplyPoint3x4(c);
  Vector3 we;
  for (int row = 0; row < 3; ++row) {
    // Absolute values make each axis add its full reach whatever its sign, so the result encloses
    // the rotated box. Half sizes of 1 on x and z, turned 45 degrees about y, become about 1.41 on
    // both.
    float s = std::fabs(model.Get(row, 0)) * e.x + std::fabs(model.Get(row, 1)) * e.y +
              std::fabs(model.Get(row, 2)) * e.z;
    (row == 0 ? we.x : row == 1 ? we.y : we.z) = s;
  }
  outMin = wc - we;
  outMax = wc + we;
}

// The lens for the sky's view rays: an oblique near plane (mirrors) also tilts the far plane,
// which may then lie behind the camera for some pixels, so a perspective lens gets its usual
// depth row back. The rays themselves depend only on the other rows.
Matrix4x4 SkyProjection(const Matrix4x4& proj, const Camera& camera) {
  Vector4 w = proj.GetRow(3);
  // A last row of 0, 0, 1, 0 means that w equals the view depth, the mark of a perspective lens.
  // Other lenses, such as an orthographic one, go back unchanged.
  if (w.x != 0 || w.y != 0 || w.z != 1 || w.w != 0) return proj;
  float n = std::max(camera.nearClipPlane, 1e-3f);
  float f = std::max(camera.farClipPlane, n * 2);
  Matrix4x4 p = proj;
  p.Set(2, 0, 0);
  p.Set(2, 1, 0);
  // The depth row maps n to -1 and f to 1 after the divide by w. With n = 1 and f = 3 its entries
  // are 2 and -3: depth 1 gives (2 - 3) / 1 = -1 and depth 3 gives (6 - 3) / 3 = 1.
  p.Set(2, 2, (f + n) / (f - n));
  p.Set(2, 3, -2 * f * n / (f - n));
  return p;
}

}  // namespace

Renderer::Renderer() = default;

Renderer::~Renderer() {
  if (_active == this) {
    _active = nullptr;
    Camera::renderHook = nullptr;
    Graphics::active = false;
  }
}

// Needs a current GL context. A step that fails returns before the hooks are installed and
// _initialized is set, so a failed renderer stays inert: RenderFrame and RenderCamera return at
// once.
Status Renderer::Init() {
  if (_initialized) return {};
  _gles = !epoxy_is_desktop_gl();
  const GLubyte* rendererName = glGetString(GL_RENDERER);
  _glRenderer = rendererName ? reinterpret_cast<const char*>(rendererName) : "";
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
  // Sampler units are program state: set once.
  _lit.Use();
  SetInt(_lit.Location(Uniform::Texture), kUnitMain);
  SetInt(_lit.Location(Uniform::ShadowMap), kUnitShadow);
  SetInt(_lit.Location(Uniform::Control), kUnitControl);
  SetInt(_lit.Location(Uniform::Splat1), kUnitSplat1);
  SetInt(_lit.Location(Uniform::Splat2), kUnitSplat2);
  SetInt(_lit.Location(Uniform::Splat3), kUnitSplat3);
  SetInt(_lit.Location(Uniform::Reflection), kUnitReflection);
  _sky.Use();
  SetInt(_sky.Location(Uniform::Texture), 0);
  glUseProgram(0);

  // The limit may be queried only where an extension or desktop GL 4.6 offers it; elsewhere the
  // query would raise a GL error, and _maxAnisotropy keeps its earlier value.
  if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
      epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic") || (!_gles && version >= 46)) {
    GLfloat limit = 1;
    glGetFloatv(kMaxAnisotropyLimit, &limit);
    _maxAnisotropy = std::max(1.0f, limit);
  }

  const uint8_t white[4] = {255, 255, 255, 255};
  const uint8_t black[4] = {0, 0, 0, 255};
  _whiteTexture = MakeTexture(1, 1, white, false);
  _blackTexture = MakeTexture(1, 1, black, false);
  // Particles without a texture are soft round dots.
  constexpr int kDot = 32;
  std::vector<uint8_t> dot(kDot * kDot * 4);
  for (int y = 0; y < kDot; ++y)
    for (int x = 0; x < kDot; ++x) {
      // Pixel centres map to -1..1 on both axes, and alpha is the square of 1 minus the distance
      // from the middle. Pixel 15, 15 lies 0.044 from it and gets alpha 232; pixel 0, 0 lies 1.37
      // away and is clamped to 0.
      float dx = (x + 0.5f) / kDot * 2 - 1, dy = (y + 0.5f) / kDot * 2 - 1;
      float a = Mathf::Clamp01(1 - std::sqrt(dx * dx + dy * dy));
      uint8_t* p = &dot[(y * kDot + x) * 4];
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<uint8_t>(a * a * 255);
    }
  _dotTexture = MakeTexture(kDot, kDot, dot.data(), true);
  constexpr int kCloud = 128;
  std::vector<uint8_t> cloud = CloudNoise(kCloud);
  _cloudTexture = MakeTexture(kCloud, kCloud, cloud.data(), true);
  // These calls act on the texture bound at the moment, so they have to follow the cloud image's
  // creation directly. Repeating lets the drifting clouds scroll past the edge of the tile without
  // a seam.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  // The shadow unit always holds a depth texture, lit or not, so every sampler stays complete.
  glGenTextures(1, &_dummyShadow);
  glBindTexture(GL_TEXTURE_2D, _dummyShadow);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);

  // The sky draws three vertices without any buffer, yet a core profile refuses to draw unless a
  // vertex array is bound, so it gets an empty one.
  glGenVertexArrays(1, &_skyVao);
  glGenVertexArrays(1, &_spriteVao);
  glGenBuffers(1, &_spriteVbo);
  glBindVertexArray(_spriteVao);
  glBindBuffer(GL_ARRAY_BUFFER, _spriteVbo);
  // A sprite vertex starts with 3 floats for attribute 0, then 2 for attribute 1 and 4 for
  // attribute 2, so their byte offsets are 0, 12 and 20. The code that fills _spriteVbo must keep
  // this order.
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

  // GL names are tied to a generation, so raising it here marks names made under an earlier
  // renderer as not belonging to this one.
  _generation = ++CurrentGeneration();
  Texture::releaseGpu = &QueueRelease;
  _active = this;
  Camera::renderHook = [](Camera& c) {
    if (_active) _active->RenderCamera(c);
  };
  Graphics::active = true;
  _initialized = true;
  return {};
}

// Must run while the GL context is current, as it deletes GL objects. A second call returns at
// once, and Init can run again afterwards because _initialized goes back to false.
void Renderer::Shutdown() {
  if (!_initialized) return;
  FlushReleases();
  _meshes.Clear();
  _lit.Release();
  _sprite.Release();
  _sky.Release();
  _depth.Release();
  GLuint textures[] = {_whiteTexture,  _dotTexture,  _shadowTexture,
                       _cloudTexture,  _blackTexture, _dummyShadow};
  glDeleteTextures(6, textures);
  if (_shadowFbo) glDeleteFramebuffers(1, &_shadowFbo);
  ReleaseScreenTarget();
  ReleaseScaledTarget();
  glDeleteVertexArrays(1, &_skyVao);
  glDeleteVertexArrays(1, &_spriteVao);
  glDeleteBuffers(1, &_spriteVbo);
  _whiteTexture = _dotTexture = _shadowTexture = _shadowFbo = 0;
  _cloudTexture = _blackTexture = _dummyShadow = 0;
  _skyVao = _spriteVao = _spriteVbo = 0;
  _shadowSize = 0;
  if (_active == this) {
    _active = nullptr;
    Camera::renderHook = nullptr;
    Texture::releaseGpu = nullptr;
    Graphics::active = false;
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
  _drawnRenderers = _culledRenderers = 0;
  _screenWidth = std::max(1, width);
  _screenHeight = std::max(1, height);
  Screen::width = _screenWidth;
  Screen::height = _screenHeight;

  int samples = QualitySettings::current().antiAliasing;
  _screenFbo = samples > 1 && EnsureScreenTarget(_screenWidth, _screenHeight, samples) ? _msaaFbo
                                                                                       : 0;
  // Forgetting the sample count makes the next multisampled frame fail the comparison in
  // EnsureScreenTarget and build its image afresh.
  if (!_screenFbo) _msaaSamples = 0;
  // A level that draws below the window's size (never together with multisampling) draws the
  // cameras into a smaller image, stretched to the window at the end.
  const int fullWidth = _screenWidth, fullHeight = _screenHeight;
  const float scale = std::clamp(QualitySettings::current().renderScale, 0.5f, 1.0f);
  bool scaled = false;
  if (scale < 1 && !_screenFbo) {
    // At a scale of 0.7 a 1280 by 720 window is drawn at 896 by 504. The lower bound of 1 keeps a
    // tiny window from asking for an empty image.
    const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(fullWidth) * scale)));
    const int h =
        std::max(1, static_cast<int>(std::lround(static_cast<float>(fullHeight) * scale)));
    if (EnsureScaledTarget(w, h)) {
      scaled = true;
      _screenFbo = _scaledFbo;
      // Screen takes the reduced size while the cameras draw, so sizes taken from it match the
      // bound image. Both are put back after the stretch.
      _screenWidth = Screen::width = w;
      _screenHeight = Screen::height = h;
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, _screenFbo);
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
  // std::sort may reorder equal items, so the creation index breaks the tie. A camera of depth 1
  // draws after, and so over, one of depth 0.
  std::sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) {
    if (a->depth != b->depth) return a->depth < b->depth;
    return a->creationIndex() < b->creationIndex();
  });
  Gather();
  // While this is set, RenderCamera uses the list gathered here instead of gathering once per
  // camera. It must be cleared after the loop, or a camera drawn on its own later would use
  // outdated pointers.
  _frameGathered = true;
  for (size_t i = 0; i < cameras.size(); ++i) RenderCamera(*cameras[i]);
  _frameGathered = false;

  if (scaled) {
    StretchScaledTarget(fullWidth, fullHeight);
    _screenWidth = Screen::width = fullWidth;
    _screenHeight = Screen::height = fullHeight;
  } else if (_screenFbo) {
    ResolveScreenTarget();
  }
  // Between frames 0 stands for the window, so a camera rendered on its own draws there and not
  // into an image already shown.
  _screenFbo = 0;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, _screenWidth, _screenHeight);
  glDisable(GL_SCISSOR_TEST);
}

bool Renderer::EnsureScreenTarget(int width, int height, int samples) {
  // A failure is remembered, so a driver without support costs one attempt and one warning, not
  // one a frame.
  if (_msaaBroken) return false;
  GLint most = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &most);
  // The request is lowered to the driver's limit before the comparison below, so a level asking
  // for 8 on a driver with 4 matches the stored 4 and is not rebuilt each frame.
  samples = std::min(samples, static_cast<int>(most));
  if (samples < 2) return false;
  if (_msaaFbo && _msaaWidth == width && _msaaHeight == height && _msaaSamples == samples)
    return true;
  ReleaseScreenTarget();
  glGenFramebuffers(1, &_msaaFbo);
  glGenRenderbuffers(1, &_msaaColor);
  glGenRenderbuffers(1, &_msaaDepth);
  glBindFramebuffer(GL_FRAMEBUFFER, _msaaFbo);
  glBindRenderbuffer(GL_RENDERBUFFER, _msaaColor);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _msaaColor);
  glBindRenderbuffer(GL_RENDERBUFFER, _msaaDepth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _msaaDepth);
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    Debug::LogWarning("renderer: no multisampled screen image; anti-aliasing is off");
    ReleaseScreenTarget();
    _msaaBroken = true;
    return false;
  }
  _msaaWidth = width;
  _msaaHeight = height;
  _msaaSamples = samples;
  return true;
}

bool Renderer::EnsureScaledTarget(int width, int height) {
  if (_scaledBroken) return false;
  if (_scaledFbo && _scaledWidth == width && _scaledHeight == height) return true;
  ReleaseScaledTarget();
  glGenFramebuffers(1, &_scaledFbo);
  glGenRenderbuffers(1, &_scaledColor);
  glGenRenderbuffers(1, &_scaledDepth);
  glBindFramebuffer(GL_FRAMEBUFFER, _scaledFbo);
  glBindRenderbuffer(GL_RENDERBUFFER, _scaledColor);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _scaledColor);
  glBindRenderbuffer(GL_RENDERBUFFER, _scaledDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _scaledDepth);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    Debug::LogWarning("renderer: no image to draw below the window's size; drawing at full size");
    ReleaseScaledTarget();
    _scaledBroken = true;
    return false;
  }
  _scaledWidth = width;
  _scaledHeight = height;
  return true;
}

void Renderer::ReleaseScaledTarget() {
  if (_scaledFbo) glDeleteFramebuffers(1, &_scaledFbo);
  GLuint buffers[] = {_scaledColor, _scaledDepth};
  glDeleteRenderbuffers(2, buffers);
  _scaledFbo = _scaledColor = _scaledDepth = 0;
  _scaledWidth = _scaledHeight = 0;
}

void Renderer::StretchScaledTarget(int width, int height) {
  // GL errors stay queued until read. Older ones are drained here so that the check after the blit
  // sees only what the stretch itself caused.
  while (glGetError() != GL_NO_ERROR) {
  }
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, _scaledFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, _scaledWidth, _scaledHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                    GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (glGetError() != GL_NO_ERROR) {
    Debug::LogWarning("renderer: the smaller image cannot be stretched; drawing at full size");
    ReleaseScaledTarget();
    _scaledBroken = true;
  }
}

void Renderer::ReleaseScreenTarget() {
  if (_msaaFbo) glDeleteFramebuffers(1, &_msaaFbo);
  if (_resolveFbo) glDeleteFramebuffers(1, &_resolveFbo);
  GLuint buffers[] = {_msaaColor, _msaaDepth};
  glDeleteRenderbuffers(2, buffers);
  if (_resolveColor) glDeleteTextures(1, &_resolveColor);
  _msaaFbo = _msaaColor = _msaaDepth = _resolveFbo = _resolveColor = 0;
  _msaaWidth = _msaaHeight = _msaaSamples = 0;
}

void Renderer::ResolveScreenTarget() {
  const int w = _msaaWidth, h = _msaaHeight;
  while (glGetError() != GL_NO_ERROR) {
  }
  glDisable(GL_SCISSOR_TEST);
  // The first choice is to resolve straight into the window. If that raises an error,
  // _msaaDirectBlit is cleared, and this frame and later ones take the two-step way below.
  if (_msaaDirectBlit) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _msaaFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // GL does not allow a multisampled image to be scaled while it is resolved, so both rectangles
    // are the same.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (glGetError() == GL_NO_ERROR) return;
    // Some drivers resolve only into an image of the very same format: go through one.
    _msaaDirectBlit = false;
  }
  if (!_resolveFbo) {
    _resolveColor = MakeTexture(w, h, nullptr, false);
    glGenFramebuffers(1, &_resolveFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _resolveFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _resolveColor, 0);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, _msaaFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _resolveFbo);
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, _resolveFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  if (glGetError() != GL_NO_ERROR) {
    Debug::LogWarning("renderer: the multisampled image cannot be shown; anti-aliasing is off");
    ReleaseScreenTarget();
    _msaaBroken = true;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Runs OnWillRenderObject on the listening components of objects this camera can see. Culling is
// done again in Collect, as the listeners may render other cameras and so overwrite the item list.
void Renderer::CallWillRender(Camera& camera) {
  bool planesMade = false;
  Vector4 planes[6];
  Vector3 cameraPos;
  const float drawDistance = DrawDistanceOf(camera);
  for (size_t i = 0; i < _drawables.size(); ++i) {
    if (!_drawables[i].listens) continue;
    // Copied: a listener may render another camera, which reads the same list.
    const Drawable d = _drawables[i];
    // Masking the layer with 31 keeps the shift within the 32 bits of the mask; layer 8 tests bit
    // 8.
    if (!(camera.cullingMask & (1u << (d.renderer->gameObject()->layer() & 31)))) continue;
    // Only objects the camera will draw: a mirror out of view costs no reflection render.
    if (!planesMade) {
      FrustumPlanes(camera.projectionMatrix() * camera.worldToCameraMatrix(), planes);
      const Matrix4x4 camToWorld = camera.worldToCameraMatrix().inverse();
      cameraPos = {camToWorld.m[3][0], camToWorld.m[3][1], camToWorld.m[3][2]};
      planesMade = true;
    }
    if (!BoxInside(planes, d.boundsMin, d.boundsMax)) continue;
    if (!BoxWithin(cameraPos, d.boundsMin, d.boundsMax, drawDistance)) continue;
    for (Component* c : d.renderer->gameObject()->components())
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
    glBindFramebuffer(GL_FRAMEBUFFER, _screenFbo);
    width = _screenWidth ? _screenWidth : Screen::width;
    height = _screenHeight ? _screenHeight : Screen::height;
  }
}

// Builds the list that CallWillRender and Collect walk. Entries hold plain pointers to renderers
// and meshes, so the list is good only while the scene stays as it is. _items refers to entries by
// index, so a new gather also makes the old items meaningless.
void Renderer::Gather() {
  _drawables.clear();
  const auto& renderers = RenderRegistry<MeshRenderer>::items();
  for (size_t i = 0; i < renderers.size(); ++i) {
    MeshRenderer* r = renderers[i].get();
    if (!r || !r->isActiveAndEnabled() || r->materials.empty()) continue;
    MeshFilter* filter = r->GetComponent<MeshFilter>();
    if (!filter || !filter->mesh) continue;
    const GpuMesh* mesh = _meshes.Get(filter->mesh);
    if (!mesh) continue;
    Drawable d;
    d.renderer = r;
    d.mesh = mesh;
    d.model = r->transform()->localToWorldMatrix();
    WorldBox(d.model, mesh->boundsMin, mesh->boundsMax, d.boundsMin, d.boundsMax);
    Material* m = r->sharedMaterial();
    // The shared material alone decides: a transparent one, or none, casts no shadow even where
    // other slots are opaque.
    d.castsShadows = r->shadowCastingMode != ShadowCastingMode::Off && m && !m->IsTransparent();
    d.listens = false;
    for (Component* c : r->gameObject()->components())
      if (dynamic_cast<WillRenderObject*>(c) && c->isActiveAndEnabled()) d.listens = true;
    _drawables.push_back(d);
  }
}

void Renderer::RenderCamera(Camera& camera) {
  // Renders at depths 1 to 4 go ahead and a fifth is refused, which ends the recursion of two
  // mirrors that see each other.
  if (!_initialized || _depthOfNesting >= kMaxNesting) return;
  ++_depthOfNesting;
  Camera* previous = Camera::current();
  Camera::SetCurrent(&camera);
  // What is drawn is gathered once per frame (the scene holds still while cameras draw), or
  // for a camera drawn on its own; renders nested in a callback use the outer list.
  if (!_frameGathered && _depthOfNesting == 1) Gather();
  // Callbacks first: they may render other cameras, which reuse this renderer's state.
  CallWillRender(camera);

  Matrix4x4 view = camera.worldToCameraMatrix();
  Matrix4x4 proj = camera.projectionMatrix();
  FrameUniforms f;
  f.viewProj = proj * view;
  Matrix4x4 camToWorld = view.inverse();
  f.cameraPos = {camToWorld.m[3][0], camToWorld.m[3][1], camToWorld.m[3][2]};
  f.shadows = PrepareShadows(camera, f.cameraPos);

  int width = 0, height = 0;
  BindTarget(camera.targetTexture.get(), width, height);
  Rect pr = camera.pixelRect();
  int vx = static_cast<int>(std::lround(pr.x)), vy = static_cast<int>(std::lround(pr.y));
  // At least one pixel each way keeps the inverse sizes below finite; a view 1280 pixels wide
  // passes 1 / 1280, about 0.00078.
  int vw = std::max(1, static_cast<int>(std::lround(pr.width)));
  int vh = std::max(1, static_cast<int>(std::lround(pr.height)));
  f.viewport[0] = static_cast<float>(vx);
  f.viewport[1] = static_cast<float>(vy);
  f.viewport[2] = 1.0f / static_cast<float>(vw);
  f.viewport[3] = 1.0f / static_cast<float>(vh);
  glViewport(vx, vy, vw, vh);
  glEnable(GL_SCISSOR_TEST);
  // glClear ignores the viewport but obeys the scissor box, so without it a camera covering half
  // the window would clear the other half too.
  glScissor(vx, vy, vw, vh);
  glDepthMask(GL_TRUE);
  switch (camera.clearFlags) {
    case CameraClearFlags::Skybox:
      // The sky is drawn after the opaque geometry, only where nothing covers it.
      glClear(GL_DEPTH_BUFFER_BIT);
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
  // Less-or-equal lets further materials on the same mesh pass at equal depth; a strict test would
  // reject them.
  glDepthFunc(GL_LEQUAL);
  // Has to come after the callbacks, since a nested render fills the same _items and
  // _firstBlended.
  Collect(f.viewProj, f.cameraPos, camera.cullingMask, DrawDistanceOf(camera));
  DrawItems(0, _firstBlended, f);
  if (camera.clearFlags == CameraClearFlags::Skybox) {
    DrawSky(SkyProjection(proj, camera) * view, f.cameraPos);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
  }
  // Blended geometry comes after the sky because it writes no depth, and the sky would otherwise
  // paint over it.
  DrawItems(_firstBlended, _items.size(), f);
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
  // On the far plane: it shows only where no geometry has been drawn.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  _sky.Use();
  // The inverse matrix turns screen positions back into world directions, so it needs the lens
  // from SkyProjection, whose far plane lies in front of the camera.
  SetMatrix(_sky.Location(Uniform::InvViewProj), viewProj.inverse());
  SetVec3(_sky.Location(Uniform::CameraPos), cameraPos);
  SetRgb(_sky.Location(Uniform::Top), RenderSettings::skyTopColor);
  SetRgb(_sky.Location(Uniform::Horizon), RenderSettings::skyHorizonColor);
  SetRgb(_sky.Location(Uniform::Ground), RenderSettings::skyGroundColor);
  Light* sun = Light::sun();
  // The light's direction is the way it travels, so the sun itself lies the opposite way. Without
  // a sun light the disc colour is black and the direction merely has to be valid.
  SetVec3(_sky.Location(Uniform::SunDir), sun ? -sun->direction().normalized() : Vector3::up());
  SetRgb(_sky.Location(Uniform::SunColor), sun ? sun->color : Color::black(),
         sun ? Mathf::Clamp(sun->intensity, 0.0f, 2.0f) : 0.0f);
  // With fog off the horizon colour takes the fog colour's place, so a fog colour that is not in
  // use does not tint the sky.
  SetColor(_sky.Location(Uniform::FogColor),
           RenderSettings::fog ? RenderSettings::fogColor : RenderSettings::skyHorizonColor);
  if (int loc = _sky.Location(Uniform::SkyParams); loc >= 0) {
    // The drift is in sky widths and wraps at 1, where the tiling noise meets itself. At the
    // default speed of 3, 600 seconds give 600 * 3 / 3600 = 0.5.
    float drift = Mathf::Repeat(Time::time * RenderSettings::cloudSpeed / 3600.0f, 1.0f);
    glUniform4f(loc, Mathf::Clamp01(RenderSettings::hazeStrength),
                Mathf::Clamp01(RenderSettings::cloudCover), drift,
                std::max(0.05f, RenderSettings::sunSize));
  }
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, _cloudTexture);
  glBindVertexArray(_skyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++_drawCalls;
  glDepthMask(GL_TRUE);
}

// Fills _items with one entry per visible mesh and material, opaque ones first, and sets
// _firstBlended to where the blended ones begin. RenderCamera draws the two ranges with the sky
// between them.
void Renderer::Collect(const Matrix4x4& viewProj, const Vector3& cameraPos, uint32_t cullingMask,
                       float drawDistance) {
  _items.clear();
  Vector4 planes[6];
  FrustumPlanes(viewProj, planes);
  for (size_t i = 0; i < _drawables.size(); ++i) {
    const Drawable& d = _drawables[i];
    MeshRenderer* r = d.renderer;
    if (r->shadowCastingMode == ShadowCastingMode::ShadowsOnly) continue;
    if (!(cullingMask & (1u << (r->gameObject()->layer() & 31)))) continue;
    if (!BoxInside(planes, d.boundsMin, d.boundsMax) ||
        !BoxWithin(cameraPos, d.boundsMin, d.boundsMax, drawDistance)) {
      ++_culledRenderers;
      continue;
    }
    ++_drawnRenderers;
    Vector3 centre = (d.boundsMin + d.boundsMax) * 0.5f;
    float distance = Vector3::Distance(centre, cameraPos);
    // Several materials draw the mesh once each, in slot order.
    for (size_t m = 0; m < r->materials.size(); ++m) {
      Material* material = r->materials[m].get();
      if (!material) continue;
      // The order key sets eight numbers aside for a renderer: creation index 5 and slot 2 give
      // 42, and index 6 starts at 48. Opaque objects in one queue thus keep creation order.
      _items.push_back({static_cast<uint32_t>(i), material, material->EffectiveRenderQueue(),
                        distance, r->creationIndex() * 8 + std::min<size_t>(m, 7)});
    }
  }
  // The order keys are unique, so plain sorts are deterministic (and allocate nothing).
  auto firstBlended = std::partition(_items.begin(), _items.end(),
                                     [](const DrawItem& d) { return d.queue < 2500; });
  // A queue of 2500 or more counts as blended; DrawItems tests the same number, so the two must
  // change together.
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

void Renderer::SetSceneUniforms(const FrameUniforms& f) {
  SetMatrix(_lit.Location(Uniform::ViewProj), f.viewProj);
  SetVec3(_lit.Location(Uniform::CameraPos), f.cameraPos);
  SetRgb(_lit.Location(Uniform::Ambient), RenderSettings::ambientLight);
  SetRgb(_lit.Location(Uniform::Top), RenderSettings::skyTopColor);
  SetRgb(_lit.Location(Uniform::Horizon), RenderSettings::skyHorizonColor);
  Light* sun = Light::sun();
  if (sun) {
    SetVec3(_lit.Location(Uniform::LightDir), sun->direction().normalized());
    SetRgb(_lit.Location(Uniform::LightColor), sun->color, sun->intensity);
  } else {
    // Uniforms keep their last values, so a scene without a sun has to set a black light, or the
    // last sun would go on shining.
    SetVec3(_lit.Location(Uniform::LightDir), Vector3::down());
    SetRgb(_lit.Location(Uniform::LightColor), Color::black());
  }
  SetColor(_lit.Location(Uniform::FogColor), RenderSettings::fogColor);
  // Mode 0 is no fog; otherwise it is the enum's place plus one, so Linear is 1, Exponential 2 and
  // ExponentialSquared 3. The shader therefore depends on the order of FogMode.
  float mode = !RenderSettings::fog ? 0.0f : 1.0f + static_cast<float>(RenderSettings::fogMode);
  if (int loc = _lit.Location(Uniform::FogParams); loc >= 0)
    glUniform4f(loc, mode, RenderSettings::fogDensity, RenderSettings::fogStartDistance,
                RenderSettings::fogEndDistance);
  if (int loc = _lit.Location(Uniform::Viewport); loc >= 0)
    glUniform4f(loc, f.viewport[0], f.viewport[1], f.viewport[2], f.viewport[3]);
  SetFloat(_lit.Location(Uniform::Time), Time::time);
  SetFloat(_lit.Location(Uniform::ShadowStrength),
           f.shadows && sun ? Mathf::Clamp01(sun->shadowStrength) : 0);
  SetInt(_lit.Location(Uniform::CascadeCount), f.shadows ? _cascadeCount : 0);
  if (f.shadows) {
    float matrices[kMaxCascades * 16];
    float splits[4] = {0, 0, 0, 0}, texels[4] = {0, 0, 0, 0}, biases[4] = {0, 0, 0, 0};
    for (int i = 0; i < kMaxCascades; ++i) {
      // Slots past the last cascade repeat its matrix, texel and bias but get a split of 0. With
      // two cascades, slot 2 takes its values from cascade 1. The inner max keeps the index from
      // going below 0 when there are none.
      const Cascade& c = _cascades[std::min(i, std::max(0, _cascadeCount - 1))];
      std::copy(&c.toShadowMap.m[0][0], &c.toShadowMap.m[0][0] + 16, matrices + i * 16);
      splits[i] = i < _cascadeCount ? c.split : 0;
      texels[i] = c.texel;
      biases[i] = c.bias;
    }
    if (int loc = _lit.Location(Uniform::CascadeMatrix); loc >= 0)
      glUniformMatrix4fv(loc, kMaxCascades, GL_FALSE, matrices);
    if (int loc = _lit.Location(Uniform::CascadeSplits); loc >= 0) glUniform4fv(loc, 1, splits);
    if (int loc = _lit.Location(Uniform::CascadeTexel); loc >= 0) glUniform4fv(loc, 1, texels);
    if (int loc = _lit.Location(Uniform::CascadeBias); loc >= 0) glUniform4fv(loc, 1, biases);
  }
  glActiveTexture(GL_TEXTURE0 + kUnitShadow);
  // The sampler compares depths, so it needs a depth texture even when shadows are off; GL leaves
  // the result of a mismatch undefined.
  glBindTexture(GL_TEXTURE_2D, f.shadows ? _shadowTexture : _dummyShadow);
  glActiveTexture(GL_TEXTURE0);
}

unsigned Renderer::BindTexture(int unit, const std::shared_ptr<Texture>& texture,
                               unsigned fallback) {
  // Uploads bind on the active unit, so the unit is chosen first.
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  unsigned name = texture ? TextureName(*texture) : 0;
  glBindTexture(GL_TEXTURE_2D, name ? name : fallback);
  return name;
}

void Renderer::SetMaterialUniforms(const Material& m) {
  SetColor(_lit.Location(Uniform::Color), m.color);
  ShaderKind kind = m.kind();
  SetInt(_lit.Location(Uniform::Lit), kind == ShaderKind::Unlit ? 0 : 1);
  int mode = kind == ShaderKind::Terrain ? 1 : kind == ShaderKind::Reflective ? 2 : 0;
  SetInt(_lit.Location(Uniform::Mode), mode);
  if (int loc = _lit.Location(Uniform::Surface); loc >= 0) {
    float reflection = m.HasProperty("_ReflectionStrength") ? m.GetFloat("_ReflectionStrength")
                                                            : 0.8f;
    float variation = mode == 2 ? m.GetFloat("_Ripple") : m.GetFloat("_TextureVariation");
    glUniform4f(loc, Mathf::Clamp01(m.GetFloat("_Glossiness")),
                Mathf::Clamp01(m.GetFloat("_Metallic")), Mathf::Clamp01(variation),
                Mathf::Clamp01(reflection));
  }
  SetRgb(_lit.Location(Uniform::Emission), m.GetColor("_EmissionColor"));
  if (int loc = _lit.Location(Uniform::Tiling); loc >= 0) {
    Color t = m.HasProperty("_Tiling") ? m.GetColor("_Tiling") : Color{1, 1, 0, 0};
    glUniform4f(loc, t.r, t.g, t.b, t.a);
  }
  BindTexture(kUnitMain, m.mainTexture, _whiteTexture);
  if (mode == 1) {
    BindTexture(kUnitControl, m.GetTexture("_Control"), _whiteTexture);
    BindTexture(kUnitSplat1, m.GetTexture("_Splat1"), _whiteTexture);
    BindTexture(kUnitSplat2, m.GetTexture("_Splat2"), _whiteTexture);
    BindTexture(kUnitSplat3, m.GetTexture("_Splat3"), _whiteTexture);
    auto repeat = [&m](const char* name) {
      // The shader gets the inverse of the size, so 8 gives 0.125. Sizes up to 0.01, zero
      // included, give 0.25, as a size of 4 would, instead of a division by zero.
      float size = m.GetFloat(name);
      return size > 0.01f ? 1.0f / size : 0.25f;
    };
    if (int loc = _lit.Location(Uniform::SplatScale); loc >= 0)
      glUniform4f(loc, repeat("_Splat0Size"), repeat("_Splat1Size"), repeat("_Splat2Size"),
                  repeat("_Splat3Size"));
    if (int loc = _lit.Location(Uniform::TerrainRect); loc >= 0) {
      // The inverse size lets the shader scale a position to 0..1 by a product: a size of 500
      // gives 0.002. The lower bound prevents a division by zero.
      float sx = std::max(m.GetFloat("_TerrainSizeX"), 1e-3f);
      float sz = std::max(m.GetFloat("_TerrainSizeZ"), 1e-3f);
      glUniform4f(loc, m.GetFloat("_TerrainX"), m.GetFloat("_TerrainZ"), 1.0f / sx, 1.0f / sz);
    }
  } else if (mode == 2) {
    BindTexture(kUnitReflection, m.GetTexture("_ReflectionTex"), _blackTexture);
  }
  glActiveTexture(GL_TEXTURE0);
}

void Renderer::DrawItems(size_t begin, size_t end, const FrameUniforms& f) {
  if (begin >= end) return;
  _lit.Use();
  SetSceneUniforms(f);

  // The first item speaks for the whole range, so a call must not span both sides of
  // _firstBlended.
  bool blendedPass = _items[begin].queue >= 2500;
  if (blendedPass) {
    glEnable(GL_BLEND);
    // Blended surfaces are tested against depth but leave none, so one does not hide another drawn
    // after it.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);  // blended surfaces (marks, glass) show from both sides
    glFrontFace(Camera::invertCulling ? GL_CCW : GL_CW);  // which side is lit as the front
  } else {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Meshes wind clockwise seen from the front, which stays clockwise on screen.
    glFrontFace(Camera::invertCulling ? GL_CCW : GL_CW);
  }
  float normal[9];
  const Material* last = nullptr;
  // -1 matches neither 0 nor 1, so the first item sets the uniform in any case; after that only
  // changes do.
  int shadowOn = -1;
  bool overlay = false;
  for (size_t i = begin; i < end; ++i) {
    const DrawItem& item = _items[i];
    const Drawable& d = _drawables[item.drawable];
    Material& m = *item.material;
    // The overlay queue comes last in the sort; without a depth test only culling keeps a
    // closed shape's far side from covering its near side.
    if (!overlay && item.queue >= Material::kOverlayQueue) {
      overlay = true;
      glDisable(GL_DEPTH_TEST);
      glEnable(GL_CULL_FACE);
      glCullFace(GL_BACK);
    }
    if (blendedPass) {
      // The colour blends; the target's alpha only gains coverage, so screens stay opaque.
      if (m.IsAdditive())
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      else
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    SetMatrix(_lit.Location(Uniform::Model), d.model);
    NormalMatrix(d.model, normal);
    if (int loc = _lit.Location(Uniform::NormalMatrix); loc >= 0)
      glUniformMatrix3fv(loc, 1, GL_FALSE, normal);
    if (&m != last) {
      SetMaterialUniforms(m);
      last = &m;
    }
    int wantShadow = f.shadows && d.renderer->receiveShadows ? 1 : 0;
    if (wantShadow != shadowOn) {
      SetInt(_lit.Location(Uniform::ShadowOn), wantShadow);
      shadowOn = wantShadow;
    }
    glBindVertexArray(d.mesh->vao);
    glDrawElements(GL_TRIANGLES, d.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
    ++_drawCalls;
  }
  glBindVertexArray(0);
  glDisable(GL_CULL_FACE);
  if (overlay) glEnable(GL_DEPTH_TEST);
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
  // Swapping from both ends towards the middle turns the image over in place: with height 5, rows
  // 0 and 4 and rows 1 and 3 change places, and row 2 stays.
  for (int r = 0; r < height / 2; ++r)
    std::swap_ranges(out.begin() + static_cast<std::ptrdiff_t>(row * r),
                     out.begin() + static_cast<std::ptrdiff_t>(row * (r + 1)),
                     out.begin() + static_cast<std::ptrdiff_t>(row * (height - 1 - r)));
}

Status Renderer::WritePng(const std::string& file, int width, int height,
                          const std::vector<uint8_t>& rgba) {
  // The encoder relies on the sizes it is given, so a buffer that is too short would be read past
  // its end; 2 by 2 pixels need exactly 16 bytes.
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
    return Error{file + ": cannot write PNG (pixel data does not match " + std::to_string(width) +
                 "x" + std::to_string(height) + ")"};
  if (!stbi_write_png(file.c_str(), width, height, 4, rgba.data(), width * 4))
    return Error{file + ": cannot write PNG"};
  return {};
}

}  // namespace apex
