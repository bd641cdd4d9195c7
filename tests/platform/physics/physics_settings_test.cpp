// Physics settings and material files (loading and refusals), contact materials at work,
// material instances, constraint fields in content, and type registration.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "physics_fixture.h"
#include "platform/core/layers.h"
#include "platform/core/type_info.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_material.h"
#include "platform/physics/register_physics_types.h"
#include "platform/physics/sphere_collider.h"

namespace apex {
namespace {

using testing::PhysicsTest;

// A file that cannot be opened leaves the text empty, so the trouble shows up at the parse, not at
// the read.
Json ReadContent(const std::string& relative) {
  std::ifstream in(std::string(APEX_TEST_CONTENT_DIR) + "/" + relative);
  std::stringstream text;
  text << in.rdbuf();
  return Json::parse(text.str());
}

// Adds nothing but the suite's name. The inherited SetUp and TearDown reset the physics settings,
// which the tests here change through static functions, so one test's layers or gravity do not
// reach the next.
class PhysicsSettingsTest : public PhysicsTest {};

TEST_F(PhysicsSettingsTest, BundledSettingsNameTheLayersAndTheIgnoredPairs) {
  Status s =
      Physics::LoadSettings(ReadContent("settings/physics.json"), "content/settings/physics.json");
  ASSERT_TRUE(s) << s.error();
  int ignore = Layers::NameToLayer("IgnoreCollision");
  int ground = Layers::NameToLayer("Ground");
  int water = Layers::NameToLayer("Water");
  int fallback = Layers::NameToLayer("Default");
  // These stop the test on failure because a name that is not found gives -1, which would then be
  // used as a layer index below.
  ASSERT_GE(ignore, 0);
  ASSERT_GE(ground, 0);
  ASSERT_GE(water, 0);
  ASSERT_EQ(fallback, 0);
  // The pair is asked for in both orders, because ignoring must be symmetric however the file
  // lists it.
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(ignore, fallback));
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(fallback, ignore));
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(ignore, ignore));
  // Objects on the ignoring layer must still rest on the ground, so this pair has to stay enabled.
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(ignore, ground));
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(fallback, fallback));
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(fallback, ground));
  EXPECT_EQ(Physics::gravity, Vector3(0, -9.81f, 0));
}

TEST_F(PhysicsSettingsTest, RefusedFilesNameTheFileAndPathAndChangeNothing) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Builds L0 to L32, 33 names and one over the limit. The string has to outlive the loop below,
  // because its case keeps only the c_str() pointer.
  std::string many = "{\"layers\": [";
  for (int i = 0; i < 33; ++i) many += std::string(i ? "," : "") + "\"L" + std::to_string(i) + "\"";
  many += "]}";
  for (const Case& c : {
           Case{"[1, 2]", "p.json: expected an object, got array"},
           Case{R"({"gravity": [0, "down", 0]})",
                "p.json: /gravity/1: expected number, got string \"down\""},
           Case{R"({"gravity": [0, -9.81]})", "p.json: /gravity: expected 3 numbers, got 2"},
           Case{R"({"layers": "Default"})",
                "p.json: /layers: expected array, got string \"Default\""},
           Case{R"({"layers": ["Default", 1]})",
                "p.json: /layers/1: expected string, got integer 1"},
           Case{R"({"layers": ["A", "B", "A"]})", "p.json: /layers/2: duplicate layer name \"A\""},
           Case{many.c_str(), "p.json: /layers: at most 32 layers, got 33"},
           Case{R"({"ignoreCollisions": [["Default"]]})",
                "p.json: /ignoreCollisions/0: expected a pair of layer names, got array"},
           Case{R"({"ignoreCollisions": [["Default", "Nope"]]})",
                "p.json: /ignoreCollisions/0/1: unknown layer \"Nope\""},
           Case{R"({"layers": ["Default", "Cars"], "ignoreCollisions": [["Ground", "Cars"]]})",
                "p.json: /ignoreCollisions/0/0: unknown layer \"Ground\""},
           Case{R"({"colours": 1})", "p.json: /colours: unknown field"},
       }) {
    // The second argument is just the label put in front of messages; no file of that name is
    // read.
    Status s = Physics::LoadSettings(Json::parse(c.json), "p.json");
    ASSERT_FALSE(s) << c.json;
    EXPECT_EQ(s.error(), c.message);
    // Ground at 8 and the ignored pair 9 and 0 are the state from before the load. Checking after
    // each case catches a loader that applies fields as it reads them: the case with layers
    // "Default" and "Cars" has a valid layer list and fails only at its pairs, so applying early
    // would already have lost Ground.
    EXPECT_EQ(Layers::NameToLayer("Ground"), 8) << "names untouched after: " << c.json;
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 0)) << "matrix untouched after: " << c.json;
    EXPECT_EQ(Physics::gravity, Vector3(0, -9.81f, 0));
  }
}

