// Billboard particles: continuous emission by rate, bursts by Emit(n), and a fixed-capacity
// pool advanced every frame, so a running system allocates nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/render/material.h"

namespace apex {

enum class ParticleSimulationSpace { Local, World };
enum class ParticleShape { Cone, Sphere, Point };

/// Continuous emission settings.
struct ParticleEmission {
  /// Off stops the rate-driven stream; Emit(n) still works.
  bool enabled = true;
  float rateOverTime = 10;  ///< particles per second while playing

  static void Reflect(RecordBuilder<ParticleEmission>& r) {
    r.Field("enabled", &ParticleEmission::enabled)
        .Field("rateOverTime", &ParticleEmission::rateOverTime);
  }
};

/// Where particles start and which way they fly (along the object's +z for a cone).
struct ParticleShapeSettings {
  ParticleShape type = ParticleShape::Cone;
  float angle = 25;  ///< cone half angle in degrees, 0..90
  float radius = 0;  ///< start positions within this distance of the origin, world units

  static void Reflect(RecordBuilder<ParticleShapeSettings>& r) {
    r.Field("type", &ParticleShapeSettings::type)
        .Field("angle", &ParticleShapeSettings::angle)
        .Field("radius", &ParticleShapeSettings::radius);
  }
};

struct Particle {
  Vector3 position;  ///< world or local space, by the system's simulation space
  Vector3 velocity;  ///< units per second
  Color color;
  float size = 1;
  float lifetime = 1;   ///< seconds the particle lives in total
  float remaining = 1;  ///< seconds left
};

class ParticleSystem : public Component {
  APEX_COMPONENT(ParticleSystem)

 public:
  ParticleSystem() = default;
  ParticleSystem(const ParticleSystem& other);

  bool playOnAwake = true;
  /// A looping system emits forever; otherwise emission stops after `duration` seconds.
  bool looping = true;
  float duration = 5;       ///< seconds
  float startLifetime = 5;  ///< seconds
  float startSpeed = 5;     ///< units per second
  float startSize = 1;      ///< world units
  Color startColor = Color::white();
  /// Multiplies the fixed gravity of 9.81 units per second squared downwards.
  float gravityModifier = 0;
  /// Pool size; more particles than this are dropped. 0..100000.
  int maxParticles = 1000;
  ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::World;
  ParticleEmission emission;
  ParticleShapeSettings shape;
  /// Alpha falls from the start colour's to 0 over each particle's life.
  bool fadeOut = false;
  /// Size at the end of a particle's life as a multiple of its start size (smoke spreads);
  /// drawing only, the simulation does not read it.
  float sizeOverLifetime = 1;
  /// Seed of this system's own random stream (0: derived from its creation order), so
  /// particles never disturb the game's shared generator.
  uint32_t randomSeed = 0;
  std::shared_ptr<Material> material;

  /// Starts (or resumes) emission by rate.
  void Play();
  /// Stops emitting; live particles run out their lives.
  void Stop();
  /// Removes every live particle.
  void Clear();
  /// Emits `count` particles at once, playing or not (up to the pool's free room).
  void Emit(int count);
  /// Advances emission and particles by `dt` seconds (called every frame with deltaTime).
  void Simulate(float dt);

  bool isPlaying() const { return _playing; }
  /// Playing and emitting by rate right now.
  bool isEmitting() const;
  int particleCount() const { return static_cast<int>(_alive); }
  /// The live particles, in pool order.
  const Particle* particles() const { return _pool.data(); }
  /// Seconds since Play.
  float time() const { return _time; }

  /// Emission switch as `emission.enabled`.
  bool enableEmission() const { return emission.enabled; }
  void SetEnableEmission(bool on) { emission.enabled = on; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override { OnDisable(); }
  void Update() override;

  static void Reflect(TypeBuilder<ParticleSystem>& t) {
    t.Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("looping", &ParticleSystem::looping)
        .Field("duration", &ParticleSystem::duration)
        .Field("startLifetime", &ParticleSystem::startLifetime)
        .Field("startSpeed", &ParticleSystem::startSpeed)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("startColor", &ParticleSystem::startColor)
        .Field("gravityModifier", &ParticleSystem::gravityModifier)
        .Field("maxParticles", &ParticleSystem::maxParticles)
        .Field("simulationSpace", &ParticleSystem::simulationSpace)
        .Field("emission", &ParticleSystem::emission)
        .Field("shape", &ParticleSystem::shape)
        .Field("fadeOut", &ParticleSystem::fadeOut)
        .Field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime)
        .Field("randomSeed", &ParticleSystem::randomSeed)
        .Field("material", &ParticleSystem::material);
  }

 private:
  void EnsurePool();
  void SpawnOne();
  float NextRandom();  ///< 0..1

  std::vector<Particle> _pool;
  size_t _alive = 0;
  bool _playing = false;
  bool _startedOnce = false;
  float _time = 0;
  float _emitAccumulator = 0;
  uint32_t _rng = 0;
};

}  // namespace apex

APEX_ENUM(apex::ParticleSimulationSpace, "Local", "World");
APEX_ENUM(apex::ParticleShape, "Cone", "Sphere", "Point");
