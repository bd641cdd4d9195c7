// Planar reflection drawn off screen (desktop GL, and GLES 3 under the GLES. prefix): a coloured
// box above a mirror shows in the mirror below it, while what lies under the mirror and what is
// on the water layer never shows in it. Screenshots stay in the build folder.
#include <gtest/gtest.h>

#include "camera/reflection.h"
#include "platform/render/render_gl_fixture.h"

namespace apex {
namespace {

class ReflectionRenderTest : public RenderGlTest {
 protected:
  /// Pixel of the main camera's picture where the world point shows.
  Rgba Seen(const Camera& camera, const Vector3& world) const {
    Vector3 s = camera.WorldToScreenPoint(world);
    return At(static_cast<int>(s.x), kHeight - 1 - static_cast<int>(s.y));
  }
  Reflection* MakeMirror(ReflectionQuality quality) {
    MeshRenderer* floor = MakeMesh("Mirror", Ground(6), Color::black(), {0, 0, 0},
                                   "Reflective/Surface");
    floor->gameObject()->SetLayer(Reflection::kNeverReflectedLayer);
    Material* m = floor->sharedMaterial();
    m->DeclareTexture("_ReflectionTex");
    m->SetFloat("_ReflectionStrength", 1);
    m->SetFloat("_Ripple", 0);
    auto* mirror = floor->gameObject()->AddComponent<Reflection>();
    mirror->reflectionQuality = quality;
    return mirror;
  }
};

TEST_F(ReflectionRenderTest, ABoxAboveTheMirrorShowsBelowIt) {
  Camera* cam = MakeCamera({0, 3, -8}, {0, 0, 2});
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = {0.05f, 0.05f, 0.25f, 1};
  Reflection* mirror = MakeMirror(ReflectionQuality::Medium);
  MakeMesh("Red", Box(0.5f), {1, 0, 0, 1}, {0, 1.5f, 2}, "Unlit");
  // Under the mirror near the camera: the companion would see it right in front of the plane.
  MakeMesh("Green", Box(0.4f), {0, 1, 0, 1}, {0, -0.6f, -4}, "Unlit");
  // On the water layer above the mirror: drawn, never reflected.
  MeshRenderer* blue = MakeMesh("Blue", Box(0.5f), {0, 0, 1, 1}, {-2.5f, 1.5f, 2}, "Unlit");
  blue->gameObject()->SetLayer(Reflection::kNeverReflectedLayer);
  Capture("reflection_mirror");

  ASSERT_NE(mirror->reflectionTexture(), nullptr);
  EXPECT_EQ(mirror->reflectionTexture()->width(), 512);
  EXPECT_TRUE(mirror->reflectionTexture()->IsCreated());
  EXPECT_EQ(mirror->companionCount(), 1) << "one companion for the one camera";
  EXPECT_FALSE(Camera::invertCulling);

  Rgba box = Seen(*cam, {0, 1.5f, 2});
  Rgba mirrored = Seen(*cam, {0, -1.5f, 2});
  EXPECT_GT(box.r, 200) << "the box itself";
  EXPECT_GT(mirrored.r, 70) << "the box's mirror image lies below it, on the mirror";
  EXPECT_LT(mirrored.g, 40);
  EXPECT_GT(cam->WorldToScreenPoint({0, 1.5f, 2}).y, cam->WorldToScreenPoint({0, -1.5f, 2}).y);

  Rgba under = Seen(*cam, {0, 0.6f, -4});  // where the green box's image would be
  EXPECT_LT(under.g, 60) << "nothing below the mirror shows in it";
  Rgba blueBox = Seen(*cam, {-2.5f, 1.5f, 2});
  Rgba blueImage = Seen(*cam, {-2.5f, -1.5f, 2});
  EXPECT_GT(blueBox.b, 200);
  EXPECT_LT(blueImage.b, 120) << "the water layer is not reflected";
  Rgba bare = Seen(*cam, {3, -1.5f, 2});
  EXPECT_NEAR(blueImage.b, bare.b, 25) << "where the blue box would be, the mirror shows the clear";
}

TEST_F(ReflectionRenderTest, TheSkyAndALitSceneAreMirroredAtEveryQuality) {
  Camera* cam = MakeCamera({0, 2.5f, -9}, {0, 0.5f, 4});
  MakeSun({50, 30, 0});
  Reflection* mirror = MakeMirror(ReflectionQuality::High);
  MakeMesh("Pillar", Box(0.6f), {0.9f, 0.6f, 0.1f, 1}, {1.5f, 0.6f, 3});
  Capture("reflection_lit_high");
  EXPECT_EQ(mirror->reflectionTexture()->width(), 1024);
  Rgba pillar = Seen(*cam, {1.5f, 0.6f, 2.4f});
  Rgba mirrored = Seen(*cam, {1.5f, -0.6f, 2.4f});
  EXPECT_GT(mirrored.r, mirrored.b + 30) << "the orange pillar is mirrored";
  EXPECT_GT(pillar.r, pillar.b + 60);
  Rgba sky = Seen(*cam, {-4, -6, 6});  // on the mirror where only the sky is reflected
  EXPECT_GT(sky.b, sky.r) << "the mirror shows the blue sky";

  for (ReflectionQuality q : {ReflectionQuality::Low, ReflectionQuality::Medium}) {
    mirror->reflectionQuality = q;
    Capture(q == ReflectionQuality::Low ? "reflection_lit_low" : "reflection_lit_medium");
    EXPECT_EQ(mirror->reflectionTexture()->width(), Reflection::TextureSizeFor(q));
    Rgba again = Seen(*cam, {1.5f, -0.6f, 2.4f});
    EXPECT_NEAR(again.r, mirrored.r, 30);
  }
}

}  // namespace
}  // namespace apex
