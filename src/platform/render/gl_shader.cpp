// Shader compilation and uniform lookup.
#include "platform/render/gl_shader.h"

#include <epoxy/gl.h>

namespace apex {
namespace {

// Turns GLSL sources into a linked program and records where each known uniform lives. Build
// compiles both stages through Compile, links them, then asks the driver for one location per
// entry of this table, so Location can answer by enum instead of by name. Entry i belongs to
// Uniform value i, which makes the order here part of the contract with the enum. Build has to
// succeed before Use binds anything but program 0.
const char* const kUniformNames[] = {
    "uModel",     "uViewProj", "uNormalMatrix",   "uLightViewProj", "uColor",     "uTexture",
    "uLit",       "uLightDir", "uLightColor",     "uAmbient",       "uCameraPos", "uFogColor",
    "uFogParams", "uShadowOn", "uShadowStrength", "uShadowMap",     "uAlphaOnly", "uInvViewProj",
    "uTop",       "uHorizon",  "uGround",         "uMode",          "uSurface",   "uEmission",
    "uTiling",    "uControl",  "uSplat1",         "uSplat2",        "uSplat3",    "uSplatScale",
    "uTerrainRect", "uReflection", "uViewport",   "uTime",          "uCascadeCount",
    "uCascadeMatrix[0]", "uCascadeSplits", "uCascadeTexel", "uCascadeBias", "uSunDir",
    "uSunColor",  "uSkyParams"};
// Catches a missing or extra name, but not two swapped ones: those still compile and hand back
// each other's locations.
static_assert(sizeof(kUniformNames) / sizeof(kUniformNames[0]) ==
              static_cast<size_t>(Uniform::Count));

std::string Log(GLuint object, bool program) {
  GLint length = 0;
  if (program)
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  else
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  // GL counts the terminator in the length, so an empty log reports 0 or 1; one byte is kept for
  // that case and stripped again below.
  std::string text(static_cast<size_t>(length > 1 ? length : 1), '\0');
  if (program)
    glGetProgramInfoLog(object, length, nullptr, text.data());
  else
    glGetShaderInfoLog(object, length, nullptr, text.data());
  while (!text.empty() && (text.back() == '\0' || text.back() == '\n')) text.pop_back();
  return text;
}

Result<GLuint> Compile(GLenum type, const char* prefix, const char* body, const char* label) {
  GLuint shader = glCreateShader(type);
  const char* parts[] = {prefix, body};
  glShaderSource(shader, 2, parts, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    std::string log = Log(shader, false);
    glDeleteShader(shader);
    return Error{std::string("shader ") + label +
                 (type == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") + ": " + log};
  }
  return shader;
}

}  // namespace

GlShader::~GlShader() { Release(); }

void GlShader::Release() {
  if (_program) glDeleteProgram(_program);
  _program = 0;
}

Status GlShader::Build(const char* label, const char* prefix, const char* vertex,
                       const char* fragment) {
  // The old program goes first, so a failed build leaves id() at 0 instead of the previous shader.
  Release();
  auto vs = Compile(GL_VERTEX_SHADER, prefix, vertex, label);
  if (!vs) return Error{vs.error()};
  auto fs = Compile(GL_FRAGMENT_SHADER, prefix, fragment, label);
  if (!fs) {
    glDeleteShader(vs.value());
    return Error{fs.error()};
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs.value());
  glAttachShader(program, fs.value());
  glLinkProgram(program);
  // Attached shaders are only marked for deletion here and go away with the program, so neither
  // exit below has to free them.
  glDeleteShader(vs.value());
  glDeleteShader(fs.value());
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    std::string log = Log(program, true);
    glDeleteProgram(program);
    return Error{std::string("shader ") + label + " (link): " + log};
  }
  _program = program;
  for (int i = 0; i < static_cast<int>(Uniform::Count); ++i)
    _locations[i] = glGetUniformLocation(program, kUniformNames[i]);
  return {};
}

void GlShader::Use() const { glUseProgram(_program); }

}  // namespace apex
