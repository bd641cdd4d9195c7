// Axis conventions, Euler round trips, look rotations, interpolation and matrices.
#include <gtest/gtest.h>

#include "platform/core/color.h"
#include "platform/core/mathf.h"
#include "platform/core/matrix4x4.h"
#include "platform/core/quaternion.h"
#include "platform/core/vector2.h"
#include "platform/core/vector3.h"

namespace apex {
namespace {

// Checks rotations, vectors, colours and matrices against worked cases and against one another, so
// that quaternion products, rotated vectors and matrices must follow the same conventions: x
// right, y up, z forward, angles in degrees. Vectors are compared by distance, rotations by the
// angle between them and matrices entry by entry. Degenerate input, such as a zero axis or a flat
// view volume, has a fixed expected result rather than NaN or infinity.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f) {
  EXPECT_LT(Vector3::Distance(actual, expected), tolerance)
      << "got (" << actual.x << ", " << actual.y << ", " << actual.z << ") expected (" << expected.x
      << ", " << expected.y << ", " << expected.z << ")";
}

// Compares by angle because q and -q are the same rotation, though all their components differ.
void ExpectSameRotation(const Quaternion& a, const Quaternion& b, float toleranceDeg = 1e-3f) {
  EXPECT_LT(Quaternion::Angle(a, b), toleranceDeg)
      << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x << ", " << b.y
      << ", " << b.z << ", " << b.w << ")";
}

// Used to check that a result has unit length, which the comparison by angle does not show.
float Length(const Quaternion& q) { return std::sqrt(Quaternion::Dot(q, q)); }

TEST(Quaternion, AxisConventions) {
  struct Case {
    Quaternion q;
    Vector3 v, expected;
    const char* what;
  };
  // Positive yaw turns forward to the right and positive pitch turns it down. For Euler(90, 90, 0)
  // applied to up, the pitch first takes up to forward, then the yaw takes forward to right; in
  // the other order up would end as forward. The axis given to AngleAxis need not have unit
  // length.
  const Case cases[] = {
      {Quaternion::Euler(0, 90, 0), Vector3::forward(), Vector3::right(), "yaw right"},
      {Quaternion::Euler(0, -90, 0), Vector3::forward(), Vector3::left(), "yaw left"},
      {Quaternion::Euler(90, 0, 0), Vector3::forward(), Vector3::down(), "pitch nose down"},
      {Quaternion::Euler(0, 0, 90), Vector3::right(), Vector3::up(), "roll"},
      {Quaternion::AngleAxis(90, Vector3::up() * 3), Vector3::forward(), Vector3::right(),
       "angle-axis with a long axis"},
      {Quaternion::AngleAxis(90, Vector3::zero()), Vector3::forward(), Vector3::forward(),
       "zero axis is identity"},
      // Each of these gives a different answer in any other order of z, x and y.
      {Quaternion::Euler(90, 90, 0), Vector3::up(), Vector3::right(), "pitch then yaw"},
      {Quaternion::Euler(0, 90, 90), Vector3::right(), Vector3::up(), "roll then yaw"},
      {Quaternion::Euler(90, 0, 90), Vector3::right(), Vector3::forward(), "roll then pitch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectNear(c.q * c.v, c.expected);
  }
}

TEST(Quaternion, EulerComposesZThenXThenY) {
  const Vector3 angles[] = {{30, 60, 45}, {-70, 200, 10}, {10, -20, 300}};
  for (const Vector3& a : angles) {
    // The rightmost factor acts first, so this rolls about z, then pitches about x, then yaws
    // about y.
    Quaternion composed =
        Quaternion::Euler(0, a.y, 0) * Quaternion::Euler(a.x, 0, 0) * Quaternion::Euler(0, 0, a.z);
    ExpectSameRotation(Quaternion::Euler(a), composed);
    // Quaternion product and vector rotation agree: (p * q) * v == p * (q * v).
    Quaternion p = Quaternion::Euler(a.z, a.x, a.y);
    Vector3 v(0.3f, -1.2f, 2.5f);
    // The looser tolerance leaves room for the rounding of several products on a vector almost 3
    // long.
    ExpectNear((p * composed) * v, p * (composed * v), 1e-4f);
  }
}

TEST(Quaternion, EulerAnglesRoundTrip) {
  // The angles read back must lie from 0 up to but not including 360 and must give the same
  // rotation. They need not be the angles put in, since one rotation has several triples: (135,
  // 200, 45) is also (45, 20, 225).
  auto check = [](const Vector3& a) {
    SCOPED_TRACE(testing::Message() << "angles " << a.x << ", " << a.y << ", " << a.z);
    Quaternion q = Quaternion::Euler(a);
    Vector3 e = q.eulerAngles();
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(e[i], 0.0f);
      EXPECT_LT(e[i], 360.0f);
    }
    ExpectSameRotation(Quaternion::Euler(e), q, 2e-3f);
    // Strictly inside this pitch range the triple is unique up to full turns, so the angles can be
    // compared one by one.
    if (a.x > -90 && a.x < 90) {
      // DeltaAngle ignores full turns, so an input of -45 read back as 315 counts as equal.
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(Mathf::DeltaAngle(e[i], a[i]), 0, 2e-3f) << i;
    }
  };
  // At a pitch of 90 or -90 degrees, yaw and roll turn about the same line and cannot be told
  // apart, so such rows can be checked as rotations only. 89.9 comes close to that without
  // reaching it.
  const Vector3 table[] = {
      {0, 0, 0},     {0, 0, 0.001f}, {-0.001f, 0, 0}, {10, 20, 30},   {-45, 170, -170},
      {89, 45, 10},  {-89, 300, 5},  {89.9f, 10, 20}, {0, 359.9f, 0}, {30, 720, -720},
      {90, 30, 0},   {90, 0, 30},    {-90, 45, 60},   {180, 0, 0},    {135, 200, 45},
      {270, 10, 10}, {-180, -90, 0}, {45, 45, 180},
  };
  for (const Vector3& a : table) check(a);
  // 11 pitches times 9 yaws times 9 rolls, 891 triples, with the pitch kept inside 90 degrees so
  // that each angle is compared as well.
  for (float x = -85; x <= 85; x += 17)
    for (float y = -180; y <= 180; y += 45)
      for (float z = -180; z <= 180; z += 45) check({x, y, z});
}

TEST(Quaternion, LookRotation) {
  struct Case {
    Vector3 forward, up;
  };
  // Besides plain directions there are long vectors, an up that leans towards forward, an up
  // parallel to forward, and a zero up.
  const Case cases[] = {
      {{0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}},     {{0, 0, -1}, {0, 1, 0}},
      {{1, 1, 0}, {0, 1, 0}}, {{3, -2, 5}, {0, 1, 0}},    {{0, 0, 1}, {1, 1, 0}},
      {{0, 0, 4}, {0, 5, 0}}, {{0, 0, 1}, {0, -1, 0}},    {{-2, 0.5f, -1}, {0.2f, 1, 0.1f}},
      {{0, 1, 0}, {0, 1, 0}}, {{0, -1, 0}, {0, 1, 0}},    {{0, 3, 0}, {0, -2, 0}},
      {{1, 0, 0}, {0, 0, 0}}, {{0, 1e-9f, 1}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "forward " << c.forward.x << ", " << c.forward.y << ", " << c.forward.z
                 << " up " << c.up.x << ", " << c.up.y << ", " << c.up.z);
    Quaternion q = Quaternion::LookRotation(c.forward, c.up);
    EXPECT_NEAR(Length(q), 1, 1e-5f);
    Vector3 f = c.forward.normalized();
    ExpectNear(q * Vector3::forward(), f);
    // Forward wins over up: the result's up is the part of the given up at right angles to
    // forward. For forward (1, 1, 0) and up (0, 1, 0) that part is (-0.5, 0.5, 0), which is then
    // normalized.
    Vector3 upInPlane = Vector3::ProjectOnPlane(c.up, f).normalized();
    // When up is zero or parallel to forward nothing is left of it, and any up at right angles to
    // forward will do.
    if (upInPlane != Vector3::zero()) {
      ExpectNear(q * Vector3::up(), upInPlane);
    }
    EXPECT_NEAR(Vector3::Dot(q * Vector3::up(), f), 0, 1e-5f);  // still a proper frame
  }
  // Without a second argument the up direction is world up, so looking right is a pure yaw.
  ExpectSameRotation(Quaternion::LookRotation(Vector3::right()), Quaternion::Euler(0, 90, 0));
  EXPECT_EQ(Quaternion::LookRotation(Vector3::zero(), Vector3::up()), Quaternion::identity());
}

TEST(Quaternion, FromToRotation) {
  // Opposite directions have a zero cross product and therefore no axis of their own; any axis at
  // right angles will do. That is why the test looks at where the first vector lands and not at
  // the quaternion.
  const Vector3 pairs[][2] = {
      {{0, 0, 1}, {1, 0, 0}},    {{1, 2, 3}, {-3, 0.5f, 2}}, {{0, 0, 1}, {0, 0, 1}},
      {{0, 0, 1}, {0, 0, -1}},   {{1, 0, 0}, {-2, 0, 0}},    {{0, 1, 0}, {0, -1, 0}},
      {{1, 1, 1}, {-1, -1, -1}}, {{0, 0, 1}, {0, 1e-4f, 1}},
  };
  for (const auto& p : pairs) {
    Quaternion q = Quaternion::FromToRotation(p[0], p[1]);
    EXPECT_NEAR(Length(q), 1, 1e-5f);
    // The lengths in a pair may differ, and a rotation keeps length, so both sides are normalized.
    ExpectNear(q * p[0].normalized(), p[1].normalized());
  }
  EXPECT_EQ(Quaternion::FromToRotation(Vector3::zero(), Vector3::up()), Quaternion::identity());
}

TEST(Quaternion, SlerpAndLerp) {
  const Quaternion a = Quaternion::Euler(0, 0, 0), b = Quaternion::Euler(0, 90, 0);
  ExpectSameRotation(Quaternion::Slerp(a, b, 0), a);
  ExpectSameRotation(Quaternion::Slerp(a, b, 1), b);
  ExpectSameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0));
  ExpectSameRotation(Quaternion::Slerp(a, b, 0.25f), Quaternion::Euler(0, 22.5f, 0));
  ExpectSameRotation(Quaternion::Slerp(a, b, 2), b);   // t clamped
  ExpectSameRotation(Quaternion::Slerp(a, b, -1), a);  // t clamped
  // Shorter arc: 10 and 350 degrees meet at 0, and -b is the same rotation as b.
  ExpectSameRotation(
      Quaternion::Slerp(Quaternion::Euler(0, 10, 0), Quaternion::Euler(0, 350, 0), 0.5f), a);
  // Negating all four components keeps the rotation but flips the sign of the dot product, so
  // without a correction the blend would take the long way round.
  Quaternion negB(-b.x, -b.y, -b.z, -b.w);
  ExpectSameRotation(Quaternion::Slerp(a, negB, 0.5f), Quaternion::Euler(0, 45, 0));
  // Nearly equal rotations take the straight-line path and stay unit length.
  Quaternion near = Quaternion::Slerp(a, Quaternion::Euler(0, 0.01f, 0), 0.5f);
  EXPECT_NEAR(Length(near), 1, 1e-6f);
  // Half of 0.01 degrees: the straight-line path must still give the right angle, not just a unit
  // quaternion.
  EXPECT_NEAR(Quaternion::Angle(a, near), 0.005f, 1e-4f);

  // At t = 0.5 a normalized straight-line blend lies exactly in the middle of the arc, so Lerp can
  // be held to the same 45 degrees as Slerp. At other values of t the two differ.
  Quaternion lerped = Quaternion::Lerp(a, negB, 0.5f);
  EXPECT_NEAR(Length(lerped), 1, 1e-6f);
  ExpectSameRotation(lerped, Quaternion::Euler(0, 45, 0));

  ExpectSameRotation(Quaternion::RotateTowards(a, b, 30), Quaternion::Euler(0, 30, 0));
  ExpectSameRotation(Quaternion::RotateTowards(a, b, 120), b);  // never past the goal
  // A negative step does not turn away from the goal; it leaves the rotation where it is.
  ExpectSameRotation(Quaternion::RotateTowards(a, b, -10), a);
}

