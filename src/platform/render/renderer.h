// Forward renderer on OpenGL 3.3 core / GLES 3.0: cameras by depth, sky, shadow map for the
// sun at quality levels that have shadows, opaque then blended geometry (blended sorted back to
// front), particles as billboards and 3-D text; screenshots through ReadPixels and WritePng.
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

  /// Draws every enabled camera in depth order (equal depths in creation order) onto the
  /// screen of `width` x `height` pixels or into its target texture. Without cameras the
  /// screen is cleared to black.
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

  /// Draw calls of the last RenderFrame (tests and benchmarks).
  int drawCalls() const { return _drawCalls; }
  /// The renderer Camera::Render reaches (the last one initialised).
  static Renderer* active() { return _active; }

 private:
  struct DrawItem {
    MeshRenderer* renderer;
    Material* material;
    const GpuMesh* mesh;
    int queue;
    float distance;
    uint64_t order;
  };
  struct FrameUniforms {
    Matrix4x4 viewProj;
    Vector3 cameraPos;
  };

  void CallWillRender(Camera& camera);
  bool PrepareShadows(Camera& camera);
  void BindTarget(RenderTexture* target, int& width, int& height);
  void Collect(Camera& camera, const Vector3& cameraPos);
  void DrawSky(const Matrix4x4& viewProj, const Vector3& cameraPos);
  void DrawItems(size_t begin, size_t end, const FrameUniforms& f, bool shadows);
  void DrawParticles(Camera& camera, const Matrix4x4& view, const FrameUniforms& f);
  void DrawTexts(Camera& camera, const FrameUniforms& f);
  void DrawSprites(const FrameUniforms& f, unsigned texture, bool additive, bool alphaOnly);
  void FlushReleases();
  /// Forgets GPU names another renderer made (its context is gone or not current).
  void Adopt(const Texture& texture) const;
  unsigned UploadTexture2D(const Texture& texture);
  bool EnsureRenderTexture(RenderTexture& rt);

  bool _initialized = false;
  bool _gles = false;
  int _screenWidth = 0, _screenHeight = 0;
  GlShader _lit, _sprite, _sky, _depth;
  GpuMeshCache _meshes;
  unsigned _whiteTexture = 0, _dotTexture = 0;
  unsigned _skyVao = 0, _spriteVao = 0, _spriteVbo = 0;
  unsigned _shadowFbo = 0, _shadowTexture = 0;
  int _shadowSize = 0;
  Matrix4x4 _lightViewProj;
  std::vector<DrawItem> _items;
  size_t _firstBlended = 0;
  std::vector<float> _spriteScratch;
  ImFont* _font = nullptr;
  unsigned _fontTexture = 0;
  int _drawCalls = 0;
  int _depthOfNesting = 0;
  uint64_t _frames = 0;
  uint64_t _generation = 0;  ///< tells this renderer's GPU names from older ones
  static inline Renderer* _active = nullptr;
};

}  // namespace apex
