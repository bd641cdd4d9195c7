// Surface detection and slip effects of one physics wheel.
#include "vehicle/wheels.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>

#include "platform/audio/audio_source.h"
#include "platform/core/presentation.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_material.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/terrain.h"
#include "platform/render/particle_system.h"
#include "vehicle/skidmark.h"

namespace apex {

namespace {
constexpr std::string_view kInstanceSuffix = " (Instance)";
constexpr std::string_view kCloneSuffix = "(Clone)";

std::string_view WithoutInstanceSuffix(std::string_view name) {
  if (name.size() >= kInstanceSuffix.size() &&
      name.substr(name.size() - kInstanceSuffix.size()) == kInstanceSuffix)
    name.remove_suffix(kInstanceSuffix.size());
  return name;
}

// The wheel object's direct child named `templateName` + "(Clone)", compared without building
// the combined name.
ParticleSystem* FindParticleCopy(Transform* wheel, std::string_view templateName) {
  for (Transform* child : wheel->children()) {
    std::string_view name = child->gameObject()->name;
    if (name.size() == templateName.size() + kCloneSuffix.size() &&
        name.substr(0, templateName.size()) == templateName &&
        name.substr(templateName.size()) == kCloneSuffix)
      return child->GetComponent<ParticleSystem>();
  }
  return nullptr;
}
}  // namespace

void Wheels::Reflect(TypeBuilder<Wheels>& t) {
  t.Field("offRoadGrip", &Wheels::offRoadGrip)
      .Field("offRoadResistance", &Wheels::offRoadResistance);
  t.Order(ExecutionOrder::kWheel);
}

void Wheels::SetupWheelCollider(float mass, float spring, float damper) {
  if (!_wheelCollider) _wheelCollider = GetComponent<PhysicsWheel>();
  PhysicsWheel* wheel = _wheelCollider.get();
  if (!wheel) return;
  wheel->suspensionSpring.spring = spring;
  wheel->suspensionSpring.damper = damper;
  wheel->mass = mass;
  wheel->wheelDampingRate = 1;
}

void Wheels::OnEnable() {
  if (!_setup.Begin()) return;
  _surfaceManager = FindObjectOfType<SurfaceManager>();
  if (!_surfaceManager) return;  // no surface table: this wheel stays idle for the race
  SetupWheelComponents();
  GetTerrainInfo();
}

void Wheels::SetupWheelComponents() {
  if (!_wheelCollider) _wheelCollider = GetComponent<PhysicsWheel>();
  _skidmarks = FindObjectOfType<Skidmark>();
  if (auto* source = GetComponent<AudioSource>()) {
    _skidAudioSource = source;
    source->spatialBlend = 1;
    source->loop = true;
  }
  SurfaceManager* table = _surfaceManager.get();
  for (const auto& entry : table->terrainSurfaceTypes) AddParticleCopy(entry.skidParticle.get());
  for (const auto& entry : table->physicMaterialSurface) AddParticleCopy(entry.skidParticle.get());
}

void Wheels::AddParticleCopy(SceneObject* particleTemplate) {
  if (!particleTemplate) return;
  std::string copyName = particleTemplate->name + std::string(kCloneSuffix);
  for (const std::string& made : _wheelParticleChildren)
    if (made == copyName) return;  // surfaces sharing a template share one copy per wheel
  Transform* wheel = transform();
  SceneObject* copy =
      Instantiate(particleTemplate, wheel->position(), Quaternion::identity(), wheel);
  if (!copy) return;
  if (auto* particles = copy->GetComponent<ParticleSystem>()) particles->SetEnableEmission(false);
  _wheelParticleChildren.push_back(copy->name);
}

void Wheels::GetTerrainInfo() {
  Terrain* active = Terrain::activeTerrain();
  if (!active) return;
  _terrain = active;
  _splatPrototypes = active->layers;
  // The first read of the ground's mix in a running race then finds its room made.
  _textureMix.reserve(static_cast<size_t>(std::max(active->alphamapLayers(), 0)));
  if (_currentTexture.capacity() < 64) _currentTexture.reserve(64);
}

const std::vector<float>& Wheels::GetTextureMix(const Vector3& worldPos) {
  Terrain* active = Terrain::activeTerrain();
  if (!active) {
    _textureMix.clear();
    return _textureMix;
  }
  // The terrain maps positions to a cell clamped into 0..W−1 × 0..H−1, so positions past the
  // terrain's edge read its border cells instead of memory outside the map.
  int x = 0, z = 0;
  active->WorldToAlphamapCell(worldPos, x, z);
  _textureMix.resize(static_cast<size_t>(active->alphamapLayers()));
  int written = active->GetAlphamapCell(x, z, std::span<float>(_textureMix));
  _textureMix.resize(static_cast<size_t>(written));
  return _textureMix;
}

int Wheels::GetTerrainTexture(const Vector3& worldPos) {
  const std::vector<float>& mix = GetTextureMix(worldPos);
  float maxMix = 0;
  int maxIndex = 0;
  for (size_t i = 0; i < mix.size(); ++i) {
    if (mix[i] > maxMix) {
      maxIndex = static_cast<int>(i);
      maxMix = mix[i];
    }
  }
  return maxIndex;
}

template <typename Entry>
void Wheels::ApplySurface(const Entry& entry) {
  AudioSource* source = _skidAudioSource.get();
  if (source && entry.skidSound) source->clip = entry.skidSound;
  // The dust only shows: headless, the wheel's children are not searched for it every frame.
  SceneObject* particleTemplate = entry.skidParticle.get();
  if (particleTemplate && Presentation::enabled)
    _particleToEmit = FindParticleCopy(transform(), particleTemplate->name);
  if (entry.surfaceType == SurfaceManager::SurfaceType::OffRoad && source) {
    Rigidbody* body = _wheelCollider ? _wheelCollider->attachedRigidbody() : nullptr;
    if (body && body->velocity().magnitude() > 5) {
      shouldEmit = true;
      source->volume = 0.5f;
    }
  }
  _useSkidmarks = entry.allowSkidmark;
  wheelOnPenaltySurface = entry.isPenaltySurface;
  if (PhysicsWheel* wheel = _wheelCollider.get()) {
    bool offRoad = entry.surfaceType == SurfaceManager::SurfaceType::OffRoad;
    wheel->grip = entry.grip * (offRoad ? offRoadGrip : 1);
    wheel->rollingResistance = entry.rollingResistance * (offRoad ? offRoadResistance : 1);
  }
}

void Wheels::Update() {
  SurfaceManager* table = _surfaceManager.get();
  if (!table) return;
  // Headless, the skid sound, dust and marks are left out; the surface is still read.
  AudioSource* source = Presentation::enabled ? _skidAudioSource.get() : nullptr;
  if (source && !source->isPlaying()) source->Play();

  PhysicsWheel* wheel = _wheelCollider.get();
  _wheelHit = WheelHit{};
  if (wheel) wheel->GetGroundHit(_wheelHit);

  Collider* ground = _wheelHit.collider;
  if (ground) {
    // Read without making the collider its own copy, which the first touch of every road
    // tile would otherwise allocate; the name read is the one that copy would carry.
    if (const PhysicsMaterial* material = ground->effectiveMaterial()) {
      if (_currentPhysicMaterial.capacity() < 64) _currentPhysicMaterial.reserve(64);
      _currentPhysicMaterial = material->name;
      if (material == ground->sharedMaterial.get()) _currentPhysicMaterial += kInstanceSuffix;
      std::string_view name = WithoutInstanceSuffix(_currentPhysicMaterial);
      for (const auto& entry : table->physicMaterialSurface)
        if (entry.physicMaterial && entry.physicMaterial->name == name) ApplySurface(entry);
    }
  }

  if (Terrain* terrainNow = _terrain.get()) {
    if (ground) {
      if (ground->gameObject() == terrainNow->gameObject()) {
        int layer = GetTerrainTexture(transform()->position());
        _currentTexture = layer < static_cast<int>(_splatPrototypes.size())
                              ? _splatPrototypes[static_cast<size_t>(layer)]
                              : std::string();
      } else {
        _currentTexture.clear();
      }
    }
    // Applied after the material entries, so terrain matches override them.
    for (const auto& entry : table->terrainSurfaceTypes)
      if (entry.texture == _currentTexture) ApplySurface(entry);
  }

  if (Presentation::enabled) Emit();
  _wheelHit.collider = nullptr;  // valid for this frame only
}

void Wheels::Emit() {
  AudioSource* source = _skidAudioSource.get();
  PhysicsWheel* wheel = _wheelCollider.get();
  bool grounded = wheel && wheel->isGrounded();
  if (!shouldEmit || !grounded) {
    _lastSkid = -1;
    if (source) source->volume -= Time::deltaTime;
    return;
  }
  if (ParticleSystem* particles = _particleToEmit.get()) particles->Emit(1);
  if (Skidmark* marks = _skidmarks.get()) {
    if (_useSkidmarks) {
      Rigidbody* body = wheel->attachedRigidbody();
      Vector3 velocity = body ? body->velocity() : Vector3{};
      _lastSkid = marks->AddSkidMark(_wheelHit.point + velocity * Time::fixedDeltaTime,
                                     _wheelHit.normal, 0.5f, _lastSkid);
    } else {
      _lastSkid = -1;
    }
  }
  if (source)
    source->volume = std::fabs(_wheelHit.sidewaysSlip) + std::fabs(_wheelHit.forwardSlip) + 0.5f;
}

}  // namespace apex
