// Track meshes from centre-line samples: one strip per surface band, laid segment by segment.
#include "world/track_geometry.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "platform/core/color.h"

namespace apex {
namespace {

constexpr float kUnlimited = 1e6f;
/// Share of a bend's radius an inner offset may use; the rest keeps neighbouring sections apart.
constexpr float kRadiusShare = 0.85f;
/// Barrier blocks reach this far below the run-off so no gap opens under them on slopes.
constexpr float kBarrierSink = 0.5f;
/// A barrier block may stray this far from the bend it follows before a new block starts.
constexpr float kBarrierTolerance = 0.1f;
constexpr float kBarrierMaxLength = 40;
constexpr float kEmbankmentMaxWidth = 40;
constexpr float kGroundTile = 50;
/// World units per texture repeat.
constexpr float kUvScale = 4;

const Color kWhite{1, 1, 1, 1};
const Color kKerbRed{0.8f, 0.08f, 0.08f, 1};

/// Appends a quad; its face looks along Cross(a1 - a0, b0 - a0), i.e. up for a = left, b = right
/// when a1 lies ahead of a0.
/// Texture coordinates and colours are added only when `drawn`.
void AddQuad(Mesh& mesh, bool drawn, const Vector3& a0, const Vector3& b0, const Vector3& a1,
             const Vector3& b1, const Color& color, float ua, float ub, float v0, float v1) {
  auto base = static_cast<uint32_t>(mesh.vertices.size());
  mesh.vertices.insert(mesh.vertices.end(), {a0, b0, a1, b1});
  if (drawn) {
    mesh.uv.insert(mesh.uv.end(),
                   {Vector2{ua, v0}, Vector2{ub, v0}, Vector2{ua, v1}, Vector2{ub, v1}});
    mesh.colors.insert(mesh.colors.end(), {color, color, color, color});
  }
  // Clockwise seen from the front: (a0, a1, b1) and (a0, b1, b0).
  mesh.triangles.insert(mesh.triangles.end(), {base, base + 2, base + 3, base, base + 3, base + 1});
}

/// Where each band of the cross-section ends on one side of one sample, clamped to the bend.
struct Section {
  std::vector<float> lanes;  ///< road lane edges from the centre outwards (first is 0)
  float kerb = 0;            ///< outer edge of the kerb
  float runoff = 0;          ///< outer edge of the run-off = barrier inner face
  float barrier = 0;         ///< barrier outer face
};

}  // namespace

const char* TrackGeometry::KindName(PartKind kind) {
  switch (kind) {
    case PartKind::Road:
      return "Road";
    case PartKind::Kerbs:
      return "Kerbs";
    case PartKind::RunOff:
      return "RunOff";
    case PartKind::Embankment:
      return "Embankment";
    case PartKind::Barriers:
      return "Barriers";
    case PartKind::Ground:
      return "Ground";
  }
  return "";
}

RouteSample TrackGeometry::MakeSample(const Vector3& position, const Vector3& direction,
                                      float distance) {
  RouteSample s;
  s.position = position;
  s.distance = distance;
  s.forward = Vector3{direction.x, 0, direction.z}.normalized();
  if (s.forward == Vector3::zero()) s.forward = Vector3::forward();
  s.right = Vector3{s.forward.z, 0, -s.forward.x};
  return s;
}

void TrackGeometry::InnerLimits(const std::vector<RouteSample>& samples, float reach,
                                std::vector<float>& left, std::vector<float>& right) {
  const size_t n = samples.size();
  left.assign(n, kUnlimited);
  right.assign(n, kUnlimited);
  if (n < 3) return;
  std::vector<float> localLeft(n, kUnlimited), localRight(n, kUnlimited), step(n, 0);
  for (size_t i = 0; i < n; ++i) {
    const RouteSample& prev = samples[(i + n - 1) % n];
    const RouteSample& here = samples[i];
    const RouteSample& next = samples[(i + 1) % n];
    step[i] = Vector3::Distance(here.position, next.position);
    float arc = Vector3::Distance(prev.position, here.position) + step[i];
    float cross = Vector3::Cross(prev.forward, next.forward).y;
    float turn = std::atan2(cross, Vector3::Dot(prev.forward, next.forward));
    if (std::fabs(turn) < 1e-5f) continue;
    float radius = kRadiusShare * arc / std::fabs(turn);
    // A positive turn about +y bends to the right, so the right side is the inside.
    (turn > 0 ? localRight : localLeft)[i] = radius;
  }
  // The tightest bend within reach bounds the section: its inner edge would cross ours.
  for (size_t i = 0; i < n; ++i) {
    float l = localLeft[i], r = localRight[i];
    float ahead = 0, behind = 0;
    for (size_t k = 1; k < n && (ahead <= reach || behind <= reach); ++k) {
      if (ahead <= reach) {
        ahead += step[(i + k - 1) % n];
        l = std::min(l, localLeft[(i + k) % n]);
        r = std::min(r, localRight[(i + k) % n]);
      }
      if (behind <= reach) {
        behind += step[(i + n - k) % n];
        l = std::min(l, localLeft[(i + n - k) % n]);
        r = std::min(r, localRight[(i + n - k) % n]);
      }
    }
    left[i] = l;
    right[i] = r;
  }
}

TrackGeometry::Output TrackGeometry::Build(const std::vector<RouteSample>& samples,
                                           const std::vector<SegmentStyle>& styles,
                                           const Profile& profile) {
  Output out;
  const size_t n = samples.size();
  if (n < 3 || styles.size() != n) return out;

  const float halfRoad = std::max(profile.roadWidth, 0.1f) * 0.5f;
  const float kerbWidth = std::max(profile.kerbWidth, 0.0f);
  const float runoffWidth = std::max(profile.runoffWidth, 0.0f);
  const float thickness = std::max(profile.barrierThickness, 0.0f);
  const float slope = std::max(profile.embankmentSlope, 0.05f);
  const float reach = halfRoad + kerbWidth + runoffWidth + thickness + kEmbankmentMaxWidth;
  std::vector<float> limitLeft, limitRight;
  InnerLimits(samples, reach, limitLeft, limitRight);

  const int laneCount = std::max(1, static_cast<int>(std::lround(profile.roadWidth / 4)));
  // sections[side][i]: side 0 is the left, 1 the right.
  std::vector<Section> sections[2];
  for (int side = 0; side < 2; ++side) {
    sections[side].resize(n);
    for (size_t i = 0; i < n; ++i) {
      float limit = side == 0 ? limitLeft[i] : limitRight[i];
      Section& s = sections[side][i];
      for (int k = 0; k <= laneCount; ++k)
        s.lanes.push_back(std::min(halfRoad * static_cast<float>(k) / laneCount, limit));
      s.kerb = std::min(halfRoad + kerbWidth, limit);
      s.runoff = std::min(halfRoad + kerbWidth + runoffWidth, limit);
      s.barrier = std::min(halfRoad + kerbWidth + runoffWidth + thickness, limit);
    }
  }

  std::map<std::pair<int, int>, std::shared_ptr<Mesh>> meshes;
  auto meshFor = [&](PartKind kind, int surface) -> Mesh& {
    auto& slot = meshes[{static_cast<int>(kind), surface}];
    if (!slot) slot = std::make_shared<Mesh>();
    return *slot;
  };
  // The segments are laid twice: the first pass only counts each mesh's quads, so the second
  // fills lists reserved to their exact size (no doubling slack kept for the whole race).
  std::map<Mesh*, size_t> quadCounts;
  bool counting = true;
  auto quad = [&](Mesh& mesh, const Vector3& a0, const Vector3& b0, const Vector3& a1,
                  const Vector3& b1, const Color& color, float ua, float ub, float v0, float v1) {
    if (counting)
      ++quadCounts[&mesh];
    else
      AddQuad(mesh, profile.drawn, a0, b0, a1, b1, color, ua, ub, v0, v1);
  };
  auto reserve = [&](Mesh& mesh, size_t quads) {
    mesh.vertices.reserve(mesh.vertices.size() + 4 * quads);
    mesh.triangles.reserve(mesh.triangles.size() + 6 * quads);
    if (!profile.drawn) return;
    mesh.uv.reserve(mesh.uv.size() + 4 * quads);
    mesh.colors.reserve(mesh.colors.size() + 4 * quads);
  };
  auto at = [&](size_t i, int side, float offset, float rise) {
    const RouteSample& s = samples[i];
    float sign = side == 0 ? -1.0f : 1.0f;
    return s.position + s.right * (sign * offset) + Vector3::up() * rise;
  };

  for (int pass = 0; pass < 2; ++pass) {
    counting = pass == 0;
    if (!counting)
      for (auto& [mesh, quads] : quadCounts) reserve(*mesh, quads);
    float v0 = 0;
    for (size_t i = 0; i < n; ++i) {
      const size_t j = (i + 1) % n;
      const SegmentStyle& style = styles[i];
      const float length = Vector3::Distance(samples[i].position, samples[j].position);
      const float v1 = v0 + length / kUvScale;
      const float middle = samples[i].distance + length * 0.5f;
      const bool redStripe =
          static_cast<long>(std::floor(middle / std::max(profile.stripeLength, 0.1f))) % 2 == 0;
      const float kerbRise = style.kerbs ? profile.kerbHeight : 0.0f;

      for (int side = 0; side < 2; ++side) {
        const Section& si = sections[side][i];
        const Section& sj = sections[side][j];
        // Builds a strip between two offsets; `inner`/`outer` sit nearer to/farther from the
        // centre. Faces look up, whichever side the strip is on.
        auto flatStrip = [&](Mesh& mesh, float innerI, float outerI, float innerJ, float outerJ,
                             float riseInner, float riseOuter, const Color& color) {
          Vector3 in0 = at(i, side, innerI, riseInner), out0 = at(i, side, outerI, riseOuter);
          Vector3 in1 = at(j, side, innerJ, riseInner), out1 = at(j, side, outerJ, riseOuter);
          float uIn = (side == 0 ? -innerI : innerI) / kUvScale;
          float uOut = (side == 0 ? -outerI : outerI) / kUvScale;
          if (side == 0)
            quad(mesh, out0, in0, out1, in1, color, uOut, uIn, v0, v1);
          else
            quad(mesh, in0, out0, in1, out1, color, uIn, uOut, v0, v1);
        };

        if (style.paved) {
          Mesh& road = meshFor(PartKind::Road, style.roadSurface);
          for (int k = 0; k < laneCount; ++k)
            flatStrip(road, si.lanes[k], si.lanes[k + 1], sj.lanes[k], sj.lanes[k + 1], 0, 0,
                      kWhite);
          if (kerbWidth > 0) {
            Mesh& kerbMesh = style.kerbs ? meshFor(PartKind::Kerbs, -1) : road;
            flatStrip(kerbMesh, si.lanes.back(), si.kerb, sj.lanes.back(), sj.kerb, 0, kerbRise,
                      style.kerbs && redStripe ? kKerbRed : kWhite);
          }
          if (runoffWidth > 0)
            flatStrip(meshFor(PartKind::RunOff, style.runoffSurface), si.kerb, si.runoff, sj.kerb,
                      sj.runoff, kerbRise, 0, kWhite);
        }

        float footI = si.runoff, footJ = sj.runoff;
        if (style.barriers && thickness > 0 && profile.barrierHeight > 0) {
          Mesh& wall = meshFor(PartKind::Barriers, -1);
          const float h = profile.barrierHeight;
          Vector3 inBot0 = at(i, side, si.runoff, 0), inTop0 = at(i, side, si.runoff, h);
          Vector3 outBot0 = at(i, side, si.barrier, 0), outTop0 = at(i, side, si.barrier, h);
          Vector3 inBot1 = at(j, side, sj.runoff, 0), inTop1 = at(j, side, sj.runoff, h);
          Vector3 outBot1 = at(j, side, sj.barrier, 0), outTop1 = at(j, side, sj.barrier, h);
          if (side == 1) {
            quad(wall, inBot0, inTop0, inBot1, inTop1, kWhite, 0, 1, v0, v1);      // faces road
            quad(wall, inTop0, outTop0, inTop1, outTop1, kWhite, 0, 1, v0, v1);    // top
            quad(wall, outTop0, outBot0, outTop1, outBot1, kWhite, 0, 1, v0, v1);  // outside
          } else {
            quad(wall, inTop0, inBot0, inTop1, inBot1, kWhite, 0, 1, v0, v1);
            quad(wall, outTop0, inTop0, outTop1, inTop1, kWhite, 0, 1, v0, v1);
            quad(wall, outBot0, outTop0, outBot1, outTop1, kWhite, 0, 1, v0, v1);
          }
          footI = si.barrier;
          footJ = sj.barrier;
        }

        if (style.paved && profile.embankments) {
          // The embankment runs from the barrier foot down to the ground at the given slope.
          float dropI = samples[i].position.y - profile.groundHeight;
          float dropJ = samples[j].position.y - profile.groundHeight;
          if (dropI > 0.01f || dropJ > 0.01f) {
            float limitI = side == 0 ? limitLeft[i] : limitRight[i];
            float limitJ = side == 0 ? limitLeft[j] : limitRight[j];
            float endI =
                std::min(footI + std::clamp(dropI / slope, 0.5f, kEmbankmentMaxWidth), limitI);
            float endJ =
                std::min(footJ + std::clamp(dropJ / slope, 0.5f, kEmbankmentMaxWidth), limitJ);
            Mesh& bank = meshFor(PartKind::Embankment, -1);
            Vector3 in0 = at(i, side, footI, 0), in1 = at(j, side, footJ, 0);
            Vector3 out0 = at(i, side, endI, 0), out1 = at(j, side, endJ, 0);
            out0.y = std::min(profile.groundHeight, in0.y);
            out1.y = std::min(profile.groundHeight, in1.y);
            if (side == 0)
              quad(bank, out0, in0, out1, in1, kWhite, 0, 1, v0, v1);
            else
              quad(bank, in0, out0, in1, out1, kWhite, 0, 1, v0, v1);
          }
        }
      }
      v0 = v1;
    }
  }

  // Barrier blocks: straight boxes along each side's barrier runs, a new one wherever the run
  // bends away from the current block by more than the tolerance.
  if (thickness > 0 && profile.barrierHeight > 0) {
    for (int side = 0; side < 2; ++side) {
      size_t start = n;
      for (size_t i = 0; i < n; ++i)
        if (styles[i].barriers && !styles[(i + n - 1) % n].barriers) {
          start = i;
          break;
        }
      bool closed = false;
      if (start == n) {
        if (!styles[0].barriers) continue;
        start = 0;
        closed = true;
      }
      // Walk the segments once around, from the first run's start.
      size_t walked = 0;
      while (walked < n) {
        size_t i = (start + walked) % n;
        if (!styles[i].barriers) {
          ++walked;
          continue;
        }
        size_t runLength = 0;
        while (runLength + walked < n && styles[(i + runLength) % n].barriers) ++runLength;
        if (closed) runLength = n;
        // Samples i .. i + runLength (mod n) carry the barrier's inner face.
        size_t a = 0;
        while (a < runLength) {
          auto foot = [&](size_t k) {
            size_t idx = (i + k) % n;
            return at(idx, side, sections[side][idx].runoff, 0);
          };
          Vector3 qa = foot(a);
          size_t b = a + 1;
          while (b + 1 <= runLength) {
            Vector3 qb = foot(b + 1);
            Vector3 chord = qb - qa;
            float len = chord.magnitude();
            if (len > kBarrierMaxLength) break;
            bool straight = true;
            Vector3 dir = chord / std::max(len, 1e-5f);
            for (size_t m = a + 1; m <= b && straight; ++m) {
              Vector3 off = foot(m) - qa;
              Vector3 perp = off - dir * Vector3::Dot(off, dir);
              straight = perp.magnitude() <= kBarrierTolerance;
            }
            if (!straight) break;
            ++b;
          }
          Vector3 qb = foot(b);
          Vector3 chord = qb - qa;
          float len = chord.magnitude();
          if (len > 1e-3f) {
            Vector3 dir = chord / len;
            Quaternion rot = Quaternion::LookRotation(dir, Vector3::up());
            Vector3 outward = rot * Vector3::right() * (side == 0 ? -1.0f : 1.0f);
            Vector3 up = rot * Vector3::up();
            const float h = profile.barrierHeight + kBarrierSink;
            BarrierBox box;
            box.rotation = rot;
            box.size = {thickness, h, len + thickness};
            box.center = (qa + qb) * 0.5f + outward * (thickness * 0.5f) +
                         up * (profile.barrierHeight - h * 0.5f);
            out.barrierBoxes.push_back(box);
          }
          a = b;
        }
        walked += runLength;
      }
    }
  }

  if (profile.groundPlane) {
    Vector3 lo = samples[0].position, hi = samples[0].position;
    for (const RouteSample& s : samples) {
      lo = Vector3::Min(lo, s.position);
      hi = Vector3::Max(hi, s.position);
    }
    float pad = reach + std::max(profile.groundMargin, 0.0f);
    lo = lo - Vector3{pad, 0, pad};
    hi = hi + Vector3{pad, 0, pad};
    // Tiles keep the triangles small enough for precise contacts and ray hits.
    int tilesX = std::max(1, static_cast<int>(std::ceil((hi.x - lo.x) / kGroundTile)));
    int tilesZ = std::max(1, static_cast<int>(std::ceil((hi.z - lo.z) / kGroundTile)));
    Mesh& ground = meshFor(PartKind::Ground, -1);
    reserve(ground, static_cast<size_t>(tilesX) * static_cast<size_t>(tilesZ));
    const float y = profile.groundHeight;
    for (int tz = 0; tz < tilesZ; ++tz)
      for (int tx = 0; tx < tilesX; ++tx) {
        float x0 = lo.x + (hi.x - lo.x) * static_cast<float>(tx) / tilesX;
        float x1 = lo.x + (hi.x - lo.x) * static_cast<float>(tx + 1) / tilesX;
        float z0 = lo.z + (hi.z - lo.z) * static_cast<float>(tz) / tilesZ;
        float z1 = lo.z + (hi.z - lo.z) * static_cast<float>(tz + 1) / tilesZ;
        AddQuad(ground, profile.drawn, {x0, y, z0}, {x1, y, z0}, {x0, y, z1}, {x1, y, z1}, kWhite,
                x0 / kUvScale, x1 / kUvScale, z0 / kUvScale, z1 / kUvScale);
      }
  }

  for (auto& [key, mesh] : meshes) {
    if (profile.drawn) mesh->RecalculateNormals();
    out.parts.push_back({static_cast<PartKind>(key.first), key.second, mesh});
  }
  return out;
}

}  // namespace apex
