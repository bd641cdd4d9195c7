// Registers the race report's component types.
#include "report/report_types.h"

#include "platform/core/type_info.h"
#include "report/race_report_view.h"

namespace apex {

void RegisterReportTypes() { TypeRegistry::Register<RaceReportView>(); }

}  // namespace apex
