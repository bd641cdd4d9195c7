// Renderer billboards: particles facing the camera and 3-D text, drawn as textured quads.
#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>

#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_registry.h"
#include "platform/render/renderer.h"
#include "platform/render/renderer_gl.h"
#include "platform/render/text_mesh.h"

namespace apex {

using namespace gl;

namespace {

// Decodes one UTF-8 code point; malformed bytes read as U+FFFD and advance by one.
unsigned NextCodePoint(const char*& p, const char* end) {
  auto b = static_cast<unsigned char>(*p);
  // Counts the continuation bytes from the lead byte's high bits; -1 marks a byte that cannot
  // start a character, such as a stray continuation byte.
  int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  // A sequence cut off by the end counts as malformed, so no byte at or past end is read.
  if (extra < 0 || p + extra >= end + (extra ? 0 : 1)) {
    ++p;
    return 0xFFFD;
  }
  // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 further bytes. For C3 A9
  // it leaves 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
  unsigned cp = extra == 0 ? b : (b & (0x3F >> extra));
  for (int i = 1; i <= extra; ++i) {
    auto c = static_cast<unsigned char>(p[i]);
    if ((c & 0xC0) != 0x80) {
      // Steps over the lead byte alone, so the byte that broke the sequence is decoded afresh as a
      // possible start.
      ++p;
      return 0xFFFD;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  p += extra + 1;
  return cp;
}

// Appends one vertex of kSpriteFloats floats. The order here must stay in step with that constant,
// which DrawSprites divides by to count vertices.
void PushVertex(std::vector<float>& out, const Vector3& p, float u, float v, const Color& c) {
  out.insert(out.end(), {p.x, p.y, p.z, u, v, c.r, c.g, c.b, c.a});
}

void PushQuad(std::vector<float>& out, const Vector3 corners[4], const float uv[4][2],
              const Color& c) {
  // Two triangles share the diagonal from corner 0 to corner 2, so corners must run around the
  // quad's edge. Each quad adds 6 vertices, or 54 floats.
  static const int kOrder[6] = {0, 1, 2, 0, 2, 3};
  for (int i : kOrder) PushVertex(out, corners[i], uv[i][0], uv[i][1], c);
}

}  // namespace

void Renderer::DrawSprites(const FrameUniforms& f, unsigned texture, bool additive,
                           bool alphaOnly, const std::vector<float>& vertices) {
  if (vertices.empty()) return;
  glEnable(GL_BLEND);
  // Additive sprites add their alpha-weighted colour to the image, others mix with it. Alpha
  // gathers as coverage in both cases: 0.5 drawn over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                      GL_ONE_MINUS_SRC_ALPHA);
  // Without depth writes, the clear parts of a quad cannot hide what is drawn after it. Blending
  // stays on, and depth writes and culling stay off, when this returns.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  _sprite.Use();
  SetMatrix(_sprite.Location(Uniform::ViewProj), f.viewProj);
  SetColor(_sprite.Location(Uniform::Color), Color::white());
  SetInt(_sprite.Location(Uniform::Texture), 0);
  SetInt(_sprite.Location(Uniform::AlphaOnly), alphaOnly ? 1 : 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glBindVertexArray(_spriteVao);
  glBindBuffer(GL_ARRAY_BUFFER, _spriteVbo);
  // Replaces the buffer's whole store on each call, so batches of any size can follow one another
  // through the single vertex buffer.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
               vertices.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size() / kSpriteFloats));
  ++_drawCalls;
  glBindVertexArray(0);
}

void Renderer::DrawParticles(Camera& camera, const Matrix4x4& view, const FrameUniforms& f) {
  // The camera's axes in the world face every billboard towards it.
  Vector3 right{view.m[0][0], view.m[1][0], view.m[2][0]};
  // The second row of the view's rotation. A rotation's inverse is its transpose, so the rows of
  // the view are the camera's axes in world space.
  Vector3 up{view.m[0][1], view.m[1][1], view.m[2][1]};
  static const float kUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Systems that share a texture and a blend draw together, in one call per batch; batches keep
  // their buffers from frame to frame.
  for (SpriteBatch& b : _spriteBatches) b.vertices.clear();
  // Entries below this index belong to this pass; those above it are left from earlier passes and
  // only lend their storage.
  size_t used = 0;
  const auto& systems = RenderRegistry<ParticleSystem>::items();
  for (size_t i = 0; i < systems.size(); ++i) {
    ParticleSystem* ps = systems[i].get();
    if (!ps || !ps->isActiveAndEnabled() || ps->particleCount() == 0) continue;
    // Masking the layer with 31 keeps the shift within the 32 bits of the mask.
    if (!(camera.cullingMask & (1u << (ps->gameObject()->layer() & 31)))) continue;
    const Material* m = ps->material.get();
    unsigned tex = m && m->mainTexture ? TextureName(*m->mainTexture) : 0;
    // A system with no material, no texture, or a texture that cannot be uploaded still draws,
    // with the dot texture.
    if (!tex) tex = _dotTexture;
    bool additive = m && m->IsAdditive();
    SpriteBatch* batch = nullptr;
    for (size_t k = 0; k < used; ++k)
      if (_spriteBatches[k].texture == tex && _spriteBatches[k].additive == additive)
        batch = &_spriteBatches[k];
    if (!batch) {
      // Growing the vector may move its entries, so the batch pointer is taken only afterwards and
      // is not kept for the next system.
      if (used == _spriteBatches.size()) _spriteBatches.push_back({});
      batch = &_spriteBatches[used++];
      batch->texture = tex;
      batch->additive = additive;
      batch->vertices.clear();
    }
    Color tint = m ? m->color : Color::white();
    bool local = ps->simulationSpace == ParticleSimulationSpace::Local;
    const Transform* t = ps->transform();
    const Particle* p = ps->particles();
    const float growth = ps->sizeOverLifetime;
    for (int k = 0; k < ps->particleCount(); ++k) {
      Vector3 c = local ? t->TransformPoint(p[k].position) : p[k].position;
      // Age runs from 0 at birth to 1 at the end of life; a lifetime of zero counts as age 0,
      // which avoids dividing by it.
      float age = p[k].lifetime > 0 ? 1 - p[k].remaining / p[k].lifetime : 0;
      // Half the edge length, scaled from 1 towards growth with age. With size 0.4, growth 3 and
      // age 0.75 it is 0.2 * (1 + 2 * 0.75) = 0.5.
      float h = p[k].size * 0.5f * (1 + (growth - 1) * age);
      Vector3 corners[4] = {c - right * h - up * h, c + right * h - up * h, c + right * h + up * h,
                            c - right * h + up * h};
      Color col{p[k].color.r * tint.r, p[k].color.g * tint.g, p[k].color.b * tint.b,
                p[k].color.a * tint.a};
      PushQuad(batch->vertices, corners, kUv, col);
    }
  }
  // Drawing waits until every system has been added, since a later system may still join an
  // earlier batch.
  for (size_t k = 0; k < used; ++k)
    DrawSprites(f, _spriteBatches[k].texture, _spriteBatches[k].additive, false,
                _spriteBatches[k].vertices);
}

void Renderer::DrawTexts(Camera& camera, const FrameUniforms& f) {
  if (!_font || !_fontTexture) return;
  const auto& texts = RenderRegistry<TextMesh>::items();
  _spriteScratch.clear();
  // Measuring at the font's own size keeps widths in the same pixels as the glyph boxes and
  // advances, so one scale serves them all.
  const float bake = _font->FontSize > 0 ? _font->FontSize : 13.0f;
  for (size_t i = 0; i < texts.size(); ++i) {
    TextMesh* tm = texts[i].get();
    if (!tm || !tm->isActiveAndEnabled() || tm->text.empty()) continue;
    if (!(camera.cullingMask & (1u << (tm->gameObject()->layer() & 31)))) continue;
    const Transform* t = tm->transform();
    Matrix4x4 model = tm->faceCamera ? Matrix4x4::TRS(t->position(), camera.transform()->rotation(),
                                                      t->lossyScale())
                                     : t->localToWorldMatrix();
    // Turns font pixels into the text's local units: a line height of 0.5 with a 20 pixel font
    // gives 0.025.
    float scale = tm->LineHeight() / bake;
    float lineStep = tm->LineHeight() * tm->lineSpacing;
    // Measure lines for the anchor and alignment (in font pixels).
    const std::string& s = tm->text;
    int lines = 1 + static_cast<int>(std::count(s.begin(), s.end(), '\n'));
    // The last line adds its own height, not a full step: 3 lines of height 1 at spacing 1.2 take
    // 1.2 * 2 + 1 = 3.4.
    float totalH = lineStep * static_cast<float>(lines - 1) + tm->LineHeight();
    int a = static_cast<int>(tm->anchor);
    // The anchor's value counts along rows of three: 5 gives column 2 and row 1, the right edge at
    // middle height.
    int column = a % 3, row = a / 3;
    float top = row == 0 ? 0 : (row == 1 ? totalH * 0.5f : totalH);
    float blockW = 0;
    // The test is <= so that an empty last line, as after a closing newline, is visited too. When
    // no newline is left, end is the size and start steps past it, which ends the loop.
    for (size_t start = 0; start <= s.size();) {
      size_t end = s.find('\n', start);
      if (end == std::string::npos) end = s.size();
      blockW = std::max(
          blockW,
          _font->CalcTextSizeA(bake, FLT_MAX, 0, s.data() + start, s.data() + end).x * scale);
      start = end + 1;
    }
    float blockLeft = column == 0 ? 0 : (column == 1 ? -blockW * 0.5f : -blockW);
    int line = 0;
    for (size_t start = 0; start <= s.size(); ++line) {
      size_t end = s.find('\n', start);
      if (end == std::string::npos) end = s.size();
      const char* b = s.data() + start;
      const char* e = s.data() + end;
      float w = _font->CalcTextSizeA(bake, FLT_MAX, 0, b, e).x * scale;
      // Alignment places each line inside the widest one, while the anchor has already placed the
      // block as a whole.
      float x = blockLeft + (tm->alignment == TextAlignment::Left     ? 0
                             : tm->alignment == TextAlignment::Center ? (blockW - w) * 0.5f
                                                                      : blockW - w);
      // This is the top of the line; ImGui measures glyph boxes downwards from there, hence the
      // subtractions below.
      float baseY = top - lineStep * static_cast<float>(line);
      for (const char* p = b; p < e;) {
        unsigned cp = NextCodePoint(p, e);
        // Code points above 0xFFFF would be cut to a wrong character by a 16-bit ImWchar, so they
        // are looked up as U+FFFD.
        const ImFontGlyph* g = _font->FindGlyph(static_cast<ImWchar>(cp > 0xFFFF ? 0xFFFD : cp));
        if (!g) continue;
        // Glyphs without ink, such as the space, add no quad but still move x on.
        if (g->Visible) {
          Vector3 corners[4] = {
              model.MultiplyPoint3x4({x + g->X0 * scale, baseY - g->Y1 * scale, 0}),
              model.MultiplyPoint3x4({x + g->X1 * scale, baseY - g->Y1 * scale, 0}),
              model.MultiplyPoint3x4({x + g->X1 * scale, baseY - g->Y0 * scale, 0}),
              model.MultiplyPoint3x4({x + g->X0 * scale, baseY - g->Y0 * scale, 0})};
          // The atlas has v growing downwards, so the bottom corners, which come first, take V1.
          const float uv[4][2] = {{g->U0, g->V1}, {g->U1, g->V1}, {g->U1, g->V0}, {g->U0, g->V0}};
          PushQuad(_spriteScratch, corners, uv, tm->color);
        }
        x += g->AdvanceX * scale;
      }
      start = end + 1;
    }
  }
  // All texts share the font atlas, so they go out in one draw call; with nothing gathered
  // DrawSprites returns at once.
  DrawSprites(f, _fontTexture, false, false, _spriteScratch);
}

}  // namespace apex
