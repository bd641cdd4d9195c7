// Registers the car-physics package's component types for content files.
#pragma once

namespace apex {

void RegisterCarPhysicsTypes();

}  // namespace apex