TEST_F(PhysicsSettingsTest, ASettingsFileRenamesLayersAndReplacesTheMatrix) {
  // The empty third name keeps its slot, so "Track" lands on layer 3 and not 2. Pairs are resolved
  // against the names in this same file.
  Status s = Physics::LoadSettings(
      Json::parse(R"({"gravity": [0, -5, 0], "layers": ["Default", "Cars", "", "Track"],
                      "ignoreCollisions": [["Cars", "Cars"]]})"),
      "p.json");
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(Layers::NameToLayer("Cars"), 1);
  EXPECT_EQ(Layers::NameToLayer("Track"), 3);
  // The list replaces the old names instead of merging with them, so Ground is no longer found.
  EXPECT_EQ(Layers::NameToLayer("Ground"), -1);
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(1, 1));
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(1, 0));
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(9, 0)) << "the old pairs are gone";
  EXPECT_EQ(Physics::gravity.y, -5);
  // Nothing lies under the body, so one step from rest gives gravity times the step: -5 * 0.02 =
  // -0.1 m/s.
  Rigidbody* ball = BoxBody("Ball", {0, 0, 0});
  Steps(1);
  EXPECT_NEAR(ball->velocity().y, -5 * kStep, 1e-5f) << "worlds use the loaded gravity";
}

TEST_F(PhysicsSettingsTest, MaterialFilesLoadWithChecks) {
  auto mud = PhysicsMaterial::LoadJson(
      Json::parse(R"({"name": "Mud", "dynamicFriction": 0.4, "staticFriction": 0.5,
                      "bounciness": 0.1})"),
      "content/materials/Mud.physmat.json");
  ASSERT_TRUE(mud) << mud.error();
  EXPECT_EQ(mud.value()->name, "Mud");
  EXPECT_FLOAT_EQ(mud.value()->dynamicFriction, 0.4f);
  EXPECT_FLOAT_EQ(mud.value()->staticFriction, 0.5f);
  EXPECT_FLOAT_EQ(mud.value()->bounciness, 0.1f);
  // With no name in the file, the name comes from the path, without its folder and the whole
  // ".physmat.json" ending; missing numbers keep their defaults.
  auto unnamed = PhysicsMaterial::LoadJson(Json::object(), "content/materials/Grass.physmat.json");
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(unnamed.value()->name, "Grass");
  EXPECT_FLOAT_EQ(unnamed.value()->dynamicFriction, 0.6f);

  struct Case {
    const char* json;
    const char* message;
  };
  for (const Case& c : {
           Case{"[]", "m.physmat.json: expected an object, got array"},
           Case{R"({"bounciness": 1.5})",
                "m.physmat.json: /bounciness: must be between 0 and 1, got 1.5"},
           Case{R"({"dynamicFriction": -1})",
                "m.physmat.json: /dynamicFriction: must not be negative, got -1"},
           Case{R"({"staticFriction": "high"})",
                "m.physmat.json: /staticFriction: expected number, got string \"high\""},
           Case{R"({"name": 3})", "m.physmat.json: /name: expected string, got integer 3"},
           Case{R"({"friction": 1})", "m.physmat.json: /friction: unknown field"},
       }) {
    // Each case breaks one rule, and the message must give the label, the path of the offending
    // field and the value or type found.
    auto r = PhysicsMaterial::LoadJson(Json::parse(c.json), "m.physmat.json");
    ASSERT_FALSE(r) << c.json;
    EXPECT_EQ(r.error(), c.message);
  }

  // Each bundled file must load without errors and carry the name it is filed under.
  for (const char* name : {"Asphalt", "Grass", "Mud", "Default"}) {
    std::string file = std::string("materials/") + name + PhysicsMaterial::kFileExtension;
    auto bundled = PhysicsMaterial::LoadJson(ReadContent(file), file);
    ASSERT_TRUE(bundled) << bundled.error();
    EXPECT_EQ(bundled.value()->name, name);
  }
}

