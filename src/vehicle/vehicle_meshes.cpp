// Vehicle shapes: car bodies lofted through cross-sections whose heights, widths and wheel arches
// follow per-style curves along the length; motorbikes as lofted panels over tubes; wheels as
// rounded rings with spokes. All parts of one material go into one mesh, coloured by vertex.
#include "vehicle/vehicle_meshes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/mathf.h"
#include "platform/core/matrix4x4.h"
#include "platform/core/quaternion.h"
#include "platform/render/mesh_builder.h"

namespace apex {
namespace {

constexpr float kPi = Mathf::PI;

float SignedPow(float v, float e) { return std::copysign(std::pow(std::fabs(v), e), v); }

/// A value along a part of the vehicle: points (u, value), u rising, eased between them.
struct Key {
  float u, v;
};

float Curve(const std::vector<Key>& keys, float u) {
  if (u <= keys.front().u) return keys.front().v;
  for (size_t i = 1; i < keys.size(); ++i)
    if (u <= keys[i].u) {
      float t = (u - keys[i - 1].u) / std::max(keys[i].u - keys[i - 1].u, 1e-6f);
      t = t * t * (3 - 2 * t);
      return keys[i - 1].v + (keys[i].v - keys[i - 1].v) * t;
    }
  return keys.back().v;
}

std::shared_ptr<Mesh> NewMesh(const char* name) {
  auto m = std::make_shared<Mesh>();
  m->name = name;
  return m;
}

std::shared_ptr<Mesh> Done(std::shared_ptr<Mesh> m) {
  if (!m || m->vertices.empty()) return nullptr;
  m->MarkChanged();
  return m;
}

/// A closed tube along `path`, an ellipse across it: `across` wide towards `side`, `deep`
/// the other way. The ends are capped.
void Tube(MeshBuilder& b, const std::vector<Vector3>& path, float across, float deep, int sides,
          const Vector3& side = Vector3::right()) {
  const size_t n = path.size();
  if (n < 2) return;
  std::vector<Vector3> tangent(n), normal(n), binormal(n);
  for (size_t i = 0; i < n; ++i) {
    Vector3 t = path[std::min(i + 1, n - 1)] - path[i > 0 ? i - 1 : 0];
    tangent[i] = t.normalized();
    Vector3 hint = std::fabs(Vector3::Dot(side.normalized(), tangent[i])) > 0.95f
                       ? Vector3::up()
                       : side.normalized();
    normal[i] = (hint - tangent[i] * Vector3::Dot(hint, tangent[i])).normalized();
    binormal[i] = Vector3::Cross(tangent[i], normal[i]).normalized();
  }
  auto nearestOnPath = [&](const Vector3& q) {
    Vector3 best = path[0];
    float bestD = 1e30f;
    for (size_t i = 0; i + 1 < n; ++i) {
      Vector3 d = path[i + 1] - path[i];
      float t = Mathf::Clamp01(Vector3::Dot(q - path[i], d) / std::max(d.sqrMagnitude(), 1e-12f));
      Vector3 p = path[i] + d * t;
      if ((q - p).sqrMagnitude() < bestD) bestD = (q - p).sqrMagnitude(), best = p;
    }
    return best;
  };
  b.Grid(
      std::max(sides, 3), static_cast<int>(n) - 1, true,
      [&](float u, float v) {
        auto row = static_cast<size_t>(std::lround(v * static_cast<float>(n - 1)));
        float a = u * 2 * kPi;
        return path[row] + normal[row] * (std::cos(a) * across) + binormal[row] * (std::sin(a) * deep);
      },
      [&](const Vector3& q) { return q - nearestOnPath(q); });
  // Caps as flat ellipses: a fan of quads from the centre.
  for (size_t end : {size_t{0}, n - 1}) {
    Vector3 out = end == 0 ? tangent[0] * -1.0f : tangent[n - 1];
    const Vector3 c = path[end], nn = normal[end], bb = binormal[end];
    b.Grid(
        std::max(sides, 3), 1, true,
        [&](float u, float v) {
          float a = u * 2 * kPi;
          return c + (nn * (std::cos(a) * across) + bb * (std::sin(a) * deep)) * v;
        },
        [&](const Vector3&) { return out; });
  }
}

/// A ring round the x axis at `x` with a rounded-rectangle cross-section: `mid` from the axis to
/// the section's middle, `halfHeight` of it radially, `halfWidth` of it along x.
void RoundRing(MeshBuilder& b, float x, float mid, float halfHeight, float halfWidth,
               float exponent, int segments, int sides) {
  const float e = 2.0f / std::max(exponent, 1.0f);
  b.Grid(
      segments, sides, true,
      [&](float u, float v) {
        float a = u * 2 * kPi, s = v * 2 * kPi;
        float r = mid + halfHeight * SignedPow(std::cos(s), e);
        return Vector3{x + halfWidth * SignedPow(std::sin(s), e), r * std::cos(a), r * std::sin(a)};
      },
      [&](const Vector3& q) {
        float a = std::atan2(q.z, q.y);
        return q - Vector3{x, mid * std::cos(a), mid * std::sin(a)};
      });
}

/// A point on a wheel: `x` along the axle, radius `r` at angle `a` (radians, 0 straight up).
Vector3 OnWheel(float x, float r, float a) { return {x, r * std::cos(a), r * std::sin(a)}; }

const Color kWhite{1, 1, 1, 1};
const Color kBlack{0.04f, 0.04f, 0.045f, 1};
const Color kDark{0.12f, 0.12f, 0.13f, 1};
const Color kGrey{0.35f, 0.36f, 0.38f, 1};
const Color kChrome{0.82f, 0.83f, 0.85f, 1};
const Color kHeadLens{0.88f, 0.9f, 0.93f, 1};
const Color kTailLens{0.5f, 0.04f, 0.04f, 1};
const Color kPlate{0.93f, 0.93f, 0.88f, 1};

struct CarProfile {
  float sill;                  ///< underside between the wheels
  std::vector<Key> top;        ///< top of the lower body (bonnet, belt, boot) along u
  std::vector<Key> width;      ///< share of the half width along u
  std::vector<Key> cabin;      ///< cabin height as a share of (roof - belt) along u
  float cabinWidth;            ///< cabin half width as a share of the body's
  float cabinTopWidth;         ///< its top as a share of its base
  float roundness;
};

CarProfile ProfileOf(VehicleStyle style) {
  if (style == VehicleStyle::Hatch)
    return {0.32f,
            {{0, 0.88f}, {0.025f, 1.0f}, {0.08f, 1.04f}, {0.55f, 1.0f}, {0.66f, 0.97f},
             {0.86f, 0.89f}, {0.96f, 0.81f}, {1, 0.7f}},
            {{0, 0.86f}, {0.03f, 0.96f}, {0.1f, 1}, {0.9f, 1}, {0.97f, 0.93f}, {1, 0.8f}},
            {{0.015f, 0}, {0.04f, 0.72f}, {0.08f, 0.96f}, {0.13f, 1}, {0.44f, 1}, {0.5f, 0.9f},
             {0.66f, 0}},
            0.86f, 0.8f, 3.4f};
  return {0.3f,
          {{0, 0.78f}, {0.03f, 0.9f}, {0.1f, 0.97f}, {0.3f, 0.98f}, {0.62f, 0.95f},
           {0.85f, 0.85f}, {0.96f, 0.76f}, {1, 0.64f}},
          {{0, 0.82f}, {0.03f, 0.93f}, {0.12f, 1}, {0.88f, 1}, {0.97f, 0.92f}, {1, 0.78f}},
          {{0.14f, 0}, {0.2f, 0.22f}, {0.27f, 0.62f}, {0.33f, 0.9f}, {0.42f, 1}, {0.48f, 0.96f},
           {0.55f, 0.55f}, {0.64f, 0}},
          0.82f, 0.76f, 3.2f};
}

void CarBody(const VehicleMeasures& m, VehicleParts& parts) {
  const CarProfile p = ProfileOf(m.style);
  const float half = m.width * 0.5f, rear = -m.length * 0.5f, front = m.length * 0.5f;
  auto zAt = [&](float u) { return rear + u * m.length; };
  auto topAt = [&](float u) { return Curve(p.top, u); };
  auto halfAt = [&](float u) { return half * Curve(p.width, u); };
  const float archRadius = m.wheelRadius + 0.07f;
  auto bottomAt = [&](float u) {
    float z = zAt(u), bottom = p.sill;
    // Bumpers sit a little higher than the sills.
    float end = std::min(u, 1 - u);
    if (end < 0.06f) bottom = Mathf::Lerp(0.38f, p.sill, end / 0.06f);
    for (float axle : {m.frontAxleZ, m.rearAxleZ}) {
      float dz = z - axle;
      if (std::fabs(dz) < archRadius)
        bottom = std::max(bottom, m.axleHeight + std::sqrt(archRadius * archRadius - dz * dz));
    }
    return std::min(bottom, topAt(u) - 0.12f);
  };

  auto paint = NewMesh("Paint"), glass = NewMesh("Glass"), trim = NewMesh("Trim"),
       head = NewMesh("Head lamps"), brake = NewMesh("Brake lamps");
  MeshBuilder pb(*paint), gb(*glass), tb(*trim), hb(*head), bb(*brake);

  // The lower body: bumpers, wings with their arches, bonnet, sills and boot.
  std::vector<LoftSection> body;
  const int sections = 72;
  for (int i = 0; i <= sections; ++i) {
    float u = static_cast<float>(i) / sections;
    LoftSection s;
    s.z = zAt(u);
    s.halfWidth = halfAt(u);
    s.bottom = bottomAt(u);
    s.top = topAt(u);
    s.roundness = p.roundness;
    s.topWidth = 0.9f;
    body.push_back(s);
  }
  pb.Loft(body, 32);

  // The cabin: glass all round, its roof and pillars painted over it.
  auto cabinAt = [&](float u) { return Curve(p.cabin, u); };
  // The roof is level at its height; the glass rises to it from the belt.
  auto cabinTop = [&](float u) { return topAt(u) + (m.roofHeight - topAt(u)) * cabinAt(u); };
  const float cabinStart = p.cabin.front().u, cabinEnd = p.cabin.back().u;
  std::vector<LoftSection> cabin, roof;
  for (int i = 0; i <= 40; ++i) {
    float u = Mathf::Lerp(cabinStart, cabinEnd, static_cast<float>(i) / 40);
    float belt = topAt(u);
    LoftSection s;
    s.z = zAt(u);
    s.halfWidth = halfAt(u) * p.cabinWidth;
    s.bottom = belt - 0.08f;
    s.top = std::max(cabinTop(u), belt - 0.02f);
    s.roundness = 3.0f;
    s.topWidth = p.cabinTopWidth;
    cabin.push_back(s);
    if (cabinAt(u) > 0.86f) {
      LoftSection r = s;
      r.bottom = s.top - 0.07f;
      r.top = s.top + 0.018f;
      r.halfWidth = s.halfWidth * p.cabinTopWidth + 0.02f;
      r.topWidth = 0.92f;
      r.roundness = 3.0f;
      roof.push_back(r);
    }
  }
  gb.Loft(cabin, 28);
  if (roof.size() >= 2) {
    // Tapered ends so the roof's edge meets the glass.
    roof.front().top -= 0.01f;
    roof.back().top -= 0.01f;
    pb.Loft(roof, 28);
  }
  // Pillars from the belt up to the roof's corners.
  auto pillar = [&](float uBase, float uTop, float radius) {
    float beltBase = topAt(uBase);
    float xBase = halfAt(uBase) * p.cabinWidth * 0.93f;
    float xTop = halfAt(uTop) * p.cabinWidth * p.cabinTopWidth * 0.96f;
    float yTop = cabinTop(uTop) - 0.015f;
    for (float sx : {-1.0f, 1.0f})
      pb.Capsule({sx * xBase, beltBase - 0.01f, zAt(uBase)}, {sx * xTop, yTop, zAt(uTop)}, radius,
                 radius * 0.85f, 8, 2);
  };
  float roofFront = cabinEnd, roofRear = cabinStart;
  for (float u = cabinEnd; u > cabinStart; u -= 0.005f)
    if (cabinAt(u) > 0.88f) {
      roofFront = u;
      break;
    }
  for (float u = cabinStart; u < cabinEnd; u += 0.005f)
    if (cabinAt(u) > 0.88f) {
      roofRear = u;
      break;
    }
  pillar(cabinEnd - 0.01f, roofFront, 0.024f);  // A
  if (m.style == VehicleStyle::Hatch)
    pillar((roofFront + roofRear) * 0.5f - 0.03f, (roofFront + roofRear) * 0.5f, 0.028f);  // B
  if (m.style == VehicleStyle::Hatch) {
    // The coupe's fastback is all glass; the hatch has broad pillars beside its tailgate.
    float u = cabinStart;
    while (u < roofRear && cabinAt(u) < 0.3f) u += 0.005f;
    pillar(u, roofRear, 0.055f);  // C
  }
  // Mirrors on stalks just behind the windscreen's foot.
  {
    float u = cabinEnd - 0.035f;
    float x = halfAt(u) * p.cabinWidth + 0.05f, y = topAt(u) + 0.07f, z = zAt(u);
    for (float sx : {-1.0f, 1.0f}) {
      pb.Superellipsoid({sx * (x + 0.04f), y, z}, {0.07f, 0.045f, 0.06f}, 2.6f, 12, 8);
      tb.SetColor(kBlack);
      tb.Capsule({sx * (x - 0.06f), y - 0.04f, z + 0.02f}, {sx * (x + 0.01f), y - 0.01f, z}, 0.015f,
                 0.012f, 6, 1);
    }
  }
  if (m.style == VehicleStyle::Coupe) {
    // A low lip spoiler on the boot.
    float u = 0.035f;
    pb.Superellipsoid({0, topAt(u) + 0.02f, zAt(u)}, {halfAt(u) * 0.66f, 0.02f, 0.07f}, 4, 20, 6);
  } else {
    // A roof spoiler over the tailgate.
    float u = roofRear - 0.02f;
    pb.Superellipsoid({0, cabinTop(roofRear) + 0.01f, zAt(u)},
                      {halfAt(u) * p.cabinWidth * p.cabinTopWidth, 0.022f, 0.09f}, 4, 20, 6);
  }

  // Lamps: lenses always, their lit copies in the glow meshes.
  const float headU = 0.975f, tailU = 0.02f;
  const Vector3 headAt{halfAt(headU) * 0.6f, topAt(headU) - 0.085f, zAt(headU)};
  const Vector3 headSize{0.15f, 0.05f, 0.1f};
  const Vector3 tailAt{halfAt(tailU) * 0.64f, topAt(tailU) - 0.07f, zAt(tailU) - 0.015f};
  const Vector3 tailSize{0.19f, 0.055f, 0.06f};
  for (float sx : {-1.0f, 1.0f}) {
    Vector3 h{sx * headAt.x, headAt.y, headAt.z}, t{sx * tailAt.x, tailAt.y, tailAt.z};
    tb.SetColor(kHeadLens);
    tb.Superellipsoid(h, headSize, 2.8f, 14, 8);
    tb.SetColor(kTailLens);
    tb.Superellipsoid(t, tailSize, 3.2f, 14, 8);
    hb.Superellipsoid(h + Vector3{0, 0, 0.004f}, headSize * 1.03f, 2.8f, 14, 8);
    bb.Superellipsoid(t - Vector3{0, 0, 0.004f}, tailSize * 1.05f, 3.2f, 14, 8);
  }
  // A light bar between the tail lamps.
  tb.SetColor(Color{0.3f, 0.03f, 0.03f, 1});
  tb.Superellipsoid({0, tailAt.y, tailAt.z + 0.005f}, {tailAt.x, 0.02f, 0.04f}, 4, 16, 4);

  // Trim: grille, splitter, diffuser, sills, plates, exhausts.
  tb.SetColor(kBlack);
  tb.Superellipsoid({0, 0.47f, front - 0.03f}, {half * 0.48f, 0.085f, 0.05f}, 3.5f, 18, 8);
  tb.SetColor(kDark);
  tb.Superellipsoid({0, 0.33f, front - 0.12f}, {half * 0.86f, 0.03f, 0.14f}, 4, 20, 6);
  tb.Superellipsoid({0, 0.36f, rear + 0.1f}, {half * 0.78f, 0.05f, 0.13f}, 4, 20, 6);
  {
    float from = m.rearAxleZ + archRadius, to = m.frontAxleZ - archRadius;
    for (float sx : {-1.0f, 1.0f})
      tb.Superellipsoid({sx * half * 0.985f, p.sill + 0.04f, (from + to) * 0.5f},
                        {0.035f, 0.045f, (to - from) * 0.5f}, 4, 10, 6);
  }
  tb.SetColor(kPlate);
  tb.Box({0, 0.52f, front + 0.004f}, {0.48f, 0.1f, 0.02f});
  tb.Box({0, tailAt.y - 0.2f, rear - 0.004f}, {0.48f, 0.11f, 0.02f});
  for (float sx : {-1.0f, 1.0f}) {
    float x = sx * half * (m.style == VehicleStyle::Coupe ? 0.42f : 0.5f);
    tb.SetColor(kGrey);
    tb.Cylinder({x, 0.36f, rear + 0.12f}, {x, 0.36f, rear - 0.04f}, 0.036f, 0.038f, 14, false, false);
    tb.Torus({x, 0.36f, rear - 0.04f}, Vector3::forward(), 0.033f, 0.006f, 14, 6);
    tb.SetColor(kBlack);
    tb.Disc({x, 0.36f, rear - 0.03f}, Vector3::back(), 0.034f, 14);
    if (m.style == VehicleStyle::Hatch) break;  // one pipe on the hatch
  }

  // The inside seen through the glass: dashboard, seats and the column.
  {
    float uDash = cabinEnd - 0.04f;
    float cabinHalf = halfAt(uDash) * p.cabinWidth;
    tb.SetColor(kDark);
    tb.Superellipsoid({0, topAt(uDash) - 0.02f, zAt(uDash) - 0.12f}, {cabinHalf * 0.92f, 0.09f, 0.2f},
                      3.5f, 18, 8);
    tb.SetColor(Color{0.16f, 0.16f, 0.18f, 1});
    for (float sx : {-1.0f, 1.0f}) {
      float x = sx * std::fabs(m.steeringWheel.x);
      float z = m.steeringWheel.z - 0.6f;
      tb.Superellipsoid({x, 0.42f, z + 0.05f}, {0.22f, 0.07f, 0.24f}, 3, 12, 8);
      tb.Superellipsoid({x, 0.75f, z - 0.2f}, {0.21f, 0.3f, 0.07f}, 3, 12, 8);
    }
    tb.SetColor(kBlack);
    tb.Capsule(m.steeringWheel + Vector3{0, -0.05f, 0.35f}, m.steeringWheel + Vector3{0, -0.01f, 0.05f},
               0.03f, 0.025f, 8, 1);
  }

  // The steering wheel, in its own space: the rim round z, three spokes, the boss.
  {
    auto wheel = NewMesh("Steering wheel");
    MeshBuilder sb(*wheel);
    sb.SetColor(kBlack);
    sb.Torus({0, 0, 0}, Vector3::forward(), 0.17f, 0.018f, 28, 8);
    sb.SetColor(kDark);
    sb.Cylinder({0, 0, 0.02f}, {0, 0, -0.04f}, 0.045f, 0.05f, 14);
    for (float a : {90.0f, 210.0f, 330.0f}) {
      float r = a * Mathf::Deg2Rad;
      sb.Capsule({0, 0, 0}, {std::cos(r) * 0.16f, std::sin(r) * 0.16f, 0.005f}, 0.016f, 0.012f, 6,
                 1);
    }
    parts.steering = Done(wheel);
  }

  parts.paint = Done(paint);
  parts.glass = Done(glass);
  parts.trim = Done(trim);
  parts.headGlow = Done(head);
  parts.brakeGlow = Done(brake);
}

LoftSection Section(float z, float bottom, float top, float halfWidth, float roundness = 2.6f,
                    float topWidth = 0.85f) {
  LoftSection s;
  s.z = z;
  s.bottom = bottom;
  s.top = top;
  s.halfWidth = halfWidth;
  s.roundness = roundness;
  s.topWidth = topWidth;
  return s;
}

/// An arc of points round the axle in the y-z plane, angles in degrees from straight ahead
/// upwards.
std::vector<Vector3> ArcAround(float axleZ, float axleY, float radius, float from, float to,
                               int steps) {
  std::vector<Vector3> out;
  for (int i = 0; i <= steps; ++i) {
    float a = Mathf::Lerp(from, to, static_cast<float>(i) / steps) * Mathf::Deg2Rad;
    out.push_back({0, axleY + std::sin(a) * radius, axleZ + std::cos(a) * radius});
  }
  return out;
}

void RoadBike(const VehicleMeasures& m, VehicleParts& parts) {
  const float F = m.frontAxleZ, R = m.rearAxleZ, h = m.axleHeight;
  auto paint = NewMesh("Paint"), glass = NewMesh("Screen"), trim = NewMesh("Trim"),
       head = NewMesh("Head lamp"), brake = NewMesh("Brake lamp"), fork = NewMesh("Front end");
  MeshBuilder pb(*paint), gb(*glass), tb(*trim), hb(*head), bb(*brake), fb(*fork);

  // Tail, tank and the full fairing as one lofted shell.
  pb.Loft({Section(-1.0f, 0.9f, 0.98f, 0.04f), Section(-0.9f, 0.84f, 1.02f, 0.09f),
           Section(-0.65f, 0.76f, 0.98f, 0.13f), Section(-0.4f, 0.62f, 0.9f, 0.15f),
           Section(-0.1f, 0.5f, 0.9f, 0.17f), Section(0.05f, 0.44f, 1.0f, 0.2f),
           Section(0.25f, 0.38f, 1.1f, 0.22f), Section(0.42f, 0.42f, 1.13f, 0.23f),
           Section(0.55f, 0.66f, 1.12f, 0.2f), Section(0.68f, 0.8f, 1.05f, 0.14f),
           Section(0.78f, 0.88f, 0.97f, 0.05f)},
          24);
  // The pillion hump and the mirrors.
  pb.Superellipsoid({0, 0.99f, -0.7f}, {0.1f, 0.05f, 0.16f}, 2.6f, 12, 8);
  for (float sx : {-1.0f, 1.0f}) {
    pb.Superellipsoid({sx * 0.27f, 1.15f, 0.5f}, {0.055f, 0.03f, 0.04f}, 2.6f, 10, 6);
    tb.SetColor(kBlack);
    tb.Capsule({sx * 0.2f, 1.1f, 0.52f}, {sx * 0.26f, 1.14f, 0.5f}, 0.01f, 0.01f, 6, 1);
  }
  // The screen over the nose.
  gb.Loft({Section(0.4f, 1.16f, 1.3f, 0.11f, 2.2f, 0.7f), Section(0.5f, 1.1f, 1.22f, 0.16f, 2.2f, 0.8f),
           Section(0.6f, 1.06f, 1.12f, 0.15f, 2.2f, 0.9f)},
          20);
  // Seat, engine, swingarm, pegs.
  tb.SetColor(kBlack);
  tb.Superellipsoid({0, 0.92f, -0.33f}, {0.15f, 0.05f, 0.28f}, 3, 16, 8);
  tb.SetColor(Color{0.2f, 0.2f, 0.22f, 1});
  tb.Superellipsoid({0, 0.42f, 0.05f}, {0.16f, 0.17f, 0.22f}, 3, 16, 10);
  tb.SetColor(kChrome);
  for (float sx : {-1.0f, 1.0f}) {
    tb.Capsule({sx * 0.11f, 0.5f, -0.08f}, {sx * 0.1f, h, R}, 0.032f, 0.024f, 8, 1);
    tb.SetColor(kDark);
    tb.Capsule({sx * 0.14f, 0.42f, -0.12f}, {sx * 0.24f, 0.42f, -0.12f}, 0.014f, 0.014f, 6, 1);
    tb.SetColor(kChrome);
  }
  // The exhaust: headers under the engine, a silencer rising to the tail on the right.
  tb.SetColor(kChrome);
  Tube(tb, {{0.06f, 0.42f, 0.3f}, {0.08f, 0.27f, 0.16f}, {0.12f, 0.25f, -0.05f}, {0.16f, 0.34f, -0.25f}},
       0.028f, 0.028f, 8);
  Tube(tb, {{0.16f, 0.36f, -0.25f}, {0.19f, 0.5f, -0.5f}, {0.21f, 0.64f, -0.74f}}, 0.07f, 0.06f, 14);
  tb.SetColor(kBlack);
  tb.Disc({0.212f, 0.645f, -0.745f}, Vector3{0.02f, 0.5f, -0.86f}, 0.04f, 12);
  // Lamps and the rear plate.
  tb.SetColor(kTailLens);
  tb.Superellipsoid({0, 0.94f, -0.99f}, {0.06f, 0.025f, 0.03f}, 3, 10, 6);
  bb.Superellipsoid({0, 0.94f, -0.995f}, {0.064f, 0.028f, 0.032f}, 3, 10, 6);
  tb.SetColor(kHeadLens);
  for (float sx : {-1.0f, 1.0f}) {
    tb.Superellipsoid({sx * 0.065f, 0.94f, 0.725f}, {0.055f, 0.035f, 0.05f}, 2.6f, 10, 6);
    hb.Superellipsoid({sx * 0.065f, 0.94f, 0.73f}, {0.057f, 0.037f, 0.051f}, 2.6f, 10, 6);
  }
  tb.SetColor(kDark);
  tb.Capsule({0, 0.86f, -0.95f}, {0, 0.74f, -1.04f}, 0.012f, 0.012f, 6, 1);
  tb.SetColor(kPlate);
  tb.Box({0, 0.72f, -1.05f}, {0.17f, 0.11f, 0.012f});

  // The front end: fork legs, yoke, clip-on bars with grips, a hugging fender.
  const float forkTopY = 1.08f, forkTopZ = 0.57f;
  for (float sx : {-1.0f, 1.0f}) {
    Vector3 top{sx * 0.09f, forkTopY, forkTopZ}, axle{sx * 0.09f, h, F};
    Vector3 knee = Vector3::Lerp(top, axle, 0.45f);
    fb.SetColor(Color{0.85f, 0.62f, 0.18f, 1});
    fb.Cylinder(top, knee, 0.026f, 0.026f, 10);
    fb.SetColor(kDark);
    fb.Cylinder(knee, axle, 0.035f, 0.032f, 10);
    fb.SetColor(kDark);
    fb.Capsule({sx * 0.09f, 1.1f, 0.56f}, {sx * 0.29f, 1.13f, 0.525f}, 0.016f, 0.016f, 6, 1);
    fb.SetColor(kBlack);
    fb.Cylinder({sx * 0.22f, 1.122f, 0.533f}, {sx * 0.33f, 1.132f, 0.518f}, 0.022f, 0.022f, 10);
  }
  fb.SetColor(kChrome);
  fb.Superellipsoid({0, forkTopY, forkTopZ}, {0.14f, 0.022f, 0.05f}, 3, 12, 6);
  fb.SetColor(kDark);
  Tube(fb, ArcAround(F, h, m.wheelRadius + 0.035f, 20, 130, 10), 0.07f, 0.008f, 10);
  fb.SetColor(Color{0.25f, 0.25f, 0.27f, 1});
  for (float sx : {-1.0f, 1.0f})
    fb.Superellipsoid({sx * 0.09f, h + 0.02f, F - 0.09f}, {0.025f, 0.05f, 0.035f}, 2.6f, 8, 6);

  parts.paint = Done(paint);
  parts.glass = Done(glass);
  parts.trim = Done(trim);
  parts.headGlow = Done(head);
  parts.brakeGlow = Done(brake);
  parts.frontEnd = Done(fork);
}

void DirtBike(const VehicleMeasures& m, VehicleParts& parts) {
  const float F = m.frontAxleZ, R = m.rearAxleZ, h = m.axleHeight;
  auto paint = NewMesh("Paint"), trim = NewMesh("Trim"), brake = NewMesh("Brake lamp"),
       fork = NewMesh("Front end");
  MeshBuilder pb(*paint), tb(*trim), bb(*brake), fb(*fork);

  // Tank with its radiator shrouds, then side panels running into the long rear fender.
  pb.Loft({Section(-0.05f, 0.86f, 1.04f, 0.11f), Section(0.12f, 0.74f, 1.1f, 0.19f),
           Section(0.3f, 0.7f, 1.12f, 0.24f, 3), Section(0.44f, 0.86f, 1.1f, 0.12f)},
          22);
  pb.Loft({Section(-0.12f, 0.8f, 1.02f, 0.14f, 3), Section(-0.45f, 0.86f, 1.02f, 0.15f, 3),
           Section(-0.75f, 0.94f, 1.01f, 0.1f, 3), Section(-1.02f, 0.98f, 1.03f, 0.06f, 3),
           Section(-1.1f, 1.0f, 1.02f, 0.025f, 3)},
          22);
  // The long flat seat.
  tb.SetColor(kBlack);
  tb.Superellipsoid({0, 1.06f, -0.3f}, {0.12f, 0.036f, 0.42f}, 4, 16, 8);
  // Frame loop, subframe and the engine in its cradle.
  tb.SetColor(Color{0.55f, 0.56f, 0.6f, 1});
  Tube(tb, {{0, 1.12f, 0.52f}, {0, 0.7f, 0.38f}, {0, 0.36f, 0.26f}, {0, 0.3f, 0.05f}, {0, 0.33f, -0.15f},
            {0, 0.6f, -0.2f}, {0, 0.92f, -0.18f}, {0, 1.04f, 0.1f}, {0, 1.12f, 0.5f}},
       0.024f, 0.024f, 8);
  for (float sx : {-1.0f, 1.0f})
    tb.Capsule({sx * 0.04f, 0.92f, -0.18f}, {sx * 0.08f, 0.98f, -0.75f}, 0.016f, 0.014f, 6, 1);
  tb.SetColor(Color{0.22f, 0.22f, 0.24f, 1});
  tb.Superellipsoid({0, 0.52f, 0.05f}, {0.13f, 0.16f, 0.18f}, 3, 14, 10);
  tb.SetColor(kGrey);
  tb.Cylinder({0, 0.6f, 0.12f}, {0, 0.82f, 0.22f}, 0.075f, 0.07f, 12);
  // Swingarm, shock with its spring, pegs.
  tb.SetColor(kChrome);
  for (float sx : {-1.0f, 1.0f})
    tb.Capsule({sx * 0.08f, 0.5f, -0.14f}, {sx * 0.08f, h, R}, 0.028f, 0.022f, 8, 1);
  tb.SetColor(Color{0.95f, 0.75f, 0.1f, 1});
  tb.Cylinder({0, 0.88f, -0.22f}, {0, 0.6f, -0.33f}, 0.045f, 0.045f, 10);
  tb.SetColor(kDark);
  for (float sx : {-1.0f, 1.0f})
    tb.Capsule({sx * 0.13f, 0.52f, -0.1f}, {sx * 0.25f, 0.52f, -0.1f}, 0.016f, 0.016f, 6, 1);
  // The exhaust curls out of the cylinder and up under the seat on the right.
  tb.SetColor(kGrey);
  Tube(tb, {{0.03f, 0.72f, 0.28f}, {0.09f, 0.6f, 0.36f}, {0.14f, 0.48f, 0.24f}, {0.15f, 0.55f, -0.05f},
            {0.16f, 0.78f, -0.34f}},
       0.03f, 0.03f, 8);
  tb.SetColor(kChrome);
  Tube(tb, {{0.16f, 0.79f, -0.34f}, {0.17f, 0.87f, -0.6f}, {0.175f, 0.95f, -0.86f}}, 0.055f, 0.055f, 12);
  tb.SetColor(kBlack);
  tb.Disc({0.176f, 0.952f, -0.865f}, Vector3{0, 0.3f, -1}, 0.03f, 10);
  // The tail lamp.
  tb.SetColor(kTailLens);
  tb.Superellipsoid({0, 1.0f, -1.08f}, {0.04f, 0.02f, 0.025f}, 3, 8, 6);
  bb.Superellipsoid({0, 1.0f, -1.085f}, {0.043f, 0.023f, 0.027f}, 3, 8, 6);

  // The front end: long fork legs, yoke, a wide bar with crossbar, plate and a high fender.
  const float forkTopY = 1.22f, forkTopZ = 0.57f;
  for (float sx : {-1.0f, 1.0f}) {
    Vector3 top{sx * 0.1f, forkTopY, forkTopZ}, axle{sx * 0.1f, h, F};
    Vector3 knee = Vector3::Lerp(top, axle, 0.5f);
    fb.SetColor(Color{0.85f, 0.62f, 0.18f, 1});
    fb.Cylinder(top, knee, 0.03f, 0.03f, 10);
    fb.SetColor(kBlack);
    fb.Cylinder(knee, axle, 0.04f, 0.036f, 10);
    fb.SetColor(kDark);
    fb.Capsule({sx * 0.04f, forkTopY, forkTopZ}, {sx * 0.05f, 1.25f, 0.54f}, 0.014f, 0.014f, 6, 1);
    fb.SetColor(kBlack);
    fb.Cylinder({sx * 0.25f, 1.25f, 0.54f}, {sx * 0.37f, 1.25f, 0.54f}, 0.02f, 0.02f, 10);
  }
  fb.SetColor(kGrey);
  fb.Capsule({-0.36f, 1.25f, 0.54f}, {0.36f, 1.25f, 0.54f}, 0.013f, 0.013f, 6, 1);
  fb.Capsule({-0.14f, 1.29f, 0.545f}, {0.14f, 1.29f, 0.545f}, 0.01f, 0.01f, 6, 1);
  fb.SetColor(kChrome);
  fb.Superellipsoid({0, forkTopY, forkTopZ}, {0.15f, 0.022f, 0.05f}, 3, 12, 6);
  fb.Superellipsoid({0, 0.98f, 0.61f}, {0.15f, 0.02f, 0.05f}, 3, 12, 6);
  fb.SetColor(kWhite);
  fb.Superellipsoid({0, 1.08f, 0.68f}, {0.13f, 0.11f, 0.018f}, 3, 14, 6);
  Tube(fb, {{0, 0.95f, 0.4f}, {0, 0.96f, 0.62f}, {0, 0.93f, 0.86f}, {0, 0.86f, 1.02f}}, 0.09f, 0.008f,
       10);

  parts.paint = Done(paint);
  parts.trim = Done(trim);
  parts.brakeGlow = Done(brake);
  parts.frontEnd = Done(fork);
}

}  // namespace

namespace {

/// The way a needle turned `zDeg` round z points, in the dial's plane.
Vector3 NeedleWay(float zDeg) {
  // An unturned needle points 195 degrees anticlockwise from straight up, so kDialZero (300)
  // lands on the lower left and kDialFull (30) on the lower right.
  float a = (195.0f + zDeg) * Mathf::Deg2Rad;
  return {-std::sin(a), std::cos(a), 0};
}

}  // namespace

void VehicleMeshes::AddDial(Mesh& into, const Matrix4x4& place, float radius, bool redLine,
                            const Vector3* mount) {
  const float r = std::max(radius, 0.005f);
  MeshBuilder b(into);
  b.SetTransform(place);
  b.SetColor(kChrome);
  b.Torus({0, 0, 0.002f}, Vector3::forward(), r, r * 0.08f, 24, 6);
  b.SetColor(kBlack);
  b.Cylinder({0, 0, 0.004f}, {0, 0, r * 0.5f}, r, r * 0.8f, 20, true, false);
  const int marks = 10;
  for (int i = 0; i <= marks; ++i) {
    float t = static_cast<float>(i) / marks;
    Vector3 way = NeedleWay(kDialZero + (kDialFull - kDialZero) * t);
    bool major = i % 2 == 0;
    b.SetColor(redLine && t > 0.79f ? Color{0.9f, 0.12f, 0.08f, 1} : kWhite);
    b.Capsule(way * (r * (major ? 0.66f : 0.76f)) + Vector3{0, 0, -0.001f},
              way * (r * 0.88f) + Vector3{0, 0, -0.001f}, r * 0.045f, r * 0.045f, 4, 1);
  }
  b.SetColor(kDark);
  b.Disc({0, 0, -0.002f}, Vector3::back(), r * 0.14f, 10);
  if (mount) b.Capsule({0, 0, r * 0.4f}, *mount, r * 0.14f, r * 0.14f, 6, 1);
}

std::shared_ptr<Mesh> VehicleMeshes::Needle(float radius) {
  const float r = std::max(radius, 0.005f);
  auto mesh = NewMesh("Needle");
  MeshBuilder b(*mesh);
  Vector3 way = NeedleWay(0), lift{0, 0, -0.006f};
  b.SetColor(Color{1.0f, 0.38f, 0.05f, 1});
  b.Capsule(lift - way * (r * 0.18f), lift + way * (r * 0.84f), r * 0.05f, r * 0.025f, 5, 1);
  b.SetColor(kGrey);
  b.Disc(lift + Vector3{0, 0, -0.002f}, Vector3::back(), r * 0.1f, 10);
  return Done(mesh);
}

VehicleParts VehicleMeshes::Body(const VehicleMeasures& measures) {
  VehicleParts parts;
  switch (measures.style) {
    case VehicleStyle::Coupe:
    case VehicleStyle::Hatch:
      CarBody(measures, parts);
      break;
    case VehicleStyle::RoadBike:
      RoadBike(measures, parts);
      break;
    case VehicleStyle::DirtBike:
      DirtBike(measures, parts);
      break;
  }
  return parts;
}

std::shared_ptr<Mesh> VehicleMeshes::Tyre(VehicleStyle style, float radius, float width) {
  auto mesh = NewMesh("Tyre");
  MeshBuilder b(*mesh);
  const bool dirt = style == VehicleStyle::DirtBike;
  const float inner = radius * (style == VehicleStyle::Coupe ? 0.7f
                                : style == VehicleStyle::Hatch ? 0.64f
                                : style == VehicleStyle::RoadBike ? 0.72f
                                                                  : 0.7f);
  const float outer = dirt ? radius - 0.018f : radius;
  b.SetColor(kWhite);
  RoundRing(b, 0, (outer + inner) * 0.5f, (outer - inner) * 0.5f, width * 0.5f,
            IsBike(style) ? 2.2f : 3.2f, 40, 14);
  if (dirt) {
    // Knobs in two staggered rows round the tread.
    const int around = 26;
    for (int i = 0; i < around * 2; ++i) {
      float a = (static_cast<float>(i) + (i % 2 ? 0.5f : 0)) / around * kPi;
      float x = (i % 2 ? 1.0f : -1.0f) * width * 0.22f;
      Vector3 radial{0, std::cos(a), std::sin(a)}, along{0, -std::sin(a), std::cos(a)};
      b.SetTransform(Matrix4x4::TRS(radial * (radius - 0.012f) + Vector3{x, 0, 0},
                                    Quaternion::LookRotation(along, radial), Vector3::one()));
      b.Box({0, 0, 0}, {width * 0.36f, 0.026f, 0.04f});
    }
    b.SetTransform(Matrix4x4::identity());
  }
  return Done(mesh);
}

std::shared_ptr<Mesh> VehicleMeshes::Rim(VehicleStyle style, float radius, float width, int side) {
  auto mesh = NewMesh("Rim");
  MeshBuilder b(*mesh);
  const float inner = radius * (style == VehicleStyle::Coupe ? 0.7f
                                : style == VehicleStyle::Hatch ? 0.64f
                                : style == VehicleStyle::RoadBike ? 0.72f
                                                                  : 0.7f);
  if (!IsBike(style)) {
    const float s = side >= 0 ? 1.0f : -1.0f;
    const float face = s * width * 0.3f;
    b.SetColor(Color{0.55f, 0.56f, 0.58f, 1});
    RoundRing(b, 0, inner * 0.95f, inner * 0.05f, width * 0.4f, 3, 32, 8);
    b.SetColor(kWhite);
    b.Torus({face, 0, 0}, Vector3::right(), inner * 0.95f, 0.02f, 32, 8);
    // The wheel's back, dark, so the spokes stand out against it.
    b.SetColor(kBlack);
    b.Disc({-s * width * 0.25f, 0, 0}, Vector3::right() * s, inner * 0.96f, 24);
    // Brake disc and calliper behind the spokes.
    b.SetColor(Color{0.45f, 0.45f, 0.47f, 1});
    b.Cylinder({-s * 0.01f, 0, 0}, {s * 0.012f, 0, 0}, inner * 0.78f, inner * 0.78f, 24);
    b.SetColor(Color{0.85f, 0.1f, 0.08f, 1});
    b.Superellipsoid(OnWheel(s * 0.02f, inner * 0.74f, 2.3f), {0.03f, 0.07f, 0.05f}, 2.6f, 10, 6);
    // Spokes: five pairs on the coupe, six singles on the hatch.
    b.SetColor(kWhite);
    const bool pairs = style == VehicleStyle::Coupe;
    const int count = pairs ? 5 : 6;
    for (int i = 0; i < count; ++i) {
      float a = static_cast<float>(i) / count * 2 * kPi;
      for (float spread : pairs ? std::vector<float>{-0.11f, 0.11f} : std::vector<float>{0.0f})
        b.Capsule(OnWheel(face + s * 0.012f, 0.06f, a + spread * 0.4f),
                  OnWheel(face - s * 0.012f, inner * 0.92f, a + spread), pairs ? 0.02f : 0.03f,
                  pairs ? 0.016f : 0.024f, 8, 1);
    }
    b.Cylinder({face - s * 0.03f, 0, 0}, {face + s * 0.018f, 0, 0}, 0.075f, 0.07f, 16);
    b.SetColor(kDark);
    b.Disc({face + s * 0.019f, 0, 0}, Vector3::right() * s, 0.04f, 12);
    return Done(mesh);
  }
  // Motorbike rims are the same on both sides.
  (void)side;
  if (style == VehicleStyle::RoadBike) {
    b.SetColor(kWhite);
    RoundRing(b, 0, inner * 0.965f, inner * 0.035f, width * 0.36f, 3, 32, 8);
    b.Cylinder({-width * 0.45f, 0, 0}, {width * 0.45f, 0, 0}, 0.05f, 0.05f, 14);
    // Three split spokes, cast.
    for (int i = 0; i < 3; ++i) {
      float a = static_cast<float>(i) / 3 * 2 * kPi;
      for (float spread : {-0.16f, 0.16f})
        b.Capsule(OnWheel(0, 0.045f, a + spread * 0.3f), OnWheel(0, inner * 0.94f, a + spread),
                  0.018f, 0.014f, 8, 1);
    }
    b.SetColor(Color{0.5f, 0.5f, 0.52f, 1});
    for (float sx : {-1.0f, 1.0f})
      b.Cylinder({sx * 0.055f, 0, 0}, {sx * 0.065f, 0, 0}, inner * 0.68f, inner * 0.68f, 24);
    return Done(mesh);
  }
  // Wire spokes laced from both hub flanges to a thin rim.
  b.SetColor(kWhite);
  RoundRing(b, 0, inner * 0.97f, inner * 0.03f, width * 0.3f, 3, 32, 6);
  b.SetColor(Color{0.6f, 0.6f, 0.62f, 1});
  b.Cylinder({-0.06f, 0, 0}, {0.06f, 0, 0}, 0.035f, 0.035f, 12);
  for (float sx : {-1.0f, 1.0f}) b.Cylinder({sx * 0.04f, 0, 0}, {sx * 0.05f, 0, 0}, 0.055f, 0.055f, 14);
  b.SetColor(Color{0.8f, 0.8f, 0.82f, 1});
  const int spokes = 28;
  for (int i = 0; i < spokes; ++i) {
    float a = static_cast<float>(i) / spokes * 2 * kPi;
    float flange = i % 2 ? 0.045f : -0.045f;
    float twist = i % 4 < 2 ? 0.55f : -0.55f;
    b.Capsule(OnWheel(flange, 0.05f, a + twist), OnWheel(flange * 0.25f, inner * 0.95f, a), 0.004f,
              0.004f, 4, 1);
  }
  b.SetColor(Color{0.45f, 0.45f, 0.47f, 1});
  b.Cylinder({-0.07f, 0, 0}, {-0.062f, 0, 0}, inner * 0.6f, inner * 0.6f, 20);
  return Done(mesh);
}

}  // namespace apex
