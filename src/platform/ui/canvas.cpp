// Canvas scaling and the registry of enabled canvases.
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/mathf.h"
#include "platform/render/screen.h"

namespace apex {

// Keeps one shared list of enabled canvases and converts the window size to canvas units. OnEnable
// and OnDisable edit the list; AllInDrawOrder drops its dead references and returns the active
// canvases sorted. Both rect methods divide the screen size by the factor from ScaleFactorFor.
std::vector<Ref<Canvas>>& Canvas::Registry() {
  static std::vector<Ref<Canvas>> registry;
  return registry;
}

float Canvas::ScaleFactorFor(const Vector2& referenceResolution, float matchWidthOrHeight) {
  float w = static_cast<float>(std::max(1, Screen::width));
  float h = static_cast<float>(std::max(1, Screen::height));
  float rw = referenceResolution.x > 0 ? referenceResolution.x : 1920.0f;
  float rh = referenceResolution.y > 0 ? referenceResolution.y : 1080.0f;
  // Blending logarithms makes doubling and halving weigh the same: a 3840 x 1080 window against
  // 1920 x 1080 gives 1 and 0, and a match of 0.5 yields 2^0.5, about 1.41.
  float logW = std::log2(w / rw), logH = std::log2(h / rh);
  return std::exp2(Mathf::Lerp(logW, logH, matchWidthOrHeight));
}

Rect Canvas::DefaultCanvasRect() {
  float s = ScaleFactorFor({1920, 1080}, 0.5f);
  return {0, 0, static_cast<float>(Screen::width) / s, static_cast<float>(Screen::height) / s};
}

Rect Canvas::canvasRect() const {
  float s = scaleFactor();
  return {0, 0, static_cast<float>(Screen::width) / s, static_cast<float>(Screen::height) / s};
}

void Canvas::OnEnable() {
  auto& list = Registry();
  for (const Ref<Canvas>& r : list)
    if (r.get() == this) return;
  list.push_back(Ref<Canvas>(this));
}

void Canvas::OnDisable() {
  auto& list = Registry();
  std::erase_if(list, [this](const Ref<Canvas>& r) { return !r || r.get() == this; });
}

const std::vector<Canvas*>& Canvas::AllInDrawOrder() {
  // Each call refills this one vector, so a caller must not call again while still iterating over
  // the result.
  static std::vector<Canvas*> ordered;
  ordered.clear();
  auto& list = Registry();
  std::erase_if(list, [](const Ref<Canvas>& r) { return !r; });
  for (const Ref<Canvas>& r : list)
    if (r->isActiveAndEnabled()) ordered.push_back(r.get());
  std::sort(ordered.begin(), ordered.end(), [](const Canvas* a, const Canvas* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->creationIndex() < b->creationIndex();
  });
  return ordered;
}

}  // namespace apex
