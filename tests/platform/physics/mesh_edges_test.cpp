// Edges between neighbouring triangles of one surface: a body sliding across them stays on the
// surface instead of being thrown up, on meshes of many tiles and on height fields, from either
// side of a double-sided mesh; a crate thrown along tiled ground into a tiled barrier stops at it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "physics_fixture.h"
#include "platform/core/mathf.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/terrain.h"
#include "platform/physics/terrain_collider.h"

namespace apex {
namespace {

using testing::PhysicsTest;

/// Adds a grid of nu x nv quads spanning origin + u and origin + v to the mesh, two triangles a
/// quad, facing u x v (or the other way when `flip`). `shared`: neighbouring quads share their
/// corner vertices; otherwise every quad has its own four, as tiles placed side by side do.
void AddGrid(Mesh& mesh, const Vector3& origin, const Vector3& u, const Vector3& v, int nu, int nv,
             bool shared, bool flip) {
  auto corner = [&](int i, int j) {
    return origin + u * (static_cast<float>(i) / static_cast<float>(nu)) +
           v * (static_cast<float>(j) / static_cast<float>(nv));
  };
  auto triangle = [&](uint32_t a, uint32_t b, uint32_t c) {
    if (flip) std::swap(b, c);
    mesh.triangles.insert(mesh.triangles.end(), {a, b, c});
  };
  auto base = static_cast<uint32_t>(mesh.vertices.size());
  if (shared)
    for (int j = 0; j <= nv; ++j)
      for (int i = 0; i <= nu; ++i) mesh.vertices.push_back(corner(i, j));
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i) {
      uint32_t a, b, c, d;  // (i, j), (i + 1, j), (i, j + 1), (i + 1, j + 1)
      if (shared) {
        auto row = static_cast<uint32_t>(nu + 1);
        a = base + static_cast<uint32_t>(j) * row + static_cast<uint32_t>(i);
        b = a + 1;
        c = a + row;
        d = c + 1;
      } else {
        a = static_cast<uint32_t>(mesh.vertices.size());
        b = a + 1;
        c = a + 2;
        d = a + 3;
        for (Vector3 p : {corner(i, j), corner(i + 1, j), corner(i, j + 1), corner(i + 1, j + 1)})
          mesh.vertices.push_back(p);
      }
      triangle(a, b, c);
      triangle(b, d, c);
    }
}

/// Flat ground of square tiles with its top at y = 0, x and z in [-half, half].
std::shared_ptr<Mesh> TiledGround(float half, float tile, bool shared, bool flip) {
  auto mesh = std::make_shared<Mesh>();
  int n = static_cast<int>(std::lround(2 * half / tile));
  // u along z, v along x: z x x is +y, so the tiles face up.
  AddGrid(*mesh, {-half, 0, -half}, {0, 0, 2 * half}, {2 * half, 0, 0}, n, n, shared, flip);
  return mesh;
}

class MeshEdgesTest : public PhysicsTest {
 protected:
  /// How far above and below its rest height the body's centre went while sliding (m), the most
  /// it tipped (degrees) and how far it slid (m).
  struct Slide {
    float rise = 0, dip = 0, distance = 0, tilt = 0;
  };

  /// Settles a 500 kg unit box on the surface at `start`, then launches it at `speed` along
  /// `heading` (degrees from +x towards +z) and follows it for four seconds.
  Slide SlideBox(const Vector3& start, float heading, float speed) {
    Rigidbody* box = BoxBody("Crate", start, {1, 1, 1}, 500);
    Steps(40);
    float rest = box->transform()->position().y;
    float a = heading * Mathf::Deg2Rad;
    box->SetVelocity(Vector3(std::cos(a), 0, std::sin(a)) * speed);
    Slide s;
    Vector3 from = box->transform()->position();
    for (int i = 0; i < 200; ++i) {
      Steps(1);
      float y = box->transform()->position().y - rest;
      s.rise = std::max(s.rise, y);
      s.dip = std::min(s.dip, y);
      s.tilt = std::max(s.tilt, Vector3::Angle(box->transform()->up(), Vector3::up()));
    }
    s.distance = Vector3::Distance(box->transform()->position(), from);
    return s;
  }
};

TEST_F(MeshEdgesTest, BoxSlidingAcrossTiledMeshStaysOnTheSurface) {
  struct Case {
    const char* what;
    float tile;
    bool shared, flip;
    float heading;
  };
  for (Case c : {Case{"2 m tiles, shared corners", 2, true, false, 0},
                 Case{"2 m tiles, own corners", 2, false, false, 0},
                 Case{"2 m tiles, own corners, across the diagonals", 2, false, false, 37},
                 Case{"8 m tiles", 8, false, false, 0},
                 Case{"8 m tiles, across the diagonals", 8, true, false, -37},
                 Case{"2 m tiles facing down (touched from the back)", 2, true, true, 0},
                 Case{"2 m tiles facing down, across the diagonals", 2, false, true, 37}}) {
    Runtime::Get().Reset();
    SceneObject::Create("Ground")->AddComponent<MeshCollider>()->sharedMesh =
        TiledGround(60, c.tile, c.shared, c.flip);
    // Start off the tile grid's lines so the box crosses edges rather than riding along one.
    Slide s = SlideBox({-40.3f, 0.5f, 0.7f}, c.heading, 22);
    EXPECT_LT(s.rise, 0.05f) << c.what;
    EXPECT_GT(s.dip, -0.05f) << c.what;
    EXPECT_LT(s.tilt, 10) << c.what << ": the box did not tip";
    EXPECT_GT(s.distance, 25) << c.what << ": it slid across many edges";
  }
}

TEST_F(MeshEdgesTest, BoxSlidingAcrossFlatTerrainStaysOnTheSurface) {
  SceneObject* o = SceneObject::Create("Terrain", false);
  o->transform()->SetPosition({-60, 0, -60});
  auto* terrain = o->AddComponent<Terrain>();
  terrain->size = {120, 10, 120};
  terrain->heightmapResolution = 61;  // 2 m cells
  terrain->heights.assign(61 * 61, 0.1f);
  o->AddComponent<TerrainCollider>();
  o->SetActive(true);
  for (float heading : {0.0f, 37.0f}) {
    Slide s = SlideBox({-40.3f, 1.5f, 0.7f}, heading, 22);
    EXPECT_LT(s.rise, 0.05f) << heading;
    EXPECT_GT(s.dip, -0.05f) << heading;
    EXPECT_LT(s.tilt, 10) << heading;
    EXPECT_GT(s.distance, 25) << heading;
    Object::Destroy(SceneObject::Find("Crate"));
    Steps(1);
  }
}

TEST_F(MeshEdgesTest, TerrainTooFineForEdgeDataIsLoggedAndStillCarriesBodies) {
  SceneObject* o = SceneObject::Create("Fine", false);
  auto* terrain = o->AddComponent<Terrain>();
  terrain->size = {100, 10, 100};
  terrain->heightmapResolution = 600;
  o->AddComponent<TerrainCollider>();
  o->SetActive(true);
  Rigidbody* box = BoxBody("Crate", {50, 2, 50});
  Steps(100);
  EXPECT_TRUE(
      log.Contains("TerrainCollider on Fine: edges between triangles are smoothed up to "
                   "heightmapResolution 513, not 600; bodies may catch on them"));
  EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.02f);
}

