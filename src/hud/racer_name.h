// A floating label over an opponent with its position, name and distance, shown while that
// opponent is close ahead of the player.
#pragma once

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/vector3.h"
#include "platform/render/text_mesh.h"

namespace apex {

class Statistics;

/// The race copies one label per opponent, sets `target` and calls Initialize; the label's
/// visible parts are its child objects, shown only while racing (from the release of the racers,
/// not during the countdown) and while the label applies.
class RacerName : public Component {
  APEX_COMPONENT(RacerName)

 public:
  enum class DisplayMode {
    OnlyRankAhead = 0,  ///< only the racer exactly one position ahead of the player
    AlwaysDisplay = 1,  ///< every racer
  };

  DisplayMode displayMode = DisplayMode::OnlyRankAhead;
  /// The racer labelled; set by the race before Initialize.
  Ref<Transform> target;
  Ref<TextMesh> racerPosition;
  Ref<TextMesh> racerName;
  Ref<TextMesh> racerDistance;
  /// Offset of the label from the target's origin, world axes, metres.
  Vector3 positionOffset{0, 1.5f, 0.5f};
  float visibleDistance = 30;  ///< metres from the player

  static void Reflect(TypeBuilder<RacerName>& t);

  /// Places the label over its target, turned to the target's heading, and attaches it there;
  /// finds the target's statistics and the "Player"-tagged object.
  void Initialize();
  /// Metres from the label to the player (0 without a player).
  float GetDistanceFromPlayer() const;
  /// True when the target lies behind the player: negative forward (z) in the player's axes.
  bool IsPlayerAhead() const;
  /// Writes the target's rank, its racer name and the distance in whole metres ("12M").
  void Display();

  void Update() override;

 private:
  Ref<Statistics> target_stats;
  Ref<SceneObject> player;
  Ref<Statistics> _playerStats;  ///< the player's statistics, for the rank ahead
};

}  // namespace apex

APEX_ENUM(apex::RacerName::DisplayMode, "OnlyRankAhead", "AlwaysDisplay");
