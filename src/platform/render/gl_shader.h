// A linked GLSL program with the built-in shaders' uniform locations looked up once.
#pragma once

#include <string>

#include "platform/core/result.h"

namespace apex {

enum class Uniform {
  Model,
  ViewProj,
  NormalMatrix,
  LightViewProj,
  Color,
  Texture,
  Lit,
  LightDir,
  LightColor,
  Ambient,
  CameraPos,
  FogColor,
  FogParams,
  ShadowOn,
  ShadowStrength,
  ShadowMap,
  AlphaOnly,
  InvViewProj,
  Top,
  Horizon,
  Ground,
  Mode,
  Surface,
  Emission,
  Tiling,
  Control,
  Splat1,
  Splat2,
  Splat3,
  SplatScale,
  TerrainRect,
  Reflection,
  Viewport,
  Time,
  CascadeCount,
  CascadeMatrix,
  CascadeSplits,
  CascadeTexel,
  CascadeBias,
  SunDir,
  SunColor,
  SkyParams,
  Count
};

class GlShader {
 public:
  GlShader() = default;
  GlShader(const GlShader&) = delete;
  GlShader& operator=(const GlShader&) = delete;
  ~GlShader();

  /// Compiles and links; the error names `label` and carries the driver's log.
  Status Build(const char* label, const char* prefix, const char* vertex, const char* fragment);
  void Use() const;
  /// -1 when the program has no such uniform (setting it is then a no-op).
  int Location(Uniform u) const { return _locations[static_cast<int>(u)]; }
  unsigned id() const { return _program; }
  void Release();

 private:
  unsigned _program = 0;
  int _locations[static_cast<int>(Uniform::Count)] = {};
};

}  // namespace apex
