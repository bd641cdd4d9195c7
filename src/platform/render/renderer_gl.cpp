// Shared GL helpers of the renderer.
#include "platform/render/renderer_gl.h"

#include <epoxy/gl.h>

namespace apex::gl {

// The list is built on first use, so a texture can queue its names whatever has run before.
// Renderer::FlushReleases empties it.
std::vector<GpuTextureNames>& PendingReleases() {
  static std::vector<GpuTextureNames> pending;
  return pending;
}

uint64_t& CurrentGeneration() {
  static uint64_t generation = 0;
  return generation;
}

// Only stores the names and makes no GL call, so no context has to be current here.
void QueueRelease(const GpuTextureNames& names) {
  // Names of an earlier renderer died with its context.
  if (names.owner == CurrentGeneration()) PendingReleases().push_back(names);
}

void SetMatrix(int loc, const Matrix4x4& m) {
  // The first index of m.m is the column, which is GL's own order, so no transpose is asked for.
  if (loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, &m.m[0][0]);
}
void SetColor(int loc, const Color& c) {
  if (loc >= 0) glUniform4f(loc, c.r, c.g, c.b, c.a);
}
void SetVec3(int loc, const Vector3& v) {
  if (loc >= 0) glUniform3f(loc, v.x, v.y, v.z);
}
void SetRgb(int loc, const Color& c, float scale) {
  if (loc >= 0) glUniform3f(loc, c.r * scale, c.g * scale, c.b * scale);
}
void SetInt(int loc, int v) {
  if (loc >= 0) glUniform1i(loc, v);
}
void SetFloat(int loc, float v) {
  if (loc >= 0) glUniform1f(loc, v);
}

void NormalMatrix(const Matrix4x4& model, float out[9]) {
  // The inverse transpose keeps normals at right angles to surfaces under uneven scale: a scale of
  // (2, 1, 1) gives x a factor of 0.5.
  Matrix4x4 n = model.inverse().transpose();
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) out[c * 3 + r] = n.m[c][r];
}

// A null rgba only reserves storage. The texture stays bound on return, and EnsureRenderTexture
// relies on that to set its wrap modes.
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


}  // namespace apex::gl
