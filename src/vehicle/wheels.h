// Per physics wheel: suspension setup for the vehicle controller, the surface under the wheel,
// and the slip effects (particles, skid marks, skid sound).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/terrain.h"
#include "platform/physics/wheel_hit.h"
#include "platform/render/particle_system.h"
#include "vehicle/setup_once.h"
#include "vehicle/skidmark.h"
#include "vehicle/surface_manager.h"

namespace apex {

/// Sits on each physics wheel's object. Its frame tick runs after the vehicle controller's
/// (execution order kWheel), so off-road forcing of `shouldEmit` is decided after the
/// controller's slip test.
class Wheels : public Component {
  APEX_COMPONENT(Wheels)

 public:
  /// Slipping flag: written by the vehicle controller and by off-road detection.
  bool shouldEmit = false;
  /// The last matched surface is a penalty surface.
  bool wheelOnPenaltySurface = false;
  /// How much better (above 1) or worse this tyre grips on off-road surfaces than a road tyre;
  /// multiplies the surface's own grip there.
  float offRoadGrip = 1;
  /// Share of an off-road surface's rolling resistance this tyre feels (1 = a road tyre's).
  float offRoadResistance = 1;

  static void Reflect(TypeBuilder<Wheels>& t);

  void OnEnable() override;
  void Update() override;

  /// Vehicle setup: spring stiffness (N/m) and damper (N·s/m) of the suspension, keeping its
  /// target position; wheel mass (kg) and a wheel damping rate of 1.
  void SetupWheelCollider(float mass, float spring, float damper);
  /// Index of the dominant terrain layer at a world position (0 without a terrain).
  int GetTerrainTexture(const Vector3& worldPos);
  /// The layer weights of the terrain cell at a world position (empty without a terrain). The
  /// returned buffer is this component's and is overwritten by the next call.
  const std::vector<float>& GetTextureMix(const Vector3& worldPos);
  /// Caches the active terrain and its layers.
  void GetTerrainInfo();

  // State, read by tests and tools.
  SurfaceManager* surfaceManager() const { return _surfaceManager.get(); }
  PhysicsWheel* wheelCollider() const { return _wheelCollider.get(); }
  const WheelHit& wheelHit() const { return _wheelHit; }
  /// Terrain layer under the wheel, "" when on another collider.
  const std::string& currentTexture() const { return _currentTexture; }
  /// Name of the physics material last seen under the wheel ("" before any).
  const std::string& currentPhysicMaterial() const { return _currentPhysicMaterial; }
  int lastSkid() const { return _lastSkid; }
  bool useSkidmarks() const { return _useSkidmarks; }
  /// The dust copy of the surface under the wheel; not looked for in a headless run.
  ParticleSystem* particleToEmit() const { return _particleToEmit.get(); }
  AudioSource* skidAudioSource() const { return _skidAudioSource.get(); }
  Terrain* terrain() const { return _terrain.get(); }
  const std::vector<std::string>& splatPrototypes() const { return _splatPrototypes; }
  const std::vector<std::string>& wheelParticleChildren() const { return _wheelParticleChildren; }

 private:
  void SetupWheelComponents();
  void AddParticleCopy(SceneObject* particleTemplate);
  template <typename Entry>
  void ApplySurface(const Entry& entry);
  void Emit();

  Ref<SurfaceManager> _surfaceManager;
  std::string _currentTexture;
  std::string _currentPhysicMaterial;
  Ref<PhysicsWheel> _wheelCollider;
  WheelHit _wheelHit;
  Ref<Skidmark> _skidmarks;
  int _lastSkid = 0;
  Ref<Terrain> _terrain;
  std::vector<std::string> _splatPrototypes;
  std::vector<float> _textureMix;
  Ref<AudioSource> _skidAudioSource;
  Ref<ParticleSystem> _particleToEmit;
  bool _useSkidmarks = false;
  std::vector<std::string> _wheelParticleChildren;
  SetupOnce _setup;
};

}  // namespace apex
