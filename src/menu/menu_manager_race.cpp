// Race set-up of the shown track, the start of the race (preferences stored, the track loaded in
// the background behind the loading bar) and the settings panel's handlers.
#include "audio/sound_manager.h"
#include "menu/menu_manager.h"
#include "platform/audio/audio_listener.h"
#include "platform/core/debug.h"
#include "platform/core/mathf.h"
#include "platform/render/quality_settings.h"
#include "platform/store/store.h"

namespace apex {
namespace {

/// "AiDifficulty" as stored: the race's preferences loader reads "Medium" for `Meduim`.
constexpr const char* kStoredDifficulty[] = {"Custom", "Easy", "Medium", "Hard"};

}  // namespace

// raceTypeIndex counts from 1 and RaceType from 0, so index 3 stores RaceType 2 on the shown
// track. Stepping stops at either end instead of wrapping. If raceTypes were set above 7, an index
// of 8 or more would still be kept but would leave the track's race type as it was.
void MenuManager::AdjustRaceType(int step) {
  MenuTrack* t = ShownTrack();
  if (!t) return;
  raceTypeIndex = Mathf::Clamp(raceTypeIndex + step, 1, raceTypes);
  if (raceTypeIndex >= 1 && raceTypeIndex <= 7)
    t->raceType = static_cast<RaceType>(raceTypeIndex - 1);
  UpdateUI();
}

// Stops at the limits: 4 laps with a step of 3 gives 7, which is clamped to 5. The value lives on
// the track, so each track keeps its own lap count while the menu runs.
void MenuManager::AdjustLaps(int step) {
  MenuTrack* t = ShownTrack();
  if (!t) return;
  t->laps = Mathf::Clamp(t->laps + step, 1, 5);
  UpdateUI();
}

// Zero is a valid choice and means a race without opponents.
void MenuManager::AdjustAiCount(int step) {
  MenuTrack* t = ShownTrack();
  if (!t) return;
  t->aiCount = Mathf::Clamp(t->aiCount + step, 0, 3);
  UpdateUI();
}

void MenuManager::AdjustAiDifficulty(int step) {
  MenuTrack* t = ShownTrack();
  if (!t) return;
  // Also counts from 1: index 2 stores AiDifficulty 1, which Play writes as "Easy". The clamp
  // keeps the cast below within the four entries of kStoredDifficulty.
  aiDiffIndex = Mathf::Clamp(aiDiffIndex + step, 1, 4);
  t->aiDifficulty = static_cast<AiDifficulty>(aiDiffIndex - 1);
  Debug::Log(DifficultyName(t->aiDifficulty));
  UpdateUI();
}

void MenuManager::Play() {
  MenuTrack* t = ShownTrack();
  if (!t) return;
  // The state changes before the load starts, so the loading view is already up when LoadScene
  // begins to fill the bar.
  state = State::Loading;
  UpdateUI();
  Store& store = Store::Main();
  if (const MenuVehicle* v = ShownVehicle()) store.SetString("PlayerVehicle", v->resourceName);
  store.SetString("RaceType", RaceTypeName(t->raceType));
  // The mask keeps the subscript inside the four-entry table whatever number the enum holds.
  store.SetString("AiDifficulty", kStoredDifficulty[static_cast<int>(t->aiDifficulty) & 3]);
  store.SetInt("Opponents", t->aiCount);
  store.SetInt("Laps", t->laps);
  // The next start of the menu shows this track set up the same way.
  store.SetString("LastTrack", t->sceneName);
  // Must stay last: a successful load replaces this scene, so everything the race reads has to be
  // in the store by now.
  StartRoutine(LoadScene(t->sceneName));
}

// Reads back the keys Play wrote. The first track whose scene name matches becomes the shown one;
// if none matches, for instance because the track was removed, the menu keeps its present
// selection and set-up.
void MenuManager::RestoreLastRace() {
  const Store& store = Store::Main();
  if (!store.HasKey("LastTrack")) return;
  const std::string last = store.GetString("LastTrack");
  for (int i = 0; i < static_cast<int>(menuTracks.size()); ++i) {
    MenuTrack& t = menuTracks[static_cast<size_t>(i)];
    if (t.sceneName != last) continue;
    trackIndex = i;
    const std::string type = store.GetString("RaceType");
    // Bounded by raceTypes as well, so a stored type that the menu does not offer is not restored.
    // A name that matches nothing leaves the track's type and raceTypeIndex alone; on a match both
    // are set together, because AdjustRaceType steps from the index.
    for (int k = 0; k < 7 && k < raceTypes; ++k)
      if (type == RaceTypeName(static_cast<RaceType>(k))) {
        t.raceType = static_cast<RaceType>(k);
        raceTypeIndex = k + 1;
      }
    for (int k = 0; k < 4; ++k)
      if (store.GetString("AiDifficulty") == kStoredDifficulty[k]) {
        t.aiDifficulty = static_cast<AiDifficulty>(k);
        aiDiffIndex = k + 1;
      }
    // A missing key leaves the track's own value. The limits repeat those of AdjustLaps and
    // AdjustAiCount, so a stored 9 laps comes back as 5.
    if (store.HasKey("Laps")) t.laps = Mathf::Clamp(store.GetInt("Laps"), 1, 5);
    if (store.HasKey("Opponents")) t.aiCount = Mathf::Clamp(store.GetInt("Opponents"), 0, 3);
    return;
  }
}

// The name is taken by value because the coroutine outlives the call that started it; a reference
// could dangle after the first suspension.
Routine MenuManager::LoadScene(std::string sceneName) {
  async = SceneManager::LoadSceneAsync(sceneName);
  // Gives control back once per frame, so the menu keeps drawing and the bar can move while the
  // load runs.
  while (!async->isDone) {
    if (UIImage* bar = loadingBar.get()) bar->fillAmount = async->progress;
    co_await NextFrame();
  }
  // A load that worked replaced this scene and never comes back here.
  if (async->failed) {
    Debug::LogError("Menu: the track scene '" + sceneName +
                    "' could not be loaded; back to track select");
    // Without leaving the Loading state, a failed load would strand the player on the loading bar.
    state = State::TrackSelect;
    UpdateUI();
  }
}

void MenuManager::SetGraphicsQuality(int level) {
  QualitySettings::SetQualityLevel(level, applyExpensiveGraphicChanges);
  Store::Main().SetInt("GraphicLevel", level);
}

void MenuManager::GetGrahicLevelFromDropdown() {
  if (UIDropdown* levels = graphicLevel.get()) SetGraphicsQuality(levels->value());
}

void MenuManager::SetMasterVolFromSlider() {
  UISlider* volume = masterVolume.get();
  if (!volume) return;
  // Stored before the sound manager is called, since SetVolume is passed no value.
  Store::Main().SetFloat("MasterVolume", volume->value());
  if (SoundManager* sound = SoundManager::instance)
    sound->SetVolume();
  else
    AudioListener::volume = volume->value();  // heard at once even without a sound manager
}

void MenuManager::SetPlayerNameFromInputField() {
  if (UIInputField* field = playerName.get()) Store::Main().SetString("PlayerName", field->text());
}

// The three toggles act as one group, and the argument is ignored: clicking this one selects it
// even if it was already on. They are set without notification so that changing one does not run
// another's handler, which would switch the group back.
void MenuManager::ToggleTouchControl(bool) {
  if (UIToggle* t = mobileTouchSteer.get()) t->SetIsOnWithoutNotify(true);
  if (UIToggle* t = mobileTiltSteer.get()) t->SetIsOnWithoutNotify(false);
  if (UIToggle* t = mobileAutoAcceleration.get()) t->SetIsOnWithoutNotify(false);
  Store& store = Store::Main();
  store.SetString("MobileControlType", "Touch");
  // The toggle now reads off, so the race must not force full throttle either.
  store.DeleteKey("AutoAcceleration");
}

void MenuManager::ToggleTiltControl(bool) {
  if (UIToggle* t = mobileTouchSteer.get()) t->SetIsOnWithoutNotify(false);
  if (UIToggle* t = mobileTiltSteer.get()) t->SetIsOnWithoutNotify(true);
  if (UIToggle* t = mobileAutoAcceleration.get()) t->SetIsOnWithoutNotify(false);
  Store& store = Store::Main();
  store.SetString("MobileControlType", "Tilt");
  store.DeleteKey("AutoAcceleration");
}

void MenuManager::ToggleOnScreenControls(bool on) {
  Store::Main().SetString("InputType", on ? "Mobile" : "Desktop");
}

void MenuManager::ToggleAutoAccel() {
  if (UIToggle* t = mobileAutoAcceleration.get()) t->SetIsOnWithoutNotify(true);
  if (UIToggle* t = mobileTiltSteer.get()) t->SetIsOnWithoutNotify(false);
  if (UIToggle* t = mobileTouchSteer.get()) t->SetIsOnWithoutNotify(false);
  // Writes only its own key. MobileControlType keeps the steering kind chosen last, and choosing
  // touch or tilt again deletes this key.
  Store::Main().SetString("AutoAcceleration", "Accel");
}

}  // namespace apex
