// The scene's table of surfaces: what a wheel's ground looks, sounds and counts like, matched by
// the physics material under the wheel or by the terrain's dominant texture layer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/vector3.h"
#include "platform/physics/physics_material.h"

namespace apex {

class Collider;

class SurfaceManager : public Component {
  APEX_COMPONENT(SurfaceManager)

 public:
  enum class SurfaceType { OnRoad = 0, OffRoad = 1 };

  /// A surface identified by a terrain texture layer.
  struct TerrainSurface {
    std::string surfaceName;                        ///< label for editing; not used at run time
    SurfaceType surfaceType = SurfaceType::OnRoad;  ///< OffRoad forces effects at speed
    /// The terrain layer name; empty matches while the wheel is on no terrain layer.
    std::string texture;
    Ref<SceneObject> skidParticle;         ///< particle template emitted while slipping, optional
    std::shared_ptr<AudioClip> skidSound;  ///< skid loop, optional
    bool allowSkidmark = false;
    bool isPenaltySurface = false;
    /// Tyre grip on this surface as a share of the tyres' own (1 = a good road).
    float grip = 1;
    /// Share of a wheel's load that holds it back while rolling here (0 = a good road).
    float rollingResistance = 0;
    static void Reflect(RecordBuilder<TerrainSurface>& r);
  };

  /// A surface identified by the physics material of the collider under the wheel (by name).
  struct PhysicMaterialSurface {
    std::string surfaceName;
    SurfaceType surfaceType = SurfaceType::OnRoad;
    std::shared_ptr<PhysicsMaterial> physicMaterial;
    Ref<SceneObject> skidParticle;
    std::shared_ptr<AudioClip> skidSound;
    bool allowSkidmark = false;
    bool isPenaltySurface = false;
    float grip = 1;               ///< as for terrain surfaces
    float rollingResistance = 0;  ///< as for terrain surfaces
    static void Reflect(RecordBuilder<PhysicMaterialSurface>& r);
  };

  /// What a tyre gets from a surface, as a wheel on it is set up.
  struct SurfaceGrip {
    float grip = 1;               ///< the surface's grip, before the tyre's off-road factor
    float rollingResistance = 0;  ///< the surface's rolling resistance, before the tyre's factor
    bool offRoad = false;         ///< an OffRoad surface: the tyre's off-road factors apply
  };

  std::vector<TerrainSurface> terrainSurfaceTypes;
  std::vector<PhysicMaterialSurface> physicMaterialSurface;

  static void Reflect(TypeBuilder<SurfaceManager>& t);

  /// The surface a wheel resting on `ground` at `position` takes, matched as the wheels match
  /// it: the last physics-material entry naming the collider's material, then (overriding it)
  /// the last terrain entry for the terrain's dominant layer there when `ground` is the active
  /// terrain, or for no layer ("") when it is not. A good road (grip 1) when nothing matches.
  SurfaceGrip GripOn(const Collider* ground, const Vector3& position) const;
};

}  // namespace apex

APEX_ENUM(apex::SurfaceManager::SurfaceType, "OnRoad", "OffRoad");