TEST(Quaternion, Angle) {
  struct Case {
    Quaternion a, b;
    float degrees;
  };
  const Quaternion y90 = Quaternion::Euler(0, 90, 0);
  // A yaw of 270 degrees counts as 90, since the shorter way is measured. The 0.01 degree case
  // needs more than the arc cosine of the dot product: the cosine of half that angle rounds to 1
  // in float and would give 0.
  const Case cases[] = {
      {Quaternion::identity(), y90, 90},
      {Quaternion::identity(), Quaternion::Euler(0, 270, 0), 90},
      {Quaternion::identity(), Quaternion::Euler(180, 0, 0), 180},
      {y90, Quaternion(-y90.x, -y90.y, -y90.z, -y90.w), 0},
      {Quaternion::Euler(10, 20, 30), Quaternion::Euler(10, 20, 30), 0},
      {Quaternion::identity(), Quaternion::Euler(0.01f, 0, 0), 0.01f},
      {Quaternion::Euler(0, 0, 45), Quaternion(0, 0, 0, 2), 45},  // length does not matter
  };
  for (const Case& c : cases) EXPECT_NEAR(Quaternion::Angle(c.a, c.b), c.degrees, 1e-3f);
  ExpectSameRotation(Quaternion::Inverse(y90) * y90, Quaternion::identity());
  // A zero quaternion has no direction to invert or normalize, so identity stands in for it.
  EXPECT_EQ(Quaternion::Inverse(Quaternion(0, 0, 0, 0)), Quaternion::identity());
  EXPECT_EQ(Quaternion(0, 0, 0, 0).normalized(), Quaternion::identity());
}

