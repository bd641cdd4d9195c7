// The renderer's look off-screen: multisampling, cascaded shadows without acne, terrain layers,
// material highlights and emission, view culling, the sky's sun and haze, texture filtering,
// and which GL flavour the context is.
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>

#include "platform/render/mesh_builder.h"
#include "platform/render/render_gl_fixture.h"

namespace apex {
namespace {

// Checks how the renderer's output looks, and how it follows the quality level, by drawing small
// scenes and reading back pixels, renderer counters or GL state. Tests set the level before
// Capture, because it is the captured frame that applies it, and often compare two captures or two
// spots instead of exact colours, since lighting differs a little between drivers. World points
// are turned into picture positions through WorldToScreenPoint, with y flipped because the picture
// counts from the top.
std::shared_ptr<Texture2D> Solid(const Color& c) { return std::make_shared<Texture2D>(1, 1, c); }

TEST_F(RenderGlTest, ContextIsTheFlavourAsked) {
  const char* gles = std::getenv("APEX_GLES");
  // The same reading of the variable as in the fixture's ArtifactPath: unset, empty and "0" mean
  // desktop GL.
  bool asked = gles && *gles && std::string(gles) != "0";
  EXPECT_EQ(renderer->gles(), asked) << "APEX_GLES=1 asks for a GLES 3 context";
  EXPECT_EQ(window->gles(), asked);
}

TEST_F(RenderGlTest, MultisamplingSmoothsEdgesByQualityLevel) {
  Camera* cam = MakeCamera({0, 0, -5}, {0, 0, 0});
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Color::black();
  MeshRenderer* box = MakeMesh("Box", Box(1), {1, 1, 1, 1}, {0, 0, 0}, "Unlit");
  box->transform()->SetEulerAngles({0, 0, 27});  // slanted edges
  auto partial = [&] {
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        int r = At(x, y).r;
        // The unlit box is pure white on black, so a red value strictly between 20 and 235 can
        // only be a blended edge pixel. The comparison adds 1 or 0.
        n += r > 20 && r < 235;
      }
    return n;
  };
  // Replaces the built-in levels with three that differ only in sampling and scale; the fixture's
  // TearDown brings the defaults back.
  ASSERT_TRUE(QualitySettings::LoadJson(Json::parse(R"({"default": 0, "levels": [
      {"name": "Plain", "antiAliasing": 0},
      {"name": "Smooth", "antiAliasing": 4},
      {"name": "Stretched", "antiAliasing": 0, "renderScale": 0.5}]})"),
                                         "quality.json"));
  QualitySettings::SetQualityLevel(0);
  Capture("msaa_off");
  EXPECT_EQ(renderer->screenSamples(), 0);
  int hard = partial();
  QualitySettings::SetQualityLevel(1);
  Capture("msaa_on");
  // More than one and not exactly 4, since a driver may give another number of samples than the
  // level asks for.
  EXPECT_GT(renderer->screenSamples(), 1);
  int smooth = partial();
  EXPECT_LT(hard, 10) << "without samples an edge pixel is either in or out";
  EXPECT_GT(smooth, 200) << "with samples the slanted edges blend into the background";
  EXPECT_EQ(At(kWidth / 2, kHeight / 2).r, 255) << "the inside stays solid";
  // Drawn at half the size and stretched: the edges blend too, the inside stays solid.
  QualitySettings::SetQualityLevel(2);
  Capture("stretched");
  EXPECT_EQ(renderer->screenSamples(), 0);
  EXPECT_GT(partial(), 200);
  EXPECT_EQ(At(kWidth / 2, kHeight / 2).r, 255);
}

