// Material files, properties, per-renderer instances, PNG textures and quality levels.
#include "platform/render/material.h"

#include <filesystem>
#include <optional>

#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/quality_settings.h"
#include "platform/render/render_settings.h"
#include "support/runtime_fixture.h"

namespace apex {
namespace {

// Checks render data that is loaded from files or held in shared settings: materials, textures,
// quality levels and fog. The loaders turn parsed JSON or a PNG into a result that holds either a
// value or an error text, and the tests compare both outcomes, with errors naming the file and,
// for JSON, the field. The renderer test follows a material from a shared object to a per-renderer
// instance. Quality and fog settings are static, so their tests reset them to keep later tests
// independent.
TEST(MaterialFile, ReadsEveryField) {
  Json j = Json::parse(R"({"shader": "Transparent/Diffuse", "color": [1, 0.5, 0, 0.25],
      "renderQueue": 3100, "floats": {"_Glossiness": 0.2}, "colors": {"_Tint": [0, 1, 0]},
      "textures": {"_ReflectionTex": null}, "mainTexture": {"asset": "textures/road"}})");
  std::string asked;
  auto lookup = [&](const std::string& path) -> Result<std::shared_ptr<Texture2D>> {
    asked = path;
    return std::make_shared<Texture2D>(2, 2);
  };
  auto m = Material::LoadJson(j, "content/materials/Ghost.material.json", lookup);
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m.value()->shader, "Transparent/Diffuse");
  EXPECT_EQ(m.value()->color, Color(1, 0.5f, 0, 0.25f));
  EXPECT_EQ(m.value()->EffectiveRenderQueue(), 3100);
  EXPECT_TRUE(m.value()->IsTransparent());
  EXPECT_FLOAT_EQ(m.value()->GetFloat("_Glossiness"), 0.2f);
  // The file gives _Tint three numbers, and the missing alpha becomes 1.
  EXPECT_EQ(m.value()->GetColor("_Tint"), Color(0, 1, 0, 1));
  // A null texture still declares the property, which is different from a name the file never
  // mentions.
  EXPECT_TRUE(m.value()->HasProperty("_ReflectionTex"));
  EXPECT_FALSE(m.value()->HasProperty("_Missing"));
  EXPECT_EQ(asked, "textures/road");
  ASSERT_NE(m.value()->mainTexture, nullptr);
}

// Each message is the file name, the JSON path of the offending value and the reason. An error at
// the root has no path, as in the array case.
TEST(MaterialFile, ErrorsNameFileAndPath) {
  struct Case {
    const char* json;
    const char* error;
  };
  const std::string file = "m.json";
  for (auto [json, error] : {
           Case{R"([])", "m.json: expected object, got array"},
           Case{R"({"shader": 3})", "m.json: /shader: expected string, got integer 3"},
           Case{R"({"shader": ""})", "m.json: /shader: shader name is empty"},
           Case{R"({"color": "red"})",
                "m.json: /color: expected array of numbers, got string \"red\""},
           Case{R"({"renderQueue": 9000})",
                "m.json: /renderQueue: render queue must be -1 or 0..5000"},
           Case{R"({"floats": {"_A": "x"}})",
                "m.json: /floats/_A: expected number, got string \"x\""},
           Case{R"({"mainTexture": {"asset": "t"}})",
                "m.json: /mainTexture: textures cannot be loaded here (no content loader)"},
           Case{R"({"glow": 1})", "m.json: /glow: unknown field"},
       }) {
    // No texture callback is passed, so the mainTexture case fails although its JSON is well
    // formed.
    auto m = Material::LoadJson(Json::parse(json), file);
    ASSERT_FALSE(m) << json;
    EXPECT_EQ(m.error(), error);
  }
}

TEST(MaterialProperties, AliasesAndDefaults) {
  Material m;
  EXPECT_EQ(m.EffectiveRenderQueue(), Material::kGeometryQueue);
  EXPECT_EQ(m.kind(), ShaderKind::Lit);
  // _Color and _MainTex are other names for the color and mainTexture fields, so writing through
  // the property call must show up in the field. A name that was never set reads as a null
  // texture.
  m.SetColor("_Color", Color(0, 0, 1, 0.5f));
  EXPECT_EQ(m.color, Color(0, 0, 1, 0.5f));
  auto tex = std::make_shared<Texture2D>(1, 1);
  m.SetTexture("_MainTex", tex);
  EXPECT_EQ(m.mainTexture, tex);
  EXPECT_EQ(m.GetTexture("_ReflectionTex"), nullptr);
  // Kind, blending and transparency follow the shader name as it stands now, so a plain assignment
  // is enough to change all three.
  m.shader = "Particles/Additive";
  EXPECT_EQ(m.kind(), ShaderKind::Particle);
  EXPECT_TRUE(m.IsAdditive());
  EXPECT_TRUE(m.IsTransparent());
}

class MeshRendererTest : public testing::RuntimeTest {};

