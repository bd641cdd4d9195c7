// 3-D text: registration with the renderer while enabled.
#include "platform/render/text_mesh.h"

#include "platform/render/render_registry.h"

namespace apex {

void TextMesh::OnEnable() { RenderRegistry<TextMesh>::Add(this); }
void TextMesh::OnDisable() { RenderRegistry<TextMesh>::Remove(this); }

}  // namespace apex