TEST(Vector3, Angles) {
  struct Case {
    Vector3 from, to;
    float angle, signedAboutUp;
  };
  // The signed angle about up is positive from forward to right, like a yaw. Opposite vectors give
  // +180 although their cross product is zero, and a zero vector gives 0. In the last row 1e-4
  // radians are 0.0057296 degrees, small enough for a float cosine to round to 1.
  const Case cases[] = {
      {{0, 0, 1}, {1, 0, 0}, 90, 90},
      {{0, 0, 1}, {-1, 0, 0}, 90, -90},
      {{0, 0, 1}, {0, 0, -5}, 180, 180},
      {{1, 0, 0}, {2, 0, 0}, 0, 0},
      {{0, 0, 1}, {1, 0, 1}, 45, 45},
      {{0, 0, 1}, {0, 0, 0}, 0, 0},
      {{0, 0, 1}, {1e-4f, 0, 1}, 0.0057296f, 0.0057296f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Vector3::Angle(c.from, c.to), c.angle, 1e-4f);
    EXPECT_NEAR(Vector3::SignedAngle(c.from, c.to, Vector3::up()), c.signedAboutUp, 1e-4f);
  }
}

TEST(Vector3, Helpers) {
  ExpectNear(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, 3), {3, 0, 0});
  ExpectNear(Vector3::MoveTowards({0, 0, 0}, {1, 1, 0}, 5), {1, 1, 0});  // no overshoot
  ExpectNear(Vector3::Lerp({0, 0, 0}, {2, 4, 6}, 0.5f), {1, 2, 3});
  ExpectNear(Vector3::Lerp({0, 0, 0}, {2, 4, 6}, 3), {2, 4, 6});
  ExpectNear(Vector3::LerpUnclamped({0, 0, 0}, {2, 4, 6}, 2), {4, 8, 12});
  // The axis need not have unit length: the dot product 8 divided by the squared length 4 is 2,
  // and 2 * (0, 2, 0) is (0, 4, 0).
  ExpectNear(Vector3::Project({3, 4, 5}, {0, 2, 0}), {0, 4, 0});
  // A zero axis would mean dividing by zero; the projection is zero instead.
  ExpectNear(Vector3::Project({3, 4, 5}, {0, 0, 0}), {0, 0, 0});
  ExpectNear(Vector3::ProjectOnPlane({3, 4, 5}, {0, 2, 0}), {3, 0, 5});
  // The part along the normal changes sign and the rest stays, and the normal points out of the
  // surface.
  ExpectNear(Vector3::Reflect({1, -1, 0}, {0, 1, 0}), {1, 1, 0});
  // The length is 5, so a limit of 2.5 halves each component; a limit above the length changes
  // nothing.
  ExpectNear(Vector3::ClampMagnitude({3, 4, 0}, 2.5f), {1.5f, 2, 0});
  ExpectNear(Vector3::ClampMagnitude({3, 4, 0}, 10), {3, 4, 0});
  ExpectNear(Vector3::Min({1, 5, -2}, {3, -1, 0}), {1, -1, -2});
  ExpectNear(Vector3::Max({1, 5, -2}, {3, -1, 0}), {3, 5, 0});
  EXPECT_EQ(Vector2::Lerp({0, 0}, {4, 2}, 0.25f), Vector2(1, 0.5f));
  EXPECT_EQ(Vector2::Lerp({0, 0}, {4, 2}, -1), Vector2(0, 0));
  EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 0.5f), Color(0.5f, 0.5f, 0.5f, 1));
  // t is clamped to 1, and alpha is blended along with the other channels, from 0 to 1.
  EXPECT_EQ(Color::Lerp(Color::clear(), Color::red(), 2), Color::red());
}