TEST_F(MeshRendererTest, MaterialMakesAnInstanceOnceAndCopiesMakeTheirOwn) {
  auto shared = std::make_shared<Material>();
  shared->name = "Body";
  SceneObject* a = SceneObject::Create("A");
  a->AddComponent<MeshFilter>()->mesh = std::make_shared<Mesh>();
  auto* ra = a->AddComponent<MeshRenderer>();
  ra->materials = {shared};
  EXPECT_EQ(ra->sharedMaterial(), shared.get());
  // The first call clones the shared material and puts the clone into the slot. Later calls return
  // that clone, so pointers to it stay usable and edits are not lost.
  Material* own = ra->material();
  ASSERT_NE(own, shared.get());
  EXPECT_EQ(own->name, "Body (Instance)");
  EXPECT_EQ(ra->material(), own) << "one instance per slot";
  own->color = Color::red();
  // Other renderers may use the shared material, so painting the instance must leave it untouched.
  EXPECT_EQ(shared->color, Color::white());

  // The copy is made after the first renderer got its instance, so its slot refers to that
  // instance and not to the original shared material. It must not treat it as its own: its first
  // material() call clones again, or the two objects would change colour together.
  SceneObject* b = Object::Instantiate(a);
  auto* rb = b->GetComponent<MeshRenderer>();
  EXPECT_EQ(rb->sharedMaterial(), own) << "the copy starts from the same material";
  EXPECT_NE(rb->material(), own) << "and makes its own instance";
  // Meshes, unlike materials, stay shared between the original and the copy.
  EXPECT_EQ(b->GetComponent<MeshFilter>()->mesh, a->GetComponent<MeshFilter>()->mesh);
}

TEST(Texture2DPng, WritesAndReadsBackAndNamesBadFiles) {
  auto dir = std::filesystem::temp_directory_path() / "apex_render_png_test";
  std::filesystem::create_directories(dir);
  // Unequal sides and a single red corner pixel reveal swapped axes or a flipped row order after
  // the round trip.
  Texture2D t(3, 2, Color::black());
  t.SetPixel(2, 1, Color(1, 0, 0, 1));
  std::string file = (dir / "small.png").string();
  ASSERT_TRUE(t.WritePng(file));
  auto back = Texture2D::LoadPng(file);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back.value()->width(), 3);
  EXPECT_EQ(back.value()->height(), 2);
  EXPECT_EQ(back.value()->GetPixel(2, 1), Color(1, 0, 0, 1));
  EXPECT_EQ(back.value()->GetPixel(0, 0), Color(0, 0, 0, 1));
  // The texture is named after the file, without folder or extension.
  EXPECT_EQ(back.value()->name, "small");

  std::string junk = (dir / "junk.png").string();
  FILE* f = std::fopen(junk.c_str(), "wb");
  std::fputs("not a png", f);
  std::fclose(f);
  auto bad = Texture2D::LoadPng(junk);
  ASSERT_FALSE(bad);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // rest of the message, which gives the cause, may vary.
  EXPECT_EQ(bad.error().rfind(junk + ": cannot read PNG", 0), 0u) << bad.error();
  EXPECT_FALSE(Texture2D::LoadPng((dir / "missing.png").string()));
  // Three bytes cannot describe four pixels, so the call must refuse them.
  EXPECT_FALSE(t.SetPixels(2, 2, std::vector<uint8_t>(3)));
  std::filesystem::remove_all(dir);
}

class QualityTest : public ::testing::Test {
 protected:
  // The levels and the current choice are static and would otherwise leak into later tests, even
  // after a failed assertion.
  void TearDown() override { QualitySettings::ResetToDefaults(); }
};

TEST_F(QualityTest, DefaultsAndClamping) {
  QualitySettings::ResetToDefaults();
  EXPECT_EQ(QualitySettings::names(), (std::vector<std::string>{"Low", "Medium", "High", "Ultra"}));
  // Levels are indexed from 0, lowest first, so 2 is "High".
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
  QualitySettings::SetQualityLevel(0, true);
  EXPECT_FALSE(QualitySettings::current().shadows);
  EXPECT_EQ(QualitySettings::pixelLightCount, 0);
  // An index outside the list is clamped, not refused: 99 becomes 3, the last of four levels, and
  // -4 becomes 0.
  QualitySettings::SetQualityLevel(99);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 3);
  QualitySettings::SetQualityLevel(-4);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
}

