// The skid-mark ring: trails, spacing, wrap, alpha from intensity and the mesh it builds.
#include "vehicle/skidmark.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/presentation.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "support/runtime_fixture.h"

namespace apex {
namespace {

class SkidmarkTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    marks = SceneObject::Create("Skidmarks")->AddComponent<Skidmark>();
  }
  static bool AllFinite(const std::vector<Vector3>& vs) {
    for (const Vector3& v : vs)
      if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
    return true;
  }
  Skidmark* marks = nullptr;
  const Vector3 up{0, 1, 0};
};

TEST_F(SkidmarkTest, FirstSectionStartsATrailWithoutAQuad) {
  int index = marks->AddSkidMark({1, 0, 1}, up, 0.5f, -1);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(marks->markIndex, 1);
  EXPECT_EQ(marks->skidmarks[0].LastIndex, -1);
  EXPECT_EQ(marks->skidmarks[0].Pos, Vector3(1, Skidmark::GROUND_OFFSET, 1));
  EXPECT_EQ(marks->skidmarks[0].Intensity, 127);  // 0.5 × 255 = 127.5, truncated
  EXPECT_FALSE(marks->updated);
}

TEST_F(SkidmarkTest, SpacingDecidesWhetherTheTrailGrows) {
  marks->AddSkidMark({0, 0, 0}, up, 1, -1);          // index 0
  int b = marks->AddSkidMark({0, 0, 5}, up, 1, -1);  // index 1, a second trail
  // Closer than 1 unit to section 1: not extended, the same index comes back.
  EXPECT_EQ(marks->AddSkidMark({0, 0, 5.9f}, up, 1, b), b);
  EXPECT_EQ(marks->markIndex, 2);
  // One unit or more: a quad of width 0.35 joins the two sections.
  int c = marks->AddSkidMark({0, 0, 6.0f}, up, 1, b);
  ASSERT_EQ(c, 2);
  EXPECT_TRUE(marks->updated);
  const auto& v = marks->vertices;
  EXPECT_NEAR(Vector3::Distance(v[8 + 2], v[8 + 3]), Skidmark::MARK_WIDTH, 1e-5f);
  EXPECT_NEAR(Vector3::Distance(v[8 + 0], v[8 + 1]), Skidmark::MARK_WIDTH, 1e-5f);
  // The first section's edges lie around its own position, so the quad has the real length.
  EXPECT_NEAR(Vector3::Distance(v[8 + 0], v[8 + 2]), 1.0f, 1e-4f);
  EXPECT_EQ(marks->triangles[12], 8u);
  EXPECT_EQ(marks->triangles[13], 10u);
  EXPECT_EQ(marks->triangles[14], 9u);
  EXPECT_EQ(marks->triangles[15], 10u);
  EXPECT_EQ(marks->triangles[16], 11u);
  EXPECT_EQ(marks->triangles[17], 9u);
  EXPECT_EQ(marks->uvs[11], Vector2(1, 1));
}

// With nobody watching, a scene's marks hold no ring until a mark is made; then they make the
// same trail as the marks of a watched scene.
TEST_F(SkidmarkTest, UnwatchedMarksMakeTheirRingAtTheFirstMark) {
  struct Unwatched {
    bool before = Presentation::enabled;
    Unwatched() { Presentation::enabled = false; }
    ~Unwatched() { Presentation::enabled = before; }
  };
  Skidmark* unwatched = nullptr;
  {
    Unwatched off;
    unwatched = SceneObject::Create("Unwatched marks")->AddComponent<Skidmark>();
  }
  EXPECT_TRUE(unwatched->skidmarks.empty());
  EXPECT_TRUE(unwatched->vertices.empty());
  ASSERT_NE(unwatched->marksMesh, nullptr);
  int a = -1, b = -1;
  for (float z : {0.0f, 2.0f, 4.5f}) {
    a = marks->AddSkidMark({0, 0, z}, up, 0.5f, a);
    b = unwatched->AddSkidMark({0, 0, z}, up, 0.5f, b);
    EXPECT_EQ(a, b);
  }
  ASSERT_EQ(unwatched->skidmarks.size(), marks->skidmarks.size());
  EXPECT_EQ(unwatched->vertices, marks->vertices);
  EXPECT_EQ(unwatched->triangles, marks->triangles);
  EXPECT_EQ(unwatched->skidmarks[2].Posl, marks->skidmarks[2].Posl);
}

TEST_F(SkidmarkTest, LastIndexZeroSkipsTheSpacingTest) {
  ASSERT_EQ(marks->AddSkidMark({0, 0, 0}, up, 1, -1), 0);
  EXPECT_EQ(marks->AddSkidMark({0, 0, 0.5f}, up, 1, 0), 1);
}

