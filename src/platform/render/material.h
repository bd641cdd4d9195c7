// Surface description for the renderer: shader by name, colour, main texture, named properties.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/color.h"
#include "platform/core/reflection.h"
#include "platform/core/result.h"
#include "platform/render/texture.h"
#include "platform/render/texture2d.h"

namespace apex {

/// How the renderer draws a shader name (see Material::shader).
enum class ShaderKind { Lit, Unlit, Particle, Terrain, Reflective };

class Material : public Asset {
 public:
  static constexpr const char* kAssetType = "Material";
  const char* assetType() const override { return kAssetType; }

  static constexpr int kGeometryQueue = 2000;
  static constexpr int kTransparentQueue = 3000;
  /// From here on a material draws over everything drawn before it (no depth test, back faces
  /// culled): markers that must stay in view, such as a waypoint arrow inside a cockpit view.
  static constexpr int kOverlayQueue = 4000;

  Material() = default;
  explicit Material(std::string shaderName) : shader(std::move(shaderName)) {}
  Material(const Material&) = default;

  /// Shader name. Built in: "Standard" (lit, opaque), "Unlit" (colour x texture, opaque),
  /// "Transparent/Diffuse" (lit, blended by alpha), "Unlit/Transparent" (blended by alpha),
  /// "Particles/Alpha" (blended billboards), "Particles/Additive", "Nature/Terrain" (layers
  /// blended by weights) and "Reflective/Surface" (mirrors "_ReflectionTex"). Any name
  /// containing "Transparent" blends; unknown names draw as "Standard". Vertex colours always
  /// multiply.
  ///
  /// Properties the lit shaders read: "_Glossiness" (0..1, highlights), "_Metallic" (0..1,
  /// how much of the sky the surface reflects), "_EmissionColor" (light of its own, e.g. lamps),
  /// "_TextureVariation" (0..1, a large-scale lookup that breaks up a repeating texture),
  /// "_Tiling" (colour: scale x, y and offset x, y of the main texture). Terrain: "_Control"
  /// (weights, one channel per layer), "_Splat1".."_Splat3" (layers after the main texture),
  /// "_Splat0Size".."_Splat3Size" (metres per repeat), "_TerrainX", "_TerrainZ",
  /// "_TerrainSizeX", "_TerrainSizeZ" (the area the weights cover). Reflective:
  /// "_ReflectionTex", "_ReflectionStrength" (0..1), "_Ripple" (0..1).
  std::string shader = "Standard";
  /// Multiplies the texture and vertex colours; alpha is the opacity of blended shaders.
  Color color = Color::white();
  std::shared_ptr<Texture> mainTexture;
  /// Draw order bucket: below 2500 opaque (front to back), from 2500 blended (back to front),
  /// from kOverlayQueue blended over everything.
  /// -1 takes the shader's default (2000, or 3000 for blended shaders).
  int renderQueue = -1;

  int EffectiveRenderQueue() const;
  bool IsTransparent() const { return EffectiveRenderQueue() >= 2500; }
  ShaderKind kind() const;
  bool IsAdditive() const;

  /// Named properties; "_Color" and "_MainTex" alias `color` and `mainTexture`.
  bool HasProperty(std::string_view property) const;
  float GetFloat(std::string_view property) const;
  void SetFloat(std::string_view property, float value);
  Color GetColor(std::string_view property) const;
  void SetColor(std::string_view property, const Color& value);
  std::shared_ptr<Texture> GetTexture(std::string_view property) const;
  /// Sets a texture slot (adds it when missing; see DeclareTexture for slots content declares).
  void SetTexture(std::string_view property, std::shared_ptr<Texture> texture);
  /// Declares an empty texture slot, such as "_ReflectionTex", that code fills later.
  void DeclareTexture(std::string_view property);

  const std::map<std::string, float, std::less<>>& floats() const { return _floats; }
  const std::map<std::string, Color, std::less<>>& colors() const { return _colors; }
  const std::map<std::string, std::shared_ptr<Texture>, std::less<>>& textures() const {
    return _textures;
  }

  /// Finds a texture by its content path (without extension).
  using TextureLookup = std::function<Result<std::shared_ptr<Texture2D>>(const std::string&)>;
  /// Reads a material file: {"shader": "Standard", "color": [r, g, b, a],
  /// "mainTexture": {"asset": "textures/road"}, "renderQueue": 2000,
  /// "floats": {"_Glossiness": 0.2}, "colors": {"_EmissionColor": [1, 0, 0]},
  /// "textures": {"_ReflectionTex": null}}. Texture assets go through `lookup`; without one they
  /// are refused. Errors name the file and the JSON path.
  static Result<std::shared_ptr<Material>> LoadJson(const Json& json, const std::string& file,
                                                    const TextureLookup& lookup = nullptr);

 private:
  std::map<std::string, float, std::less<>> _floats;
  std::map<std::string, Color, std::less<>> _colors;
  std::map<std::string, std::shared_ptr<Texture>, std::less<>> _textures;
};

}  // namespace apex
