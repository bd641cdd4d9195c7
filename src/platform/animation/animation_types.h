// Registers the humanoid rig's component types by name for content files.
#pragma once

namespace apex {

void RegisterAnimationTypes();

}  // namespace apex
