// Marks the parent object of a track's checkpoints.
#pragma once

#include "platform/core/component.h"

namespace apex {

/// An empty marker; the race reads the checkpoints through RaceManager::checkpointContainer.
class CheckpointContainer : public Component {
  APEX_COMPONENT(CheckpointContainer)
};

}  // namespace apex
