// A frame-rate read-out on the text widget of its own scene object: "60 FPS", coloured by rate.
#include "hud/framerate_counter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/core/debug.h"
#include "platform/core/time.h"

namespace apex {

void FramerateCounter::OnEnable() {
  if (_setUp) return;
  _setUp = true;
  fpsText = GetComponent<UIText>();
  if (!fpsText) Debug::LogError("FramerateCounter: no text widget on \"" + name() + "\"");
  timeleft = updateInterval;
}

void FramerateCounter::Update() {
  UIText* text = fpsText;
  if (!text) return;
  const float frameTime = Time::deltaTime;
  // A paused frame has no rate (0 / 0); it neither counts nor brings the update closer.
  if (!(frameTime > 0)) return;
  timeleft -= frameTime;
  accum += Time::timeScale / frameTime;
  ++frames;
  if (timeleft > 0) return;

  // Rounded to a thousandth first, so a steady 1/60 s frame (stored as slightly more than 1/60)
  // reads 60, not 59, and a steady 1/30 s frame reads exactly 30.
  double fps = std::round(static_cast<double>(accum) / frames * 1000.0) / 1000.0;
  if (!std::isfinite(fps)) fps = 0;  // a non-finite time scale
  const long long whole = static_cast<long long>(std::trunc(std::clamp(fps, -1e15, 1e15)));
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, whole);
  text->text.assign(digits, ec == std::errc() ? end : digits);
  text->text.append(" FPS");
  if (fps > 30) {
    color = {0, 1, 0, 1};
  } else if (fps > 20 && fps < 30) {
    color = {1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
  } else if (fps < 20) {
    color = {1, 0, 0, 1};
  }
  text->color = color;
  accum = 0;
  frames = 0;
  timeleft = updateInterval;
}

}  // namespace apex
