// A float setting that keeps itself inside a fixed range, as a mixer control does.
#pragma once

#include <algorithm>

#include "platform/core/reflection.h"

namespace apex {

/// Reads and writes like a float, but every assignment is clamped to [kMin, kMax], so reading
/// back gives what is heard (a volume set to 1.7 reads 1, and fading it starts from 1).
template <float kMin, float kMax>
class ClampedFloat {
 public:
  constexpr ClampedFloat(float v = 0) : _value(Clamp(v)) {}  // NOLINT: reads like a float
  constexpr operator float() const { return _value; }        // NOLINT
  constexpr ClampedFloat& operator=(float v) {
    _value = Clamp(v);
    return *this;
  }
  constexpr ClampedFloat& operator+=(float v) { return *this = _value + v; }
  constexpr ClampedFloat& operator-=(float v) { return *this = _value - v; }
  constexpr ClampedFloat& operator*=(float v) { return *this = _value * v; }
  constexpr float value() const { return _value; }

 private:
  // NaN would slip through min/max; it becomes the lower bound.
  static constexpr float Clamp(float v) { return v >= kMin ? (v <= kMax ? v : kMax) : kMin; }
  float _value;
};

template <float kMin, float kMax>
struct FieldTraits<ClampedFloat<kMin, kMax>> {
  static constexpr bool kHasRefs = false;
  static Status Load(ClampedFloat<kMin, kMax>& f, const Json& j, LoadContext&,
                     const std::string& path) {
    float v = 0;
    Status s = reflection::LoadFloat(v, j, path);
    if (s) f = v;
    return s;
  }
  static void Remap(ClampedFloat<kMin, kMax>&, const RefRemap&) {}
  static Json Save(const ClampedFloat<kMin, kMax>& f) { return f.value(); }
};

}  // namespace apex
