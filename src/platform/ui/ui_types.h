// Registers the UI component types so content files can name them.
#pragma once

namespace apex {

void RegisterUiTypes();

}  // namespace apex