// Loading replaces the whole list or nothing. The two good levels are loaded first so that the bad
// files have something to damage.
TEST_F(QualityTest, LoadsLevelsAndRefusesBadFilesWhole) {
  Json good = Json::parse(R"({"default": 0, "levels": [
      {"name": "Fast", "shadows": false},
      {"name": "Pretty", "shadows": true, "shadowDistance": 60, "shadowResolution": 2048}]})");
  ASSERT_TRUE(QualitySettings::LoadJson(good, "quality.json"));
  EXPECT_EQ(QualitySettings::names(), (std::vector<std::string>{"Fast", "Pretty"}));
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
  EXPECT_EQ(QualitySettings::levels()[1].shadowResolution, 2048);

  struct Case {
    const char* json;
    const char* error;
  };
  for (auto [json, error] : {
           Case{R"({"levels": []})", "q.json: /levels: at least one level is needed"},
           Case{R"({"levels": [{"name": "A", "shadows": 1}]})",
                "q.json: /levels/0/shadows: expected boolean, got integer 1"},
           Case{R"({"levels": [{"name": "A"}, {"name": "A"}]})",
                "q.json: /levels/1/name: duplicate level name \"A\""},
           Case{R"({"levels": [{"name": "A", "shadowResolution": 8}]})",
                "q.json: /levels/0/shadowResolution: must be 256..8192"},
           Case{R"({"levels": [{"name": "A", "renderScale": 0.2}]})",
                "q.json: /levels/0/renderScale: must be 0.5..1"},
           Case{R"({"levels": [{"name": "A", "drawDistance": -1}]})",
                "q.json: /levels/0/drawDistance: must be >= 0"},
           Case{R"({"levels": [{"name": "A"}], "default": 1})", "q.json: /default: no level 1"},
           Case{R"({"levels": [{"name": "A", "fancy": true}]})",
                "q.json: /levels/0/fancy: unknown field"},
       }) {
    Status s = QualitySettings::LoadJson(Json::parse(json), "q.json");
    ASSERT_FALSE(s) << json;
    EXPECT_EQ(s.error(), error);
  }
  // The last bad file has a single level, so even a partly applied load would leave a count other
  // than 2.
  EXPECT_EQ(QualitySettings::names().size(), 2u) << "a refused file changes nothing";
}

// A window on a CPU renderer starts at the lowest level, unless the player picked one.
TEST_F(QualityTest, StartingLevelFollowsTheStoredPickThenTheRenderer) {
  struct Case {
    std::optional<int> stored;
    const char* glRenderer;
    int level;
  };
  // A stored pick wins over the renderer, even 3 on a software one. Without a pick, a software
  // renderer gives 0 and others, including an empty name, give the fallback 2. Matching ignores
  // case, and neither "Mesa" nor "LLVM" alone is enough, since hardware drivers carry those words
  // too.
  for (auto [stored, glRenderer, level] : {
           Case{std::nullopt, "llvmpipe (LLVM 15.0.6, 256 bits)", 0},
           Case{std::nullopt, "softpipe", 0},
           Case{std::nullopt, "Mesa Software Rasterizer (swrast)", 0},
           Case{std::nullopt, "LLVMPIPE", 0},
           Case{std::nullopt, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 2},
           Case{std::nullopt, "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)", 2},
           Case{std::nullopt, "", 2},
           Case{3, "llvmpipe (LLVM 15.0.6, 256 bits)", 3},
           Case{2, "llvmpipe (LLVM 15.0.6, 256 bits)", 2},
           Case{0, "NVIDIA GeForce RTX 3060/PCIe/SSE2", 0},
       })
    EXPECT_EQ(QualitySettings::StartingLevel(stored, glRenderer, 2), level) << glRenderer;
  EXPECT_TRUE(QualitySettings::IsSoftwareRenderer("llvmpipe (LLVM 15.0.6, 256 bits)"));
  EXPECT_FALSE(QualitySettings::IsSoftwareRenderer("AMD Radeon RX 6600 (radeonsi, navi23)"));
}

TEST(RenderSettingsFog, FactorCases) {
  // The fog settings are static and this test has no fixture, so it resets them itself before and
  // after.
  RenderSettings::Reset();
  EXPECT_EQ(RenderSettings::FogFactor(100), 0.0f) << "fog off";
  RenderSettings::fog = true;
  RenderSettings::fogMode = FogMode::Linear;
  RenderSettings::fogStartDistance = 10;
  RenderSettings::fogEndDistance = 30;
  struct Case {
    float distance, factor;
  };
  // The factor is the share of fog, 0 for none and 1 for full. Linear fog gives (20 - 10) / (30 -
  // 10) = 0.5 at distance 20 and is clamped outside the start and end distances.
  for (auto [distance, factor] :
       {Case{0, 0}, Case{10, 0}, Case{20, 0.5f}, Case{30, 1}, Case{99, 1}})
    EXPECT_FLOAT_EQ(RenderSettings::FogFactor(distance), factor) << distance;
  RenderSettings::fogMode = FogMode::ExponentialSquared;
  RenderSettings::fogDensity = 0.1f;
  // Here the exponent is (0.1 * 10) squared = 1, so the factor is 1 - 1/e, about 0.63.
  EXPECT_NEAR(RenderSettings::FogFactor(10), 1 - std::exp(-1.0f), 1e-6f);
  RenderSettings::Reset();
}

}  // namespace
}  // namespace apex
