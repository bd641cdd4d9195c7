// The display unit of vehicle speeds, shared by the motorbike and car controllers.
#pragma once

#include "platform/core/reflection.h"

namespace apex {

/// Speeds, top speeds and speed thresholds of a vehicle are in this unit: world units per
/// second × 2.237 (MPH) or × 3.6 (KPH).
enum class SpeedUnit { MPH = 0, KPH = 1 };

}  // namespace apex

APEX_ENUM(apex::SpeedUnit, "MPH", "KPH");
