// Registers the replay and ghost component types and the replay screen's button calls.
#pragma once

namespace apex {

void RegisterReplayTypes();

}  // namespace apex
