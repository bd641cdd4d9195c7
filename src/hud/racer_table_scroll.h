// Scrolls a racer table that has more rows than fit: which rows show, moved by the mouse wheel, a
// drag, or the up and down keys and d-pad while the table has the focus.
#pragma once

#include <cstddef>

#include "platform/core/reflection.h"
#include "platform/core/vector2.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_selectable.h"

namespace apex {

/// On the object that holds a table's rows. The owner of the rows (the HUD) tells it how many
/// rows there are and how many fit, and lays the rows out from `firstRow`; this widget only keeps
/// and moves the view. It takes the focus and pointer only while the table scrolls.
class RacerTableScroll : public UISelectable {
  APEX_COMPONENT(RacerTableScroll)

 public:
  /// Rows moved by one notch of the mouse wheel.
  int wheelRows = 1;
  /// The scroll bar's thumb, anchored at the top of its parent (the track); the track shows only
  /// while the table scrolls. May be empty.
  Ref<UIRect> thumb;

  /// Not interactable until it has more rows than fit.
  RacerTableScroll() { interactable = false; }

  static void Reflect(TypeBuilder<RacerTableScroll>& t);

  void Update() override;

  /// The table has `rows` rows, of which `shown` fit in view, `rowStep` canvas units apart. The
  /// view stays where it was as far as the new count allows.
  void SetRows(size_t rows, size_t shown, float rowStep);
  /// Scrolls so that `row` is in view, as near the middle as the ends of the table allow.
  void ShowRow(size_t row);
  /// Moves the view by `rows` (down the table for > 0); true when it moved.
  bool ScrollBy(long long rows);

  size_t firstRow() const { return _first; }
  size_t shownRows() const { return _shown; }
  size_t rows() const { return _rows; }
  /// More rows than fit.
  bool scrolls() const { return _rows > _shown; }

  /// Up and down scroll; at either end the key moves the focus on (to the buttons below).
  bool OnMove(UIMoveDirection dir) override;
  void OnPointerDown(const Vector2& canvasPoint) override;
  /// The rows follow the pointer, a row per row height dragged.
  void OnPointerDrag(const Vector2& canvasPoint) override;

 private:
  void SetFirst(size_t first);
  void PlaceThumb();

  size_t _rows = 0;
  size_t _shown = 0;
  size_t _first = 0;
  float _rowStep = 0;
  float _dragStartY = 0;
  size_t _dragStartFirst = 0;
};

}  // namespace apex
