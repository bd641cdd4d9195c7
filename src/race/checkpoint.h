// A checkpoint's trigger volume: a speed trap or a time checkpoint.
#pragma once

#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace apex {

/// Sits on the object of a checkpoint's trigger volume, below the checkpoint container.
class Checkpoint : public Component {
  APEX_COMPONENT(Checkpoint)

 public:
  enum class CheckpointType { Speedtrap = 0, TimeCheckpoint = 1 };

  CheckpointType checkpointType = CheckpointType::Speedtrap;
  /// Seconds added to the racer's lap timer at a time checkpoint.
  float timeToAdd = 10;

  static void Reflect(TypeBuilder<Checkpoint>& t) {
    t.Field("checkpointType", &Checkpoint::checkpointType)
        .Field("timeToAdd", &Checkpoint::timeToAdd);
  }
};

}  // namespace apex

APEX_ENUM(apex::Checkpoint::CheckpointType, "Speedtrap", "TimeCheckpoint");
