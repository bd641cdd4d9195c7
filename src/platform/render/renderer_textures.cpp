// Renderer textures: uploads of images, render-texture storage and deferred frees.
#include <epoxy/gl.h>

#include <algorithm>

#include "platform/core/debug.h"
#include "platform/render/quality_settings.h"
#include "platform/render/render_texture.h"
#include "platform/render/renderer.h"
#include "platform/render/renderer_gl.h"
#include "platform/render/texture2d.h"

namespace apex {

using namespace gl;

// Deletes what QueueRelease gathered, so the context must be current. Clearing the list afterwards
// keeps a name from being deleted twice, when GL may already have given it to a new object.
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
  // Names of another generation are dropped without a GL delete, because the same numbers may
  // belong to live objects in this context.
  if (texture.gpu.owner != _generation) {
    texture.ForgetGpu();
    texture.gpu.owner = _generation;
  }
}

unsigned Renderer::UploadTexture2D(const Texture& texture) {
  // The cast is unchecked: the caller must know this is a Texture2D. TextureName tests the type
  // and calls Adopt first, so an existing name here is this renderer's own.
  const auto& t2d = static_cast<const Texture2D&>(texture);
  const std::vector<uint8_t>& px = t2d.pixels();
  int w = t2d.width(), h = t2d.height();
  // Needs exactly 4 bytes per pixel, 16 for a 2 x 2 image; otherwise it returns 0 before any GL
  // call, so the row copies stay inside the buffer.
  if (px.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 4 || px.empty()) return 0;
  GpuTextureNames& gpu = texture.gpu;
  if (!gpu.texture) glGenTextures(1, &gpu.texture);
  glBindTexture(GL_TEXTURE_2D, gpu.texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // GL's first row is the bottom one; images keep the top row first.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  size_t row = static_cast<size_t>(w) * 4;
  // Copies row by row to turn the image over: with h = 4, image row 0 lands in GL row 3.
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
  // Must follow the row copies, since the smaller levels are computed from level 0.
  if (mips) glGenerateMipmap(GL_TEXTURE_2D);
  // ApplyAnisotropy works with values of at least 1, so 0 never matches and the setting is sent
  // again after an upload.
  gpu.anisotropy = 0;
  // TextureName compares this with the texture's version and uploads again only when they differ.
  gpu.uploadedVersion = texture.version();
  gpu.width = w;
  gpu.height = h;
  return gpu.texture;
}

bool Renderer::EnsureRenderTexture(RenderTexture& rt) {
  Adopt(rt);
  GpuTextureNames& gpu = rt.gpu;
  // Storage of the right size is kept; a change of size rebuilds the texture, framebuffer and
  // depth buffer together, as attachments belong to one size.
  if (gpu.framebuffer && gpu.width == rt.width() && gpu.height == rt.height()) return true;
  FlushReleases();
  if (gpu.texture) glDeleteTextures(1, &gpu.texture);
  if (gpu.framebuffer) glDeleteFramebuffers(1, &gpu.framebuffer);
  if (gpu.depthBuffer) glDeleteRenderbuffers(1, &gpu.depthBuffer);
  gpu = {};
  // The reset above wiped the owner as well. Without this line the next Adopt could take the new
  // names for another renderer's and forget them.
  gpu.owner = _generation;
  gpu.texture = MakeTexture(rt.width(), rt.height(), nullptr, false);
  GLint wrap = rt.wrapMode == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glGenFramebuffers(1, &gpu.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, gpu.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gpu.texture, 0);
  // A depth of 0 makes no depth buffer, 1 to 16 gives a 16-bit one, and more than 16 gives 24
  // bits.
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

// Render textures get storage of their current size, and images are uploaded when they have no
// name yet or their version has changed. Any other kind of texture, or a call before Init, yields
// 0.
unsigned Renderer::TextureName(const Texture& texture) {
  if (!_initialized) return 0;
  if (auto* rt = dynamic_cast<const RenderTexture*>(&texture)) {
    if (!EnsureRenderTexture(const_cast<RenderTexture&>(*rt))) return 0;
    return rt->gpu.texture;
  }
  if (dynamic_cast<const Texture2D*>(&texture)) {
    Adopt(texture);
    if (!texture.gpu.texture || texture.gpu.uploadedVersion != texture.version())
      if (!UploadTexture2D(texture)) return 0;
    ApplyAnisotropy(texture);
    return texture.gpu.texture;
  }
  return 0;
}

void Renderer::ApplyAnisotropy(const Texture& texture) {
  // Only mipmapped textures sample at a slant; the level caps what the texture asks for.
  float wanted = 1;
  // The lower of the texture's and the quality level's values wins, held between 1 and the
  // driver's limit: 8 asked, 4 allowed and a limit of 16 give 4.
  if (texture.filterMode == FilterMode::Trilinear && _maxAnisotropy > 1)
    wanted = std::clamp(static_cast<float>(std::min(texture.anisoLevel,
                                                    QualitySettings::current().anisotropicFiltering)),
                        1.0f, _maxAnisotropy);
  // TextureName comes here on each request for an image, so an unchanged value returns without a
  // bind or a GL call.
  if (texture.gpu.anisotropy == wanted) return;
  // Without the feature the parameter is unknown to the driver and would raise a GL error, so the
  // value is only recorded.
  if (_maxAnisotropy > 1) {
    glBindTexture(GL_TEXTURE_2D, texture.gpu.texture);
    glTexParameterf(GL_TEXTURE_2D, 0x84FE /* GL_TEXTURE_MAX_ANISOTROPY */, wanted);
  }
  texture.gpu.anisotropy = wanted;
}

}  // namespace apex
