// Track meshes from centre-line samples: bands, coverage, bends, stretches and barrier blocks.
#include "world/track_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "platform/core/mathf.h"

namespace apex {
namespace {

using Kind = TrackGeometry::PartKind;

/// Samples of an oval: two straights joined by half circles of the given radius.
std::vector<RouteSample> Oval(float straight, float radius, float spacing, float height = 0) {
  std::vector<RouteSample> out;
  const float arc = Mathf::PI * radius;
  const float total = 2 * straight + 2 * arc;
  for (float d = 0; d < total - spacing * 0.5f; d += spacing) {
    Vector3 p, f;
    if (d < straight) {
      p = {radius, height, d};
      f = {0, 0, 1};
    } else if (d < straight + arc) {
      float a = (d - straight) / radius;  // turning left around (0, straight)
      p = {radius * std::cos(a), height, straight + radius * std::sin(a)};
      f = {-std::sin(a), 0, std::cos(a)};
    } else if (d < 2 * straight + arc) {
      p = {-radius, height, straight - (d - straight - arc)};
      f = {0, 0, -1};
    } else {
      float a = (d - 2 * straight - arc) / radius;
      p = {-radius * std::cos(a), height, -radius * std::sin(a)};
      f = {std::sin(a), 0, -std::cos(a)};
    }
    out.push_back(TrackGeometry::MakeSample(p, f, d));
  }
  return out;
}

/// Height where a vertical ray at (x, z) meets the mesh's upward faces, highest first.
std::optional<float> HitHeight(const Mesh& mesh, float x, float z) {
  std::optional<float> best;
  for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
    const Vector3& a = mesh.vertices[mesh.triangles[t]];
    const Vector3& b = mesh.vertices[mesh.triangles[t + 1]];
    const Vector3& c = mesh.vertices[mesh.triangles[t + 2]];
    // Barycentric test in the xz plane, edges inclusive.
    float d = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
    if (std::fabs(d) < 1e-9f) continue;
    float l1 = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / d;
    float l2 = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / d;
    float l3 = 1 - l1 - l2;
    const float e = -1e-5f;
    if (l1 < e || l2 < e || l3 < e) continue;
    float y = l1 * a.y + l2 * b.y + l3 * c.y;
    if (!best || y > *best) best = y;
  }
  return best;
}

const Mesh* PartMesh(const TrackGeometry::Output& out, Kind kind, int surface = -1) {
  for (const auto& p : out.parts)
    if (p.kind == kind && p.surface == surface) return p.mesh.get();
  return nullptr;
}

std::vector<SegmentStyle> Plain(size_t n) { return std::vector<SegmentStyle>(n); }

TEST(TrackGeometry, EveryBandCoversItsStripAllAroundTheLoop) {
  auto samples = Oval(120, 40, 2, 3);
  TrackGeometry::Profile profile;
  profile.groundHeight = 0;
  auto out = TrackGeometry::Build(samples, Plain(samples.size()), profile);
  const Mesh* road = PartMesh(out, Kind::Road, 0);
  const Mesh* kerbs = PartMesh(out, Kind::Kerbs);
  const Mesh* runoff = PartMesh(out, Kind::RunOff, 0);
  const Mesh* ground = PartMesh(out, Kind::Ground);
  ASSERT_TRUE(road && kerbs && runoff && ground);

  struct Band {
    const Mesh* mesh;
    float offset;  // lateral, from the centre
    float height;
  };
  const float edge = profile.roadWidth / 2;
  const std::vector<Band> bands = {
      {road, 0, 3},
      {road, edge - 0.05f, 3},
      {road, -edge + 0.05f, 3},
      {road, 4, 3},  // on a lane edge
      {kerbs, edge + 0.5f, 3},
      {kerbs, -edge - 0.5f, 3},
      {runoff, edge + 5, 3},
      {runoff, -edge - 5, 3},
  };
  // Probe between samples as well as on them: the strips must join without gaps.
  for (float d = 0.3f; d < samples.back().distance; d += 3.7f) {
    size_t i = static_cast<size_t>(d / 2) % samples.size();
    size_t j = (i + 1) % samples.size();
    float t = (d - samples[i].distance) / 2;
    Vector3 centre = Vector3::Lerp(samples[i].position, samples[j].position, t);
    Vector3 right = Vector3::Lerp(samples[i].right, samples[j].right, t).normalized();
    for (const Band& band : bands) {
      Vector3 p = centre + right * band.offset;
      auto h = HitHeight(*band.mesh, p.x, p.z);
      ASSERT_TRUE(h.has_value()) << "d " << d << " offset " << band.offset;
      EXPECT_NEAR(*h, band.height, 0.05f) << "d " << d << " offset " << band.offset;
    }
    auto g = HitHeight(*ground, centre.x, centre.z);
    ASSERT_TRUE(g.has_value());
    EXPECT_FLOAT_EQ(*g, 0);
  }
  // Faces of the drivable bands look up.
  for (const Mesh* mesh : {road, kerbs, runoff, ground})
    for (const Vector3& n : mesh->normals) EXPECT_GT(n.y, 0.9f);
}

// Where no frame is drawn the meshes keep what colliders need, exactly as the drawn ones hold it,
// and nothing for drawing; every list is filled to its exact size.
TEST(TrackGeometry, UndrawnMeshesKeepTheSameShapesWithoutTheDrawingData) {
  auto samples = Oval(120, 40, 2, 3);
  std::vector<SegmentStyle> styles = Plain(samples.size());
  for (size_t i = samples.size() / 3; i < samples.size() / 2; ++i) styles[i].roadSurface = 1;
  TrackGeometry::Profile profile;
  auto drawn = TrackGeometry::Build(samples, styles, profile);
  profile.drawn = false;
  auto bare = TrackGeometry::Build(samples, styles, profile);
  ASSERT_EQ(drawn.parts.size(), bare.parts.size());
  ASSERT_GE(bare.parts.size(), 6u);
  for (size_t k = 0; k < bare.parts.size(); ++k) {
    const Mesh& a = *drawn.parts[k].mesh;
    const Mesh& b = *bare.parts[k].mesh;
    SCOPED_TRACE(TrackGeometry::KindName(bare.parts[k].kind));
    EXPECT_EQ(drawn.parts[k].kind, bare.parts[k].kind);
    EXPECT_EQ(drawn.parts[k].surface, bare.parts[k].surface);
    EXPECT_EQ(a.vertices, b.vertices);
    EXPECT_EQ(a.triangles, b.triangles);
    EXPECT_EQ(a.uv.size(), a.vertices.size());
    EXPECT_EQ(a.normals.size(), a.vertices.size());
    EXPECT_TRUE(b.uv.empty() && b.colors.empty() && b.normals.empty());
    EXPECT_EQ(b.vertices.capacity(), b.vertices.size());
    EXPECT_EQ(b.triangles.capacity(), b.triangles.size());
  }
}

TEST(TrackGeometry, TightBendsDoNotFoldTheInsideOver) {
  // A hairpin whose radius is smaller than the half cross-section: unclamped inner edges
  // would cross the centre and flip their faces.
  auto samples = Oval(60, 9, 1);
  TrackGeometry::Profile profile;
  auto out = TrackGeometry::Build(samples, Plain(samples.size()), profile);
  ASSERT_FALSE(out.parts.empty());
  for (const auto& part : out.parts) {
    if (part.kind == Kind::Barriers) continue;
    for (size_t t = 0; t + 2 < part.mesh->triangles.size(); t += 3) {
      const Vector3& a = part.mesh->vertices[part.mesh->triangles[t]];
      const Vector3& b = part.mesh->vertices[part.mesh->triangles[t + 1]];
      const Vector3& c = part.mesh->vertices[part.mesh->triangles[t + 2]];
      EXPECT_GE(Vector3::Cross(b - a, c - a).y, -1e-4f) << TrackGeometry::KindName(part.kind);
    }
  }
  std::vector<float> left, right;
  TrackGeometry::InnerLimits(samples, 30, left, right);
  // The oval turns left, so the left is the inside: limited below the bend radius there.
  for (size_t i = 0; i < samples.size(); ++i) {
    EXPECT_LT(left[i], 9.0f) << i;
    EXPECT_GT(right[i], 1000.0f) << i;
  }
}

TEST(TrackGeometry, StretchesSplitSurfacesAndLeaveUnpavedGaps) {
  auto samples = Oval(120, 40, 2);
  auto styles = Plain(samples.size());
  const size_t n = samples.size();
  // First quarter: mud road without kerbs; third quarter: unpaved, no barriers.
  for (size_t i = 0; i < n / 4; ++i) {
    styles[i].roadSurface = 1;
    styles[i].kerbs = false;
  }
  for (size_t i = n / 2; i < 3 * n / 4; ++i) {
    styles[i].paved = false;
    styles[i].barriers = false;
  }
  TrackGeometry::Profile profile;
  profile.groundPlane = false;
  auto out = TrackGeometry::Build(samples, styles, profile);
  const Mesh* asphalt = PartMesh(out, Kind::Road, 0);
  const Mesh* mud = PartMesh(out, Kind::Road, 1);
  const Mesh* kerbs = PartMesh(out, Kind::Kerbs);
  ASSERT_TRUE(asphalt && mud && kerbs);
  EXPECT_EQ(PartMesh(out, Kind::Ground), nullptr);

  struct Probe {
    size_t sample;
    float offset;
    const Mesh* hits;  // the one road-level mesh that must be there (null: none)
  };
  const float kerbMid = profile.roadWidth / 2 + profile.kerbWidth / 2;
  for (auto [sample, offset, hits] :
       {Probe{n / 8, 0, mud}, Probe{n / 8, kerbMid, mud}, Probe{3 * n / 8, 0, asphalt},
        Probe{3 * n / 8, kerbMid, kerbs}, Probe{5 * n / 8, 0, nullptr},
        Probe{5 * n / 8, kerbMid, nullptr}}) {
    Vector3 p = samples[sample].position + samples[sample].right * offset;
    for (const Mesh* mesh : {asphalt, mud, kerbs})
      EXPECT_EQ(HitHeight(*mesh, p.x, p.z).has_value(), mesh == hits)
          << "sample " << sample << " offset " << offset;
  }
  // No barrier block stands on the unpaved quarter.
  for (const auto& box : out.barrierBoxes) {
    float nearest = 1e9f;
    size_t at = 0;
    for (size_t i = 0; i < n; ++i) {
      float dist = Vector3::Distance(box.center, samples[i].position);
      if (dist < nearest) nearest = dist, at = i;
    }
    EXPECT_FALSE(at > n / 2 + 2 && at + 2 < 3 * n / 4) << at;
  }
}

TEST(TrackGeometry, BarrierBlocksLineBothSidesWithoutGaps) {
  auto samples = Oval(150, 50, 2, 5);
  TrackGeometry::Profile profile;
  auto out = TrackGeometry::Build(samples, Plain(samples.size()), profile);
  ASSERT_FALSE(out.barrierBoxes.empty());
  // Far fewer blocks than segments: straights become long blocks.
  EXPECT_LT(out.barrierBoxes.size(), samples.size());
  auto inside = [&](const Vector3& p) {
    for (const auto& box : out.barrierBoxes) {
      Vector3 local = Quaternion::Inverse(box.rotation) * (p - box.center);
      if (std::fabs(local.x) <= box.size.x / 2 && std::fabs(local.y) <= box.size.y / 2 &&
          std::fabs(local.z) <= box.size.z / 2)
        return true;
    }
    return false;
  };
  const float face = profile.roadWidth / 2 + profile.kerbWidth + profile.runoffWidth;
  for (size_t i = 0; i < samples.size(); ++i)
    for (float sign : {-1.0f, 1.0f}) {
      // Halfway into the wall, at bumper height, on and between samples.
      for (float t : {0.0f, 0.5f}) {
        const RouteSample& a = samples[i];
        const RouteSample& b = samples[(i + 1) % samples.size()];
        Vector3 c = Vector3::Lerp(a.position, b.position, t);
        Vector3 r = Vector3::Lerp(a.right, b.right, t).normalized();
        Vector3 p = c + r * (sign * (face + profile.barrierThickness / 2)) + Vector3{0, 0.5f, 0};
        EXPECT_TRUE(inside(p)) << "sample " << i << " side " << sign << " t " << t;
        // And the road beside it is clear.
        EXPECT_FALSE(inside(c + r * (sign * (face - 0.3f)) + Vector3{0, 0.5f, 0})) << i;
      }
    }
}

TEST(TrackGeometry, BadInputBuildsNothing) {
  auto samples = Oval(50, 20, 2);
  TrackGeometry::Profile profile;
  EXPECT_TRUE(TrackGeometry::Build({}, {}, profile).parts.empty());
  EXPECT_TRUE(TrackGeometry::Build(samples, Plain(samples.size() - 1), profile).parts.empty());
  std::vector<RouteSample> two(samples.begin(), samples.begin() + 2);
  EXPECT_TRUE(TrackGeometry::Build(two, Plain(2), profile).parts.empty());
}

}  // namespace
}  // namespace apex
