// The renderer's component types, registered by name for content files.
#include "platform/render/render_types.h"

#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_environment.h"
#include "platform/render/text_mesh.h"

namespace apex {

// Makes the renderer's component types known to TypeRegistry; it has to run before content that
// names them is loaded, and a new type needs its own line here.
void RegisterRenderTypes() {
  TypeRegistry::Register<MeshFilter>();
  TypeRegistry::Register<MeshRenderer>();
  TypeRegistry::Register<Camera>();
  TypeRegistry::Register<Light>();
  TypeRegistry::Register<ParticleSystem>();
  TypeRegistry::Register<TextMesh>();
  TypeRegistry::Register<RenderEnvironment>();
}

}  // namespace apex
