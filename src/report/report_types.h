// Registers the race report's component types so content files can name them.
#pragma once

namespace apex {

void RegisterReportTypes();

}  // namespace apex