TEST_F(MeshEdgesTest, CrateThrownAtTiledBarrierDoesNotJumpIt) {
  // A barrier 1.2 m high and 0.6 m thick along z at x = 10, its faces split into 2 m panels, on
  // ground of 2 m tiles. It is its own mesh, or part of the ground's: the ground then stops at its
  // foot and goes on behind it, so the joins along its feet are edges inside the mesh too.
  constexpr float kFace = 10, kThick = 0.6f, kHeight = 1.2f, kHalf = 30;
  struct Case {
    float heading;
    bool oneMesh;
  };
  for (Case c : {Case{0, false}, Case{30, false}, Case{60, false}, Case{0, true}, Case{30, true},
                 Case{60, true}}) {
    Runtime::Get().Reset();
    auto ground = std::make_shared<Mesh>();
    auto barrier = c.oneMesh ? ground : std::make_shared<Mesh>();
    Vector3 length(0, 0, 2 * kHalf), up(0, kHeight, 0), across(kThick, 0, 0);
    Vector3 foot(kFace, 0, -kHalf), backFoot(kFace + kThick, 0, -kHalf);
    int panels = static_cast<int>(kHalf);
    if (c.oneMesh) {
      AddGrid(*ground, {-60, 0, -kHalf}, length, {kFace + 60, 0, 0}, panels, 35, false, false);
      AddGrid(*ground, backFoot, length, {60 - kFace - kThick, 0, 0}, panels, 25, false, false);
    } else {
      AddGrid(*ground, {-60, 0, -kHalf}, length, {120, 0, 0}, panels, 60, false, false);
    }
    AddGrid(*barrier, foot, length, up, panels, 1, false, false);           // faces -x
    AddGrid(*barrier, backFoot, up, length, 1, panels, false, false);       // faces +x
    AddGrid(*barrier, foot + up, length, across, panels, 1, false, false);  // top, faces +y
    SceneObject::Create("Ground")->AddComponent<MeshCollider>()->sharedMesh = ground;
    if (!c.oneMesh)
      SceneObject::Create("Barrier")->AddComponent<MeshCollider>()->sharedMesh = barrier;

    // Launched 8 m before the point of the face it heads for, off the panel joints.
    float a = c.heading * Mathf::Deg2Rad;
    Vector3 direction(std::cos(a), 0, std::sin(a));
    Rigidbody* crate =
        BoxBody("Crate", Vector3(kFace - 0.5f, 0.5f, 0.3f) - direction * 8, {1, 1, 1}, 500);
    Steps(40);
    crate->SetVelocity(direction * 22);
    float highest = 0, farthest = -Mathf::Infinity;
    for (int i = 0; i < 200; ++i) {
      Steps(1);
      Vector3 p = crate->transform()->position();
      highest = std::max(highest, p.y);
      farthest = std::max(farthest, p.x);
    }
    std::string what = std::to_string(c.heading) + " degrees" + (c.oneMesh ? ", one mesh" : "");
    EXPECT_GT(farthest, kFace - 0.9f) << what << ": the crate reached the barrier";
    EXPECT_LT(farthest, kFace) << what;
    EXPECT_LT(highest, 0.5f + 0.1f) << what << ": it did not climb";
    EXPECT_LT(crate->transform()->position().x, kFace) << what;
  }
}

}  // namespace
}  // namespace apex
