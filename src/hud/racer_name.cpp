// The name label over an opponent: placement on its racer, when it shows and what it reads.
#include "hud/racer_name.h"

#include <cmath>
#include <string>

#include "platform/core/presentation.h"
#include "platform/core/scene_object.h"
#include "race/race_manager.h"
#include "race/statistics.h"

namespace apex {

void RacerName::Reflect(TypeBuilder<RacerName>& t) {
  t.Field("displayMode", &RacerName::displayMode)
      .Field("target", &RacerName::target)
      .Field("racerPosition", &RacerName::racerPosition)
      .Field("racerName", &RacerName::racerName)
      .Field("racerDistance", &RacerName::racerDistance)
      .Field("positionOffset", &RacerName::positionOffset)
      .Field("visibleDistance", &RacerName::visibleDistance);
}

void RacerName::Initialize() {
  Transform* aim = target.get();
  if (!aim) return;
  Transform* self = transform();
  self->SetPosition(aim->localPosition() + positionOffset);
  Vector3 own = self->eulerAngles();
  self->SetEulerAngles({own.x, aim->eulerAngles().y, own.z});
  self->SetParent(aim, true);
  target_stats = aim->gameObject()->GetComponent<Statistics>();
  player = SceneObject::FindWithTag("Player");
  _playerStats = player ? player->GetComponent<Statistics>() : nullptr;
}

float RacerName::GetDistanceFromPlayer() const {
  const SceneObject* p = player.get();
  if (!p) return 0;
  return (transform()->position() - p->transform()->position()).magnitude();
}

bool RacerName::IsPlayerAhead() const {
  const SceneObject* p = player.get();
  const Transform* aim = target.get();
  if (!p || !aim) return false;
  return p->transform()->InverseTransformPoint(aim->position()).z < 0;
}

void RacerName::Display() {
  const Statistics* stats = target_stats.get();
  if (TextMesh* text = racerPosition.get(); text && stats) {
    std::string rank = std::to_string(stats->rank);
    if (text->text != rank) text->text = rank;
  }
  if (TextMesh* text = racerName.get();
      text && stats && text->text != stats->racerDetails.racerName)
    text->text = stats->racerDetails.racerName;
  if (TextMesh* text = racerDistance.get()) {
    // Whole metres, the fraction dropped: 29.9 m reads 29M.
    std::string metres =
        std::to_string(static_cast<long>(std::floor(GetDistanceFromPlayer()))) + "M";
    if (text->text != metres) text->text = metres;
  }
}

void RacerName::Update() {
  // The label only shows: headless it is neither placed, filled in nor switched on.
  if (!Presentation::enabled || !player || !target) return;
  bool visible = GetDistanceFromPlayer() <= visibleDistance && !IsPlayerAhead();
  switch (displayMode) {
    case DisplayMode::OnlyRankAhead: {
      const Statistics* own = _playerStats.get();
      const Statistics* ahead = target_stats.get();
      visible = visible && own && ahead && own->rank == ahead->rank + 1;
      break;
    }
    case DisplayMode::AlwaysDisplay:
      break;
    default:
      return;
  }
  if (visible) Display();
  // The race is in its racing state through the countdown already; the labels wait for the
  // racers to be released, so the grid shows none.
  const RaceManager* race = RaceManager::instance;
  bool racing = race && race->_raceState == RaceManager::RaceState::Racing && race->raceStarted;
  for (Transform* child : transform()->children())
    child->gameObject()->SetActive(racing && visible);
}

}  // namespace apex
