// The showroom display animation: switched on when first enabled whatever the scene set, lamps on
// for two seconds and off for two, the read-outs counting up to about 100 and 1000 and back, the
// needles, steering wheel and front wheels following; and a model without front lamps, brake
// lamps or one of its front wheels animates what it has. The bundled vehicles carry it switched
// off, with every ref it animates in place, its needles those the vehicle model draws.
#include "vehicle/car_components.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/content/resources.h"
#include "platform/core/scene_object.h"
#include "platform/ui/ui_slider.h"
#include "platform/ui/ui_text.h"
#include "support/bundled_content.h"
#include "support/runtime_fixture.h"
#include "vehicle/vehicle_model.h"

namespace apex {
namespace {

/// An angle in degrees brought into -180..180.
float Signed(float deg) {
  deg = std::fmod(deg, 360.0f);
  if (deg > 180) deg -= 360;
  if (deg < -180) deg += 360;
  return deg;
}

class CarComponentsTest : public testing::RuntimeTest {
 protected:
  struct Model {
    CarComponents* display = nullptr;
    SceneObject *front = nullptr, *brake = nullptr;
    Transform *wheel = nullptr, *fl = nullptr, *fr = nullptr, *needle = nullptr;
    UIText *speed = nullptr, *rpm = nullptr;
    UISlider* bar = nullptr;
  };
  struct Parts {
    bool front = true, brake = true, steering = true, fl = true, fr = true;
  };

