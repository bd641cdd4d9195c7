// Planar reflection without a GPU: the reflection matrix and the mirrored camera's matrices and
// oblique near plane over a table of mirror and camera poses, and the component's texture,
// companion cameras, layers and material slots as the renderer would drive it.
#include "camera/reflection.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/mesh.h"
#include "platform/core/scene_object.h"
#include "platform/render/material.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/quality_settings.h"
#include "support/runtime_fixture.h"

namespace apex {
namespace {

// Checks each component on its own with a non-fatal expectation, so one failed call reports every
// axis that is off, labelled by `what`.
void ExpectNear(const Vector3& a, const Vector3& b, float tolerance, const char* what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// The tolerance is absolute and the same for all sixteen entries, so translation entries, which
// grow with the pose's distance from the origin, are held as tightly as the rotation entries.
void ExpectNear(const Matrix4x4& a, const Matrix4x4& b, float tolerance, const char* what) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(a.Get(r, c), b.Get(r, c), tolerance) << what << " at row " << r << " col " << c;
}

/// Clip-space depth over w of a world point through a view and projection.
float NdcDepth(const Matrix4x4& proj, const Matrix4x4& view, const Vector3& world) {
  // The view matrix is affine, so the 3x4 product is enough; the projection needs the full four
  // components because its w drives the perspective divide. Results run from -1 at the near plane
  // to 1 at the far plane. They only mean that for points in front of the camera, since w changes
  // sign behind it.
  Vector3 v = view.MultiplyPoint3x4(world);
  Vector4 clip = proj * Vector4{v.x, v.y, v.z, 1};
  return clip.z / clip.w;
}

// One row of the pose table that the matrix tests run through. The eye has to lie on the side the
// normal points to; the companion test asserts this before it checks anything else.
struct MirrorPose {
  const char* name;
  Vector3 position;
  Vector3 euler;  ///< the mirror object's rotation; its up axis is the mirror's normal
  Vector3 eye;    ///< the viewing camera, on the mirror's front side
  Vector3 look;
};

// The poses vary the normal and move the plane off the origin, so both the direction and the
// distance term of the plane are exercised. For the wall, -90 degrees about z turns up (0, 1, 0)
// into (1, 0, 0), and the eye at x 6 is 9 units in front of x -3. For the ceiling, 180 degrees
// about x turns up into (0, -1, 0), so the eye at y 6 is in front of y 10.
const MirrorPose kPoses[] = {
    {"floor at the origin", {0, 0, 0}, {0, 0, 0}, {0, 3, -8}, {0, 0, 4}},
    {"raised pond", {12, 2.5f, -4}, {0, 0, 0}, {4, 5, -20}, {12, 2.5f, 0}},
    {"wall facing +x", {-3, 1, 2}, {0, 0, -90}, {6, 2, 0}, {-3, 1, 3}},
    {"tilted 30 degrees", {1, -1, 5}, {30, 20, 0}, {1, 6, -2}, {1, -1, 6}},
    {"ceiling facing down", {0, 10, 0}, {180, 0, 0}, {0, 6, -9}, {0, 9, 5}},
};

class ReflectionTest : public testing::RuntimeTest {
 protected:
  // The render hook and the quality settings are static and outlive a test, so they are put back
  // here; otherwise the next test would render through this one's hook or start with its light
  // count.
  void TearDown() override {
    Camera::renderHook = nullptr;
    QualitySettings::ResetToDefaults();
    testing::RuntimeTest::TearDown();
  }
  // Aspect and clip range are set explicitly so the projection does not depend on a screen size,
  // and so the companion's copied aspect can be compared with a known 16:9.
  Camera* MakeCamera(const Vector3& eye, const Vector3& look) {
    SceneObject* o = SceneObject::Create("Main Camera");
    o->transform()->SetPosition(eye);
    o->transform()->LookAt(look);
    auto* c = o->AddComponent<Camera>();
    c->SetAspect(16.0f / 9.0f);
    c->nearClipPlane = 0.3f;
    c->farClipPlane = 500;
    return c;
  }
  /// A mirror: a flat quad with a reflective material that has the "_ReflectionTex" slot.
  Reflection* MakeMirror(const Vector3& pos, const Vector3& euler, bool slot = true) {
    SceneObject* o = SceneObject::Create("Mirror");
    o->transform()->SetPosition(pos);
    o->transform()->SetEulerAngles(euler);
    auto mesh = std::make_shared<Mesh>();
    // A 10 by 10 quad in the local xz plane. Both triangles wind the same way, with their edge
    // cross product along local +y, the axis used as the mirror's normal.
    mesh->vertices = {{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}};
    mesh->triangles = {0, 1, 2, 0, 2, 3};
    o->AddComponent<MeshFilter>()->mesh = mesh;
    auto* r = o->AddComponent<MeshRenderer>();
    auto m = std::make_shared<Material>("Reflective/Surface");
    // Without this declaration the material has no slot to receive the reflection, which is the
    // case that `slot = false` sets up.
    if (slot) m->DeclareTexture("_ReflectionTex");
    r->materials = {m};
    return o->AddComponent<Reflection>();
  }
};

TEST_F(ReflectionTest, ReflectionMatrixMirrorsPointsInThePlane) {
  for (const MirrorPose& pose : kPoses) {
    SCOPED_TRACE(pose.name);
    Vector3 n = (Quaternion::Euler(pose.euler) * Vector3::up()).normalized();
    const float offset = 0.02f;
    // Plane as (n, d) with n·x + d = 0 on its surface. Subtracting the offset pushes the plane
    // along the normal: for the raised pond, n is (0, 1, 0) and d is -2.5 - 0.02 = -2.52, so the
    // mirroring plane is y = 2.52.
    Vector4 plane{n.x, n.y, n.z, -Vector3::Dot(n, pose.position) - offset};
    Matrix4x4 r = Reflection::CalculateReflectionMatrix(plane);
    // The cross product is perpendicular to n, so adding it moves the point within the plane. This
    // tests a point other than the one the plane was built from.
    Vector3 onPlane = pose.position + n * offset + Vector3::Cross(n, {0.3f, 0.5f, 0.8f}) * 2;
    ExpectNear(r.MultiplyPoint3x4(onPlane), onPlane, 1e-4f, "points on the plane stay");
    ExpectNear(r.MultiplyPoint3x4(onPlane + n * 1.5f), onPlane - n * 1.5f, 1e-4f,
               "a point above lands as far below");
    // MultiplyVector leaves out translation, so this checks the linear part alone, whatever the
    // plane's distance from the origin.
    ExpectNear(r.MultiplyVector(n), n * -1.0f, 1e-5f, "the normal turns around");
    ExpectNear(r * r, Matrix4x4::identity(), 1e-4f, "mirroring twice changes nothing");
  }
}

TEST_F(ReflectionTest, CompanionSeesTheMirroredWorldThroughAnObliqueNearPlane) {
  for (const MirrorPose& pose : kPoses) {
    SCOPED_TRACE(pose.name);
    // Resets the runtime for each pose so that the camera and mirror of the previous pose do not
    // take part in this one.
    Runtime::Get().Reset();
    Camera* viewer = MakeCamera(pose.eye, pose.look);
    Reflection* mirror = MakeMirror(pose.position, pose.euler);
    // This call is what creates the companion, so it has to come before the lookup.
    mirror->OnWillRenderObject(*viewer);
    Camera* companion = mirror->CompanionOf(*viewer);
    ASSERT_NE(companion, nullptr);

    Vector3 n = mirror->transform()->up();
    Vector3 p = pose.position;
    ASSERT_GT(Vector3::Dot(pose.eye - p, n), 0) << "the viewer is in front of the mirror";
    Vector4 plane{n.x, n.y, n.z, -Vector3::Dot(n, p) - mirror->m_ClipPlaneOffset};
    Matrix4x4 r = Reflection::CalculateReflectionMatrix(plane);
    Matrix4x4 view = companion->worldToCameraMatrix();
    // The reflection stands on the right, so a world point is mirrored first and then taken into
    // the viewer's space. A reflection also flips handedness, which reverses triangle winding and
    // is why the companion has to render with inverted culling.
    ExpectNear(view, viewer->worldToCameraMatrix() * r, 1e-4f,
               "the companion's view is the viewer's view of the mirrored world");

    // A point above the mirror seen by the companion sits where the viewer sees its image.
    Vector3 side = Vector3::Cross(n, {0.3f, 0.5f, 0.8f}).normalized();
    Vector3 above = p + n * 1.2f + side * 0.7f;
    ExpectNear(view.MultiplyPoint3x4(above),
               viewer->worldToCameraMatrix().MultiplyPoint3x4(r.MultiplyPoint3x4(above)), 1e-3f,
               "mirrored point");

    // The plane is expressed in the companion's view space, which is where the oblique projection
    // needs it. The 1.0f keeps the normal's direction, so the front of the mirror is the positive
    // side.
    Vector4 clip = Reflection::CameraSpacePlane(view, p, n, 1.0f, mirror->m_ClipPlaneOffset);
    Vector3 onPlane = p + n * mirror->m_ClipPlaneOffset + side * 0.5f;
    // Signed distance of a world point from the clip plane, measured in view space: zero on the
    // plane, positive on the side that is kept.
    auto planeAt = [&](const Vector3& world) {
      Vector3 v = view.MultiplyPoint3x4(world);
      return clip.x * v.x + clip.y * v.y + clip.z * v.z + clip.w;
    };
    EXPECT_NEAR(planeAt(onPlane), 0, 1e-3f) << "the clip plane is the mirror pushed by the offset";
    EXPECT_GT(planeAt(above), 0) << "above the mirror is kept";
    EXPECT_LT(planeAt(p - n * 1.2f), 0) << "below the mirror is clipped";

    Matrix4x4 proj = companion->projectionMatrix();
    ExpectNear(proj, viewer->CalculateObliqueMatrix(clip), 1e-5f, "oblique lens of the viewer");
    // The tolerance is looser than for the matrices because the perspective divide magnifies small
    // errors.
    EXPECT_NEAR(NdcDepth(proj, view, onPlane), -1, 1e-2f) << "the near plane lies on the mirror";
    // Between the mirrored eye and the mirror: below the mirror, in front of the companion.
    Vector3 mirroredEye = r.MultiplyPoint3x4(pose.eye);
    // Goes 70 percent of the way from the mirrored eye to the mirror. For the floor with an offset
    // of 0.02, the eye at y 3 mirrors to -2.96, and the point lands at 0.3 * -2.96 + 0.7 * 0.02 =
    // -0.874, below the mirror yet ahead of the companion. An ordinary near plane could let such
    // geometry cover the reflection.
    Vector3 below = Vector3::Lerp(mirroredEye, onPlane, 0.7f);
    ASSERT_GT(view.MultiplyPoint3x4(below).z, 0);
    EXPECT_LT(planeAt(below), 0);
    EXPECT_LT(NdcDepth(proj, view, below), -1) << "a point below the mirror is before the near plane";
    // The upper bound matters too: bending the near plane onto the mirror also tilts the far
    // plane, so the test confirms that a point just above the mirror still falls inside the depth
    // range.
    float aboveDepth = NdcDepth(proj, view, above);
    EXPECT_GT(aboveDepth, -1);
    EXPECT_LT(aboveDepth, 1);
  }
}

TEST_F(ReflectionTest, RenderingIsSetUpAndUndoneAroundTheCompanionsRender) {
  // What the companion renders with, recorded while it renders.
  static int renders;
  // The hook fills these static locals without capturing anything. They have to be sampled during
  // the render, because the mirror restores the global state before OnWillRenderObject returns.
  static bool inverted, guarded;
  static int pixelLights;
  static Vector3 at;
  renders = 0;
  Camera::renderHook = [](Camera& c) {
    ++renders;
    inverted = Camera::invertCulling;
    guarded = Reflection::insideRendering();
    pixelLights = QualitySettings::pixelLightCount;
    at = c.transform()->position();
  };
  // A non-zero count makes both halves visible: 0 while the companion renders and 2 again
  // afterwards.
  QualitySettings::pixelLightCount = 2;
  Camera* viewer = MakeCamera({0, 4, -10}, {0, 0, 0});
  viewer->clearFlags = CameraClearFlags::SolidColor;
  viewer->backgroundColor = {0.1f, 0.2f, 0.3f, 1};
  viewer->fieldOfView = 47;
  // The viewer leaves out layer 10 and the mirror below leaves out layer 9, so the mask check can
  // tell which source each missing bit came from.
  viewer->cullingMask = Layers::kAllLayers & ~(1u << 10);
  Reflection* mirror = MakeMirror({0, 0, 0}, {0, 0, 0});
  mirror->m_ReflectLayers = Layers::kAllLayers & ~(1u << 9);
  mirror->OnWillRenderObject(*viewer);

  EXPECT_EQ(renders, 1);
  EXPECT_TRUE(inverted) << "the mirrored view renders with inverted culling";
  EXPECT_TRUE(guarded);
  EXPECT_EQ(pixelLights, 0) << "per-pixel lights are off in the reflection";
  // With the plane at y 0.02, height 4 mirrors to 2 * 0.02 - 4 = -3.96, while x and z stay the
  // same.
  ExpectNear(at, {0, -3.96f, -10}, 1e-3f, "the companion renders from the mirrored eye (about y 0.02)");
  EXPECT_FALSE(Camera::invertCulling);
  EXPECT_FALSE(Reflection::insideRendering());
  EXPECT_EQ(QualitySettings::pixelLightCount, 2);

  Camera* companion = mirror->CompanionOf(*viewer);
  ASSERT_NE(companion, nullptr);
  EXPECT_FALSE(companion->enabled()) << "companions render only on demand";
  EXPECT_EQ(Camera::main(), viewer);
  EXPECT_EQ(companion->gameObject()->name, "Mirror Refl Camera id" +
                                               std::to_string(mirror->creationIndex()) + " for " +
                                               std::to_string(viewer->creationIndex()));
  // The mirrored position lasts only for the render, so it can be seen in the hook but not on the
  // companion afterwards.
  ExpectNear(companion->transform()->position(), viewer->transform()->position(), 1e-5f,
             "put back at the viewer's position");
  EXPECT_EQ(companion->clearFlags, CameraClearFlags::SolidColor);
  EXPECT_FLOAT_EQ(companion->backgroundColor.b, 0.3f);
  EXPECT_FLOAT_EQ(companion->fieldOfView, 47);
  EXPECT_FLOAT_EQ(companion->aspect(), 16.0f / 9.0f);
  // The mask is the intersection of the mirror's layers and the viewer's, with layer 4 removed as
  // well.
  EXPECT_EQ(companion->cullingMask, Layers::kAllLayers & ~(1u << 9) & ~(1u << 4) & ~(1u << 10))
      << "layer 4 is never reflected, nor a layer the viewer leaves out";

  const auto& texture = mirror->reflectionTexture();
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(companion->targetTexture, texture);
  EXPECT_EQ(texture->width(), 256);
  EXPECT_EQ(texture->height(), 256);
  EXPECT_EQ(texture->depth(), 16);
  EXPECT_TRUE(texture->isPowerOfTwo);
  EXPECT_TRUE(texture->dontSave);
  EXPECT_EQ(texture->name, "__MirrorReflection" + std::to_string(mirror->creationIndex()));
  EXPECT_EQ(mirror->GetComponent<MeshRenderer>()->sharedMaterial()->GetTexture("_ReflectionTex"),
            texture);

  // Seen from inside a reflection, no mirror renders again.
  renders = 0;
  // Calls the mirror again from within its own render, passing the companion as the viewer. The
  // inner call has to return at once; otherwise each render would start another without end. The
  // count of 1 shows that it did, and the single companion shows that none was made for the
  // companion itself.
  Camera::renderHook = [](Camera& c) {
    ++renders;
    for (Reflection* r : SceneObject::Find("Mirror")->GetComponents<Reflection>())
      r->OnWillRenderObject(c);
  };
  mirror->OnWillRenderObject(*viewer);
  EXPECT_EQ(renders, 1);
  EXPECT_EQ(mirror->companionCount(), 1);
}

TEST_F(ReflectionTest, QualityChangeRemakesTheTexture) {
  Camera* viewer = MakeCamera({0, 4, -10}, {0, 0, 0});
  Reflection* mirror = MakeMirror({0, 0, 0}, {0, 0, 0});
  mirror->OnWillRenderObject(*viewer);
  // A weak pointer lets the test watch the texture without keeping it alive, so its expiry below
  // proves that no material or companion still holds it.
  std::weak_ptr<RenderTexture> low = mirror->reflectionTexture();
  mirror->OnWillRenderObject(*viewer);
  EXPECT_EQ(mirror->reflectionTexture(), low.lock()) << "kept while the quality stays";

  // Setting the field alone does nothing visible here; the sizes are checked after the next render
  // call, which takes up the new quality.
  mirror->reflectionQuality = ReflectionQuality::High;
  mirror->OnWillRenderObject(*viewer);
  EXPECT_EQ(mirror->reflectionTexture()->width(), 1024);
  EXPECT_TRUE(low.expired()) << "the 256 texture is gone";
  mirror->reflectionQuality = ReflectionQuality::Medium;
  mirror->OnWillRenderObject(*viewer);
  EXPECT_EQ(mirror->reflectionTexture()->width(), 512);
}

TEST_F(ReflectionTest, EachViewingCameraGetsItsOwnCompanionAndDisablingClearsThemAll) {
  static int renders;
  renders = 0;
  Camera::renderHook = [](Camera&) { ++renders; };
  Camera* a = MakeCamera({0, 4, -10}, {0, 0, 0});
  Camera* b = MakeCamera({6, 2, -6}, {0, 0, 0});
  Reflection* mirror = MakeMirror({0, 0, 0}, {0, 0, 0});
  mirror->OnWillRenderObject(*a);
  mirror->OnWillRenderObject(*b);
  // The first camera comes round again, giving three renders but only two companions, so
  // companions are reused per viewer.
  mirror->OnWillRenderObject(*a);
  EXPECT_EQ(renders, 3);
  EXPECT_EQ(mirror->companionCount(), 2);
  ASSERT_NE(mirror->CompanionOf(*a), nullptr);
  EXPECT_NE(mirror->CompanionOf(*a), mirror->CompanionOf(*b));
  // Because the texture is shared, each render replaces the previous picture, and it matches only
  // the camera rendered last.
  EXPECT_EQ(mirror->CompanionOf(*a)->targetTexture, mirror->CompanionOf(*b)->targetTexture)
      << "one texture for every camera";

  // These references test false once their object is destroyed, which a raw pointer could not
  // show.
  Ref<Camera> companionA = mirror->CompanionOf(*a);
  Ref<Camera> companionB = mirror->CompanionOf(*b);
  auto* material = mirror->GetComponent<MeshRenderer>()->sharedMaterial();
  mirror->SetEnabled(false);
  EXPECT_EQ(mirror->reflectionTexture(), nullptr);
  EXPECT_EQ(material->GetTexture("_ReflectionTex"), nullptr);
  EXPECT_EQ(mirror->companionCount(), 0);
  // The texture, the material slot and the companion count are cleared as soon as the mirror is
  // disabled, but the companion objects are checked only after a frame, when deferred destruction
  // has run.
  StepFrames(1);
  EXPECT_FALSE(companionA) << "companion objects are destroyed";
  EXPECT_FALSE(companionB);

  // A disabled mirror does nothing; enabled again it starts over.
  mirror->OnWillRenderObject(*a);
  EXPECT_EQ(renders, 3);
  mirror->SetEnabled(true);
  mirror->OnWillRenderObject(*a);
  EXPECT_EQ(renders, 4);
  // Only the camera that rendered since re-enabling has a companion; the second one's does not
  // come back by itself.
  EXPECT_EQ(mirror->companionCount(), 1);
}

TEST_F(ReflectionTest, ACompanionGoesWithItsViewingCamera) {
  Camera* a = MakeCamera({0, 4, -10}, {0, 0, 0});
  Reflection* mirror = MakeMirror({0, 0, 0}, {0, 0, 0});
  mirror->OnWillRenderObject(*a);
  Ref<Camera> companion = mirror->CompanionOf(*a);
  Object::Destroy(a->gameObject());
  // Lets the viewer's destruction take effect before another camera renders.
  StepFrames(1);
  Camera* b = MakeCamera({0, 4, -10}, {0, 0, 0});
  mirror->OnWillRenderObject(*b);
  StepFrames(1);
  // The second camera has the same pose but is a different object, so it gets its own companion. A
  // count of 1 rather than 2 shows that the entry for the destroyed viewer was dropped.
  EXPECT_FALSE(companion);
  EXPECT_EQ(mirror->companionCount(), 1);
}

TEST_F(ReflectionTest, MaterialsWithoutTheSlotGetNothingButTheReflectionStillRenders) {
  static int renders;
  renders = 0;
  Camera::renderHook = [](Camera&) { ++renders; };
  Camera* viewer = MakeCamera({0, 4, -10}, {0, 0, 0});
  Reflection* mirror = MakeMirror({0, 0, 0}, {0, 0, 0}, false);
  auto* renderer = mirror->GetComponent<MeshRenderer>();
  auto withSlot = std::make_shared<Material>("Reflective/Surface");
  withSlot->DeclareTexture("_ReflectionTex");
  // The material with the slot comes second, so a loop that stopped at the first one without it
  // would fail this test.
  renderer->materials.push_back(withSlot);
  mirror->OnWillRenderObject(*viewer);
  EXPECT_EQ(renders, 1);
  // Materials without the slot are passed over, not given a new property.
  EXPECT_FALSE(renderer->materials[0]->HasProperty("_ReflectionTex"));
  EXPECT_EQ(withSlot->GetTexture("_ReflectionTex"), mirror->reflectionTexture());
}

TEST_F(ReflectionTest, NothingHappensWithoutAnEnabledRendererAndMaterial) {
  static int renders;
  renders = 0;
  Camera::renderHook = [](Camera&) { ++renders; };
  Camera* viewer = MakeCamera({0, 4, -10}, {0, 0, 0});
  Reflection* mirror = MakeMirror({0, 0, 0}, {0, 0, 0});
  auto* renderer = mirror->GetComponent<MeshRenderer>();
  renderer->SetEnabled(false);
  mirror->OnWillRenderObject(*viewer);
  renderer->SetEnabled(true);
  // Copies the list, whose shared pointers keep the material alive while the renderer's own list
  // is empty.
  auto kept = renderer->materials;
  renderer->materials.clear();
  mirror->OnWillRenderObject(*viewer);
  EXPECT_EQ(renders, 0);
  // Both skipped calls returned before creating a companion, so they left nothing behind to clean
  // up.
  EXPECT_EQ(mirror->companionCount(), 0);
  renderer->materials = kept;
  mirror->OnWillRenderObject(*viewer);
  // Once the renderer and its material are back, the same mirror works without being re-enabled.
  EXPECT_EQ(renders, 1);
}

}  // namespace
}  // namespace apex
