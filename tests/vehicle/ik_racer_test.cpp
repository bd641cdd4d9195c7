// The riders and drivers of the bundled vehicles: over a table of steering inputs their hands
// sit on the grips (or the steering wheel) and their feet on the footrests (or pedals) within a
// centimetre, the head turns towards the side steered to, the fingers close like the reference
// hands; and IKRacer's own rules (seat, the look target's slide, disabling, one missing target).
#include "vehicle/ik_racer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai/opponent_control.h"
#include "camera/child_camera_position.h"
#include "platform/animation/animator.h"
#include "platform/animation/humanoid_body.h"
#include "platform/animation/reference_hand.h"
#include "platform/content/resources.h"
#include "platform/core/scene_object.h"
#include "platform/physics/rigidbody.h"
#include "support/bundled_content.h"
#include "vehicle/car_controller.h"
#include "vehicle/motorbike_controller.h"
#include "vehicle_rig.h"

namespace apex {
namespace {

using B = HumanBodyBones;

constexpr const char* kTemplates[] = {"templates/vehicles/road_bike",
                                      "templates/vehicles/dirt_bike", "templates/vehicles/coupe",
                                      "templates/vehicles/hatch"};

class IKRacerTest : public testing::VehicleTest {
 protected:
  void SetUp() override {
    VehicleTest::SetUp();
    Status ready = testing::UseBundledContent();
    ASSERT_TRUE(ready.ok()) << ready.error();
  }
  void TearDown() override {
    testing::ReleaseBundledContent();
    VehicleTest::TearDown();
  }

  /// A copy of the template standing still in the air (kinematic, no driver), its rider posed
  /// every frame as if frames were drawn.
  IKRacer* Spawn(const char* path) {
    SceneObject* source = Resources::LoadTemplate(path);
    if (!source) return nullptr;
    vehicle = Object::Instantiate(source, {0, 5, 0}, Quaternion::identity());
    if (auto* body = vehicle->GetComponent<Rigidbody>()) body->isKinematic = true;
    if (auto* driver = vehicle->GetComponent<OpponentControl>()) driver->SetEnabled(false);
    IKRacer* racer = vehicle->GetComponentInChildren<IKRacer>();
    if (racer) racer->animator->cullingMode = AnimatorCullingMode::AlwaysAnimate;
    return racer;
  }
  void SetSteer(float steer) {
    if (auto* bike = vehicle->GetComponent<Motorbike_Controller>()) bike->steerInput = steer;
    if (auto* car = vehicle->GetComponent<Car_Controller>()) car->steerInput = steer;
  }
  /// Forward direction of the head bone's look in the vehicle's frame, flattened.
  float HeadYaw(IKRacer& racer) const {
    Transform* head = racer.animator->GetBoneTransform(B::Head);
    Vector3 f = vehicle->transform()->InverseTransformDirection(head->forward());
    return std::atan2(f.x, f.z) * 57.29578f;
  }