TEST_F(SkidmarkTest, IntensityIsClampedOrRefused) {
  struct Case {
    float intensity;
    int alpha;  // -1: refused
  };
  for (auto [intensity, alpha] : {Case{0.5f, 127}, {2, 255}, {1, 255}, {0, 0}, {-0.1f, -1}}) {
    int before = marks->markIndex;
    int index = marks->AddSkidMark({0, 0, 0}, up, intensity, -1);
    if (alpha < 0) {
      EXPECT_EQ(index, -1);
      EXPECT_EQ(marks->markIndex, before);
    } else {
      ASSERT_GE(index, 0);
      EXPECT_EQ(marks->skidmarks[static_cast<size_t>(index)].Intensity, alpha) << intensity;
    }
  }
  // The vertex alpha follows the intensity of each end of the quad.
  int a = marks->AddSkidMark({0, 0, 10}, up, 0.2f, -1);
  int b = marks->AddSkidMark({0, 0, 12}, up, 1.0f, a);
  size_t v = static_cast<size_t>(b) * 4;
  EXPECT_FLOAT_EQ(marks->colors[v].a, 51 / 255.0f);
  EXPECT_FLOAT_EQ(marks->colors[v + 3].a, 1.0f);
  EXPECT_EQ(marks->colors[v].r, 0);
}

TEST_F(SkidmarkTest, RingWrapsAfterMaxMarks) {
  int last = -1;
  for (int i = 0; i < Skidmark::MAX_MARKS; ++i)
    last = marks->AddSkidMark({0, 0, static_cast<float>(i) * 2}, up, 0.5f, last);
  EXPECT_EQ(last, Skidmark::MAX_MARKS - 1);
  EXPECT_EQ(marks->markIndex, 0);
  int next = marks->AddSkidMark({0, 0, 5000}, up, 0.5f, last);
  EXPECT_EQ(next, 0);  // the oldest entry is replaced by the newest quad
  EXPECT_EQ(marks->skidmarks[0].LastIndex, Skidmark::MAX_MARKS - 1);
  EXPECT_NEAR(marks->vertices[2].z, 5000, 1e-3f);
}

TEST_F(SkidmarkTest, DegenerateDirectionsGiveNoNaN) {
  // A section straight above its predecessor (direction along the normal): the trail's first
  // section has no direction yet, so the section is skipped.
  int a = marks->AddSkidMark({0, 0, 0}, up, 1, -1);
  EXPECT_EQ(marks->AddSkidMark({0, 3, 0}, up, 1, a), a);
  // Further along, a degenerate step reuses the previous direction.
  int b = marks->AddSkidMark({0, 0, 2}, up, 1, a);
  int c = marks->AddSkidMark({0, 3, 2}, up, 1, b);
  EXPECT_NE(c, b);
  EXPECT_TRUE(AllFinite(marks->vertices));
  size_t v = static_cast<size_t>(c) * 4;
  EXPECT_NEAR(Vector3::Distance(marks->vertices[v + 2], marks->vertices[v + 3]),
              Skidmark::MARK_WIDTH, 1e-5f);
}

TEST_F(SkidmarkTest, OutOfRangeLastIndexStartsANewTrail) {
  EXPECT_EQ(marks->AddSkidMark({0, 0, 0}, up, 1, 5000), 0);
  EXPECT_EQ(marks->skidmarks[0].LastIndex, -1);
  EXPECT_EQ(marks->AddSkidMark({0, 0, 9}, up, 1, -7), 1);
  EXPECT_EQ(marks->skidmarks[1].LastIndex, -1);
}

TEST_F(SkidmarkTest, DrawsThroughAFilterAndRendererWithoutShadows) {
  auto* filter = marks->GetComponent<MeshFilter>();
  auto* renderer = marks->GetComponent<MeshRenderer>();
  ASSERT_NE(filter, nullptr);
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(filter->mesh, marks->marksMesh);
  EXPECT_TRUE(marks->marksMesh->dynamic);
  EXPECT_EQ(renderer->shadowCastingMode, ShadowCastingMode::Off);
  EXPECT_FALSE(renderer->receiveShadows);
}

TEST_F(SkidmarkTest, MeshUploadOncePerFrameAndClear) {
  int a = marks->AddSkidMark({0, 0, 0}, up, 1, -1);
  marks->AddSkidMark({0, 0, 3}, up, 1, a);
  uint64_t version = marks->marksMesh->version;
  StepFrames(1);
  EXPECT_FALSE(marks->updated);
  EXPECT_TRUE(marks->haveSetBounds);
  EXPECT_EQ(marks->marksMesh->vertices.size(), 4096u);
  EXPECT_EQ(marks->marksMesh->triangles.size(), 6144u);
  EXPECT_GT(marks->marksMesh->version, version);
  version = marks->marksMesh->version;
  StepFrames(1);  // nothing changed: no upload
  EXPECT_EQ(marks->marksMesh->version, version);

  marks->ClearSkidmarks();
  EXPECT_TRUE(marks->marksMesh->vertices.empty());
  EXPECT_EQ(marks->vertices.size(), 4096u);
  EXPECT_EQ(marks->vertices[6], Vector3());
  EXPECT_EQ(marks->markIndex, 2);  // the ring keeps its write position
}

}  // namespace
}  // namespace apex
