// A float setting that keeps itself inside a fixed range, as a mixer control does.
#pragma once

#include <algorithm>

#include "platform/core/reflection.h"

namespace apex {

/// Reads and writes like a float, but every assignment is clamped to [kMin, kMax], so reading
/// back gives what is heard (a volume set to 1.7 reads 1, and fading it starts from 1). The
/// limits are whole numbers: not every supported compiler takes float template arguments.
template <int kMin, int kMax>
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
  static constexpr float Clamp(float v) {
    constexpr float lo = static_cast<float>(kMin), hi = static_cast<float>(kMax);
    return v >= lo ? (v <= hi ? v : hi) : lo;
  }
  float _value;
};

template <int kMin, int kMax>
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