  SceneObject* vehicle = nullptr;
};

TEST_F(IKRacerTest, HandsAndFeetReachTheirTargetsAndTheHeadTurnsWithTheSteering) {
  for (const char* path : kTemplates) {
    SCOPED_TRACE(path);
    IKRacer* racer = Spawn(path);
    ASSERT_NE(racer, nullptr);
    ASSERT_TRUE(racer->animator->isHuman());
    float straightYaw = 0;
    for (float steer : {0.0f, -1.0f, -0.4f, 0.5f, 1.0f}) {
      SCOPED_TRACE("steer " + std::to_string(steer));
      SetSteer(steer);
      Seconds(2);  // the look target settles with a time constant of a third of a second
      Animator& a = *racer->animator;
      struct Reach {
        B bone;
        Transform* target;
      };
      for (const Reach& r : {Reach{B::LeftHand, racer->leftHandTarget.get()},
                             Reach{B::RightHand, racer->rightHandTarget.get()},
                             Reach{B::LeftFoot, racer->leftFootTarget.get()},
                             Reach{B::RightFoot, racer->rightFootTarget.get()}}) {
        ASSERT_NE(r.target, nullptr);
        float miss = Vector3::Distance(a.GetBoneTransform(r.bone)->position(), r.target->position());
        EXPECT_LT(miss, 0.01f) << HumanBoneName(r.bone);
      }
      float yaw = HeadYaw(*racer);
      if (steer == 0) straightYaw = yaw;
      if (steer <= -0.4f) {
        EXPECT_LT(yaw, straightYaw - 3) << "the head looks left";
      }
      if (steer >= 0.5f) {
        EXPECT_GT(yaw, straightYaw + 3) << "the head looks right";
      }
    }
    Object::Destroy(vehicle);
    Steps(1);
  }
}

TEST_F(IKRacerTest, TheFirstPersonViewpointLooksFromJustInFrontOfTheHelmet) {
  for (const char* path : kTemplates) {
    SCOPED_TRACE(path);
    IKRacer* racer = Spawn(path);
    ASSERT_NE(racer, nullptr);
    Seconds(1);
    Transform* eye = nullptr;
    for (ChildCameraPosition* c : vehicle->GetComponentsInChildren<ChildCameraPosition>())
      if (c->mode == CameraMode::FirstPerson) eye = c->transform();
    ASSERT_NE(eye, nullptr);
    Transform* helmet = racer->animator->GetBoneTransform(B::Head)->Find("Helmet");
    ASSERT_NE(helmet, nullptr);
    // The shell reaches about 0.15 m from its centre; the view starts past it, ahead of the
    // face and no higher than the top of the helmet.
    Vector3 local = vehicle->transform()->InverseTransformPoint(eye->position());
    Vector3 head = vehicle->transform()->InverseTransformPoint(helmet->position());
    float clear = Vector3::Distance(eye->position(), helmet->position());
    EXPECT_GT(clear, 0.17f);
    EXPECT_LT(clear, 0.4f);
    EXPECT_GT(local.z, head.z + 0.1f);
    EXPECT_LT(local.y, head.y + 0.15f);
    Object::Destroy(vehicle);
    Steps(1);
  }
}

TEST_F(IKRacerTest, FingersCopyTheReferenceHandsAndTheSeatIsKept) {
  IKRacer* racer = Spawn("templates/vehicles/road_bike");
  ASSERT_NE(racer, nullptr);
  racer->transform()->SetLocalPosition({3, 3, 3});
  Steps(2);
  EXPECT_EQ(racer->transform()->localPosition(), racer->seatPosition);
  Transform* rig = racer->animator->GetBoneTransform(B::LeftIndexIntermediate);
  Transform* ref = racer->leftHandRef->Find("LeftIndexProximal/LeftIndexIntermediate");
  ASSERT_NE(rig, nullptr);
  ASSERT_NE(ref, nullptr);
  EXPECT_LT(Quaternion::Angle(rig->localRotation(), ref->localRotation()), 0.01f);
  EXPECT_GT(Quaternion::Angle(Quaternion::identity(), rig->localRotation()), 30.0f)
      << "closed round the grip";
}

TEST_F(IKRacerTest, TheLookTargetSlidesFivePercentAFrameTowardsTheSteeredSide) {
  IKRacer* racer = Spawn("templates/vehicles/road_bike");
  ASSERT_NE(racer, nullptr);
  Transform* look = racer->driverLookTarget.get();
  ASSERT_NE(look, nullptr);
  const float rest = racer->initialDriverLookX;
  EXPECT_FLOAT_EQ(rest, look->localPosition().x);
  SetSteer(1);
  StepFrames(1, 1.0f / 60);
  EXPECT_NEAR(look->localPosition().x, rest + 0.05f, 1e-4f);
  StepFrames(1, 1.0f / 60);
  EXPECT_NEAR(look->localPosition().x, rest + 0.05f + 0.95f * 0.05f, 1e-4f);
}

TEST_F(IKRacerTest, DisablingReleasesTheHeadAndRightHandAndOneHandTargetGivesNoHandGoals) {
  IKRacer* racer = Spawn("templates/vehicles/coupe");
  ASSERT_NE(racer, nullptr);
  Animator& a = *racer->animator;
  Steps(1);
  EXPECT_FLOAT_EQ(a.lookAtWeight(), 1);
  EXPECT_FLOAT_EQ(a.GetIKPositionWeight(AvatarIKGoal::RightHand), 1);
  racer->enableIK = false;
  Steps(1);
  EXPECT_FLOAT_EQ(a.lookAtWeight(), 0);
  EXPECT_FLOAT_EQ(a.GetIKPositionWeight(AvatarIKGoal::RightHand), 0);
  EXPECT_FLOAT_EQ(a.GetIKRotationWeight(AvatarIKGoal::RightHand), 0);

  racer->enableIK = true;
  racer->leftHandTarget = nullptr;
  Steps(1);
  EXPECT_FLOAT_EQ(a.GetIKPositionWeight(AvatarIKGoal::RightHand), 0);
  EXPECT_FLOAT_EQ(a.GetIKPositionWeight(AvatarIKGoal::LeftHand), 0);
  EXPECT_FLOAT_EQ(a.GetIKPositionWeight(AvatarIKGoal::LeftFoot), 1);
}

TEST_F(IKRacerTest, AReferenceHandWithFewerFingersCopiesOnlyWhatBothHave) {
  IKRacer* racer = Spawn("templates/vehicles/road_bike");
  ASSERT_NE(racer, nullptr);
  Steps(1);
  // Cut the reference left hand down to its thumb: the copy must stop at the shorter list.
  Transform* ref = racer->leftHandRef.get();
  for (int i = ref->childCount() - 1; i >= 1; --i) Object::Destroy(ref->GetChild(i)->gameObject());
  Steps(1);
  ASSERT_EQ(ref->childCount(), 1);
  Steps(1);
  Transform* thumb = racer->animator->GetBoneTransform(B::LeftThumbDistal);
  Transform* refThumb = ref->Find("LeftThumbProximal/LeftThumbIntermediate/LeftThumbDistal");
  ASSERT_NE(refThumb, nullptr);
  EXPECT_LT(Quaternion::Angle(thumb->localRotation(), refThumb->localRotation()), 0.01f);
}

}  // namespace
}  // namespace apex