TEST_F(RenderGlTest, CascadedShadowsLeaveNoAcneAndReachFarAway) {
  Camera* cam = MakeCamera({0, 14, -12}, {0, 0, 40});
  cam->farClipPlane = 500;
  Light* sun = MakeSun({18, 90, 0});  // low, travelling along +x: shadows fall to the right
  // The later lookups rely on this fixed direction: at 18 degrees a shadow lands height / tan(18°)
  // further along +x, about 3.7 for the near box and 12.3 for the plate.
  sun->shadows = LightShadows::Soft;
  MakeMesh("Ground", Ground(300), {0.6f, 0.6f, 0.6f, 1}, {0, 0, 0});
  // A box close by and a wide plate far out, both floating so their shadows lie clear of them.
  MakeMesh("Near", Box(0.5f), {0.6f, 0.6f, 0.6f, 1}, {-3, 1.2f, 4});
  MeshRenderer* plate = MakeMesh("Far", Box(1), {0.6f, 0.6f, 0.6f, 1}, {-15, 4, 80});
  plate->transform()->SetLocalScale({6, 0.5f, 6});
  auto pixel = [&](const Vector3& world, bool& onScreen) {
    Vector3 s = cam->WorldToScreenPoint(world);
    int x = int(s.x), y = kHeight - 1 - int(s.y);
    // A point behind the camera can still project to coordinates inside the picture, so depth is
    // checked too. `onScreen` lets callers tell an unseen point from a black one, as both return
    // 0.
    onScreen = s.z > 0 && x >= 0 && y >= 0 && x < kWidth && y < kHeight;
    return onScreen ? At(x, y).r : 0;
  };
  for (int level : {2, 3}) {
    QualitySettings::SetQualityLevel(level);
    // The plate's shadow three quarters of the way to the level's shadow distance.
    const float pz = -12 + QualitySettings::current().shadowDistance * 0.75f;
    // Moved for each level, because the shadow distance differs; a distance of 100, for example,
    // would put the plate at z = 63.
    plate->transform()->SetPosition({-15, 4, pz});
    Capture(level == 2 ? "shadows_cascades_high" : "shadows_cascades_ultra");
    EXPECT_EQ(renderer->shadowCascades(), QualitySettings::current().shadowCascades);
    // Open ground left of everything and right of every shadow, near and far: it must be
    // evenly lit, with no stripes or speckles of the ground shadowing itself.
    std::vector<int> reds;
    // 74 rows by 8 columns give 592 candidate points, of which those in view are kept. The columns
    // leave out x from -30 to 20, where the boxes and their shadows lie.
    for (float z = 0; z <= 110; z += 1.5f)
      for (float x : {-60.0f, -50.0f, -40.0f, -30.0f, 20.0f, 30.0f, 40.0f, 50.0f}) {
        bool seen = false;
        int r = pixel({x, 0, z}, seen);
        if (seen) reds.push_back(r);
      }
    ASSERT_GT(reds.size(), 100u);
    std::vector<int> sorted = reds;
    std::sort(sorted.begin(), sorted.end());
    // The median serves as the brightness of lit ground, because a few dark specks barely move it
    // as they would an average.
    int median = sorted[sorted.size() / 2];
    long dark = std::count_if(reds.begin(), reds.end(),
                              [median](int r) { return r < median * 0.85f; });
    // At most one sample in a hundred may be over 15 % darker than the median; the integer
    // division rounds that allowance down.
    EXPECT_LE(dark, static_cast<long>(reds.size() / 100)) << "acne on lit ground, level " << level;
    auto shadowOf = [&](const Vector3& centre) {
      Vector3 d = sun->direction().normalized();
      bool seen = false;
      // Follows the light from the object's centre down to y = 0. Each unit along d drops by -d.y,
      // so centre.y / -d.y units reach the ground in the middle of the shadow.
      int r = pixel(centre + d * (centre.y / -d.y), seen);
      // Needed because an unseen point returns 0, which would pass for a very dark shadow.
      EXPECT_TRUE(seen);
      return r;
    };
    EXPECT_LT(shadowOf({-3, 1.2f, 4}), median * 0.75f) << "the near box's shadow";
    EXPECT_LT(shadowOf({-15, 4, pz}), median * 0.75f)
        << "the far plate's shadow, " << pz << " m out";
  }
}

TEST_F(RenderGlTest, TerrainLayersBlendByTheirWeights) {
  // The tiny z offset keeps the view from being exactly vertical, where the direction would be
  // parallel to the up axis and leave the camera's roll undefined.
  Camera* cam = MakeCamera({0, 12, 0}, {0, 0, 0.001f});
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Color::black();
  MeshRenderer* ground = MakeMesh("Terrain", Ground(10), {1, 1, 1, 1}, {0, 0, 0},
                                  "Nature/Terrain");
  Material* m = ground->sharedMaterial();
  // Weights: the left half all first layer, the right half all second layer.
  auto control = std::make_shared<Texture2D>(2, 1);
  control->SetPixel(0, 0, {1, 0, 0, 0});
  control->SetPixel(1, 0, {0, 1, 0, 0});
  // Point filtering keeps each half at full weight up to the middle, and clamping stops the
  // opposite edge from bleeding in.
  control->filterMode = FilterMode::Point;
  control->wrapMode = TextureWrapMode::Clamp;
  m->SetTexture("_Control", control);
  m->mainTexture = Solid({1, 0, 0, 1});
  m->SetTexture("_Splat1", Solid({0, 1, 0, 1}));
  // Origin -10 and size 20 match Ground(10), which runs from -10 to 10. The sample at x = -5 is
  // then a quarter of the way across, in the first control texel, and x = 5 falls in the second.
  for (const char* f : {"_TerrainX", "_TerrainZ"}) m->SetFloat(f, -10);
  for (const char* f : {"_TerrainSizeX", "_TerrainSizeZ"}) m->SetFloat(f, 20);
  m->SetColor("_Color", Color::white());
  MakeSun({90, 0, 0});
  RenderSettings::ambientLight = Color::white();
  Capture("terrain_layers");
  Vector3 left = cam->WorldToScreenPoint({-5, 0, 0}), right = cam->WorldToScreenPoint({5, 0, 0});
  Rgba l = At(int(left.x), kHeight - 1 - int(left.y)), r = At(int(right.x), kHeight - 1 - int(right.y));
  EXPECT_GT(l.r, 150);
  EXPECT_LT(l.g, 40) << "the first layer where its weight is 1";
  EXPECT_GT(r.g, 150);
  EXPECT_LT(r.r, 40) << "the second layer where its weight is 1";
}