TEST_F(PhysicsSettingsTest, ContactFrictionAndBouncinessAreTheAveragesOfBothMaterials) {
  // Static and dynamic friction are set alike, so the expected speed depends on one coefficient.
  auto make = [](float friction, float bounce) {
    auto m = std::make_shared<PhysicsMaterial>();
    m->dynamicFriction = m->staticFriction = friction;
    m->bounciness = bounce;
    return m;
  };
  struct Case {
    float boxFriction, groundFriction;
    float speedAfterOneSecond;  // 5 m/s minus mu * g * 1 s, at least 0
  };
  // Averages worked through: 0 and 0.6 give 0.3, so the box loses 0.3 * 9.81 = 2.94 m/s in a
  // second and keeps about 2.06. With 0.6 on both sides it would lose 5.89, more than its 5 m/s,
  // so it stops.
  for (Case c : {Case{0, 0, 5}, Case{0, 0.6f, 5 - 0.3f * 9.81f}, Case{0.6f, 0.6f, 0}}) {
    // Clears the ground and box of the case before, which would otherwise still be standing in the
    // same place.
    Runtime::Get().Reset();
    StaticBox("Ground", {0, -0.5f, 0}, {400, 1, 400})->sharedMaterial = make(c.groundFriction, 0);
    Rigidbody* box = BoxBody("Box", {0, 0.5f, 0});
    box->GetComponent<BoxCollider>()->sharedMaterial = make(c.boxFriction, 0);
    // Ten steps let the contact settle before the push; the 50 after it are the one second the
    // expected speeds assume.
    Steps(10);
    box->SetVelocity({5, 0, 0});
    Steps(50);
    EXPECT_NEAR(box->velocity().x, c.speedAfterOneSecond, 0.05f)
        << c.boxFriction << " on " << c.groundFriction;
  }
  Runtime::Get().Reset();
  StaticBox("Ground", {0, -0.5f, 0}, {40, 1, 40})->sharedMaterial = make(0.6f, 1);
  SceneObject* o = SceneObject::Create("Ball");
  o->transform()->SetPosition({0, 3, 0});
  o->AddComponent<SphereCollider>()->sharedMaterial = make(0.6f, 1);
  o->AddComponent<Rigidbody>();
  // Falling even the full 3 m takes under 0.8 s, so after 45 steps (0.9 s) the ball has hit the
  // ground. Measuring earlier would count the drop height itself and pass without a bounce.
  Steps(45);  // about the first impact
  float highest = 0;
  // 1.2 s more is long enough to take in the top of the rebound.
  for (int i = 0; i < 60; ++i) {
    Steps(1);
    highest = std::max(highest, o->transform()->position().y);
  }
  EXPECT_GT(highest, 2.3f) << "a fully bouncy pair bounces back up";
}

TEST_F(PhysicsSettingsTest, MaterialInstancesBelongToOneCollider) {
  auto mud = std::make_shared<PhysicsMaterial>();
  mud->name = "Mud";
  BoxCollider* a = StaticBox("A", {0, 0, 0}, {1, 1, 1});
  BoxCollider* b = StaticBox("B", {5, 0, 0}, {1, 1, 1});
  BoxCollider* none = StaticBox("None", {9, 0, 0}, {1, 1, 1});
  a->sharedMaterial = b->sharedMaterial = mud;
  // Asking for an instance where there is no shared material gives null; no default is made up.
  EXPECT_EQ(none->material(), nullptr);
  // Has to come before the first material() call on this collider: until then the shared material
  // is the one in effect.
  EXPECT_EQ(a->effectiveMaterial(), mud.get());
  // The first call copies the shared material for this collider alone; later calls return that
  // same copy.
  PhysicsMaterial* own = a->material();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->name, "Mud (Instance)");
  EXPECT_EQ(a->material(), own) << "made once";
  own->dynamicFriction = 0.1f;
  // Changing the copy leaves the shared original at its default of 0.6, so b, which still uses the
  // original, is unaffected.
  EXPECT_FLOAT_EQ(mud->dynamicFriction, 0.6f);
  EXPECT_EQ(b->effectiveMaterial(), mud.get());
  // A cloned collider gets its own instance, not a's. It starts from a's changed values, hence
  // 0.1, and the name does not gain a second "(Instance)".
  auto* copy = Object::Instantiate(a);
  EXPECT_NE(copy->material(), own);
  EXPECT_EQ(copy->material()->name, "Mud (Instance)");
  EXPECT_FLOAT_EQ(copy->material()->dynamicFriction, 0.1f);
}

