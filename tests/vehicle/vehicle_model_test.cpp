// The bundled vehicles' generated looks: nothing is made where frames are not drawn; where they
// are, each vehicle gets its body, glass, trim, lamps and a tyre and rim on every visual wheel,
// each part one mesh of one material, sized by the vehicle's measures and hung where the
// controller moves it (brake lamps in the brake-light group, the fork on the handlebars), and
// two dials with their needles.
#include "vehicle/vehicle_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "ai/opponent_control.h"
#include "platform/content/resources.h"
#include "platform/core/mathf.h"
#include "platform/core/scene_object.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/graphics.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "support/bundled_content.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_dials.h"
#include "vehicle/vehicle_math.h"
#include "vehicle_rig.h"

namespace apex {
namespace {

struct Kind {
  const char* path;
  bool car;
  int wheels;
  bool headLamps;
};
constexpr Kind kKinds[] = {{"templates/vehicles/coupe", true, 4, true},
                           {"templates/vehicles/hatch", true, 4, true},
                           {"templates/vehicles/road_bike", false, 2, true},
                           {"templates/vehicles/dirt_bike", false, 2, false}};

class VehicleModelTest : public testing::VehicleTest {
 protected:
  void SetUp() override {
    VehicleTest::SetUp();
    Status ready = testing::UseBundledContent();
    ASSERT_TRUE(ready.ok()) << ready.error();
  }
  void TearDown() override {
    Graphics::active = false;
    testing::ReleaseBundledContent();
    VehicleTest::TearDown();
  }
  SceneObject* Spawn(const char* path) {
    SceneObject* source = Resources::LoadTemplate(path);
    if (!source) return nullptr;
    SceneObject* v = Object::Instantiate(source, {0, 5, 0}, Quaternion::identity());
    if (auto* body = v->GetComponent<Rigidbody>()) body->isKinematic = true;
    if (auto* driver = v->GetComponent<OpponentControl>()) driver->SetEnabled(false);
    return v;
  }
  static SceneObject* Child(Transform* t, const char* name) {
    if (!t) return nullptr;
    for (int i = 0; i < t->childCount(); ++i)
      if (t->GetChild(i)->gameObject()->name == name) return t->GetChild(i)->gameObject();
    return nullptr;
  }
  /// Bounds of an object's mesh in the vehicle's space.
  static void Bounds(const SceneObject& part, const SceneObject& vehicle, Vector3& lo, Vector3& hi) {
    const Mesh& mesh = *part.GetComponent<MeshFilter>()->mesh;
    lo = Vector3::one() * 1e9f;
    hi = Vector3::one() * -1e9f;
    for (const Vector3& v : mesh.vertices) {
      Vector3 p = vehicle.transform()->InverseTransformPoint(part.transform()->TransformPoint(v));
      lo = Vector3::Min(lo, p);
      hi = Vector3::Max(hi, p);
    }
  }
};

TEST_F(VehicleModelTest, NothingIsMadeWhereNoFrameIsDrawn) {
  Graphics::active = false;
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.path);
    SceneObject* v = Spawn(k.path);
    ASSERT_NE(v, nullptr);
    Steps(3);
    auto* model = v->GetComponent<VehicleModel>();
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->built());
    EXPECT_EQ(v->GetComponent<VehicleDials>(), nullptr) << "nothing turns needles headless";
    for (MeshFilter* f : v->GetComponentsInChildren<MeshFilter>(true))
      EXPECT_TRUE(f->gameObject()->name != "Paint" && f->gameObject()->name != "Tyre" &&
                  f->gameObject()->name != "Rim")
          << f->gameObject()->name;
  }
}