  /// A still model with the parts asked for, its display enabled after the scene's values.
  Model Make(Parts parts) {
    Model m;
    SceneObject* root = SceneObject::Create("Car", false);
    auto child = [root](const char* name) {
      return SceneObject::CreateIn(*root->scene(), name, root->transform(), true);
    };
    m.display = root->AddComponent<CarComponents>();
    if (parts.front) m.display->frontLightEffects = m.front = child("HeadLights");
    if (parts.brake) m.display->brakeEffects = m.brake = child("BrakeLights");
    if (parts.steering) m.display->steeringWheel = m.wheel = child("SteeringWheel")->transform();
    if (parts.fl) m.display->wheel_FL = m.fl = child("FL")->transform();
    if (parts.fr) m.display->wheel_FR = m.fr = child("FR")->transform();
    m.needle = child("Needle")->transform();
    m.needle->SetLocalEulerAngles({10, 20, 0});
    m.display->SpeedNeedle = m.needle;
    m.display->SpeedNeedleRotateRange = {0, -200};
    m.display->_NeedleSmoothing = 60;  // follows within a frame, so its angle can be read
    m.display->txtSpeed = m.speed = child("Speed")->AddComponent<UIText>();
    m.display->txtRPM = m.rpm = child("Rpm")->AddComponent<UIText>();
    m.display->sliderRPM = m.bar = child("Bar")->AddComponent<UISlider>();
    m.bar->maxValue = 5000;
    // What a scene might have saved; the first enable switches the display on regardless.
    m.display->blink = m.display->frontLightsOn = m.display->brakeEffectsOn = false;
    root->SetActive(true);
    return m;
  }
  static int Number(const UIText* t) { return std::stoi(t->text); }
};

TEST_F(CarComponentsTest, LampsBlinkEveryTwoSecondsAndTheReadOutsCountUpAndDown) {
  Model m = Make({});
  EXPECT_TRUE(m.display->blink);
  EXPECT_TRUE(m.display->frontLightsOn);
  EXPECT_TRUE(m.display->brakeEffectsOn);

  RunSeconds(1.0f);
  EXPECT_NEAR(Number(m.speed), 100, 3);
  EXPECT_NEAR(Number(m.rpm), 1000, 30);
  EXPECT_NEAR(m.bar->value(), 1000, 30);
  EXPECT_TRUE(m.front->activeSelf());
  EXPECT_TRUE(m.brake->activeSelf());
  // The needle sweeps about z towards its range's top, keeping its own x and y.
  Vector3 needle = m.needle->localEulerAngles();
  EXPECT_NEAR(Signed(needle.x), 10, 0.5f);
  EXPECT_NEAR(Signed(needle.y), 20, 0.5f);
  EXPECT_NEAR(Signed(needle.z), Signed(-200.0f * std::min(m.display->rotateNeedles(), 1.0f)), 1);
  // The steering wheel rolls one way, both front wheels steer the other.
  EXPECT_GT(Signed(m.wheel->localEulerAngles().z), 3);
  EXPECT_LT(Signed(m.fl->localEulerAngles().y), -3);
  EXPECT_NEAR(Signed(m.fr->localEulerAngles().y), Signed(m.fl->localEulerAngles().y), 0.01f);

  RunSeconds(1.5f);  // 2.5 s: the lamps went off at 2 s and the values count down
  EXPECT_FALSE(m.front->activeSelf());
  EXPECT_FALSE(m.brake->activeSelf());
  EXPECT_NEAR(Number(m.speed), 150, 4);

  RunSeconds(1.4f);  // 3.9 s: nearly back at nothing
  EXPECT_NEAR(Number(m.speed), 10, 4);
  EXPECT_FALSE(m.front->activeSelf());
  RunSeconds(0.3f);  // past 4 s the lamps are on again
  EXPECT_TRUE(m.front->activeSelf());
  EXPECT_TRUE(m.brake->activeSelf());
}

TEST_F(CarComponentsTest, AModelWithoutSomeOfItsPartsAnimatesWhatItHas) {
  struct Case {
    const char* name;
    Parts parts;
  };
  const Case cases[] = {
      {"no front lamps", {.front = false}},
      {"no brake lamps", {.brake = false}},
      {"no lamps at all", {.front = false, .brake = false}},
      {"no left front wheel", {.fl = false}},
      {"no right front wheel", {.fr = false}},
      {"no front wheels", {.fl = false, .fr = false}},
      {"no steering wheel", {.steering = false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Runtime::Get().Reset();
    Model m = Make(c.parts);
    RunSeconds(1.0f);
    EXPECT_NEAR(Number(m.speed), 100, 3) << "the read-outs run on";
    if (m.front) {
      EXPECT_TRUE(m.front->activeSelf());
    }
    if (m.brake) {
      EXPECT_TRUE(m.brake->activeSelf());
    }
    // Whichever front wheel there is steers, once there is a steering wheel to follow.
    for (Transform* w : {m.fl, m.fr}) {
      if (!w) continue;
      if (m.wheel)
        EXPECT_LT(Signed(w->localEulerAngles().y), -3);
      else
        EXPECT_NEAR(Signed(w->localEulerAngles().y), 0, 1e-3f);
    }
    RunSeconds(1.5f);
    if (m.front) {
      EXPECT_FALSE(m.front->activeSelf());
    }
    if (m.brake) {
      EXPECT_FALSE(m.brake->activeSelf());
    }
  }
}

// Hidden while the showroom shows another vehicle and shown again, the model blinks on; its
// first-enable switches are not set again.
TEST_F(CarComponentsTest, AModelHiddenAndShownAgainBlinksOn) {
  Model m = Make({});
  RunSeconds(1.0f);
  m.display->gameObject()->SetActive(false);
  RunSeconds(3.0f);
  m.display->blink = false;
  m.display->gameObject()->SetActive(true);
  EXPECT_FALSE(m.display->blink) << "only the first enable switches the display on";
  m.display->blink = true;
  bool lit = m.display->frontLightsOn;
  RunSeconds(2.1f);
  EXPECT_NE(m.display->frontLightsOn, lit);
  EXPECT_EQ(m.front->activeSelf(), m.display->frontLightsOn);
  RunSeconds(2.0f);
  EXPECT_EQ(m.display->frontLightsOn, lit) << "one routine, not two";
}

TEST_F(CarComponentsTest, TheBundledVehiclesCarryItSwitchedOffWithTheirLampsAndWheels) {
  Status ready = testing::UseBundledContent();
  ASSERT_TRUE(ready.ok()) << ready.error();
  struct Case {
    const char* path;
    bool car, headLamps;
  };
  for (Case c : {Case{"templates/vehicles/coupe", true, true},
                 Case{"templates/vehicles/hatch", true, true},
                 Case{"templates/vehicles/road_bike", false, true},
                 Case{"templates/vehicles/dirt_bike", false, false}}) {
    SCOPED_TRACE(c.path);
    SceneObject* source = Resources::LoadTemplate(c.path);
    ASSERT_NE(source, nullptr);
    auto* display = source->GetComponent<CarComponents>();
    ASSERT_NE(display, nullptr);
    EXPECT_FALSE(display->enabled()) << "a race leaves the lamps and wheels to the controller";
    EXPECT_TRUE(display->brakeEffects);
    EXPECT_EQ(static_cast<bool>(display->frontLightEffects), c.headLamps);
    EXPECT_EQ(static_cast<bool>(display->steeringWheel), c.car);
    EXPECT_EQ(static_cast<bool>(display->wheel_FL), c.car);
    EXPECT_EQ(static_cast<bool>(display->wheel_FR), c.car);
    // Both needles are the ones the model draws on its dials; they rest on the first mark and
    // sweep clockwise over the marks, clear of where read-back angles wrap.
    auto* model = source->GetComponent<VehicleModel>();
    ASSERT_NE(model, nullptr);
    struct Needle {
      Transform *turned, *drawn;
      Vector2 range;
    };
    for (Needle n : {Needle{display->SpeedNeedle.get(), model->speedNeedle.get(),
                            display->SpeedNeedleRotateRange},
                     Needle{display->RpmNeedle.get(), model->rpmNeedle.get(),
                            display->RpmNeedleRotateRange}}) {
      ASSERT_NE(n.turned, nullptr);
      EXPECT_EQ(n.turned, n.drawn);
      EXPECT_FLOAT_EQ(n.range.x, VehicleMeshes::kDialZero);
      EXPECT_LT(n.range.y, n.range.x);
      EXPECT_GE(n.range.y, VehicleMeshes::kDialFull);
      EXPECT_NEAR(n.turned->localEulerAngles().z, n.range.x, 0.01f);
    }
  }
  testing::ReleaseBundledContent();
}

}  // namespace
}  // namespace apex
