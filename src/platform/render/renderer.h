// Forward renderer on OpenGL 3.3 core / GLES 3.0: cameras by depth, sky with sun, clouds and
// haze, cascaded shadow maps for the sun at quality levels that have shadows, opaque then blended
// geometry (blended sorted back to front) culled by each camera's view, particles batched into
// few billboard draws, 3-D text; multisampling of the screen by quality level; screenshots
// through ReadPixels and WritePng.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/matrix4x4.h"
#include "platform/core/result.h"
#include "platform/render/gl_shader.h"
#include "platform/render/gpu_mesh_cache.h"

struct ImFont;

namespace apex {

class Camera;
class Material;
class MeshRenderer;
class RenderTexture;
class Texture;

class Renderer {
 public:
  static constexpr int kMaxCascades = 4;

  Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
  ~Renderer();

  /// Builds shaders and buffers; needs a current GL 3.3 core or GLES 3.0 context. Shader
  /// versions follow the context ("#version 330 core" or "#version 300 es").
  Status Init();
  /// Frees every GPU object (the context must still be current).
  void Shutdown();
  bool initialized() const { return _initialized; }
  bool gles() const { return _gles; }
  /// The driver's name for the GPU (GL_RENDERER), read by Init; empty before it.
  const std::string& glRenderer() const { return _glRenderer; }

  /// Draws every enabled camera in depth order (equal depths in creation order) onto the
  /// screen of `width` x `height` pixels or into its target texture. Without cameras the
  /// screen is cleared to black. Cameras that draw on the screen go through a multisampled
  /// image when the quality level asks for anti-aliasing.
  void RenderFrame(int width, int height);
  /// Draws one camera now (enabled or not), e.g. an on-demand reflection camera.
  void RenderCamera(Camera& camera);

  /// RGBA pixels of the rectangle of the bound framebuffer, rows top to bottom.
  void ReadPixels(int x, int y, int width, int height, std::vector<uint8_t>& out) const;
  /// Writes RGBA rows (top to bottom) as a PNG; the error names the file.
  static Status WritePng(const std::string& file, int width, int height,
                         const std::vector<uint8_t>& rgba);

  /// The GL texture of a texture, uploaded or made as needed (0 if it cannot be).
  unsigned TextureName(const Texture& texture);
  /// The font and its atlas texture for 3-D text (set by the UI layer once it exists).
  void SetFont(ImFont* font, unsigned atlasTexture) {
    _font = font;
    _fontTexture = atlasTexture;
  }

  /// Draw calls of the last RenderFrame, shadow passes included (tests and benchmarks).
  int drawCalls() const { return _drawCalls; }
  /// Mesh renderers drawn and left out by view culling in the last RenderFrame.
  int drawnRenderers() const { return _drawnRenderers; }
  int culledRenderers() const { return _culledRenderers; }
  /// Samples of the screen image of the last frame (0: drawn straight to the window).
  int screenSamples() const { return _msaaSamples; }
  /// The most anisotropic samples the driver offers (1 without the feature).
  float maxAnisotropy() const { return _maxAnisotropy; }
  /// Shadow cascades used by the last camera drawn with shadows (0 without).
  int shadowCascades() const { return _cascadeCount; }
  /// The renderer Camera::Render reaches (the last one initialised).
  static Renderer* active() { return _active; }

 private:
  /// A mesh renderer ready to draw in this camera pass: its mesh, pose and world box.
  struct Drawable {
    MeshRenderer* renderer;
    const GpuMesh* mesh;
    Matrix4x4 model;
    Vector3 boundsMin, boundsMax;
    bool castsShadows;
    bool listens;  ///< a component of its object wants to know before a camera draws it
  };
  struct DrawItem {
    uint32_t drawable;
    Material* material;
    int queue;
    float distance;
    uint64_t order;
  };
  struct Cascade {
    Matrix4x4 lightViewProj;  ///< world to the light's clip space
    Matrix4x4 toShadowMap;    ///< world to the atlas tile's uv and 0..1 depth
    Matrix4x4 lightView;
    float radius = 0, depth = 0;
    float split = 0, texel = 0, bias = 0;
  };
  struct FrameUniforms {
    Matrix4x4 viewProj;
    Vector3 cameraPos;
    float viewport[4];  ///< pixel x, y, 1 / width, 1 / height
    bool shadows = false;
  };
  struct SpriteBatch {
    unsigned texture;
    bool additive;
    std::vector<float> vertices;
  };

