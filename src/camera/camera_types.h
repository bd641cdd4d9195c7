// Registers the camera component types for content files.
#pragma once

namespace apex {

void RegisterCameraTypes();

}  // namespace apex
