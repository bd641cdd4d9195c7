// One recorded physics tick of one vehicle, shared by the race replay and the time-trial ghost.
#pragma once

#include "platform/core/quaternion.h"
#include "platform/core/vector3.h"

namespace apex {

/// A vehicle's pose, velocities and control inputs as they were at one physics tick. Made once
/// and never changed, so lists may share records.
struct VehicleState {
  Vector3 Position;         ///< world position of the vehicle's transform, metres
  Quaternion Rotation;      ///< world rotation of the vehicle's transform
  Vector3 Velocity;         ///< rigid body velocity, metres per second, world axes
  Vector3 AngularVelocity;  ///< rigid body angular velocity, radians per second, world axes
  float Throttle = 0;       ///< 0..1
  float Brake = 0;          ///< 0..1
  float Handbrake = 0;      ///< 0..1; always 0 for a motorbike
  float Steer = 0;          ///< -1..1

  VehicleState() = default;
  VehicleState(const Vector3& position, const Quaternion& rotation, const Vector3& velocity,
               const Vector3& angularVelocity, float throttle, float brake, float handbrake,
               float steer)
      : Position(position),
        Rotation(rotation),
        Velocity(velocity),
        AngularVelocity(angularVelocity),
        Throttle(throttle),
        Brake(brake),
        Handbrake(handbrake),
        Steer(steer) {}
};

}  // namespace apex
