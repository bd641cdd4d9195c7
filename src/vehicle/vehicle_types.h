// Registers the vehicle component types for content files.
#pragma once

namespace apex {

void RegisterVehicleTypes();

}  // namespace apex
