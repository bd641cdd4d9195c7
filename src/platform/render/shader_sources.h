// GLSL sources of the built-in shaders, written once for both desktop GL 3.3 and GLES 3.0: the
// renderer puts the matching "#version" line in front at run time.
#pragma once

namespace apex::shaders {

/// "#version 330 core\n" on desktop GL, "#version 300 es\n" plus precisions on GLES.
const char* Prefix(bool gles);

extern const char* const kLitVertex;
extern const char* const kLitFragment;
extern const char* const kSpriteVertex;  ///< particles and 3-D text: world positions
extern const char* const kSpriteFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kDepthVertex;  ///< shadow map
extern const char* const kDepthFragment;

}  // namespace apex::shaders
