// Built-in shaders: lit/unlit surfaces (plain, terrain layers blended by weights, reflective)
// with a directional light, specular and sky reflections, ambient, fog and cascaded shadows;
// billboards and text; the sky with sun, clouds and horizon haze; the shadow depth pass.
#include "platform/render/shader_sources.h"

namespace apex::shaders {

// Holds the GLSL text of four programs as vertex and fragment pairs, joined by matching out and in
// names. None of the strings carries a version line, so the text from Prefix must come first in
// the final source, since GLSL allows only blanks and comments before it. The GLES variant also
// declares precisions, because ES gives fragment floats and shadow samplers no default. The depth
// pair fills the map that the lit pair compares against, and the lit and sky pairs share the names
// uTop, uHorizon and uFogColor, which need equal values for reflections and fog to blend into the
// sky.
const char* Prefix(bool gles) {
  return gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                "precision highp sampler2DShadow;\n"
              : "#version 330 core\n";
}

// The world position is passed on because the fragment stage derives camera distance, shadow
// lookup and terrain coordinates from it. Normals use their own matrix, as uModel would tilt them
// under uneven scale; their length is left alone here and fixed per pixel. Tiling is likewise
// applied later, so vUv stays raw.
const char* const kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorldPos = world.xyz;
  vNormal = uNormalMatrix * aNormal;
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProj * world;
}
)";

// Runs in a fixed order: base colour, light, reflection, emission, then fog, so fog also covers
// glowing and unlit surfaces while alpha stays untouched. ShadowLight takes the first cascade
// whose split reaches the pixel; with several cascades each owns a quarter of the map, so cascade
// 3 starts at (0.5, 0.5). Nine compared samples are averaged, and with a last split of 100 the
// shadow fades from 85 to 100. Terrain weights are divided by their sum, so they need not add up
// to one. Gloss 0.5 gives a highlight exponent of 2^6 = 64. Linear fog from 50 to 150 is half
// strength at 100.
const char* const kLitFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform vec4 uColor;
uniform sampler2D uTexture;  // main texture; the first layer of a terrain
uniform int uLit;
uniform int uMode;           // 0 surface, 1 terrain layers, 2 reflective
uniform vec3 uLightDir;      // direction the light travels
uniform vec3 uLightColor;    // colour x intensity, black without a sun
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform vec4 uFogColor;
uniform vec4 uFogParams;     // mode (0 off, 1 linear, 2 exp, 3 exp2), density, start, end
uniform vec3 uTop;           // sky colours, for reflections of the sky
uniform vec3 uHorizon;
uniform vec4 uSurface;       // glossiness, reflectivity, texture variation, reflection strength
uniform vec3 uEmission;
uniform vec4 uTiling;        // main texture scale (xy) and offset (zw)
uniform sampler2D uControl;  // terrain layer weights, one channel per layer
uniform sampler2D uSplat1;
uniform sampler2D uSplat2;
uniform sampler2D uSplat3;
uniform vec4 uSplatScale;    // repeats per world unit of each layer
uniform vec4 uTerrainRect;   // x, z of the terrain's corner, 1 / size x, 1 / size z
uniform sampler2D uReflection;
uniform vec4 uViewport;      // x, y, 1 / width, 1 / height of the viewport in pixels
uniform float uTime;
uniform int uShadowOn;
uniform float uShadowStrength;
uniform sampler2DShadow uShadowMap;
uniform int uCascadeCount;
uniform mat4 uCascadeMatrix[4];  // world to shadow-map uv and depth, per cascade
uniform vec4 uCascadeSplits;     // far distance of each cascade from the camera
uniform vec4 uCascadeTexel;      // world size of one shadow-map texel, per cascade
uniform vec4 uCascadeBias;       // depth bias, per cascade
out vec4 fragColor;

float ShadowLight(vec3 n, float dist, float ndl) {
  if (uShadowOn == 0 || uCascadeCount == 0) return 1.0;
  int i = 0;
  while (i < uCascadeCount && dist > uCascadeSplits[i]) ++i;
  if (i >= uCascadeCount) return 1.0;
  // Offset along the normal by about a texel, more where the light grazes the surface, so the
  // surface never shadows itself; the tile of the atlas the cascade uses clamps the lookup.
  float texel = uCascadeTexel[i];
  vec3 offset = n * texel * (1.0 + 1.5 * (1.0 - ndl));
  vec4 p = uCascadeMatrix[i] * vec4(vWorldPos + offset, 1.0);
  vec3 q = p.xyz / p.w;
  float tiles = uCascadeCount > 1 ? 0.5 : 1.0;
  vec2 tile = uCascadeCount > 1 ? vec2(float(i % 2), float(i / 2)) * 0.5 : vec2(0.0);
  vec2 size = vec2(textureSize(uShadowMap, 0));
  vec2 px = 1.0 / size;
  if (q.z >= 1.0 || q.x < tile.x + px.x || q.y < tile.y + px.y ||
      q.x > tile.x + tiles - px.x || q.y > tile.y + tiles - px.y) return 1.0;
  float depth = q.z - uCascadeBias[i];
  float lit = 0.0;
  for (int x = -1; x <= 1; ++x)
    for (int y = -1; y <= 1; ++y) {
      vec2 uv = clamp(q.xy + vec2(x, y) * px, tile + px, tile + vec2(tiles) - px);
      lit += texture(uShadowMap, vec3(uv, depth));
    }
  lit /= 9.0;
  // The last cascade fades out towards its far end instead of stopping at a line.
  float end = uCascadeSplits[uCascadeCount - 1];
  float fade = clamp((end - dist) / (end * 0.15), 0.0, 1.0);
  return mix(1.0, lit, uShadowStrength * fade);
}