// With a tolerance of 0 the entries must be equal, though 0 and -0 still match.
void ExpectMatrixNear(const Matrix4x4& a, const Matrix4x4& b, float tolerance) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.Get(r, c), b.Get(r, c), tolerance) << r << "," << c;
}

TEST(Matrix4x4, TrsInverseAndTransform) {
  struct Case {
    Vector3 pos;
    Vector3 euler;
    Vector3 scale;
  };
  // Uneven and mirrored scales are included because an inverse that merely transposed the rotation
  // part would pass without them.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
      {{10, -3, 250}, {30, 45, 60}, {1, 1, 1}},
      {{-5, 2, 7}, {-80, 190, 10}, {2, 0.5f, 3}},
      {{1000, 20, -1000}, {0, 270, 0}, {-1, 1, 1}},  // mirrored
  };
  const Vector3 point(1.5f, -2, 0.25f);
  for (const Case& c : cases) {
    Quaternion rot = Quaternion::Euler(c.euler);
    Matrix4x4 trs = Matrix4x4::TRS(c.pos, rot, c.scale);
    // Both orders are checked, so the inverse must work from the left and from the right.
    ExpectMatrixNear(trs * trs.inverse(), Matrix4x4::identity(), 1e-4f);
    ExpectMatrixNear(trs.inverse() * trs, Matrix4x4::identity(), 1e-4f);
    // The order is scale, then rotation, then translation, computed here without any matrix.
    Vector3 expected = c.pos + rot * Vector3::Scale(c.scale, point);
    // Positions reach 1000, where floats are coarser, hence the looser tolerance for points than
    // for vectors.
    ExpectNear(trs.MultiplyPoint(point), expected, 1e-3f);
    ExpectNear(trs.MultiplyPoint3x4(point), expected, 1e-3f);
    // A direction ignores the translation, so c.pos is missing from the expected value.
    ExpectNear(trs.MultiplyVector(point), rot * Vector3::Scale(c.scale, point), 1e-4f);
    ExpectNear(trs.inverse().MultiplyPoint(expected), point, 1e-3f);
    ExpectMatrixNear(trs.transpose().transpose(), trs, 0);
    EXPECT_EQ(trs.transpose().Get(0, 3), trs.Get(3, 0));
  }
  // Column-major storage: translation sits in column 3.
  Matrix4x4 t = Matrix4x4::TRS({4, 5, 6}, Quaternion::identity(), Vector3::one());
  // The first index of m is the column, whereas Get takes the row first, so m[3][0] is x and
  // Get(1, 3) is y of the translation.
  EXPECT_EQ(t.m[3][0], 4);
  EXPECT_EQ(t.Get(1, 3), 5);
  EXPECT_EQ(t.GetColumn(3).z, 6);
  EXPECT_EQ(t.GetRow(2).w, 6);

  // A scale of 0 along y flattens space and cannot be undone; the inverse of such a matrix is all
  // zeros.
  Matrix4x4 singular = Matrix4x4::TRS({1, 2, 3}, Quaternion::identity(), {1, 0, 1});
  ExpectMatrixNear(singular.inverse(),
                   Matrix4x4{{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}}, 0);
}