  void CallWillRender(Camera& camera);
  void Gather();
  bool PrepareShadows(Camera& camera, const Vector3& cameraPos);
  void DrawShadowCasters(const Cascade& cascade, int tile, int tileSize);
  void BindTarget(RenderTexture* target, int& width, int& height);
  void Collect(const Matrix4x4& viewProj, const Vector3& cameraPos, uint32_t cullingMask,
               float drawDistance);
  void DrawSky(const Matrix4x4& viewProj, const Vector3& cameraPos);
  void DrawItems(size_t begin, size_t end, const FrameUniforms& f);
  void SetSceneUniforms(const FrameUniforms& f);
  void SetMaterialUniforms(const Material& m);
  void DrawParticles(Camera& camera, const Matrix4x4& view, const FrameUniforms& f);
  void DrawTexts(Camera& camera, const FrameUniforms& f);
  void DrawSprites(const FrameUniforms& f, unsigned texture, bool additive, bool alphaOnly,
                   const std::vector<float>& vertices);
  void FlushReleases();
  /// Forgets GPU names another renderer made (its context is gone or not current).
  void Adopt(const Texture& texture) const;
  unsigned UploadTexture2D(const Texture& texture);
  void ApplyAnisotropy(const Texture& texture);
  bool EnsureRenderTexture(RenderTexture& rt);
  /// The multisampled screen image for this frame's size and samples (false: draw directly).
  bool EnsureScreenTarget(int width, int height, int samples);
  void ReleaseScreenTarget();
  void ResolveScreenTarget();
  /// The image a scene drawn below the window's size goes into, and its stretch to the window.
  bool EnsureScaledTarget(int width, int height);
  void ReleaseScaledTarget();
  void StretchScaledTarget(int width, int height);
  unsigned BindTexture(int unit, const std::shared_ptr<Texture>& texture, unsigned fallback);

  bool _initialized = false;
  bool _gles = false;
  std::string _glRenderer;
  int _screenWidth = 0, _screenHeight = 0;
  GlShader _lit, _sprite, _sky, _depth;
  GpuMeshCache _meshes;
  unsigned _whiteTexture = 0, _dotTexture = 0, _cloudTexture = 0, _blackTexture = 0;
  unsigned _dummyShadow = 0;
  unsigned _skyVao = 0, _spriteVao = 0, _spriteVbo = 0;
  unsigned _shadowFbo = 0, _shadowTexture = 0;
  int _shadowSize = 0;
  Cascade _cascades[kMaxCascades];
  int _cascadeCount = 0;
  // The multisampled screen image and its resolve step.
  unsigned _msaaFbo = 0, _msaaColor = 0, _msaaDepth = 0;
  unsigned _resolveFbo = 0, _resolveColor = 0;
  int _msaaWidth = 0, _msaaHeight = 0, _msaaSamples = 0;
  bool _msaaDirectBlit = true;  ///< false once a direct resolve into the window failed
  bool _msaaBroken = false;     ///< the driver cannot make the image; frames draw directly
  unsigned _scaledFbo = 0, _scaledColor = 0, _scaledDepth = 0;
  int _scaledWidth = 0, _scaledHeight = 0;
  bool _scaledBroken = false;  ///< the driver cannot make or stretch the image; full size
  unsigned _screenFbo = 0;      ///< what "the screen" means for this frame's cameras
  float _maxAnisotropy = 1;
  std::vector<Drawable> _drawables;
  std::vector<DrawItem> _items;
  size_t _firstBlended = 0;
  std::vector<SpriteBatch> _spriteBatches;
  std::vector<float> _spriteScratch;
  ImFont* _font = nullptr;
  unsigned _fontTexture = 0;
  int _drawCalls = 0;
  int _drawnRenderers = 0, _culledRenderers = 0;
  int _depthOfNesting = 0;
  bool _frameGathered = false;  ///< inside RenderFrame, once the drawables are gathered
  uint64_t _frames = 0;
  uint64_t _generation = 0;  ///< tells this renderer's GPU names from older ones
  static inline Renderer* _active = nullptr;
};

}  // namespace apex
