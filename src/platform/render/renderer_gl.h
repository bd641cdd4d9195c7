// Small GL helpers the renderer's files share: uniform setters, texture creation and the list
// of GPU names waiting to be freed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/matrix4x4.h"
#include "platform/core/vector3.h"
#include "platform/render/texture.h"

namespace apex::gl {

constexpr int kSpriteFloats = 9;  // position 3, uv 2, colour 4

/// GPU names of textures that died since the last frame; freed with the context current.
std::vector<GpuTextureNames>& PendingReleases();
/// Tells the names of the renderer now running from those of earlier ones.
uint64_t& CurrentGeneration();
void QueueRelease(const GpuTextureNames& names);
unsigned MakeTexture(int w, int h, const uint8_t* rgba, bool mipmaps);

void SetMatrix(int loc, const Matrix4x4& m);
void SetColor(int loc, const Color& c);
void SetVec3(int loc, const Vector3& v);
void SetRgb(int loc, const Color& c, float scale = 1);
void SetInt(int loc, int v);
void SetFloat(int loc, float v);
void NormalMatrix(const Matrix4x4& model, float out[9]);

}  // namespace apex::gl
