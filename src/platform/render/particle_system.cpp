// Particle emission and simulation on a pool sized once from maxParticles.
#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "platform/core/mathf.h"
#include "platform/core/presentation.h"
#include "platform/core/time.h"
#include "platform/render/render_registry.h"

namespace apex {
namespace {

constexpr float kGravity = 9.81f;
constexpr int kMaxPool = 100000;

}  // namespace

ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : Component(other),
      playOnAwake(other.playOnAwake),
      looping(other.looping),
      duration(other.duration),
      startLifetime(other.startLifetime),
      startSpeed(other.startSpeed),
      startSize(other.startSize),
      startColor(other.startColor),
      gravityModifier(other.gravityModifier),
      maxParticles(other.maxParticles),
      simulationSpace(other.simulationSpace),
      emission(other.emission),
      shape(other.shape),
      fadeOut(other.fadeOut),
      sizeOverLifetime(other.sizeOverLifetime),
      randomSeed(other.randomSeed),
      material(other.material) {}  // a copy starts with no live particles and its own stream

void ParticleSystem::Awake() {
  // The pool is made up front so that emitting allocates nothing; with nobody watching no
  // particle is simulated, and an emit makes it when it first needs one.
  if (Presentation::enabled) EnsurePool();
}

void ParticleSystem::OnEnable() {
  RenderRegistry<ParticleSystem>::Add(this);
  if (playOnAwake && !_startedOnce) Play();
}

void ParticleSystem::OnDisable() { RenderRegistry<ParticleSystem>::Remove(this); }

void ParticleSystem::Update() {
  if (Presentation::enabled) Simulate(Time::deltaTime);  // particles only show
}

void ParticleSystem::EnsurePool() {
  size_t wanted = static_cast<size_t>(std::clamp(maxParticles, 0, kMaxPool));
  if (_pool.size() == wanted) return;
  // Only a change of maxParticles reallocates; live particles beyond the new size are dropped.
  _pool.resize(wanted);
  _alive = std::min(_alive, wanted);
  if (_rng == 0) {
    _rng = randomSeed ? randomSeed : static_cast<uint32_t>(creationIndex() * 2654435761u + 1);
    if (_rng == 0) _rng = 1;
  }
}

float ParticleSystem::NextRandom() {
  // xorshift32: small, fast and independent of the game's generator.
  _rng ^= _rng << 13;
  _rng ^= _rng >> 17;
  _rng ^= _rng << 5;
  return static_cast<float>(_rng >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::Play() {
  if (!_playing) {
    _time = 0;
    _emitAccumulator = 0;
  }
  _playing = true;
  _startedOnce = true;
}

void ParticleSystem::Stop() { _playing = false; }

void ParticleSystem::Clear() { _alive = 0; }

bool ParticleSystem::isEmitting() const {
  return _playing && emission.enabled && (looping || _time < duration);
}

void ParticleSystem::Emit(int count) {
  if (!Presentation::enabled) return;  // particles only show; headless there is no pool
  EnsurePool();
  for (int i = 0; i < count && _alive < _pool.size(); ++i) SpawnOne();
}

void ParticleSystem::SpawnOne() {
  Particle& p = _pool[_alive++];
  // Direction: a random point in the cone's cap, or on the sphere.
  Vector3 dir = Vector3::forward();
  if (shape.type == ParticleShape::Sphere) {
    float z = NextRandom() * 2 - 1, a = NextRandom() * 2 * Mathf::PI;
    float r = std::sqrt(std::max(0.0f, 1 - z * z));
    dir = {r * std::cos(a), r * std::sin(a), z};
  } else if (shape.type == ParticleShape::Cone) {
    float half = Mathf::Clamp(shape.angle, 0.0f, 90.0f) * Mathf::Deg2Rad;
    float cosMin = std::cos(half);
    float z = 1 - NextRandom() * (1 - cosMin), a = NextRandom() * 2 * Mathf::PI;
    float r = std::sqrt(std::max(0.0f, 1 - z * z));
    dir = {r * std::cos(a), r * std::sin(a), z};
  }
  Vector3 offset = shape.radius > 0 ? dir * (shape.radius * NextRandom()) : Vector3::zero();
  Vector3 localPos = offset, localVel = dir * startSpeed;
  const Transform* t = transform();
  if (simulationSpace == ParticleSimulationSpace::World && t) {
    p.position = t->TransformPoint(localPos);
    p.velocity = t->TransformDirection(localVel);
  } else {
    p.position = localPos;
    p.velocity = localVel;
  }
  p.color = startColor;
  p.size = startSize;
  p.lifetime = std::max(startLifetime, 1e-4f);
  p.remaining = p.lifetime;
}

void ParticleSystem::Simulate(float dt) {
  EnsurePool();
  if (dt <= 0) return;
  if (_playing) {
    _time += dt;
    if (!looping && _time >= duration) {
      // The last partial stretch before the end still emits.
      float emitting = std::max(0.0f, dt - (_time - duration));
      if (emission.enabled) _emitAccumulator += emission.rateOverTime * emitting;
      _playing = false;
    } else if (emission.enabled) {
      _emitAccumulator += std::max(0.0f, emission.rateOverTime) * dt;
    }
    int whole = static_cast<int>(_emitAccumulator);
    _emitAccumulator -= static_cast<float>(whole);
    Emit(whole);
  }
  // Advance and remove dead particles by moving the last live one into the gap.
  Vector3 gravity = Vector3::down() * (kGravity * gravityModifier);
  if (simulationSpace == ParticleSimulationSpace::Local && transform())
    gravity = transform()->InverseTransformDirection(gravity);
  size_t i = 0;
  while (i < _alive) {
    Particle& p = _pool[i];
    p.remaining -= dt;
    if (p.remaining <= 0) {
      p = _pool[--_alive];
      continue;
    }
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
    if (fadeOut) p.color.a = startColor.a * (p.remaining / p.lifetime);
    ++i;
  }
}

}  // namespace apex
