// Materials: property lookups with the colour/texture aliases, and the material file reader.
#include "platform/render/material.h"

namespace apex {
namespace {

// Stores a material's shader name and properties, derives how it is drawn from words in that name,
// and reads materials from JSON. LoadJson walks the keys, sends each value to a typed loader and
// writes named properties through the same setters that code uses, so the _Color and _MainTex
// aliases hold for files too. This context is passed to the field loaders, which take one, and
// refuses assets; textures go through LoadTexture and the caller's lookup instead.
class NoAssets final : public LoadContext {
 public:
  void DeferRef(const Json&, const std::string&, RefRequest) override {}
  Result<std::shared_ptr<Asset>> LoadAsset(const Json&, std::string_view,
                                           const std::string& path) override {
    return Error{path + ": assets are not allowed here"};
  }
};

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

Status LoadTexture(std::shared_ptr<Texture>& out, const Json& j, const std::string& path,
                   const Material::TextureLookup& lookup) {
  // An explicit null is valid and leaves an empty slot, even when there is no lookup.
  if (j.is_null()) {
    out.reset();
    return {};
  }
  if (!j.is_object() || !j.contains("asset") || !j["asset"].is_string())
    return reflection::Mismatch(path, "{\"asset\": path} or null", j);
  if (!lookup) return Error{path + ": textures cannot be loaded here (no content loader)"};
  auto loaded = lookup(j["asset"].get<std::string>());
  if (!loaded) return Error{path + ": " + loaded.error()};
  out = loaded.value();
  return {};
}

}  // namespace

int Material::EffectiveRenderQueue() const {
  // An explicit queue wins, 0 included; only negative values fall back to the shader name.
  // Unlit/Transparent with -1 gives 3000, while Standard gives 2000.
  if (renderQueue >= 0) return renderQueue;
  bool blended = Contains(shader, "Transparent") || Contains(shader, "Particles");
  return blended ? kTransparentQueue : kGeometryQueue;
}

ShaderKind Material::kind() const {
  // The first match decides, so the order matters for names with two of these words:
  // "Particles/Unlit" would be a particle. Transparent is not tested here: Transparent/Diffuse
  // falls through to Lit and shows its blending in the render queue.
  if (Contains(shader, "Particles")) return ShaderKind::Particle;
  if (Contains(shader, "Terrain")) return ShaderKind::Terrain;
  if (Contains(shader, "Reflective")) return ShaderKind::Reflective;
  if (Contains(shader, "Unlit")) return ShaderKind::Unlit;
  return ShaderKind::Lit;
}

bool Material::IsAdditive() const { return Contains(shader, "Additive"); }

bool Material::HasProperty(std::string_view property) const {
  // The aliases are fields, so they exist even while mainTexture is null. A declared slot holding
  // null counts as well.
  if (property == "_Color" || property == "_MainTex") return true;
  return _floats.find(property) != _floats.end() || _colors.find(property) != _colors.end() ||
         _textures.find(property) != _textures.end();
}

float Material::GetFloat(std::string_view property) const {
  auto it = _floats.find(property);
  return it == _floats.end() ? 0.0f : it->second;
}

void Material::SetFloat(std::string_view property, float value) {
  // Looking up by view first builds a std::string only for a new name; the map's transparent
  // comparator allows that.
  auto it = _floats.find(property);
  if (it == _floats.end())
    _floats.emplace(std::string(property), value);
  else
    it->second = value;
}

Color Material::GetColor(std::string_view property) const {
  if (property == "_Color") return color;
  auto it = _colors.find(property);
  // A missing colour reads as Color::clear(), so callers that must tell it from a stored one need
  // HasProperty.
  return it == _colors.end() ? Color::clear() : it->second;
}

void Material::SetColor(std::string_view property, const Color& value) {
  if (property == "_Color") {
    color = value;
    return;
  }
  auto it = _colors.find(property);
  if (it == _colors.end())
    _colors.emplace(std::string(property), value);
  else
    it->second = value;
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view property) const {
  if (property == "_MainTex") return mainTexture;
  auto it = _textures.find(property);
  return it == _textures.end() ? nullptr : it->second;
}

void Material::SetTexture(std::string_view property, std::shared_ptr<Texture> texture) {
  if (property == "_MainTex") {
    mainTexture = std::move(texture);
    return;
  }
  auto it = _textures.find(property);
  if (it == _textures.end())
    _textures.emplace(std::string(property), std::move(texture));
  else
    it->second = std::move(texture);
}

void Material::DeclareTexture(std::string_view property) {
  // An existing slot keeps its texture, so declaring twice is harmless.
  if (property == "_MainTex" || _textures.find(property) != _textures.end()) return;
  _textures.emplace(std::string(property), nullptr);
}

Result<std::shared_ptr<Material>> Material::LoadJson(const Json& json, const std::string& file,
                                                     const TextureLookup& lookup) {
  const std::string root = file + ": ";
  if (!json.is_object())
    return Error{file + ": expected object, got " + reflection::TypeName(json)};
  auto material = std::make_shared<Material>();
  NoAssets noAssets;
  for (auto it = json.begin(); it != json.end(); ++it) {
    const std::string& key = it.key();
    const Json& v = it.value();
    // Gives paths such as "file: /floats/_Glossiness" once the property name is added.
    const std::string path = root + "/" + key;
    Status s;
    if (key == "shader") {
      s = FieldTraits<std::string>::Load(material->shader, v, noAssets, path);
      if (s && material->shader.empty()) s = Error{path + ": shader name is empty"};
    } else if (key == "color") {
      s = FieldTraits<Color>::Load(material->color, v, noAssets, path);
    } else if (key == "mainTexture") {
      s = LoadTexture(material->mainTexture, v, path, lookup);
    } else if (key == "renderQueue") {
      s = FieldTraits<int>::Load(material->renderQueue, v, noAssets, path);
      if (s && (material->renderQueue < -1 || material->renderQueue > 5000))
        s = Error{path + ": render queue must be -1 or 0..5000"};
    } else if (key == "floats" || key == "colors" || key == "textures") {
      if (!v.is_object()) {
        s = reflection::Mismatch(path, "object", v);
      } else {
        // The loop stops at the first bad property because s is part of its condition; an empty
        // object leaves s as it was, a success.
        for (auto p = v.begin(); p != v.end() && s; ++p) {
          const std::string propPath = path + "/" + p.key();
          if (key == "floats") {
            float f = 0;
            s = reflection::LoadFloat(f, p.value(), propPath);
            if (s) material->SetFloat(p.key(), f);
          } else if (key == "colors") {
            Color c;
            s = FieldTraits<Color>::Load(c, p.value(), noAssets, propPath);
            // A "_Color" entry here writes the color field, so when a file gives both, the one
            // visited later wins.
            if (s) material->SetColor(p.key(), c);
          } else {
            std::shared_ptr<Texture> t;
            s = LoadTexture(t, p.value(), propPath, lookup);
            if (s) material->SetTexture(p.key(), std::move(t));
          }
        }
      }
    } else if (key == "name") {
      s = FieldTraits<std::string>::Load(material->name, v, noAssets, path);
    } else {
      s = Error{path + ": unknown field"};
    }
    // One error abandons the whole material; the half-filled object is never returned.
    if (!s) return Error{s.error()};
  }
  return material;
}

}  // namespace apex
