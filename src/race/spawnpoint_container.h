// Authoring aid on the grid's parent object: the grid slots and the colour they are marked in.
#pragma once

#include <vector>

#include "platform/core/color.h"
#include "platform/core/component.h"

namespace apex {

/// The race reads the children of RaceManager::spawnpointContainer, not this array.
class SpawnpointContainer : public Component {
  APEX_COMPONENT(SpawnpointContainer)

 public:
  std::vector<Ref<Transform>> spawnpoints;
  Color spawnpointColor{1, 0, 0, 0.5f};

  static void Reflect(TypeBuilder<SpawnpointContainer>& t) {
    t.Field("spawnpoints", &SpawnpointContainer::spawnpoints)
        .Field("spawnpointColor", &SpawnpointContainer::spawnpointColor);
  }
};

}  // namespace apex
