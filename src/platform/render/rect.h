// An axis-aligned rectangle by corner and size: camera viewports, pixel rects and UI layout.
#pragma once

#include "platform/core/reflection.h"
#include "platform/core/vector2.h"

namespace apex {

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;

  constexpr Rect() = default;
  constexpr Rect(float ax, float ay, float w, float h) : x(ax), y(ay), width(w), height(h) {}

  constexpr float xMin() const { return x; }
  constexpr float yMin() const { return y; }
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  constexpr Vector2 size() const { return {width, height}; }
  /// Inclusive of the lower edges, exclusive of the upper ones, so tiled rects never both hit.
  constexpr bool Contains(const Vector2& p) const {
    return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
  }
  constexpr bool operator==(const Rect&) const = default;

  static void Reflect(RecordBuilder<Rect>& r) {
    r.Field("x", &Rect::x)
        .Field("y", &Rect::y)
        .Field("width", &Rect::width)
        .Field("height", &Rect::height);
  }
};

}  // namespace apex
