// The skid-mark ring and its dynamic mesh.
#include "vehicle/skidmark.h"

#include <algorithm>

#include "platform/core/mathf.h"
#include "platform/core/presentation.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"

namespace apex {

namespace {
constexpr size_t kVertexCount = static_cast<size_t>(Skidmark::MAX_MARKS) * 4;
constexpr size_t kIndexCount = static_cast<size_t>(Skidmark::MAX_MARKS) * 6;
// Below this length of the across vector the trail direction is parallel to the normal (or
// zero), and normalising it would give NaN edge points.
constexpr float kMinAcrossLength = 1e-6f;
}  // namespace

void Skidmark::OnEnable() {
  if (!_setup.Begin()) return;
  marksMesh = std::make_shared<Mesh>();
  marksMesh->name = "Skidmarks";
  marksMesh->dynamic = true;
  mf = GetComponent<MeshFilter>();
  if (!mf) mf = AddComponent<MeshFilter>();
  mr = GetComponent<MeshRenderer>();
  if (!mr) mr = AddComponent<MeshRenderer>();
  if (MeshFilter* filter = mf.get()) filter->mesh = marksMesh;
  if (MeshRenderer* renderer = mr.get()) {
    renderer->shadowCastingMode = ShadowCastingMode::Off;
    renderer->receiveShadows = false;
    if (skidmarksMaterial) renderer->SetSharedMaterial(skidmarksMaterial);
  }
  // Nobody watching: the ring (about 350 KB) is made when the first mark is, if ever.
  if (Presentation::enabled) MakeRing();
}

void Skidmark::MakeRing() {
  skidmarks.assign(static_cast<size_t>(MAX_MARKS), MarkSection{});
  vertices.assign(kVertexCount, Vector3{});
  normals.assign(kVertexCount, Vector3{});
  tangents.assign(kVertexCount, Tangent4{});
  colors.assign(kVertexCount, Color::clear());
  uvs.assign(kVertexCount, Vector2{});
  triangles.assign(kIndexCount, 0u);
}

int Skidmark::AddSkidMark(const Vector3& pos, const Vector3& normal, float intensity,
                          int lastIndex) {
  if (!marksMesh) return -1;  // not enabled yet
  if (skidmarks.empty()) MakeRing();
  if (intensity > 1) intensity = 1;
  if (!(intensity >= 0)) return -1;
  // An index outside the ring cannot name a trail: start a new one instead of reading past it.
  if (lastIndex < -1 || lastIndex >= MAX_MARKS) lastIndex = -1;

  // Copy the predecessor first: when the ring wraps onto it, the write below replaces it.
  MarkSection previous = lastIndex >= 0 ? skidmarks[static_cast<size_t>(lastIndex)] : MarkSection{};
  if (lastIndex > 0 && (pos - previous.Pos).sqrMagnitude() < MIN_SQR_DISTANCE) return lastIndex;

  MarkSection section;
  section.Pos = pos + normal * GROUND_OFFSET;
  section.Normal = normal;
  section.Intensity = static_cast<uint8_t>(intensity * 255);
  section.LastIndex = lastIndex;

  if (lastIndex != -1) {
    Vector3 across = Vector3::Cross(section.Pos - previous.Pos, normal);
    float length = across.magnitude();
    if (length >= kMinAcrossLength) {
      across = across / length;
    } else if (previous.LastIndex != -1) {
      across = {previous.Tangent.x, previous.Tangent.y, previous.Tangent.z};
    } else {
      return lastIndex;  // no direction known yet: wait for a section further along
    }
    section.Posl = section.Pos + across * (MARK_WIDTH * 0.5f);
    section.Posr = section.Pos - across * (MARK_WIDTH * 0.5f);
    section.Tangent = {across.x, across.y, across.z, 1};
    if (previous.LastIndex == -1) {
      // The trail's first section learns its direction now; its edges lie around its own
      // position, so the first quad of a trail has its real length.
      previous.Tangent = section.Tangent;
      previous.Posl = previous.Pos + across * (MARK_WIDTH * 0.5f);
      previous.Posr = previous.Pos - across * (MARK_WIDTH * 0.5f);
      if (lastIndex != markIndex) skidmarks[static_cast<size_t>(lastIndex)] = previous;
    }
  }

  int written = markIndex;
  skidmarks[static_cast<size_t>(written)] = section;
  if (section.LastIndex != -1) UpdateSkidmarksMesh(written, previous);
  markIndex = (markIndex + 1) % MAX_MARKS;
  return written;
}

void Skidmark::UpdateSkidmarksMesh(int index, const MarkSection& previous) {
  const MarkSection& current = skidmarks[static_cast<size_t>(index)];
  size_t v = static_cast<size_t>(index) * 4;
  vertices[v + 0] = previous.Posl;
  vertices[v + 1] = previous.Posr;
  vertices[v + 2] = current.Posl;
  vertices[v + 3] = current.Posr;
  normals[v + 0] = previous.Normal;
  normals[v + 1] = previous.Normal;
  normals[v + 2] = current.Normal;
  normals[v + 3] = current.Normal;
  tangents[v + 0] = previous.Tangent;
  tangents[v + 1] = previous.Tangent;
  tangents[v + 2] = current.Tangent;
  tangents[v + 3] = current.Tangent;
  Color from(0, 0, 0, static_cast<float>(previous.Intensity) / 255.0f);
  Color to(0, 0, 0, static_cast<float>(current.Intensity) / 255.0f);
  colors[v + 0] = from;
  colors[v + 1] = from;
  colors[v + 2] = to;
  colors[v + 3] = to;
  uvs[v + 0] = {0, 0};
  uvs[v + 1] = {1, 0};
  uvs[v + 2] = {0, 1};
  uvs[v + 3] = {1, 1};
  size_t t = static_cast<size_t>(index) * 6;
  uint32_t first = static_cast<uint32_t>(v);
  triangles[t + 0] = first;
  triangles[t + 1] = first + 2;
  triangles[t + 2] = first + 1;
  triangles[t + 3] = first + 2;
  triangles[t + 4] = first + 3;
  triangles[t + 5] = first + 1;
  updated = true;
}

void Skidmark::LateUpdate() {
  if (!updated || !marksMesh || !Presentation::enabled) return;
  updated = false;
  // Same sizes every time, so these copies reuse the mesh's storage after the first upload.
  marksMesh->vertices = vertices;
  marksMesh->normals = normals;
  marksMesh->triangles = triangles;
  marksMesh->colors = colors;
  marksMesh->uv = uvs;
  // The marks span the whole track; the renderer does not cull meshes, so no bounds are kept
  // and the first upload only records that they would have been set.
  if (!haveSetBounds) haveSetBounds = true;
  marksMesh->MarkChanged();
  if (MeshFilter* filter = mf.get()) filter->mesh = marksMesh;
}

void Skidmark::ClearSkidmarks() {
  if (marksMesh) marksMesh->Clear();
  std::fill(vertices.begin(), vertices.end(), Vector3{});
  std::fill(normals.begin(), normals.end(), Vector3{});
  std::fill(tangents.begin(), tangents.end(), Tangent4{});
  std::fill(colors.begin(), colors.end(), Color::clear());
  std::fill(uvs.begin(), uvs.end(), Vector2{});
  std::fill(triangles.begin(), triangles.end(), 0u);
}

}  // namespace apex
