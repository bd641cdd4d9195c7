// Text drawn in the world on the object's plane (speed and gear read-outs, racer markers).
#pragma once

#include <string>

#include "platform/core/color.h"
#include "platform/core/component.h"

namespace apex {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};
enum class TextAlignment { Left, Center, Right };

class TextMesh : public Component {
  APEX_COMPONENT(TextMesh)

 public:
  std::string text;
  Color color = Color::white();
  /// World height of one line is characterSize x fontSize / 10 (fontSize 0 counts as 10).
  float characterSize = 1;
  int fontSize = 0;
  float lineSpacing = 1;  ///< multiple of the line height
  TextAnchor anchor = TextAnchor::MiddleCenter;
  TextAlignment alignment = TextAlignment::Center;
  /// Turn the text to face the drawing camera (markers over racers).
  bool faceCamera = false;

  /// World height of one line, world units.
  float LineHeight() const {
    return characterSize * static_cast<float>(fontSize > 0 ? fontSize : 10) / 10.0f;
  }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override { OnDisable(); }

  static void Reflect(TypeBuilder<TextMesh>& t) {
    t.Field("text", &TextMesh::text)
        .Field("color", &TextMesh::color)
        .Field("characterSize", &TextMesh::characterSize)
        .Field("fontSize", &TextMesh::fontSize)
        .Field("lineSpacing", &TextMesh::lineSpacing)
        .Field("anchor", &TextMesh::anchor)
        .Field("alignment", &TextMesh::alignment)
        .Field("faceCamera", &TextMesh::faceCamera);
  }
};

}  // namespace apex

APEX_ENUM(apex::TextAnchor, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
          "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight");
APEX_ENUM(apex::TextAlignment, "Left", "Center", "Right");
