// Camera matrices, screen conversions, the oblique near plane and the main camera choice.
#include "platform/render/camera.h"

#include <cmath>

#include "platform/core/mathf.h"
#include "platform/render/screen.h"
#include "support/runtime_fixture.h"

namespace apex {
namespace {

// Checks the camera's mapping between world, screen and clip space, and the static lookups that
// choose among cameras. The fixture sets a fixed 800 x 400 screen, so expected pixels can be
// worked out by hand, and puts the default size back afterwards because the screen size is shared
// static state. Most tests make one camera and compare its matrices or converted points with known
// geometry. The lookup test instead switches cameras on and off and watches which one is chosen.
class CameraTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    Screen::width = 800;
    Screen::height = 400;
  }
  // The screen size outlives the fixture, so leaving 800 x 400 behind would change the results of
  // later tests.
  void TearDown() override {
    Screen::width = Screen::kDefaultWidth;
    Screen::height = Screen::kDefaultHeight;
    RuntimeTest::TearDown();
  }
  Camera* MakeCamera(const char* name, const Vector3& pos = {}) {
    SceneObject* o = SceneObject::Create(name);
    o->transform()->SetPosition(pos);
    return o->AddComponent<Camera>();
  }
  static void ExpectNear(const Vector3& a, const Vector3& b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
  }
};

TEST_F(CameraTest, WorldToScreenPointCases) {
  Camera* cam = MakeCamera("Cam", {0, 1, -10});
  EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
  struct Case {
    Vector3 world;
    Vector3 screen;
  };
  // fov 60: at 10 units the half height is 10 tan 30 = 5.7735, the half width twice that.
  const float halfH = 10 * std::tan(30 * Mathf::Deg2Rad);
  // Screen y grows upwards from the bottom edge and z holds the distance along the view direction.
  // A point halfH above the axis at depth 10 therefore lands on y = 400. Each result is also
  // converted back, which works only if z carries the depth.
  for (auto [world, screen] :
       {Case{{0, 1, 0}, {400, 200, 10}}, Case{{0, 1 + halfH, 0}, {400, 400, 10}},
        Case{{-2 * halfH, 1, 0}, {0, 200, 10}}, Case{{0, 1, 10}, {400, 200, 20}}}) {
    Vector3 s = cam->WorldToScreenPoint(world);
    ExpectNear(s, screen, 1e-2f);
    ExpectNear(cam->ScreenToWorldPoint(s), world, 1e-2f);
  }
}

TEST_F(CameraTest, ViewportRectAndTargetTextureSetThePixelRect) {
  Camera* cam = MakeCamera("Cam");
  // The rectangle is given in fractions of the target: 0.5 * 800 = 400 and 0.5 * 400 = 200 pixels.
  // Its middle is then (400 + 200, 100), as checked below.
  cam->rect = {0.5f, 0, 0.5f, 0.5f};
  EXPECT_EQ(cam->pixelRect(), Rect(400, 0, 400, 200));
  EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
  Vector3 centre = cam->WorldToScreenPoint({0, 0, 5});
  EXPECT_NEAR(centre.x, 600, 1e-3f);
  EXPECT_NEAR(centre.y, 100, 1e-3f);
  cam->targetTexture = std::make_shared<RenderTexture>(256, 256);
  // With a texture set, the same fractions apply to its 256 x 256 pixels and no longer to the
  // screen, so the aspect becomes 1.
  EXPECT_EQ(cam->pixelRect(), Rect(128, 0, 128, 128));
  EXPECT_FLOAT_EQ(cam->aspect(), 1.0f);
}

TEST_F(CameraTest, ProjectionCanBeSetAndReset) {
  Camera* cam = MakeCamera("Cam");
  Matrix4x4 lens = Matrix4x4::Perspective(60, 2, 0.3f, 1000);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_FLOAT_EQ(cam->projectionMatrix().m[c][r], lens.m[c][r]);
  Matrix4x4 ortho = Matrix4x4::Ortho(-1, 1, -1, 1, 0, 10);
  cam->SetProjectionMatrix(ortho);
  // The ortho matrix has 2 / (1 - -1) = 1 here, while the 60 degree lens has 1 / (2 tan 30), about
  // 0.87, so the value tells which one is in use.
  EXPECT_FLOAT_EQ(cam->projectionMatrix().m[0][0], 1.0f);
  cam->fieldOfView = 90;  // ignored while a matrix is set
  EXPECT_FLOAT_EQ(cam->projectionMatrix().m[0][0], 1.0f);
  // After the reset the matrix is computed from the fields again, including the field of view that
  // was changed in the meantime.
  cam->ResetProjectionMatrix();
  EXPECT_NEAR(cam->projectionMatrix().m[1][1], 1.0f, 1e-5f);  // 1 / tan(45)
}