vec3 SkyColor(vec3 dir) {
  float h = clamp(dir.y, 0.0, 1.0);
  return mix(uHorizon, uTop, pow(h, 0.6));
}

vec4 BaseColor() {
  if (uMode == 1) {
    vec2 xz = vWorldPos.xz;
    vec4 w = texture(uControl, (xz - uTerrainRect.xy) * uTerrainRect.zw);
    w /= max(w.r + w.g + w.b + w.a, 1e-3);
    vec4 c = texture(uTexture, xz * uSplatScale.x) * w.r + texture(uSplat1, xz * uSplatScale.y) * w.g +
             texture(uSplat2, xz * uSplatScale.z) * w.b + texture(uSplat3, xz * uSplatScale.w) * w.a;
    // A second, much larger lookup breaks up the repeat of the layers over wide ground.
    float large = texture(uTexture, xz * uSplatScale.x * 0.071).g;
    c.rgb *= mix(1.0, 0.7 + large * 0.6, uSurface.z);
    return uColor * vColor * vec4(c.rgb, 1.0);
  }
  vec2 uv = vUv * uTiling.xy + uTiling.zw;
  vec4 t = texture(uTexture, uv);
  if (uSurface.z > 0.0) {
    float large = texture(uTexture, uv * 0.083 + vec2(0.37, 0.11)).g;
    t.rgb *= mix(1.0, 0.7 + large * 0.6, uSurface.z);
  }
  return uColor * vColor * t;
}

void main() {
  vec4 base = BaseColor();
  vec3 rgb = base.rgb;
  float dist = length(vWorldPos - uCameraPos);
  if (uLit != 0) {
    vec3 n = length(vNormal) > 1e-4 ? normalize(vNormal) : vec3(0.0, 1.0, 0.0);
    if (!gl_FrontFacing) n = -n;
    vec3 v = (uCameraPos - vWorldPos) / max(dist, 1e-4);
    vec3 l = -uLightDir;
    float ndl = max(dot(n, l), 0.0);
    float shadow = ndl > 0.0 ? ShadowLight(n, dist, ndl) : 1.0;
    // Light from the sky above, less from the ground below.
    vec3 ambient = uAmbient * (0.8 + 0.2 * n.y);
    rgb = base.rgb * (ambient + uLightColor * ndl * shadow);
    float gloss = uSurface.x;
    if (gloss > 0.0) {
      vec3 h = normalize(l + v);
      float power = exp2(1.0 + gloss * 10.0);
      float shine = pow(max(dot(n, h), 0.0), power) * (power + 8.0) / 25.0 * gloss * 0.25;
      rgb += uLightColor * shine * shadow * step(0.0, dot(n, l));
    }
    float ndv = max(dot(n, v), 0.0);
    float fresnel = pow(1.0 - ndv, 5.0);
    if (uMode == 2) {
      // Reflective surfaces show the mirrored camera's picture where this pixel lies on screen,
      // rippled a little.
      vec2 uv = (gl_FragCoord.xy - uViewport.xy) * uViewport.zw;
      vec2 ripple = vec2(sin(vWorldPos.x * 0.9 + uTime * 1.7) + sin(vWorldPos.z * 1.3 - uTime * 1.1),
                         cos(vWorldPos.z * 0.8 + uTime * 1.3) + sin(vWorldPos.x * 1.1 + uTime)) *
                    0.0035 * uSurface.z;
      vec3 mirrored = texture(uReflection, clamp(uv + ripple, 0.001, 0.999)).rgb;
      float k = clamp(uSurface.w * (0.35 + 0.65 * fresnel), 0.0, 1.0);
      rgb = mix(rgb, mirrored, k);
    } else if (uSurface.y > 0.0) {
      vec3 env = SkyColor(reflect(-v, n));
      float f0 = uSurface.y * 0.25;
      rgb = mix(rgb, env, clamp(f0 + (1.0 - f0) * fresnel * uSurface.y, 0.0, 1.0) * (0.4 + 0.6 * gloss));
    }
  }
  rgb += uEmission;
  float fog = 0.0;
  int mode = int(uFogParams.x + 0.5);
  if (mode == 1) fog = clamp((dist - uFogParams.z) / max(uFogParams.w - uFogParams.z, 1e-4), 0.0, 1.0);
  if (mode == 2) fog = 1.0 - exp(-uFogParams.y * dist);
  if (mode == 3) fog = 1.0 - exp(-(uFogParams.y * dist) * (uFogParams.y * dist));
  fragColor = vec4(mix(rgb, uFogColor.rgb, fog), base.a);
}
)";

