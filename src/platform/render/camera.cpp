// Camera matrices, point conversions, the oblique near plane and the enabled-camera registry.
#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/render/screen.h"

namespace apex {
namespace {

// Builds a camera's matrices and maps points between world, viewport and screen pixels. World
// points pass through the view matrix and the projection to viewport fractions, which pixelRect
// scales to pixels; the way back inverts both matrices. An aspect or matrix set by code wins over
// the computed one. Enabled cameras share one list, which OnEnable keeps in creation order and
// which is pruned of dead references before it is searched.
float Sign(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }

void Prune(std::vector<Ref<Camera>>& list) {
  list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<Camera>& r) { return !r; }),
             list.end());
}

}  // namespace

std::vector<Ref<Camera>>& Camera::Registry() {
  static std::vector<Ref<Camera>> registry;
  return registry;
}

void Camera::OnEnable() {
  auto& list = Registry();
  // Must come before the ordered search below, whose comparison dereferences each entry.
  Prune(list);
  // A second OnEnable must not list the camera twice.
  for (const Ref<Camera>& r : list)
    if (r.get() == this) return;
  // Creation order keeps "first enabled camera" independent of enable order and addresses.
  auto at = std::upper_bound(
      list.begin(), list.end(), creationIndex(),
      [](uint64_t index, const Ref<Camera>& r) { return index < r->creationIndex(); });
  list.insert(at, Ref<Camera>(this));
}

void Camera::OnDisable() {
  auto& list = Registry();
  list.erase(std::remove_if(list.begin(), list.end(),
                            [this](const Ref<Camera>& r) { return !r || r.get() == this; }),
             list.end());
}

// Repeating the removal does no harm when the camera has already left the list.
void Camera::OnDestroy() { OnDisable(); }

// Returns the live list, not a snapshot: enabling or disabling a camera while looping over it
// changes the list and can invalidate iterators.
const std::vector<Ref<Camera>>& Camera::allCameras() {
  auto& list = Registry();
  Prune(list);
  return list;
}

Camera* Camera::main() {
  Camera* first = nullptr;
  for (const Ref<Camera>& r : allCameras()) {
    Camera* c = r.get();
    if (!c || !c->isActiveAndEnabled()) continue;
    if (c->CompareTag("MainCamera")) return c;
    if (!first) first = c;
  }
  return first;
}

Rect Camera::pixelRect() const {
  float w = targetTexture ? static_cast<float>(targetTexture->width())
                          : static_cast<float>(Screen::width);
  float h = targetTexture ? static_cast<float>(targetTexture->height())
                          : static_cast<float>(Screen::height);
  // The viewport is clipped to the surface, as drawing clips it.
  float x0 = std::clamp(rect.x, 0.0f, 1.0f), y0 = std::clamp(rect.y, 0.0f, 1.0f);
  // Clips the far edge, not the width: x 0.75 with width 0.5 ends at 1, leaving a quarter of the
  // surface, 480 of 1920 pixels.
  float x1 = std::clamp(rect.x + rect.width, 0.0f, 1.0f);
  float y1 = std::clamp(rect.y + rect.height, 0.0f, 1.0f);
  return {x0 * w, y0 * h, std::max(0.0f, x1 - x0) * w, std::max(0.0f, y1 - y0) * h};
}

int Camera::pixelWidth() const { return static_cast<int>(std::lround(pixelRect().width)); }
int Camera::pixelHeight() const { return static_cast<int>(std::lround(pixelRect().height)); }

