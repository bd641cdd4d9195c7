// The time-trial ghost: records the player's lap, keeps the best one (also as a file beside the
// save, for later races) and, on a copy of the player's vehicle, rides it again.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "replay/motorbike_chassis_state.h"
#include "replay/vehicle_state.h"

namespace apex {

class Car_Controller;
class CarPhysicsController;
class Motorbike_Controller;
class ReplayFile;
class Rigidbody;

/// On the player's vehicle in a time trial it records every physics tick of the lap in
/// progress; the lap logic keeps the best lap's frames in the cache and copies the vehicle into
/// a ghost, on which the same component plays those frames back. Copies keep their own lists.
class GhostVehicle : public Component {
  APEX_COMPONENT(GhostVehicle)

 public:
  /// On the player's vehicle: the lap in progress; on a ghost: the frames it rides.
  std::vector<VehicleState> vehicleState;
  /// The best lap so far.
  std::vector<VehicleState> vehicleStateCache;
  /// Chassis frames, one per frame of vehicleState (a motorbike with a chassis).
  std::vector<MotorbikeChassisState> motorbikeChassisState;
  /// The best lap's chassis frames, one per frame of vehicleStateCache.
  std::vector<MotorbikeChassisState> motorbikeChassisStateCache;
  /// Record a frame every physics tick (set at the time-trial start).
  bool record = false;
  /// This vehicle is a ghost: play a frame every physics tick.
  bool play = false;
  /// Seconds of the lap in the cache; 0 while unknown. A best lap kept from an earlier race
  /// stays in the cache until a lap beats it.
  float cacheLapSeconds = 0;
  /// Race the best lap kept beside the save from the start, and keep each new best lap there.
  bool keepBestLap = true;

  static void Reflect(TypeBuilder<GhostVehicle>& t);

  void Start() override;
  void FixedUpdate() override;

  /// Turns this component, on a fresh copy of the player, into the ghost.
  virtual void StartGhost();
  /// The cache becomes a copy of the lap just recorded (unless a kept lap in the cache is still
  /// faster); a new best lap is kept as a file.
  virtual void CacheValues();
  /// The current frames become the cache again (when it holds frames).
  virtual void UseCachedValues();
  /// Empties the current frames for the next lap.
  virtual void ClearValues();

  void Record();
  void Playback();
  /// Puts one frame on the vehicle, as the replay does; the rigid body stays non-kinematic.
  void SetVehicleStateFromReplayFrame(Rigidbody* body, const Vector3& position,
                                      const Quaternion& rotation, const Vector3& velocity,
                                      const Vector3& angularVelocity, float throttle, float brake,
                                      float handbrake, float steer, bool normalSpeed);
  static void SetMotorbikeChassisRotation(Transform* chassis, const Quaternion& rotation);

  int currentFrame() const { return CurrentFrame; }
  /// The best-lap file of this track and vehicle ("" when laps are not kept).
  std::string BestLapFile() const;
  /// The cache as a ghost file.
  ReplayFile ToFile() const;

 private:
  void FindControllers();
  void LoadBestLap();
  void KeepBestLap();

  Ref<Car_Controller> carController;
  Ref<Motorbike_Controller> motorbikeController;
  Ref<Transform> motorbikeChassis;
  Ref<CarPhysicsController> pcar_controller;
  Ref<Rigidbody> _body;
  int CurrentFrame = 0;
  bool _found = false;
  /// A kept best lap waits for the start signal to be raced from the line.
  bool _keptLapWaiting = false;
};

}  // namespace apex
