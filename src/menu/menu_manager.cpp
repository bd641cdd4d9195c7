// The menu's life: content listing and stored values at creation, listeners at first enable, the
// frame tick, the panel state machine and the redraw of every panel.
#include "menu/menu_manager.h"

#include "audio/sound_manager.h"
#include "data/player_data.h"
#include "menu/menu_camera.h"
#include "menu/menu_catalog.h"
#include "platform/core/application.h"
#include "platform/core/debug.h"
#include "platform/core/number_format.h"
#include "platform/render/quality_settings.h"
#include "platform/store/store.h"
#include "platform/ui/ui_event_system.h"

namespace apex {
namespace {

// A reference that yields null is skipped, so a menu scene may leave a panel out and the redraw
// still runs.
void Show(const Ref<SceneObject>& o, bool shown) {
  if (SceneObject* p = o.get()) p->SetActive(shown);
}

// Switches the widget's whole object, not just the component, so its children go with it. A
// Ref<SceneObject> still picks the plain overload above, because a non-template wins over an
// equally good template.
template <typename Widget>
void Show(const Ref<Widget>& w, bool shown) {
  if (Widget* p = w.get()) p->gameObject()->SetActive(shown);
}

// Like Show, does nothing for a text the scene does not supply.
void Write(const Ref<UIText>& text, const std::string& value) {
  if (UIText* t = text.get()) t->text = value;
}

}  // namespace

// The private run-time state (indices, cart, focus records) is not registered here, so it starts
// from the initialisers in the header. A new field that content should set needs its own entry.
void MenuManager::Reflect(TypeBuilder<MenuManager>& t) {
  t.Field("state", &MenuManager::state)
      .Field("menuVehicles", &MenuManager::menuVehicles)
      .Field("menuTracks", &MenuManager::menuTracks)
      .Field("bodyColors", &MenuManager::bodyColors)
      .Field("rims", &MenuManager::rims)
      .Field("mainPanel", &MenuManager::mainPanel)
      .Field("vehicleSelectPanel", &MenuManager::vehicleSelectPanel)
      .Field("trackSelectPanel", &MenuManager::trackSelectPanel)
      .Field("customizePanel", &MenuManager::customizePanel)
      .Field("vehicleStats", &MenuManager::vehicleStats)
      .Field("settingsPanel", &MenuManager::settingsPanel)
      .Field("promptPanel", &MenuManager::promptPanel)
      .Field("loadingPanel", &MenuManager::loadingPanel)
      .Field("playerCurrency", &MenuManager::playerCurrency)
      .Field("menuState", &MenuManager::menuState)
      .Field("vehicleName", &MenuManager::vehicleName)
      .Field("selectVehicleButton", &MenuManager::selectVehicleButton)
      .Field("buyVehicleButton", &MenuManager::buyVehicleButton)
      .Field("customizeButton", &MenuManager::customizeButton)
      .Field("speed", &MenuManager::speed)
      .Field("accel", &MenuManager::accel)
      .Field("handling", &MenuManager::handling)
      .Field("braking", &MenuManager::braking)
      .Field("trackImage", &MenuManager::trackImage)
      .Field("trackName", &MenuManager::trackName)
      .Field("raceType", &MenuManager::raceType)
      .Field("lapCount", &MenuManager::lapCount)
      .Field("aiCount", &MenuManager::aiCount)
      .Field("aiDifficulty", &MenuManager::aiDifficulty)
      .Field("bestTime", &MenuManager::bestTime)
      .Field("trackLength", &MenuManager::trackLength)
      .Field("raceButton", &MenuManager::raceButton)
      .Field("buyTrackButton", &MenuManager::buyTrackButton)
      .Field("apply", &MenuManager::apply)
      .Field("buy", &MenuManager::buy)
      .Field("colorsPanel", &MenuManager::colorsPanel)
      .Field("playerName", &MenuManager::playerName)
      .Field("masterVolume", &MenuManager::masterVolume)
      .Field("graphicLevel", &MenuManager::graphicLevel)
      .Field("mobileTouchSteer", &MenuManager::mobileTouchSteer)
      .Field("mobileTiltSteer", &MenuManager::mobileTiltSteer)
      .Field("mobileAutoAcceleration", &MenuManager::mobileAutoAcceleration)
      .Field("onScreenControls", &MenuManager::onScreenControls)
      .Field("applyExpensiveGraphicChanges", &MenuManager::applyExpensiveGraphicChanges)
      .Field("loadingBar", &MenuManager::loadingBar)
      .Field("promptTitle", &MenuManager::promptTitle)
      .Field("promptText", &MenuManager::promptText)
      .Field("accept", &MenuManager::accept)
      .Field("cancel", &MenuManager::cancel)
      .Field("AdsButton", &MenuManager::AdsButton)
      .Field("itemPrice", &MenuManager::itemPrice)
      .Field("locked", &MenuManager::locked)
      .Field("cart", &MenuManager::cart)
      .Field("nextArrow", &MenuManager::nextArrow)
      .Field("prevArrow", &MenuManager::prevArrow)
      .Field("autoRotateVehicles", &MenuManager::autoRotateVehicles)
      .Field("rotateVehicleByDrag", &MenuManager::rotateVehicleByDrag)
      .Field("rotateSpeed", &MenuManager::rotateSpeed)
      .Field("raceTypes", &MenuManager::raceTypes)
      .Field("addRewardButton", &MenuManager::addRewardButton)
      .Field("turntable", &MenuManager::turntable)
      .Field("menuCamera", &MenuManager::menuCamera)
      .Field("listContentVehicles", &MenuManager::listContentVehicles)
      .Field("listContentTracks", &MenuManager::listContentTracks)
      .Field("frameDistanceBase", &MenuManager::frameDistanceBase)
      .Field("frameDistancePerMetre", &MenuManager::frameDistancePerMetre)
      .Field("customizeFrameScale", &MenuManager::customizeFrameScale);
}

// ---- creation ----

void MenuManager::Awake() {
  // Content cannot set an image's fill type, so the bars are made filled here.
  for (const Ref<UIImage>* bar : {&speed, &accel, &handling, &braking, &loadingBar})
    if (UIImage* image = bar->get()) image->type = UIImageType::Filled;
  // The lists must be complete before the values load: ownership, the stored vehicle and the last
  // race are all matched against their entries.
  ListContent();
  LoadValues();
}

// Found entries are appended after the scene's own, so the scene's indices do not move.
// VisualUpgrade relies on this, since its entry k belongs to vehicle k of the list.
void MenuManager::ListContent() {
  if (listContentVehicles) {
    std::vector<std::string> known;
    // The names already listed are collected first so that the catalog can leave those vehicles
    // out; otherwise one named by the scene would appear twice.
    for (const MenuVehicle& v : menuVehicles) known.push_back(v.resourceName);
    for (MenuVehicle& v : MenuCatalog::ContentVehicles(known)) menuVehicles.push_back(std::move(v));
  }
  // Without a turntable the models are built under the menu's own transform.
  Transform* stand = turntable ? turntable.get() : transform();
  // Only entries with no model but with a resource name are built. An entry whose resource does
  // not load stays in the list, so code that uses a model has to test `vehicle` first.
  for (MenuVehicle& v : menuVehicles)
    if (!v.vehicle && !v.resourceName.empty()) MenuCatalog::BuildModel(v, stand);
  if (listContentTracks) {
    std::vector<std::string> known;
    for (const MenuTrack& t : menuTracks) known.push_back(t.sceneName);
    for (MenuTrack& t : MenuCatalog::ContentTracks(known)) menuTracks.push_back(std::move(t));
  }
  // Runs over the whole list, the scene's own tracks included, not just the ones found above.
  for (MenuTrack& t : menuTracks) MenuCatalog::CompleteTrack(t);
}

// Reads the `unlocked` flags, so ownership must be loaded before the call. Example: with A owned,
// B locked and C owned, a stored name of B is refused because B is locked; a stored index of 2
// then gives C, while an index of 1 or 7 falls through to A.
int MenuManager::StoredVehicleIndex() const {
  const Store& store = Store::Main();
  const int count = static_cast<int>(menuVehicles.size());
  // The vehicle last raced or chosen, by name: a race started from the command line names only
  // this one, and a name still holds when a content folder changes the list.
  if (store.HasKey("PlayerVehicle")) {
    const std::string name = store.GetString("PlayerVehicle");
    for (int i = 0; i < count; ++i) {
      const MenuVehicle& v = menuVehicles[static_cast<size_t>(i)];
      if (v.resourceName == name && v.unlocked) return i;
    }
  }
  int index = store.GetInt("SelectedVehicle");
  // The list may have got shorter or the store been edited: an index outside it, or one of a
  // vehicle the player does not own, falls back to the first owned vehicle.
  if (index >= 0 && index < count && menuVehicles[static_cast<size_t>(index)].unlocked)
    return index;
  for (int i = 0; i < count; ++i)
    if (menuVehicles[static_cast<size_t>(i)].unlocked) return i;
  // Also the answer for an empty list, so the result is not proof that a vehicle exists;
  // ShownVehicle checks the range again.
  return 0;
}

// Widgets are set without notifying, so that showing a stored value does not run the handlers
// meant for the player's changes.
void MenuManager::LoadValues() {
  PlayerData::LoadCurrency();
  const Store& store = Store::Main();
  // Ownership first: the stored vehicle must be one the player owns.
  CheckForUnlockedVehiclesAndTracks();
  // With neither key stored, the index keeps its initial 0 and the first vehicle of the list is
  // shown, whether or not it is owned.
  if (store.HasKey("SelectedVehicle") || store.HasKey("PlayerVehicle"))
    vehicleIndex = StoredVehicleIndex();
  // HasKey tells a stored volume of 0 from one that was never stored; only the latter shows full
  // volume.
  if (UISlider* volume = masterVolume.get())
    volume->SetValueWithoutNotify(store.HasKey("MasterVolume") ? store.GetFloat("MasterVolume")
                                                               : 1.0f);
  if (store.HasKey("GraphicLevel")) SetGraphicsQuality(store.GetInt("GraphicLevel"));
  if (store.HasKey("PlayerName") && playerName)
    playerName->SetTextWithoutNotify(store.GetString("PlayerName"));
  if (UIToggle* t = mobileAutoAcceleration.get())
    t->SetIsOnWithoutNotify(store.GetString("AutoAcceleration") == "Accel");
  // This toggle and the tilt one below read the same key, so at most one of them comes up on; any
  // other stored value leaves both off.
  if (UIToggle* t = mobileTouchSteer.get())
    t->SetIsOnWithoutNotify(store.GetString("MobileControlType") == "Touch");
  if (UIToggle* t = mobileTiltSteer.get())
    t->SetIsOnWithoutNotify(store.GetString("MobileControlType") == "Tilt");
  if (UIToggle* t = onScreenControls.get()) {
    const std::string input = store.GetString("InputType");
    t->SetIsOnWithoutNotify(input == "Mobile" || input == "Automatic");
  }
  LoadCustomizations();
  RestoreLastRace();
}

// The cancel listener is added on every enable and paired with its removal in OnDisable.
// Everything after the first-enable test runs once, because the widget listeners are not removed
// on disable and would otherwise be called twice after the menu is enabled again.
void MenuManager::OnEnable() {
  // The listeners hold this reference and test it at each call instead of capturing `this`, since
  // the widgets and the event system may still hold them once the menu is gone.
  Ref<MenuManager> self(this);
  _cancelListener = UIEventSystem::onCancel.AddListener([self] {
    MenuManager* menu = self.get();
    if (!menu || !menu->isActiveAndEnabled()) return;
    // The back key closes an open prompt; otherwise it goes one panel back.
    if (menu->promptPanel && menu->promptPanel->activeInHierarchy())
      menu->ClosePromptPanel();
    else
      menu->Back();
  });
  if (_firstEnableDone) return;
  _firstEnableDone = true;
  // Overrides a `state` set by the scene: the menu opens on the main panel.
  state = State::Main;
  CycleVehicles();
  if (UISlider* volume = masterVolume.get())
    volume->onValueChanged.AddListener([self](float) {
      if (MenuManager* m = self.get()) m->SetMasterVolFromSlider();
    });
  if (UIInputField* field = playerName.get())
    field->onEndEdit.AddListener([self](const std::string&) {
      if (MenuManager* m = self.get()) m->SetPlayerNameFromInputField();
    });
  if (UIDropdown* levels = graphicLevel.get()) {
    levels->onValueChanged.AddListener([self](int) {
      if (MenuManager* m = self.get()) m->GetGrahicLevelFromDropdown();
    });
    // Options written in the scene are kept; only an empty list is filled. The position in the
    // list is used as the quality level, so scene options have to follow the order of the quality
    // names.
    if (levels->options.empty()) levels->AddOptions(QualitySettings::names());
    // The level in force, shown without storing it: only the player's own pick is stored.
    levels->SetValueWithoutNotify(QualitySettings::GetQualityLevel());
  }
  if (UIToggle* autoAccel = mobileAutoAcceleration.get())
    autoAccel->onValueChanged.AddListener([self](bool) {
      if (MenuManager* m = self.get()) m->ToggleAutoAccel();
    });
  _autoRotate = autoRotateVehicles;
  // -1 means nothing is picked; 0 is a valid ID, which is why UpdateUI tests for >= 0.
  selectedColorID = selectedRimID = -1;
  RewardControl();
  KeepFocus();  // the main panel has the focus from the first frame
}

// An id of 0 stands for no listener, so a second disable without an enable between removes
// nothing.
void MenuManager::OnDisable() {
  if (_cancelListener) UIEventSystem::onCancel.RemoveListener(_cancelListener);
  _cancelListener = 0;
}

void MenuManager::Update() {
  RotateVehicle();
  LerpStats();
  // Rewritten only when the purse changed (an advert's reward arrives between frames).
  if (PlayerData::currency != _shownCurrency) {
    // The field starts at -1, so the first frame with a purse of 0 or more writes the text.
    // UpdateUI writes the same text without touching this field, which costs at most one repeated
    // write.
    _shownCurrency = PlayerData::currency;
    Write(playerCurrency, NumberFormat::N0(_shownCurrency));
  }
  FollowRewardedVideo();
  // Checked each frame and last, so that it sees the widgets as the steps above left them.
  KeepFocus();
}

// ---- panels ----

MenuManager::MenuVehicle* MenuManager::ShownVehicle() {
  // Covers an empty list as well as an index outside it, so callers must expect null. The pointer
  // refers into the vector and must not be kept while the list can grow.
  if (vehicleIndex < 0 || vehicleIndex >= static_cast<int>(menuVehicles.size())) return nullptr;
  return &menuVehicles[static_cast<size_t>(vehicleIndex)];
}

MenuManager::MenuTrack* MenuManager::ShownTrack() {
  if (trackIndex < 0 || trackIndex >= static_cast<int>(menuTracks.size())) return nullptr;
  return &menuTracks[static_cast<size_t>(trackIndex)];
}

// `framing` is true when exactly one of the old and new states is Customize: VehicleSelect to
// Customize moves the camera, Main to TrackSelect does not. It has to be worked out before `state`
// is overwritten. FrameVehicle receives only the model, so the new state is already in place when
// it runs.
void MenuManager::ChangeState(State next) {
  const bool framing = (state == State::Customize) != (next == State::Customize);
  state = next;
  if (MenuVehicle* shown = ShownVehicle(); shown && shown->vehicle && framing)
    FrameVehicle(*shown->vehicle);
  UpdateUI();
  RewardControl();
}

void MenuManager::VehicleSelect() {
  ButtonSFX();
  ChangeState(State::VehicleSelect);
}

void MenuManager::TrackSelect() {
  ButtonSFX();
  ChangeState(State::TrackSelect);
}

void MenuManager::Customize() {
  ButtonSFX();
  // The items' `unlocked` flags hold for one vehicle, the shown one, so they are refreshed before
  // the redraw turns them into "Owned" or a price.
  CheckForUnlockedCustomizations();
  ChangeState(State::Customize);
}

void MenuManager::Settings() {
  ButtonSFX();
  // A second press closes the panel. Returning here also keeps previousState from being
  // overwritten with Settings, which would leave no panel to go back to.
  if (state == State::Settings) {
    ChangeState(previousState);
    return;
  }
  previousState = state;
  ChangeState(State::Settings);
}

void MenuManager::Back() {
  // Tested before the click sound, so the back key is silent and without effect while a track
  // loads.
  if (state == State::Loading) return;
  ButtonSFX();
  switch (state) {
    case State::Main:
      Application::Quit();
      return;
    case State::VehicleSelect:
      state = State::Main;
      // Paging does not count as choosing: with vehicle 1 stored and vehicle 4 on show, going back
      // shows 1 again. The old index is kept first because CycleVehicles gives the new model the
      // angle of the previous one.
      prevVehicleIndex = vehicleIndex;
      vehicleIndex = StoredVehicleIndex();
      CycleVehicles();
      break;
    case State::TrackSelect:
      state = State::Main;
      break;
    case State::Customize:
      RevertCustomizationChanges();
      state = State::VehicleSelect;
      // The state was set directly, not through ChangeState, so the camera has to be moved back
      // from the customize distance here.
      if (MenuVehicle* shown = ShownVehicle(); shown && shown->vehicle)
        FrameVehicle(*shown->vehicle);
      break;
    case State::Settings:
      state = previousState;
      break;
    case State::Loading:
      return;
  }
  UpdateUI();
  RewardControl();
}

// The store must be written before Back, which reads the vehicle to show from it; in the other
// order the vehicle just chosen would be replaced by the earlier one. Ownership is not tested
// here: UpdateUI shows the select button only for an owned vehicle.
void MenuManager::ChooseVehicle() {
  Store::Main().SetInt("SelectedVehicle", vehicleIndex);
  // The choice by name too, so it wins over the vehicle of an earlier race.
  if (const MenuVehicle* v = ShownVehicle()) Store::Main().SetString("PlayerVehicle", v->resourceName);
  Back();
}

void MenuManager::UpdateUI() {
  // Has to come before the Show calls, since hiding the old panel can cost its button the focus
  // that is recorded here.
  RememberFocusLeft();
  Write(playerCurrency, NumberFormat::N0(PlayerData::currency));
  if (UIImage* c = cart.get()) c->SetEnabled(state == State::Customize);
  const bool paging = state == State::VehicleSelect || state == State::TrackSelect;
  Show(nextArrow, paging);
  Show(prevArrow, paging);
  // The stat bars are an object of their own because two panels share them.
  Show(vehicleStats, state == State::VehicleSelect || state == State::Customize);
  Show(mainPanel, state == State::Main);
  Show(vehicleSelectPanel, state == State::VehicleSelect);
  Show(trackSelectPanel, state == State::TrackSelect);
  Show(customizePanel, state == State::Customize);
  Show(settingsPanel, state == State::Settings);
  Show(loadingPanel, state == State::Loading);

  auto showPrice = [&](bool owned, int price) {
    Write(itemPrice, owned ? "" : NumberFormat::N0(price));
    if (UIImage* l = locked.get()) l->SetEnabled(!owned);
  };
  switch (state) {
    case State::Main:
    case State::Settings:
    case State::Loading:
      // Settings and loading also clear the price of the panel they were opened from.
      Write(itemPrice, "");
      if (UIImage* l = locked.get()) l->SetEnabled(false);
      if (state == State::Settings) Write(menuState, "SETTINGS");
      // The main panel has its own title; the one of the panel left must not stay.
      if (state == State::Main) Write(menuState, "");
      break;
    case State::VehicleSelect:
      // With no vehicle to show, the name, price and buttons keep what they had and only the title
      // is written; the track panel behaves the same way.
      if (MenuVehicle* v = ShownVehicle()) {
        Write(vehicleName, v->name);
        showPrice(v->unlocked, v->price);
        Show(selectVehicleButton, v->unlocked);
        Show(customizeButton, v->unlocked);
        Show(buyVehicleButton, !v->unlocked);
      }
      Write(menuState, "VEHICLE SELECT");
      break;
    case State::TrackSelect:
      if (MenuTrack* t = ShownTrack()) {
        Write(trackName, t->name);
        Write(trackLength, t->trackLength);
        if (UIImage* picture = trackImage.get()) {
          picture->sprite = t->image;
          picture->SetEnabled(t->image != nullptr);
        }
        Write(raceType, RaceTypeName(t->raceType));
        Write(lapCount, std::to_string(t->laps));
        Write(aiCount, std::to_string(t->aiCount));
        Write(aiDifficulty, DifficultyName(t->aiDifficulty));
        showPrice(t->unlocked, t->price);
        Show(raceButton, t->unlocked);
        Show(buyTrackButton, !t->unlocked);
        // A scene named "Harbor" is looked up as "BestTimeHarbor". The time is stored as text and
        // shown unchanged.
        const std::string key = "BestTime" + t->sceneName;
        const Store& store = Store::Main();
        Write(bestTime, store.HasKey(key) ? store.GetString(key) : "--:--:--");
      }
      Write(menuState, "TRACK SELECT");
      break;
    case State::Customize:
      // Summed afresh on each redraw. Prices of 500 and 300 give 800 and show Buy; a sum of 0 with
      // an item picked shows Apply; a sum of 0 with nothing picked shows neither.
      incartCr = bodyColPrice + rimPrice;
      for (const std::vector<VisualUpgrade>* items : {&bodyColors, &rims})
        for (const VisualUpgrade& item : *items)
          Write(item.priceText, item.unlocked ? "Owned" : NumberFormat::N0(item.price));
      Show(colorsPanel, true);
      Show(apply, incartCr <= 0 && (selectedColorID >= 0 || selectedRimID >= 0));
      Show(buy, incartCr > 0);
      Write(itemPrice, NumberFormat::N0(incartCr) + " Cr");
      if (UIImage* l = locked.get()) l->SetEnabled(false);
      Write(menuState, "CUSTOMIZE");
      break;
  }
}

// Settles focus in a fixed order: an interactable widget outside the menu keeps it, then an open
// prompt claims it, then the current panel. _focusedState names the panel on which focus was last
// settled, so a difference from `state` means the panel has changed.
void MenuManager::KeepFocus() {
  UISelectable* focused = UIEventSystem::selected();
  // A screen of its own over the menu (an advert) keeps the focus it took while it is up.
  if (focused && focused->IsInteractable() && !focused->transform()->IsChildOf(transform())) return;
  // The prompt is modal: focus stays on its buttons while it is open.
  if (SceneObject* prompt = promptPanel.get(); prompt && prompt->activeInHierarchy()) {
    // The first pass after the prompt opens moves the focus in; later passes act only when it has
    // left the prompt or its widget stopped being interactable. If the prompt has no selectable
    // widget yet, the next frame tries again.
    if (!_promptFocused || !focused || !focused->IsInteractable() ||
        !focused->transform()->IsChildOf(prompt->transform())) {
      if (UISelectable* first = UIEventSystem::FirstSelectableIn(prompt))
        UIEventSystem::SetSelected(first);
      _promptFocused = true;
    }
    return;
  }
  if (_promptFocused) {
    _promptFocused = false;
    // Loading serves as the "nothing settled" mark, as it does in the header's initial value. It
    // differs from the state of the panel under the prompt, so the code below gives that panel its
    // remembered widget again.
    _focusedState = State::Loading;  // focus the panel again
  }
  // The order must follow the values of State, which index this array, its twin in
  // RememberFocusLeft and the six slots of _panelFocus. A new state needs a place in all three.
  SceneObject* panels[] = {mainPanel.get(),      vehicleSelectPanel.get(), trackSelectPanel.get(),
                           customizePanel.get(), settingsPanel.get(),      loadingPanel.get()};
  const int panel = static_cast<int>(state);
  // The settled case, which records the focus each frame. The widget need not lie inside the
  // panel's own object, so shared ones such as the paging arrows can hold the focus too.
  if (state == _focusedState && focused && focused->IsInteractable()) {
    _panelFocus[panel] = focused;
    return;
  }
  // Back on a panel, the focus returns to the widget that had it there (the button that opened
  // the next panel); a panel seen first, or whose widget is gone, starts on its first one.
  UISelectable* next = _panelFocus[panel].get();
  if (!next || !next->IsInteractable()) next = UIEventSystem::FirstSelectableIn(panels[panel]);
  // When the panel offers no widget, _focusedState is left alone and the search is repeated next
  // frame.
  if (next) {
    UIEventSystem::SetSelected(next);
    _focusedState = state;
  }
}

void MenuManager::RememberFocusLeft() {
  // A button pressed with the pointer changes the panel in the frame it took the focus, before
  // the focus drops the hidden button: it is the widget that left its panel, kept for the way
  // back.
  if (state == _focusedState || _promptFocused) return;
  SceneObject* panels[] = {mainPanel.get(),      vehicleSelectPanel.get(), trackSelectPanel.get(),
                           customizePanel.get(), settingsPanel.get(),      loadingPanel.get()};
  // _focusedState still names the old panel here. Going from Main (0) to TrackSelect (2) stores
  // the pressed button in slot 0, where KeepFocus finds it on the way back.
  SceneObject* left = panels[static_cast<int>(_focusedState)];
  UISelectable* focused = UIEventSystem::selected();
  if (focused && left && focused->transform()->IsChildOf(left->transform()))
    _panelFocus[static_cast<int>(_focusedState)] = focused;
}

// ---- names and keys ----

const char* MenuManager::RaceTypeName(RaceType type) {
  // Indexed by the enum's value, so the entries must keep its order and the 7 below must grow with
  // them. A value outside the table, such as -1 or 7, gives an empty text instead of a read past
  // its end.
  static constexpr const char* kNames[] = {"Circuit",     "LapKnockout", "TimeTrial", "SpeedTrap",
                                           "Checkpoints", "Elimination", "Drift"};
  int i = static_cast<int>(type);
  return i >= 0 && i < 7 ? kNames[i] : "";
}

const char* MenuManager::DifficultyName(AiDifficulty difficulty) {
  static constexpr const char* kNames[] = {"Custom", "Easy", "Meduim", "Hard"};
  int i = static_cast<int>(difficulty);
  return i >= 0 && i < 4 ? kNames[i] : "";
}

// Id 3 and vehicle "Falcon" give "BodyColor3Falcon". Stored entries are found by this exact text,
// so a change to the format would lose what players already have; the same goes for the three
// builders below.
std::string MenuManager::BodyColorKey(int id, const std::string& vehicle) {
  return "BodyColor" + std::to_string(id) + vehicle;
}

std::string MenuManager::VehicleRimKey(int id, const std::string& vehicle) {
  return "VehicleRim" + std::to_string(id) + vehicle;
}

// Carries no id, unlike the two above, so each vehicle has a single entry under this key.
std::string MenuManager::CurrentBodyColorKey(const std::string& vehicle) {
  return "CurrentBodyColor" + vehicle;
}

std::string MenuManager::CurrentRimKey(const std::string& vehicle) {
  return "CurrentRim" + vehicle;
}

void MenuManager::ButtonSFX() {
  // A scene without a sound manager stays silent, so callers need no check of their own.
  if (SoundManager* sound = SoundManager::instance) sound->PlaySound("Button", true);
}

}  // namespace apex