float Camera::aspect() const {
  if (_aspect) return *_aspect;
  Rect r = pixelRect();
  // An empty viewport reports 1, which avoids a division by zero here and a zero aspect in the
  // projection.
  return r.height > 0 && r.width > 0 ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::projectionMatrix() const {
  if (_projection) return *_projection;
  if (orthographic) {
    float halfH = orthographicSize, halfW = orthographicSize * aspect();
    return Matrix4x4::Ortho(-halfW, halfW, -halfH, halfH, nearClipPlane, farClipPlane);
  }
  return Matrix4x4::Perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  if (_worldToCamera) return *_worldToCamera;
  const Transform* t = transform();
  if (!t) return Matrix4x4::identity();
  // Unit scale keeps the object's own scale from stretching the view.
  return Matrix4x4::TRS(t->position(), t->rotation(), Vector3::one()).inverse();
}

Matrix4x4 Camera::CalculateObliqueMatrix(const Vector4& clipPlane) const {
  // The clip-space corner opposite the new near plane is kept on the far plane; the third row
  // is replaced so that clip z + clip w = 0 exactly on the plane.
  Matrix4x4 p = projectionMatrix();
  Matrix4x4 inv = p.inverse();
  Vector4 corner = inv * Vector4{Sign(clipPlane.x), Sign(clipPlane.y), 1, 1};
  float dot = clipPlane.x * corner.x + clipPlane.y * corner.y + clipPlane.z * corner.z +
              clipPlane.w * corner.w;
  // The negated comparison also catches NaN. A plane that gives no usable scale leaves the
  // ordinary projection in place.
  if (!(std::fabs(dot) > 1e-12f) || !std::isfinite(dot)) return p;
  // The corner has clip z = w = 1. Scaling the plane so that its product with the corner is 2
  // makes the new z there 2 - 1 = 1, still on the far plane.
  float scale = 2.0f / dot;
  Vector4 c{clipPlane.x * scale, clipPlane.y * scale, clipPlane.z * scale, clipPlane.w * scale};
  Vector4 row4 = p.GetRow(3);
  p.Set(2, 0, c.x - row4.x);
  p.Set(2, 1, c.y - row4.y);
  p.Set(2, 2, c.z - row4.z);
  p.Set(2, 3, c.w - row4.w);
  return p;
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
  Matrix4x4 view = worldToCameraMatrix();
  Vector3 v = view.MultiplyPoint3x4(world);
  Vector4 clip = projectionMatrix() * Vector4{v.x, v.y, v.z, 1};
  // A point in the camera plane has no projection; keep it finite at the viewport centre.
  float w = clip.w;
  if (std::fabs(w) < 1e-12f) return {0.5f, 0.5f, v.z};
  // z is the view depth, not the clip depth, and is negative behind the camera. Such points still
  // get an x and y, so check z before using them.
  return {(clip.x / w + 1) * 0.5f, (clip.y / w + 1) * 0.5f, v.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
  return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& viewport) const {
  Rect r = pixelRect();
  return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& screen) const {
  Rect r = pixelRect();
  float vx = r.width > 0 ? (screen.x - r.x) / r.width : 0.0f;
  float vy = r.height > 0 ? (screen.y - r.y) / r.height : 0.0f;
  return {vx, vy, screen.z};
}

Vector3 Camera::Unproject(float vx, float vy, float ndcZ) const {
  Matrix4x4 inv = (projectionMatrix() * worldToCameraMatrix()).inverse();
  // Viewport 0..1 maps to clip -1..1: 0.25 becomes -0.5.
  Vector4 p = inv * Vector4{vx * 2 - 1, vy * 2 - 1, ndcZ, 1};
  if (std::fabs(p.w) < 1e-20f) return {p.x, p.y, p.z};
  return {p.x / p.w, p.y / p.w, p.z / p.w};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
  // Walk the line through the near and far points to the wanted view depth; this holds for
  // perspective, orthographic and oblique lenses alike.
  Vector3 nearW = Unproject(viewport.x, viewport.y, -1);
  Vector3 farW = Unproject(viewport.x, viewport.y, 1);
  Matrix4x4 view = worldToCameraMatrix();
  float zn = view.MultiplyPoint3x4(nearW).z, zf = view.MultiplyPoint3x4(farW).z;
  if (std::fabs(zf - zn) < 1e-12f) return nearW;
  // t is not clamped, so depths outside the near and far planes are extrapolated along the same
  // line.
  float t = (viewport.z - zn) / (zf - zn);
  return nearW + (farW - nearW) * t;
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
  return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(const Vector3& viewport) const {
  Vector3 nearW = Unproject(viewport.x, viewport.y, -1);
  Vector3 farW = Unproject(viewport.x, viewport.y, 1);
  // The ray starts on the near plane, not at the camera's position, so distances along it count
  // from there.
  return Ray(nearW, farW - nearW);
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const {
  return ViewportPointToRay(ScreenToViewportPoint(screen));
}

void Camera::Render() {
  if (renderHook) renderHook(*this);
}

}  // namespace apex