TEST_F(VehicleModelTest, EachVehicleGetsItsPartsOneMeshPerMaterial) {
  Graphics::active = true;
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.path);
    SceneObject* v = Spawn(k.path);
    ASSERT_NE(v, nullptr);
    auto* model = v->GetComponent<VehicleModel>();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(model->built());
    Transform* body = model->body.get();
    ASSERT_NE(body, nullptr);
    for (const char* part : {"Paint", "Trim"}) {
      SceneObject* o = Child(body, part);
      ASSERT_NE(o, nullptr) << part;
      EXPECT_GT(o->GetComponent<MeshFilter>()->mesh->triangles.size(), 300u) << part;
    }
    EXPECT_EQ(Child(body, "Glass") != nullptr, k.path != std::string("templates/vehicles/dirt_bike"));
    // The lit lamps hang in the groups that are shown while they are lit: the controller's
    // brake-light group, the display's head-lamp group.
    auto* controller = v->GetComponent<VehicleController>();
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(controller->brakelightGroup);
    EXPECT_NE(Child(controller->brakelightGroup->transform(), "Glow"), nullptr);
    if (k.headLamps) {
      ASSERT_TRUE(model->headLights);
      EXPECT_NE(Child(model->headLights->transform(), "Glow"), nullptr);
    }
    if (!k.car) {
      EXPECT_NE(Child(model->frontEnd.get(), "FrontEnd"), nullptr) << "the fork";
    }
    if (k.car) {
      EXPECT_NE(Child(model->steeringWheel.get(), "Rim"), nullptr) << "the steering wheel";
    }

    // Two dials: each face joins the mesh of the part its needle hangs on (the bars' front end
    // on a motorbike, the body's trim on a car) round the needle's pivot; a needle on each.
    SceneObject* faces = k.car ? Child(body, "Trim") : Child(model->frontEnd.get(), "FrontEnd");
    ASSERT_NE(faces, nullptr);
    for (Transform* needle : {model->speedNeedle.get(), model->rpmNeedle.get()}) {
      ASSERT_NE(needle, nullptr);
      EXPECT_NE(Child(needle, "Needle"), nullptr);
      int aroundPivot = 0;
      for (const Vector3& p : faces->GetComponent<MeshFilter>()->mesh->vertices)
        if ((faces->transform()->TransformPoint(p) - needle->position()).magnitude() <
            model->dialRadius * 1.1f)
          ++aroundPivot;
      EXPECT_GT(aroundPivot, 100);
    }

    // Every visual wheel: a tyre of the wheel's radius round its axle, and a rim.
    ASSERT_EQ(static_cast<int>(model->wheels.size()), k.wheels);
    for (const Ref<Transform>& w : model->wheels) {
      SceneObject* tyre = Child(w.get(), "Tyre");
      SceneObject* rim = Child(w.get(), "Rim");
      ASSERT_NE(tyre, nullptr);
      ASSERT_NE(rim, nullptr);
      Vector3 lo, hi;
      tyre->GetComponent<MeshFilter>()->mesh->GetBounds(lo, hi);
      EXPECT_NEAR(hi.y, model->wheelRadius, 0.01f);
      EXPECT_NEAR(hi.z, model->wheelRadius, 0.01f);
      EXPECT_NEAR(hi.x - lo.x, model->wheelWidth, 0.01f);
      const Mesh& rimMesh = *rim->GetComponent<MeshFilter>()->mesh;
      rimMesh.GetBounds(lo, hi);
      EXPECT_LT(hi.y, model->wheelRadius) << "the rim sits inside the tyre";
      if (k.car) {
        // A car's rims show their spokes and hub outwards on both sides.
        float side = v->transform()->InverseTransformPoint(w->position()).x;
        float meanX = 0;
        for (const Vector3& p : rimMesh.vertices) meanX += p.x;
        meanX /= static_cast<float>(rimMesh.vertices.size());
        EXPECT_GT(side > 0 ? meanX : -meanX, 0.01f);
      }
    }

    // A handful of draws: one renderer per part and material, not one per shape; the dial
    // faces add none.
    std::set<std::pair<const Transform*, const Material*>> seen;
    int renderers = 0;
    for (MeshRenderer* r : v->GetComponentsInChildren<MeshRenderer>(true)) {
      ++renderers;
      EXPECT_TRUE(seen.insert({r->transform()->parent(), r->sharedMaterial()}).second)
          << "two meshes of one material under " << r->transform()->parent()->gameObject()->name;
    }
    EXPECT_LE(renderers, k.car ? 18 : 14) << "the two needles are a renderer each";
  }
}