TEST_F(CameraTest, ObliqueNearPlaneClipsExactlyAtThePlane) {
  Camera* cam = MakeCamera("Cam", {0, 2, 0});
  // Looking down at an angle keeps the ground from being parallel to any view axis, so the oblique
  // matrix has a real tilt to handle.
  cam->transform()->LookAt({0, 0, 10});
  // The ground y = 0 as a plane in view space, keeping the side above it.
  Matrix4x4 view = cam->worldToCameraMatrix();
  Vector3 n = view.MultiplyVector({0, 1, 0}).normalized();
  Vector3 p = view.MultiplyPoint3x4({0, 0, 0});
  // The last number makes the plane equation zero on the ground. The camera stands 2 above it, so
  // the value is 2, and points on the kept side come out positive.
  Vector4 plane{n.x, n.y, n.z, -Vector3::Dot(n, p)};
  Matrix4x4 oblique = cam->CalculateObliqueMatrix(plane);
  auto ndcZ = [&](const Vector3& world) {
    Vector3 v = view.MultiplyPoint3x4(world);
    Vector4 c = oblique * Vector4{v.x, v.y, v.z, 1};
    // After the division by w, depth runs from -1 at the near plane to 1 at the far plane, so
    // anything below -1 is clipped.
    return c.z / c.w;
  };
  EXPECT_NEAR(ndcZ({0, 0, 8}), -1.0f, 1e-3f) << "on the plane: on the near plane";
  EXPECT_NEAR(ndcZ({3, 0, 20}), -1.0f, 1e-3f);
  EXPECT_LT(ndcZ({0, -0.5f, 8}), -1.0f) << "below the plane: clipped";
  float above = ndcZ({0, 1, 8});
  EXPECT_GT(above, -1.0f);
  EXPECT_LE(above, 1.0f);
}

TEST_F(CameraTest, ScreenPointToRayGoesThroughThePixel) {
  Camera* cam = MakeCamera("Cam", {1, 2, 3});
  Vector3 target{4, 0, 20};
  Vector3 s = cam->WorldToScreenPoint(target);
  Ray ray = cam->ScreenPointToRay(s);
  Vector3 toTarget = (target - ray.origin).normalized();
  ExpectNear(ray.direction, toTarget, 1e-3f);
  // The ray starts on the near plane, not at the camera. The target is off axis, so the distance
  // is slightly over 0.3: 0.3 * 17.38 / 17, about 0.307. The tolerance leaves room for that.
  EXPECT_NEAR(Vector3::Distance(ray.origin, cam->transform()->position()), 0.3f, 0.05f);
}

TEST_F(CameraTest, MainPrefersTheTaggedEnabledCamera) {
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* first = MakeCamera("First");
  Camera* tagged = MakeCamera("Tagged");
  EXPECT_EQ(Camera::main(), first) << "no tag: the first enabled camera";
  tagged->gameObject()->tag = "MainCamera";
  EXPECT_EQ(Camera::main(), tagged);
  tagged->SetEnabled(false);
  EXPECT_EQ(Camera::main(), first);
  first->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
  tagged->SetEnabled(true);
  EXPECT_EQ(Camera::main(), tagged);
  Object::Destroy(tagged->gameObject());
  StepFrames(1);
  EXPECT_EQ(Camera::main(), nullptr);
  // The first camera still exists, but its object is inactive, so it is not counted.
  EXPECT_EQ(Camera::allCamerasCount(), 0);
}

TEST_F(CameraTest, RenderWithoutARendererDoesNothing) {
  Camera* cam = MakeCamera("Cam");
  cam->SetEnabled(false);
  cam->Render();  // headless: no renderer hook, no crash
  EXPECT_EQ(Camera::current(), nullptr);
}

}  // namespace
}  // namespace apex
