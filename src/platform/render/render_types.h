// Registers the renderer's component types so content files can name them.
#pragma once

namespace apex {

void RegisterRenderTypes();

}  // namespace apex
