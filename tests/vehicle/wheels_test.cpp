// Surfaces under a wheel: material and terrain matching, particle copies, off-road forcing, the
// skid sound and the skid-mark trail a wheel lays.
#include "vehicle/wheels.h"

#include <gtest/gtest.h>

#include "platform/physics/terrain.h"
#include "platform/physics/terrain_collider.h"
#include "platform/render/particle_system.h"
#include "vehicle/skidmark.h"
#include "vehicle/surface_manager.h"
#include "vehicle_rig.h"

namespace apex {
namespace {

using testing::MakeGround;
using testing::MakeMaterial;
using testing::MakeWheel;
using testing::RigWheel;

/// A 400 kg box on four wheels and no controller, so the tests own `shouldEmit`.
struct Cart {
  SceneObject* root = nullptr;
  Rigidbody* body = nullptr;
  RigWheel wheels[4];
  Wheels& fx(int i) { return *wheels[i].effects; }
};

// Tests add the ground, the surface table and the table's entries before the cart, because a wheel
// looks up its surroundings as the cart wakes: the sharing test checks the particle copies
// straight after MakeCart, with no frame stepped in between.
class WheelsTest : public testing::VehicleTest {
 protected:
  // The root stays inactive while parts are added, so the wheels wake together at SetActive(true)
  // with mass, hull, mounts and audio sources in place. MakeWheel adds Wheels before the
  // AudioSource joins the same object, which is fine because neither has woken by then.
  Cart MakeCart(const Vector3& position, bool skidSource = true) {
    Cart cart;
    cart.root = SceneObject::Create("Cart", false);
    cart.root->transform()->SetPosition(position);
    cart.body = cart.root->AddComponent<Rigidbody>();
    cart.body->mass = 400;
    SceneObject* shape = SceneObject::Create("Body");
    shape->transform()->SetParent(cart.root->transform(), false);
    shape->transform()->SetLocalPosition({0, 0.8f, 0});
    shape->AddComponent<BoxCollider>()->size = {1.2f, 0.4f, 2.0f};
    const Vector3 mounts[4] = {
        {-0.6f, 0.55f, 0.9f}, {0.6f, 0.55f, 0.9f}, {-0.6f, 0.55f, -0.9f}, {0.6f, 0.55f, -0.9f}};
    for (int i = 0; i < 4; ++i) {
      cart.wheels[i] = MakeWheel(cart.root, "W" + std::to_string(i), mounts[i], 0.3f, 0.2f);
      if (skidSource) cart.wheels[i].wheel->gameObject()->AddComponent<AudioSource>();
    }
    cart.root->SetActive(true);
    return cart;
  }
  SurfaceManager* MakeTable() {
    return SceneObject::Create("Surfaces")->AddComponent<SurfaceManager>();
  }
  /// An inactive particle template.
  SceneObject* MakeParticleTemplate(const std::string& name) {
    SceneObject* t = SceneObject::Create(name, false);
    t->AddComponent<ParticleSystem>()->startLifetime = 10;
    return t;
  }
  // Grip, rolling resistance and skid sound keep their defaults here; a test that needs them sets
  // them on the returned entry or on the one already in the table.
  static SurfaceManager::PhysicMaterialSurface MaterialEntry(
      std::shared_ptr<PhysicsMaterial> material, SurfaceManager::SurfaceType type, bool skidmarks,
      bool penalty, SceneObject* particle = nullptr) {
    SurfaceManager::PhysicMaterialSurface e;
    e.physicMaterial = std::move(material);
    e.surfaceType = type;
    e.allowSkidmark = skidmarks;
    e.isPenaltySurface = penalty;
    e.skidParticle = particle;
    return e;
  }
};

TEST_F(WheelsTest, InstanceSuffixIsIgnoredWhenMatchingMaterials) {
  auto mud = MakeMaterial("Mud");
  SurfaceManager* table = MakeTable();
  // A second material with the same name, not the ground's own pointer, so the match has to be
  // made by name. The wheel sees "Mud (Instance)" on the collider and must drop the suffix to
  // reach "Mud"; both flags are true so the match shows on the wheel.
  table->physicMaterialSurface.push_back(
      MaterialEntry(MakeMaterial("Mud"), SurfaceManager::SurfaceType::OnRoad, true, true));
  MakeGround("Ground", {0, 0, 0}, {50, 1, 50}, 0, mud);
  Cart cart = MakeCart({0, 0.1f, 0});
  Seconds(0.5f);
  Wheels& w = cart.fx(0);
  EXPECT_EQ(w.currentPhysicMaterial(), "Mud (Instance)");
  EXPECT_TRUE(w.useSkidmarks());
  EXPECT_TRUE(w.wheelOnPenaltySurface);
}

TEST_F(WheelsTest, NoSurfaceTableLeavesTheWheelIdleButSetupWorks) {
  MakeGround("Ground", {0, 0, 0}, {50, 1, 50}, 0, MakeMaterial("Mud"));
  Cart cart = MakeCart({0, 0.1f, 0});
  cart.fx(0).SetupWheelCollider(150, 60000, 4500);
  EXPECT_FLOAT_EQ(cart.wheels[0].wheel->suspensionSpring.spring, 60000);
  EXPECT_FLOAT_EQ(cart.wheels[0].wheel->suspensionSpring.targetPosition, 0.5f);
  Seconds(0.5f);
  EXPECT_EQ(cart.fx(0).surfaceManager(), nullptr);
  EXPECT_EQ(cart.fx(0).currentPhysicMaterial(), "");
  // MakeCart did put an AudioSource on this wheel's object, but without a table the wheel does not
  // take it up, so users of skidAudioSource() must allow for null.
  EXPECT_EQ(cart.fx(0).skidAudioSource(), nullptr);
}

TEST_F(WheelsTest, SurfacesSharingATemplateShareOneCopyPerWheel) {
  SceneObject* dust = MakeParticleTemplate("Dust");
  SurfaceManager* table = MakeTable();
  table->physicMaterialSurface.push_back(MaterialEntry(
      MakeMaterial("Grass"), SurfaceManager::SurfaceType::OffRoad, false, false, dust));
  table->physicMaterialSurface.push_back(
      MaterialEntry(MakeMaterial("Mud"), SurfaceManager::SurfaceType::OffRoad, false, false, dust));
  // Three surfaces, two matched by material and one by terrain texture, now name the same
  // template. One copy per surface would give each wheel three children.
  SurfaceManager::TerrainSurface terrainEntry;
  terrainEntry.texture = "mud";
  terrainEntry.skidParticle = dust;
  table->terrainSurfaceTypes.push_back(terrainEntry);
  Cart cart = MakeCart({0, 5, 0});
  for (int i = 0; i < 4; ++i) {
    Transform* wheel = cart.wheels[i].wheel->transform();
    int copies = 0;
    for (Transform* child : wheel->children())
      if (child->gameObject()->name == "Dust(Clone)") {
        ++copies;
        ASSERT_NE(child->GetComponent<ParticleSystem>(), nullptr);
        EXPECT_FALSE(child->GetComponent<ParticleSystem>()->enableEmission());
      }
    EXPECT_EQ(copies, 1) << i;
    EXPECT_EQ(cart.fx(i).wheelParticleChildren(), std::vector<std::string>{"Dust(Clone)"});
  }
}

TEST_F(WheelsTest, DominantTerrainLayerAndItsTieRule) {
  SceneObject* ground = SceneObject::Create("Terrain", false);
  auto* terrain = ground->AddComponent<Terrain>();
  // A width of 40 over four cells makes each cell 10 wide, so x = 5, 15, 25 and 35 are cell
  // centres. The weights are listed cell by cell, one per layer.
  terrain->size = {40, 10, 10};
  terrain->layers = {"grass", "mud", "dirt"};
  // Four cells along x: a clear winner, a tie between 1 and 2, all zero, a tie with layer 0.
  terrain->SetAlphamap(4, 1, {0.1f, 0.8f, 0.1f, 0.2f, 0.4f, 0.4f, 0, 0, 0, 0.5f, 0.5f, 0});
  ground->SetActive(true);
  MakeTable();
  Cart cart = MakeCart({0, 20, 0});
  Wheels& w = cart.fx(0);
  struct Case {
    float x;
    int layer;
  };
  // The lowest index wins a tie: weights 0.2, 0.4, 0.4 at x = 15 give layer 1, and 0.5, 0.5, 0 at
  // x = 35 give layer 0. All zeros also give 0. Naming Case in the first entry lets the compiler
  // deduce the list's type for the bare braces after it.
  for (auto [x, layer] : {Case{5, 1},
                          {15, 1},
                          {25, 0},
                          {35, 0},
                          {-30, 1},     // before the terrain's edge: the border cell
                          {400, 0}}) {  // past the far edge: the last cell
    EXPECT_EQ(w.GetTerrainTexture({x, 0, 5}), layer) << x;
  }
  EXPECT_EQ(w.GetTextureMix({15, 0, 5}), (std::vector<float>{0.2f, 0.4f, 0.4f}));
  EXPECT_EQ(w.GetTextureMix({15, 0, -50}).size(), 3u);
}

TEST_F(WheelsTest, TerrainEntriesOverrideMaterialEntries) {
  SceneObject* ground = SceneObject::Create("Terrain", false);
  // Shifting the 100 by 100 terrain by -50 puts the cart over its middle. The single cell weighs
  // mud at 0.8 against grass at 0.2, so mud is the texture looked up.
  ground->transform()->SetPosition({-50, 0, -50});
  auto* terrain = ground->AddComponent<Terrain>();
  terrain->size = {100, 10, 100};
  terrain->layers = {"grass", "mud"};
  terrain->SetAlphamap(1, 1, {0.2f, 0.8f});
  auto* collider = ground->AddComponent<TerrainCollider>();
  collider->sharedMaterial = MakeMaterial("Grass");
  ground->SetActive(true);
  SurfaceManager* table = MakeTable();
  table->physicMaterialSurface.push_back(
      MaterialEntry(MakeMaterial("Grass"), SurfaceManager::SurfaceType::OnRoad, true, false));
  SurfaceManager::TerrainSurface mud;
  mud.texture = "mud";
  mud.allowSkidmark = false;
  mud.isPenaltySurface = true;
  table->terrainSurfaceTypes.push_back(mud);
  Cart cart = MakeCart({0, 0.1f, 0});
  Seconds(0.5f);
  Wheels& w = cart.fx(2);
  EXPECT_EQ(w.currentTexture(), "mud");
  EXPECT_EQ(w.currentPhysicMaterial(), "Grass (Instance)");
  // The two entries disagree on both flags, so these values show the terrain entry has the final
  // say, while the material name is still recorded.
  EXPECT_FALSE(w.useSkidmarks());
  EXPECT_TRUE(w.wheelOnPenaltySurface);
}

// The surface's grip and rolling resistance reach the physics wheel; on off-road surfaces the
// tyre's own off-road grip and resistance share multiply them, on the road they do not.
TEST_F(WheelsTest, TheSurfaceSetsTheWheelsGripAndOffRoadTyresGripBetterOffRoad) {
  struct Case {
    SurfaceManager::SurfaceType type;
    float surfaceGrip, offRoadGrip, wheelGrip;
    float surfaceResistance, offRoadResistance, wheelResistance;
  };
  using Type = SurfaceManager::SurfaceType;
  // Off-road the factors multiply: grip 0.75 * 1.2 = 0.9 and resistance 0.05 * 0.4 = 0.02. On the
  // road the same tyre leaves 0.9 and 0.05 unchanged.
  for (Case c : {Case{Type::OffRoad, 0.75f, 1, 0.75f, 0.05f, 1, 0.05f},
                 Case{Type::OffRoad, 0.75f, 1.2f, 0.9f, 0.05f, 0.4f, 0.02f},
                 Case{Type::OnRoad, 0.9f, 1.2f, 0.9f, 0.05f, 0.4f, 0.05f},
                 Case{Type::OnRoad, 1, 1, 1, 0, 1, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.surfaceGrip << " x " << c.offRoadGrip);
    // Each case builds its own scene; without the reset, the previous case's table, ground and
    // cart would still be there beside the new ones.
    Runtime::Get().Reset();
    SurfaceManager* table = MakeTable();
    auto entry = MaterialEntry(MakeMaterial("Dirt"), c.type, false, false);
    entry.grip = c.surfaceGrip;
    entry.rollingResistance = c.surfaceResistance;
    table->physicMaterialSurface.push_back(entry);
    MakeGround("Ground", {0, 0, 0}, {50, 1, 50}, 0, MakeMaterial("Dirt"));
    Cart cart = MakeCart({0, 0.1f, 0});
    for (int i = 0; i < 4; ++i) {
      // Set after the cart has woken, so the wheels must read these values while running, not just
      // once at start-up.
      cart.fx(i).offRoadGrip = c.offRoadGrip;
      cart.fx(i).offRoadResistance = c.offRoadResistance;
    }
    Seconds(0.5f);
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(cart.wheels[i].wheel->grip, c.wheelGrip) << i;
      EXPECT_FLOAT_EQ(cart.wheels[i].wheel->rollingResistance, c.wheelResistance) << i;
    }
  }
}

TEST_F(WheelsTest, OffRoadForcesEffectsAboveFiveUnitsPerSecond) {
  SurfaceManager* table = MakeTable();
  table->physicMaterialSurface.push_back(
      MaterialEntry(MakeMaterial("Grass"), SurfaceManager::SurfaceType::OffRoad, false, false));
  MakeGround("Ground", {0, 0, 0}, {500, 1, 500}, 0, MakeMaterial("Grass"));
  Cart cart = MakeCart({0, 0.1f, 0});
  Seconds(0.5f);
  struct Case {
    float speed;
    bool forced;
  };
  // The limit is strict: exactly 5 forces nothing. The flag and the volume are reset for each
  // case, so what the run at 6 left behind cannot pass for a later result.
  for (auto [speed, forced] : {Case{6, true}, {5, false}, {0, false}}) {
    Wheels& w = cart.fx(0);
    w.shouldEmit = false;
    w.skidAudioSource()->volume = 0;
    cart.body->SetVelocity({0, 0, speed});
    // Called directly instead of stepping a frame, so no physics step can change the speed between
    // setting it and checking the outcome.
    w.Update();
    EXPECT_EQ(w.shouldEmit, forced) << speed;
    if (forced) {
      EXPECT_FLOAT_EQ(w.skidAudioSource()->volume, 0.5f) << speed;
    }
  }
}

TEST_F(WheelsTest, SkidMarksSoundAndTrailFollowShouldEmit) {
  SurfaceManager* table = MakeTable();
  table->physicMaterialSurface.push_back(
      MaterialEntry(MakeMaterial("Asphalt"), SurfaceManager::SurfaceType::OnRoad, true, false));
  // 4410 samples at 44100 Hz last 0.1 s, so a clip still playing after the half second of settling
  // must be looping.
  auto skid = AudioClip::Create("skid", std::vector<float>(4410, 0.1f), 1, 44100);
  table->physicMaterialSurface.back().skidSound = skid;
  auto* marks = SceneObject::Create("Skidmarks")->AddComponent<Skidmark>();
  MakeGround("Ground", {0, 0, 0}, {500, 1, 500}, 0, MakeMaterial("Asphalt"));
  Cart cart = MakeCart({0, 0.1f, 0});
  Seconds(0.5f);
  Wheels& w = cart.fx(1);
  // The matched surface's skid loop always runs; its volume makes it heard.
  EXPECT_EQ(w.skidAudioSource()->clip, skid);
  EXPECT_TRUE(w.skidAudioSource()->isPlaying());
  EXPECT_TRUE(w.skidAudioSource()->loop);
  EXPECT_FLOAT_EQ(w.skidAudioSource()->spatialBlend, 1);
  w.shouldEmit = true;
  cart.body->SetVelocity({0, 0, 20});
  Steps(1);
  EXPECT_GE(w.lastSkid(), 0);
  EXPECT_EQ(marks->skidmarks[static_cast<size_t>(w.lastSkid())].LastIndex, -1);
  int first = w.lastSkid();
  Steps(10);
  EXPECT_GT(w.lastSkid(), first);  // the trail grows as the cart moves on
  // The volume is the slip sum + 0.5; lift it to full to watch the fade.
  EXPECT_GE(w.skidAudioSource()->volume, 0.5f);
  w.skidAudioSource()->volume = 1;
  // Stops slipping: the trail breaks and the sound fades by one volume unit per second.
  w.shouldEmit = false;
  // The cart is still moving, but on an OnRoad surface speed alone does not set shouldEmit again,
  // so the false above holds.
  Steps(1);
  EXPECT_EQ(w.lastSkid(), -1);
  EXPECT_NEAR(w.skidAudioSource()->volume, 1 - kStep, 1e-5f);
  Seconds(0.5f);
  // By now 26 steps of 0.02 have passed since full volume: 1 - 0.52 = 0.48, which is 0.5 - kStep.
  // Another 50 steps would give -0.52, so the exact zero at the end shows that the fade is
  // clamped.
  EXPECT_NEAR(w.skidAudioSource()->volume, 0.5f - kStep, 1e-4f);
  Seconds(1);
  EXPECT_EQ(w.skidAudioSource()->volume, 0);
}

}  // namespace
}  // namespace apex