// Positions arrive already in world space, so there is no model matrix, and whoever fills the
// buffer must place and turn the quads. The layout differs from the lit one: uv sits at location 1
// and colour at 2, so lit mesh buffers cannot be bound here unchanged.
const char* const kSpriteVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// With uAlphaOnly set, the texture's rgb is replaced by white, so the glyph colour comes from
// uColor and vColor alone. Nearly invisible pixels are discarded and write neither colour nor
// depth; an alpha of 1/255, about 0.0039, is still drawn.
const char* const kSpriteFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform vec4 uColor;
uniform int uAlphaOnly;      // font atlas: take only the alpha of the texture
out vec4 fragColor;
void main() {
  vec4 t = texture(uTexture, vUv);
  if (uAlphaOnly != 0) t = vec4(1.0, 1.0, 1.0, t.a);
  fragColor = uColor * vColor * t;
  if (fragColor.a <= 0.003) discard;
}
)";

// Needs no vertex attributes, just a draw of three vertices: ids 0, 1 and 2 give (-1, -1), (3, -1)
// and (-1, 3), whose triangle contains the whole screen. Depth equals w, which puts the sky on the
// far plane; against a buffer cleared to 1 a strict less test would reject it, so less-or-equal or
// no test is needed.
const char* const kSkyVertex = R"(
out vec2 vNdc;
void main() {
  // One triangle that covers the screen.
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Each pixel is projected back to the far plane and the camera position subtracted to get a view
// direction. Clouds start at dir.y above -0.02, which keeps the divisor dir.y + 0.08 above 0.06,
// so it never reaches zero. Cover 0.4 lets noise from 0.6 upwards form cloud, full at 0.95. Haze
// goes over the clouds and drops from full at the horizon to about a tenth at dir.y 0.25. The sun
// is added last, so neither dims it. Its disc compares a cosine with values just below 1, so
// uSunDir must have unit length.
const char* const kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;        // towards the sun
uniform vec3 uSunColor;      // black without a sun
uniform vec4 uFogColor;      // the haze along the horizon
uniform vec4 uSkyParams;     // haze strength, cloud cover 0..1, cloud drift, sun size
uniform sampler2D uTexture;  // cloud noise
out vec4 fragColor;
void main() {
  vec4 farPoint = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(farPoint.xyz / farPoint.w - uCameraPos);
  vec3 c = dir.y >= 0.0 ? mix(uHorizon, uTop, pow(clamp(dir.y, 0.0, 1.0), 0.55))
                        : mix(uHorizon, uGround, pow(clamp(-dir.y, 0.0, 1.0), 0.4));
  float sun = max(dot(dir, uSunDir), 0.0);
  if (dir.y > -0.02 && uSkyParams.y > 0.0) {
    // Clouds on a plane high above, thinning towards the horizon.
    vec2 p = dir.xz / (dir.y + 0.08) * 0.11 + vec2(uSkyParams.z, uSkyParams.z * 0.4);
    float n = texture(uTexture, p).r * 0.65 + texture(uTexture, p * 2.7 + 0.3).r * 0.35;
    float cover = smoothstep(1.0 - uSkyParams.y, 1.0 - uSkyParams.y + 0.35, n);
    cover *= smoothstep(-0.02, 0.18, dir.y);
    vec3 cloud = mix(vec3(0.78, 0.8, 0.84), vec3(1.0), n) + uSunColor * pow(sun, 8.0) * 0.3;
    c = mix(c, cloud, cover * 0.85);
  }
  // Haze thickens towards the horizon, into the fog colour the ground fades to.
  float haze = exp(-abs(dir.y) * 9.0) * uSkyParams.x;
  c = mix(c, uFogColor.rgb, clamp(haze, 0.0, 1.0));
  float size = max(uSkyParams.w, 1e-3);
  float disc = smoothstep(1.0 - 0.00012 * size, 1.0 - 0.00004 * size, sun);
  c += uSunColor * (disc * 6.0 + pow(sun, 600.0 / size) * 0.6 + pow(sun, 12.0) * 0.18);
  fragColor = vec4(c, 1.0);
}
)";

// Reads just the position, at the same location as the lit shader, so the same mesh buffers serve
// both passes. The lit shader's uCascadeMatrix must lead to the depth written here for the same
// world point, or shadows shift or vanish.
const char* const kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * uModel * vec4(aPosition, 1.0); }
)";

// The colour is a dummy; the rasterizer writes the depth that matters. No texture is sampled and
// nothing is discarded, so transparent parts of a surface cast solid shadows.
const char* const kDepthFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

}  // namespace apex::shaders