/// Enough of a loader for fields without refs or assets.
class NoLoadContext : public LoadContext {
 public:
  // References are dropped silently, while an asset request returns an error, so a field that
  // unexpectedly wants an asset fails its case.
  void DeferRef(const Json&, const std::string&, RefRequest) override {}
  Result<std::shared_ptr<Asset>> LoadAsset(const Json&, std::string_view,
                                           const std::string& path) override {
    return Error{path + ": no assets here"};
  }
};

TEST_F(PhysicsSettingsTest, ConstraintsLoadFromFlagsNamesAndLists) {
  // The lookups below need the types registered first. Another test here registers them too, so a
  // repeated call in one process has to work.
  RegisterPhysicsTypes();
  const TypeInfo* type = TypeRegistry::Find("Rigidbody");
  ASSERT_NE(type, nullptr);
  // Loads through the field's registered loader, the way content reaches it, instead of assigning
  // the member directly.
  const FieldInfo* field = type->FindField("constraints");
  ASSERT_NE(field, nullptr);
  NoLoadContext ctx;
  struct Case {
    const char* json;
    RigidbodyConstraints expected;
    // Null means the load must succeed; otherwise it is the exact message, and the expected flags
    // are not looked at.
    const char* error;
  };
  using RC = RigidbodyConstraints;
  // One field accepts three forms: a number of combined flags, a single name, or a list of names.
  // 80 is 64 + 16, the two rotation flags together, while 1 matches no constraint and is refused.
  // In a list the index joins the path, as in "/c/0".
  for (const Case& c : {
           Case{"80", RC::FreezeRotationX | RC::FreezeRotationZ, nullptr},
           Case{R"("FreezeRotationZ")", RC::FreezeRotationZ, nullptr},
           Case{R"(["FreezePositionY", "FreezeRotation"])",
                RC::FreezePositionY | RC::FreezeRotation, nullptr},
           Case{"1", RC::None, "/c: constraint flags 1 are out of range"},
           Case{R"("Spin")", RC::None, "/c: unknown constraint \"Spin\""},
           Case{"[2]", RC::None, "/c/0: expected constraint name, got integer 2"},
       }) {
    // A new body for each case, so flags loaded by one case cannot make the next one pass.
    Rigidbody rb;
    Status s = field->load(&rb, Json::parse(c.json), ctx, "/c");
    if (c.error) {
      ASSERT_FALSE(s) << c.json;
      EXPECT_EQ(s.error(), c.error);
    } else {
      ASSERT_TRUE(s) << s.error();
      EXPECT_EQ(rb.constraints, c.expected) << c.json;
    }
  }
}

TEST_F(PhysicsSettingsTest, EveryPhysicsComponentIsRegisteredByName) {
  // Repeated here so that the test also works when run alone.
  RegisterPhysicsTypes();
  for (const char* name :
       {"Rigidbody", "Collider", "BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider",
        "TerrainCollider", "Terrain", "PhysicsWheel"})
    EXPECT_NE(TypeRegistry::Find(name), nullptr) << name;
  const TypeInfo* box = TypeRegistry::Find("BoxCollider");
  EXPECT_NE(box->FindField("size"), nullptr);
  EXPECT_NE(box->FindField("material"), nullptr) << "base fields load with the box";
  EXPECT_NE(box->FindField("isTrigger"), nullptr);
  // The abstract base is still registered and can be looked up, but has no factory, so code that
  // creates components by name must check create for null.
  EXPECT_EQ(TypeRegistry::Find("Collider")->create, nullptr) << "abstract";
}

}  // namespace
}  // namespace apex