TEST_F(VehicleModelTest, BodiesFitTheVehiclesMeasures) {
  Graphics::active = true;
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.path);
    SceneObject* v = Spawn(k.path);
    ASSERT_NE(v, nullptr);
    auto* model = v->GetComponent<VehicleModel>();
    ASSERT_TRUE(model && model->built());
    Vector3 lo, hi;
    Bounds(*Child(model->body.get(), "Paint"), *v, lo, hi);
    VehicleMeasures m = model->Measures();
    if (k.car) {
      EXPECT_NEAR(hi.z - lo.z, m.length, 0.05f);
      EXPECT_NEAR(hi.x, -lo.x, 0.01f) << "left and right alike";
      EXPECT_LT(hi.x - lo.x, m.width + 0.3f) << "the body and its mirrors";
      EXPECT_NEAR(hi.y, m.roofHeight, 0.05f);
      EXPECT_GT(lo.y, 0.25f) << "clear of the road";
    } else {
      EXPECT_LT(hi.z, m.frontAxleZ + m.wheelRadius + 0.2f);
      EXPECT_GT(lo.z, m.rearAxleZ - m.wheelRadius - 0.2f);
      EXPECT_LT(hi.x - lo.x, 0.7f);
      EXPECT_GT(lo.y, m.axleHeight) << "above the axles";
    }
    // The wheels' measures come from where the visual wheels stand.
    EXPECT_GT(m.frontAxleZ, 0.5f);
    EXPECT_LT(m.rearAxleZ, -0.5f);
    EXPECT_NEAR(m.axleHeight, model->wheelRadius, 0.01f);
  }
}

TEST(VehicleDialsShares, SpeedAgainstTopSpeedAndRevsWithinTheGear) {
  struct Case {
    float speed, top, share;
  };
  for (auto [speed, top, share] : {Case{0, 150, 0}, Case{75, 150, 0.5f}, Case{150, 150, 1},
                                   Case{190, 150, 1}, Case{50, 0, 0}})
    EXPECT_FLOAT_EQ(VehicleDials::SpeedShare(speed, top), share) << speed << " of " << top;
  std::vector<float> gears;
  VehicleMath::BuildGearSpeeds(gears, 6, 150);  // 0, 25, 50, 75, 100, 210
  struct Rev {
    float speed;
    int gear;
    float share;
  };
  for (auto [speed, gear, share] : {Rev{0, 1, 0.1f}, Rev{12.5f, 1, 0.55f}, Rev{25, 1, 1},
                                    Rev{25, 2, 0.55f}, Rev{40, 1, 1}, Rev{105, 5, 0.55f}})
    EXPECT_NEAR(VehicleDials::RevShare(speed, gears, gear), share, 1e-5f)
        << speed << " in gear " << gear;
  EXPECT_FLOAT_EQ(VehicleDials::NeedleAngle(0), VehicleMeshes::kDialZero);
  EXPECT_FLOAT_EQ(VehicleDials::NeedleAngle(1), VehicleMeshes::kDialFull);
}

// Where frames are drawn the needles read the vehicle: at rest the speed needle sits on the
// dial's first mark and the rev needle at idle; at half the top speed, in the gear for it, they
// stand where the readings put them.
TEST_F(VehicleModelTest, TheDialsShowTheVehiclesSpeedAndRevs) {
  Graphics::active = true;
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.path);
    SceneObject* v = Spawn(k.path);
    ASSERT_NE(v, nullptr);
    Steps(2);
    auto* dials = v->GetComponent<VehicleDials>();
    auto* controller = v->GetComponent<VehicleController>();
    ASSERT_NE(dials, nullptr);
    ASSERT_EQ(dials->controller.get(), controller);
    Transform* speed = dials->speedNeedle.get();
    Transform* revs = dials->rpmNeedle.get();
    ASSERT_NE(speed, nullptr);
    ASSERT_NE(revs, nullptr);
    auto off = [](Transform* needle, float z) {
      return std::fabs(Mathf::DeltaAngle(needle->localEulerAngles().z, z));
    };
    EXPECT_LT(off(speed, VehicleDials::NeedleAngle(0)), 1.0f);
    EXPECT_LT(off(revs, VehicleDials::NeedleAngle(0.1f)), 1.0f);

    // Readings held still while the needles catch up (the body stands, so no tick runs).
    controller->currentSpeed = controller->topspeedCache * 0.5f;
    int gear = 1;
    for (int i = 0; i < 10; ++i)
      gear = VehicleMath::ShiftGear(gear, controller->currentSpeed, controller->gearSpeeds, true);
    controller->currentGear = gear;
    for (int i = 0; i < 200; ++i) dials->LateUpdate();
    EXPECT_LT(off(speed, VehicleDials::NeedleAngle(0.5f)), 1.0f);
    const float rev =
        VehicleDials::RevShare(controller->currentSpeed, controller->gearSpeeds, gear);
    EXPECT_GT(rev, 0.3f);
    EXPECT_LT(off(revs, VehicleDials::NeedleAngle(rev)), 1.0f);
  }
}

}  // namespace
}  // namespace apex