TEST(Matrix4x4, PerspectiveAndLookAt) {
  const float zNear = 0.3f, zFar = 1000;
  Matrix4x4 proj = Matrix4x4::Perspective(60, 16.0f / 9.0f, zNear, zFar);
  const Vector3 eye(10, 2, -5), target(10, 2, 20);
  Matrix4x4 view = Matrix4x4::LookAt(eye, target, Vector3::up());
  ExpectNear(view.MultiplyPoint(eye), Vector3::zero(), 1e-4f);
  // The target is 20 - (-5) = 25 units ahead and lands at z = +25, so view space looks along +z.
  ExpectNear(view.MultiplyPoint(target), {0, 0, 25}, 1e-3f);
  // LookAt is the inverse of the camera pose.
  Matrix4x4 pose =
      Matrix4x4::TRS(eye, Quaternion::LookRotation(target - eye, Vector3::up()), Vector3::one());
  ExpectMatrixNear(view * pose, Matrix4x4::identity(), 1e-5f);

  struct Case {
    float viewZ;
    float ndcZ;
  };
  // Depth runs from -1 at the near plane to 1 at the far plane, once divided by w.
  for (auto [viewZ, ndcZ] : {Case{zNear, -1}, Case{zFar, 1}}) {
    Vector4 clip = proj * Vector4{0, 0, viewZ, 1};
    EXPECT_GT(clip.w, 0);
    EXPECT_NEAR(clip.z / clip.w, ndcZ, 1e-4f) << viewZ;
  }
  Matrix4x4 viewProj = proj * view;
  for (float distance : {1.0f, 10.0f, 500.0f}) {
    // The camera looks along world +z, so adding the distance to z gives a point straight ahead,
    // between the two planes.
    Vector4 clip = viewProj * Vector4{eye.x, eye.y, eye.z + distance, 1};
    EXPECT_GT(clip.w, 0);
    float ndcZ = clip.z / clip.w;
    EXPECT_GT(ndcZ, -1);
    EXPECT_LT(ndcZ, 1);
  }
  // Right and up in the world land right and up on screen; behind the camera w is negative.
  Vector3 ndc = viewProj.MultiplyPoint({eye.x + 1, eye.y + 1, eye.z + 10});
  EXPECT_GT(ndc.x, 0);
  EXPECT_GT(ndc.y, 0);
  EXPECT_LT((viewProj * Vector4{eye.x, eye.y, eye.z - 1, 1}).w, 0);
  // The top edge of a 60 degree view at distance d is d * tan(30).
  EXPECT_NEAR(proj.MultiplyPoint({0, 10 * std::tan(30 * Mathf::Deg2Rad), 10}).y, 1, 1e-5f);

  Matrix4x4 ortho = Matrix4x4::Ortho(-4, 4, -2, 2, 1, 11);
  // Opposite corners of the box fix direction and scale on all three axes: right, bottom, near
  // here and left, top, far in the next line.
  ExpectNear(ortho.MultiplyPoint({4, -2, 1}), {1, -1, -1});
  ExpectNear(ortho.MultiplyPoint({-4, 2, 11}), {-1, 1, 1});

  // Degenerate arguments give a usable matrix instead of infinities.
  ExpectMatrixNear(Matrix4x4::Perspective(60, 0, 0.3f, 100), Matrix4x4::identity(), 0);
  ExpectMatrixNear(Matrix4x4::Perspective(0, 1, 0.3f, 100), Matrix4x4::identity(), 0);
  // Equal near and far planes leave no depth to map, just as equal left and right edges in the
  // next line leave no width.
  ExpectMatrixNear(Matrix4x4::Perspective(60, 1, 5, 5), Matrix4x4::identity(), 0);
  ExpectMatrixNear(Matrix4x4::Ortho(1, 1, 0, 1, 0, 1), Matrix4x4::identity(), 0);
  // With the eye on the target there is no direction to look in, so the move by -eye is all that
  // remains.
  ExpectMatrixNear(Matrix4x4::LookAt(eye, eye, Vector3::up()),
                   Matrix4x4::TRS(-eye, Quaternion::identity(), Vector3::one()), 0);
}

}  // namespace
}  // namespace apex
