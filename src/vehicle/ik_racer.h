// Poses the rider (or driver) on a vehicle: pins it to the seat, puts its hands on the grips and
// its feet on the footrests by inverse kinematics, turns its head towards a look target that
// slides sideways with the steering, and closes its fingers like two reference hands.
#pragma once

#include <vector>

#include "platform/animation/animator.h"
#include "platform/animation/animator_ik_handler.h"
#include "platform/car_physics/car_physics_controller.h"
#include "platform/core/component.h"
#include "vehicle/car_controller.h"
#include "vehicle/motorbike_controller.h"

namespace apex {

/// On the rider's object, beside its Animator. Reads only the vehicle's steering input.
class IKRacer : public Component, public AnimatorIKHandler {
  APEX_COMPONENT(IKRacer)

 public:
  IKRacer() = default;
  IKRacer(const IKRacer& other);

  Ref<Animator> animator;  ///< found on the same object when created
  bool enableIK = true;
  Ref<Car_Controller> car_controller;          ///< found on the root object when created
  Ref<Motorbike_Controller> bike_controller;   ///< found on the root object when created
  Ref<CarPhysicsController> pcar_controller;   ///< found on the root object when created
  Ref<Transform> rightHandTarget;  ///< right-hand grip
  Ref<Transform> leftHandTarget;
  Ref<Transform> leftFootTarget;   ///< left footrest
  Ref<Transform> rightFootTarget;
  Ref<Transform> driverLookTarget;  ///< the point the head looks at
  Vector3 seatPosition;             ///< the rider's local position on the vehicle
  Ref<Transform> leftHandRef;       ///< hand whose finger bones give the finger pose
  Ref<Transform> rightHandRef;
  float initialDriverLookX = 0;  ///< the look target's local x when created
  float steer = 0;               ///< the last steering input read, -1..1

  static void Reflect(TypeBuilder<IKRacer>& t);

  void Awake() override;
  void Update() override;
  void LateUpdate() override;
  void OnAnimatorIK(int layerIndex) override;

 private:
  /// The bone or reference hand and its descendants, hierarchy order, into `out` (reused).
  static void HandList(Transform* hand, std::vector<Transform*>& out);
  std::vector<Transform*> _rigLeft, _rigRight, _refLeft, _refRight;
};

}  // namespace apex
