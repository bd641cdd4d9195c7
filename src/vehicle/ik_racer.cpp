// The rider's pose: seat and look target each frame, hand and foot goals in the animator's
// inverse-kinematics pass, and the finger copy after it.
#include "vehicle/ik_racer.h"

#include <algorithm>

#include "platform/core/mathf.h"
#include "platform/core/presentation.h"
#include "platform/core/time.h"
#include "platform/render/graphics.h"

namespace apex {

IKRacer::IKRacer(const IKRacer& other)
    : Component(other),
      AnimatorIKHandler(other),
      animator(other.animator),
      enableIK(other.enableIK),
      car_controller(other.car_controller),
      bike_controller(other.bike_controller),
      pcar_controller(other.pcar_controller),
      rightHandTarget(other.rightHandTarget),
      leftHandTarget(other.leftHandTarget),
      leftFootTarget(other.leftFootTarget),
      rightFootTarget(other.rightFootTarget),
      driverLookTarget(other.driverLookTarget),
      seatPosition(other.seatPosition),
      leftHandRef(other.leftHandRef),
      rightHandRef(other.rightHandRef),
      initialDriverLookX(other.initialDriverLookX),
      steer(other.steer) {}  // the bone lists are gathered again from the copy's own bones

void IKRacer::Reflect(TypeBuilder<IKRacer>& t) {
  t.Field("animator", &IKRacer::animator)
      .Field("enableIK", &IKRacer::enableIK)
      .Field("car_controller", &IKRacer::car_controller)
      .Field("bike_controller", &IKRacer::bike_controller)
      .Field("pcar_controller", &IKRacer::pcar_controller)
      .Field("rightHandTarget", &IKRacer::rightHandTarget)
      .Field("leftHandTarget", &IKRacer::leftHandTarget)
      .Field("leftFootTarget", &IKRacer::leftFootTarget)
      .Field("rightFootTarget", &IKRacer::rightFootTarget)
      .Field("driverLookTarget", &IKRacer::driverLookTarget)
      .Field("seatPosition", &IKRacer::seatPosition)
      .Field("leftHandRef", &IKRacer::leftHandRef)
      .Field("rightHandRef", &IKRacer::rightHandRef)
      .Field("initialDriverLookX", &IKRacer::initialDriverLookX);
}

void IKRacer::Awake() {
  animator = GetComponent<Animator>();
  Transform* root = transform()->root();
  if (auto* car = root->gameObject()->GetComponent<Car_Controller>()) car_controller = car;
  if (auto* bike = root->gameObject()->GetComponent<Motorbike_Controller>())
    bike_controller = bike;
  if (auto* pcar = root->gameObject()->GetComponent<CarPhysicsController>())
    pcar_controller = pcar;
  if (Transform* look = driverLookTarget.get()) initialDriverLookX = look->localPosition().x;
}

void IKRacer::Update() {
  if (!Presentation::enabled) return;  // the rider's pose only shows
  transform()->SetLocalPosition(seatPosition);
  // The last controller found wins: car, then motorbike, then the package car.
  if (Car_Controller* car = car_controller.get()) steer = car->steerInput;
  if (Motorbike_Controller* bike = bike_controller.get()) steer = bike->steerInput;
  if (CarPhysicsController* pcar = pcar_controller.get()) steer = pcar->steerInput;
  if (Transform* look = driverLookTarget.get()) {
    Vector3 p = look->localPosition();
    look->SetLocalPosition(Vector3::Lerp(p, {initialDriverLookX + steer, p.y, p.z},
                                         Mathf::Clamp01(Time::deltaTime * 3)));
  }
}

void IKRacer::OnAnimatorIK(int /*layerIndex*/) {
  Animator* a = animator.get();
  if (!a) return;
  if (!enableIK) {
    a->SetIKPositionWeight(AvatarIKGoal::RightHand, 0);
    a->SetIKRotationWeight(AvatarIKGoal::RightHand, 0);
    a->SetLookAtWeight(0);
    return;
  }
  if (Transform* look = driverLookTarget.get()) {
    a->SetLookAtWeight(1);
    a->SetLookAtPosition(look->position());
  }
  if (rightHandTarget && leftHandTarget) {
    for (auto [goal, target] : {std::pair{AvatarIKGoal::RightHand, rightHandTarget.get()},
                                std::pair{AvatarIKGoal::LeftHand, leftHandTarget.get()}}) {
      a->SetIKPositionWeight(goal, 1);
      a->SetIKRotationWeight(goal, 1);
      a->SetIKPosition(goal, target->position());
      a->SetIKRotation(goal, target->rotation());
    }
  }
  if (leftFootTarget && rightFootTarget) {
    for (auto [goal, target] : {std::pair{AvatarIKGoal::LeftFoot, leftFootTarget.get()},
                                std::pair{AvatarIKGoal::RightFoot, rightFootTarget.get()}}) {
      a->SetIKPositionWeight(goal, 1);
      a->SetIKRotationWeight(goal, 1);
      a->SetIKPosition(goal, target->position());
      a->SetIKRotation(goal, target->rotation());
    }
  }
}

void IKRacer::HandList(Transform* hand, std::vector<Transform*>& out) {
  out.clear();
  if (hand) hand->Walk(true, [&out](Transform& t) { out.push_back(&t); });
}

void IKRacer::LateUpdate() {
  Animator* a = animator.get();
  if (!a || !leftHandRef || !rightHandRef) return;
  // Nothing poses a rider whose animation is culled (no frames drawn): leave its fingers too.
  if (a->cullingMode == AnimatorCullingMode::CullCompletely && !Graphics::active) return;
  HandList(a->GetBoneTransform(HumanBodyBones::LeftHand), _rigLeft);
  HandList(a->GetBoneTransform(HumanBodyBones::RightHand), _rigRight);
  HandList(leftHandRef.get(), _refLeft);
  HandList(rightHandRef.get(), _refRight);
  // Index 0 is the hand itself. Each side stops at the shorter of its two lists, so a reference
  // hand with fewer (or more) finger bones than the rig's copies what both have.
  for (size_t i = 1; i < std::min(_rigLeft.size(), _refLeft.size()); ++i)
    _rigLeft[i]->SetLocalRotation(_refLeft[i]->localRotation());
  for (size_t i = 1; i < std::min(_rigRight.size(), _refRight.size()); ++i)
    _rigRight[i]->SetLocalRotation(_refRight[i]->localRotation());
}

}  // namespace apex
