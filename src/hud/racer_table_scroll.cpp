// Scrolls a racer table that has more rows than fit.
#include "hud/racer_table_scroll.h"

#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/input/input.h"

namespace apex {

// Keeps a window of _shown rows, starting at _first, over a table of _rows rows. Wheel, keys,
// dragging and ShowRow all end in SetFirst, which holds the window inside the table and moves the
// thumb only when the first row changes. That limit comes from the counts given to SetRows, so
// until they are set nothing can scroll.
void RacerTableScroll::Reflect(TypeBuilder<RacerTableScroll>& t) {
  t.Base<UISelectable>();
  t.Field("wheelRows", &RacerTableScroll::wheelRows).Field("thumb", &RacerTableScroll::thumb);
}

void RacerTableScroll::Update() {
  if (!scrolls()) return;
  // The wheel scrolls the table wherever the pointer is: nothing else on the screen scrolls.
  const float notches = Input::mouseScrollDelta().y;
  if (notches != 0 && std::isfinite(notches))
    ScrollBy(-static_cast<long long>(std::lround(notches)) * std::max(wheelRows, 1));
}

void RacerTableScroll::SetRows(size_t rows, size_t shown, float rowStep) {
  const bool changed = rows != _rows || shown != _shown;
  _rows = rows;
  // The cap keeps _rows - _shown in SetFirst from wrapping round, as both are unsigned.
  _shown = std::min(shown, rows);
  _rowStep = rowStep;
  interactable = scrolls();
  if (changed) {
    // Pulls the view back if the table shrank: with 8 shown and first row 12, a drop from 20 to 15
    // rows gives first row 7. The thumb is placed again afterwards because SetFirst returns early
    // when the first row stays, yet the thumb's length depends on the counts.
    SetFirst(_first);
    PlaceThumb();
  }
}

void RacerTableScroll::ShowRow(size_t row) {
  SetFirst(row >= _shown / 2 ? row - _shown / 2 : 0);
}

bool RacerTableScroll::ScrollBy(long long rows) {
  const size_t before = _first;
  const long long target = static_cast<long long>(_first) + rows;
  SetFirst(target < 0 ? 0 : static_cast<size_t>(target));
  return _first != before;
}

void RacerTableScroll::SetFirst(size_t first) {
  const size_t last = _rows - _shown;  // the first row of the view at the bottom of the table
  const size_t clamped = std::min(first, last);
  if (clamped == _first) return;
  _first = clamped;
  PlaceThumb();
}

bool RacerTableScroll::OnMove(UIMoveDirection dir) {
  if (dir == UIMoveDirection::Up) return ScrollBy(-1);
  if (dir == UIMoveDirection::Down) return ScrollBy(1);
  return false;
}

void RacerTableScroll::OnPointerDown(const Vector2& canvasPoint) {
  _dragStartY = canvasPoint.y;
  _dragStartFirst = _first;
}

void RacerTableScroll::OnPointerDrag(const Vector2& canvasPoint) {
  if (!(_rowStep > 0)) return;
  // Up the screen (y grows) pulls the rows up, so later rows come into view.
  const float rows = std::round((canvasPoint.y - _dragStartY) / _rowStep);
  if (!std::isfinite(rows)) return;
  // Counted from where the drag began, so rounding never adds up: from row 3 with a step of 40, a
  // drag of 90 gives row 5.
  const long long target = static_cast<long long>(_dragStartFirst) + static_cast<long long>(rows);
  SetFirst(target < 0 ? 0 : static_cast<size_t>(target));
}

void RacerTableScroll::PlaceThumb() {
  UIRect* bar = thumb;
  if (!bar) return;
  Transform* trackTransform = bar->transform()->parent();
  SceneObject* track = trackTransform ? trackTransform->gameObject() : nullptr;
  if (track && track->activeSelf() != scrolls()) track->SetActive(scrolls());
  UIRect* trackRect = track ? track->GetComponent<UIRect>() : nullptr;
  if (!trackRect || !scrolls()) return;
  const float height = trackRect->sizeDelta.y;
  const float rows = static_cast<float>(_rows);
  // A track 200 high with 8 of 20 rows shown gets a thumb 80 long, and first row 6 puts it 60
  // down.
  bar->sizeDelta.y = height * static_cast<float>(_shown) / rows;
  bar->anchoredPosition.y = -height * static_cast<float>(_first) / rows;
}

}  // namespace apex