TEST_F(RenderGlTest, MaterialsShineGlowAndReflectTheSky) {
  Camera* cam = MakeCamera({0, 0, -4}, {0, 0, 0});
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Color::black();
  RenderSettings::ambientLight = {0.1f, 0.1f, 0.1f, 1};
  Light* sun = MakeSun({0, 0, 0});
  // The light travels the way the camera looks, so the sides facing the camera are lit and a
  // highlight can appear there.
  sun->transform()->SetRotation(Quaternion::LookRotation(Vector3{0, 0, 1}));  // from the camera
  auto sphere = std::make_shared<Mesh>();
  MeshBuilder(*sphere).Ellipsoid({0, 0, 0}, {0.8f, 0.8f, 0.8f}, 32, 20);
  MeshRenderer* matte = MakeMesh("Matte", sphere, {0.3f, 0.3f, 0.3f, 1}, {-1, 0, 0});
  MeshRenderer* glossy = MakeMesh("Glossy", sphere, {0.3f, 0.3f, 0.3f, 1}, {1, 0, 0});
  glossy->sharedMaterial()->SetFloat("_Glossiness", 0.9f);
  Capture("gloss");
  // Takes the brightest red within 6 pixels of the sphere's front. The spheres sit to the side of
  // the camera, so the highlight is a little off that point and a single pixel could miss it.
  auto centre = [&](float x) {
    Vector3 s = cam->WorldToScreenPoint({x, 0, -0.8f});
    int best = 0;
    for (int dy = -6; dy <= 6; ++dy)
      for (int dx = -6; dx <= 6; ++dx)
        best = std::max(best, At(int(s.x) + dx, kHeight - 1 - int(s.y) + dy).r);
    return best;
  };
  // Both spheres have the same mesh, colour and light, so a lead of 40 has to come from the
  // glossiness.
  EXPECT_GT(centre(1), centre(-1) + 40) << "a highlight where the light bounces to the eye";
  matte->sharedMaterial()->SetColor("_EmissionColor", {1, 0, 0, 1});
  // With the sun off only the dim ambient light remains, which on this grey cannot come near a red
  // of 230.
  sun->SetEnabled(false);
  glossy->SetEnabled(false);
  Capture("emission");
  Vector3 s = cam->WorldToScreenPoint({-1, 0.5f, -0.6f});
  Rgba glow = At(int(s.x), kHeight - 1 - int(s.y));
  EXPECT_GT(glow.r, 230) << "emission lights the surface without a sun";
  EXPECT_LT(glow.g, 60);
}

TEST_F(RenderGlTest, ViewCullingLeavesOutWhatTheCameraCannotSee) {
  Camera* cam = MakeCamera({0, 0, -5}, {0, 0, 0});
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Color::black();
  MakeMesh("Seen", Box(0.5f), {1, 1, 1, 1}, {0, 0, 0}, "Unlit");
  for (int i = 0; i < 12; ++i)
    MakeMesh("Behind", Box(0.5f), {1, 0, 0, 1}, {static_cast<float>(i - 6), 0, -12}, "Unlit");
  MakeMesh("FarLeft", Box(0.5f), {1, 0, 0, 1}, {-40, 0, 0}, "Unlit");
  QualitySettings::SetQualityLevel(0);
  Capture("culling");
  EXPECT_EQ(renderer->drawnRenderers(), 1);
  // Twelve boxes behind the camera and one far to its left make 13.
  EXPECT_EQ(renderer->culledRenderers(), 13);
  EXPECT_EQ(At(kWidth / 2, kHeight / 2).r, 255);
}

TEST_F(RenderGlTest, DrawDistanceOfTheLevelAndTheCameraLeavesOutWhatIsFarAway) {
  Camera* cam = MakeCamera({0, 0, -5}, {0, 0, 0});
  // The far plane lies well beyond the last box, so only the draw distances can leave anything
  // out.
  cam->farClipPlane = 2000;
  // Boxes straight ahead, their near faces 20, 200 and 600 m away.
  for (float z : {15.5f, 195.5f, 595.5f})
    MakeMesh("Ahead", Box(0.5f), {1, 1, 1, 1}, {0, 0, z}, "Unlit");
  // `drawn` is how many of the three boxes remain. A camera distance of 0 sets no limit of its
  // own; otherwise the nearer limit wins: at level 0, 100 leaves one box, while 1000 changes
  // nothing and the level still drops the one at 600. The boxes hide each other in the picture but
  // are still counted as drawn.
  struct Case {
    int level;
    float cameraDistance;
    int drawn;
  } cases[] = {{3, 0, 3}, {3, 100, 1}, {0, 0, 2}, {0, 100, 1}, {0, 1000, 2}, {1, 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + ", camera " +
                 std::to_string(c.cameraDistance));
    QualitySettings::SetQualityLevel(c.level);
    cam->cullDistance = c.cameraDistance;
    Capture("draw_distance");
    EXPECT_EQ(renderer->drawnRenderers(), c.drawn);
    EXPECT_EQ(renderer->culledRenderers(), 3 - c.drawn);
  }
}

TEST_F(RenderGlTest, SkyShowsTheSunAndHazeTowardsTheHorizon) {
  // Without clouds nothing can cover the sun's disc or change the sky colours compared below.
  RenderSettings::cloudCover = 0;
  RenderSettings::fog = true;
  RenderSettings::fogColor = {0.9f, 0.9f, 0.9f, 1};
  RenderSettings::hazeStrength = 1;
  Light* sun = MakeSun({30, 0, 0});  // 30 degrees up, shining towards +z
  // direction() is the way the light travels, so its opposite points at the sun, and a camera
  // turned that way has the disc in the middle.
  Vector3 towardsSun = -sun->direction();
  Camera* cam = MakeCamera({0, 0, 0}, towardsSun * 10);
  Capture("sky_sun");
  Rgba middle = At(kWidth / 2, kHeight / 2), top = At(kWidth / 2, 3);
  EXPECT_GT(middle.r, 245) << "the sun's disc where it stands";
  EXPECT_GT(middle.r, top.r + 60);
  cam->transform()->LookAt(Vector3{-10, 0, 0});  // level, away from the sun
  Capture("sky_haze");
  // With a level view the horizon is at the middle row, so two rows above it is the lowest strip
  // of sky.
  Rgba horizon = At(kWidth / 2, kHeight / 2 - 2), high = At(kWidth / 2, 5);
  EXPECT_GT(horizon.r, high.r + 30) << "the horizon fades into the pale haze";
  // The haze is a neutral grey, so blue must not fall far behind red.
  EXPECT_GE(horizon.b, horizon.r - 30);
}

TEST_F(RenderGlTest, AnisotropicFilteringFollowsTheTextureAndTheLevel) {
  if (renderer->maxAnisotropy() <= 1) GTEST_SKIP() << "the driver offers no anisotropic filtering";
  MakeCamera({0, 1, -5}, {0, 0, 5});
  auto tex = std::make_shared<Texture2D>(64, 64, Color::white());
  tex->filterMode = FilterMode::Trilinear;
  tex->anisoLevel = 16;
  MeshRenderer* ground = MakeMesh("Ground", Ground(50), {1, 1, 1, 1}, {0, 0, 0});
  ground->sharedMaterial()->mainTexture = tex;
  // Asks GL for the value stored on the texture itself, so the test sees what reached the driver
  // and not just the settings. A frame must have uploaded the texture first.
  auto applied = [&] {
    GLfloat v = 0;
    glBindTexture(GL_TEXTURE_2D, tex->gpu.texture);
    glGetTexParameterfv(GL_TEXTURE_2D, 0x84FE, &v);
    return v;
  };
  QualitySettings::SetQualityLevel(1);  // Medium: up to 4
  Capture("aniso_medium");
  // The texture asks for 16, so the level's 4 decides unless the driver's own maximum is lower
  // still.
  EXPECT_FLOAT_EQ(applied(), std::min(4.0f, renderer->maxAnisotropy()));
  QualitySettings::SetQualityLevel(3);  // Ultra: up to 16
  Capture("aniso_ultra");
  EXPECT_FLOAT_EQ(applied(), std::min(16.0f, renderer->maxAnisotropy()));
  // Changed after the texture was uploaded: the next frame must apply the new value, now below the
  // level's 16.
  tex->anisoLevel = 2;
  Capture("aniso_texture");
  EXPECT_FLOAT_EQ(applied(), std::min(2.0f, renderer->maxAnisotropy())) << "the texture's own ask";
}

}  // namespace
}  // namespace apex
