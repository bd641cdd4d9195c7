// The front end: a state machine over the menu's panels with the showroom vehicle, track and
// race set-up, settings, the scene load behind a loading bar, and the shop and customization.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ai/opponent_control.h"
#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/core/scene_manager.h"
#include "platform/render/material.h"
#include "platform/render/texture2d.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_dropdown.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_input_field.h"
#include "platform/ui/ui_slider.h"
#include "platform/ui/ui_text.h"
#include "platform/ui/ui_toggle.h"
#include "race/race_manager.h"

namespace apex {

class MenuCamera;

/// One per menu scene. Creation (Awake) lists the content's vehicles and tracks after the ones
/// the scene names, builds their showroom models and loads the stored settings and ownership;
/// the widgets call the operations below through their bindings.
class MenuManager : public Component {
  APEX_COMPONENT(MenuManager)

 public:
  using RaceType = RaceManager::RaceType;
  using AiDifficulty = OpponentControl::AiDifficulty;

  enum class State {
    Main = 0,
    VehicleSelect = 1,
    TrackSelect = 2,
    Customize = 3,
    Settings = 4,
    Loading = 5
  };

  /// One showroom vehicle.
  struct MenuVehicle {
    std::string name;          ///< display name; also the store key of its unlock flag
    std::string resourceName;  ///< the race template under "PlayerVehicles/"
    Ref<Transform> vehicle;    ///< the showroom model; empty ones are built from resourceName
    int price = 0;
    bool unlocked = false;
    /// The showroom model's own body and rim materials (whose main texture customization sets).
    std::shared_ptr<Material> vehicleBody, VehicleRims;
    float speed = 0, acceleration = 0, handling = 0, braking = 0;  ///< stat bars, 0..1

    static void Reflect(RecordBuilder<MenuVehicle>& r) {
      r.Field("name", &MenuVehicle::name)
          .Field("resourceName", &MenuVehicle::resourceName)
          .Field("vehicle", &MenuVehicle::vehicle)
          .Field("price", &MenuVehicle::price)
          .Field("unlocked", &MenuVehicle::unlocked)
          .Field("vehicleBody", &MenuVehicle::vehicleBody)
          .Field("VehicleRims", &MenuVehicle::VehicleRims)
          .Field("speed", &MenuVehicle::speed)
          .Field("acceleration", &MenuVehicle::acceleration)
          .Field("handling", &MenuVehicle::handling)
          .Field("braking", &MenuVehicle::braking);
    }
  };

  /// One track.
  struct MenuTrack {
    std::string name;         ///< display name; also the store key of its unlock flag
    std::string trackLength;  ///< shown as written
    std::string sceneName;    ///< the scene raced; also the suffix of its best-time key
    std::shared_ptr<Texture2D> image;
    RaceType raceType = RaceType::Circuit;
    AiDifficulty aiDifficulty = AiDifficulty::Meduim;
    int laps = 3;
    int aiCount = 4;  ///< opponents
    int price = 0;
    bool unlocked = false;

    static void Reflect(RecordBuilder<MenuTrack>& r) {
      r.Field("name", &MenuTrack::name)
          .Field("trackLength", &MenuTrack::trackLength)
          .Field("sceneName", &MenuTrack::sceneName)
          .Field("image", &MenuTrack::image)
          .Field("raceType", &MenuTrack::raceType)
          .Field("aiDifficulty", &MenuTrack::aiDifficulty)
          .Field("laps", &MenuTrack::laps)
          .Field("aiCount", &MenuTrack::aiCount)
          .Field("price", &MenuTrack::price)
          .Field("unlocked", &MenuTrack::unlocked);
    }
  };

  /// A body colour or rim item on its button.
  struct CustomizeItem {
    std::string name;
    int ID = 0;  ///< the value the item's button passes
    int price = 0;
    Ref<UIText> priceText;
    bool unlocked = false;  ///< owned for the shown vehicle

    static void Reflect(RecordBuilder<CustomizeItem>& r) {
      r.Field("name", &CustomizeItem::name)
          .Field("ID", &CustomizeItem::ID)
          .Field("price", &CustomizeItem::price)
          .Field("priceText", &CustomizeItem::priceText)
          .Field("unlocked", &CustomizeItem::unlocked);
    }
  };

  /// An item's look on one vehicle.
  struct BodyColorAndRims {
    std::string vehicle_name;  ///< a label for the scene's author
    std::shared_ptr<Texture2D> texture;

    static void Reflect(RecordBuilder<BodyColorAndRims>& r) {
      r.Field("vehicle_name", &BodyColorAndRims::vehicle_name)
          .Field("texture", &BodyColorAndRims::texture);
    }
  };

  struct VisualUpgrade : CustomizeItem {
    /// Entry k is the item's look on vehicle k of menuVehicles.
    std::vector<BodyColorAndRims> visualUpgrade;
    /// The look on every vehicle without an entry of its own (vehicles the menu found in the
    /// content folders have none).
    std::shared_ptr<Texture2D> texture;

    static void Reflect(RecordBuilder<VisualUpgrade>& r) {
      // The base record's fields, as members of this one.
      using V = VisualUpgrade;
      r.Field("name", static_cast<std::string V::*>(&V::name))
          .Field("ID", static_cast<int V::*>(&V::ID))
          .Field("price", static_cast<int V::*>(&V::price))
          .Field("priceText", static_cast<Ref<UIText> V::*>(&V::priceText))
          .Field("unlocked", static_cast<bool V::*>(&V::unlocked))
          .Field("visualUpgrade", &VisualUpgrade::visualUpgrade)
          .Field("texture", &VisualUpgrade::texture);
    }
  };

  State state = State::Main;
  std::vector<MenuVehicle> menuVehicles;
  std::vector<MenuTrack> menuTracks;
  std::vector<VisualUpgrade> bodyColors, rims;
  Ref<SceneObject> mainPanel, vehicleSelectPanel, trackSelectPanel, customizePanel;
  Ref<SceneObject> vehicleStats;
  Ref<SceneObject> settingsPanel;
  Ref<SceneObject> promptPanel;
  Ref<SceneObject> loadingPanel;
  Ref<UIText> playerCurrency, menuState, vehicleName;
  Ref<UIButton> selectVehicleButton, buyVehicleButton, customizeButton;
  Ref<UIImage> speed, accel, handling, braking;
  Ref<UIImage> trackImage;
  Ref<UIText> trackName, raceType, lapCount, aiCount, aiDifficulty, bestTime, trackLength;
  Ref<UIButton> raceButton, buyTrackButton;
  Ref<UIButton> apply, buy;
  Ref<SceneObject> colorsPanel;
  Ref<UIInputField> playerName;
  Ref<UISlider> masterVolume;
  Ref<UIDropdown> graphicLevel;
  Ref<UIToggle> mobileTouchSteer, mobileTiltSteer, mobileAutoAcceleration;
  /// On: the race shows the touch or tilt controls (stored "InputType" "Mobile"); off: keyboard
  /// and game controller ("Desktop").
  Ref<UIToggle> onScreenControls;
  bool applyExpensiveGraphicChanges = false;
  Ref<UIImage> loadingBar;
  Ref<UIText> promptTitle, promptText;
  Ref<UIButton> accept, cancel, AdsButton;
  Ref<UIText> itemPrice;
  Ref<UIImage> locked;
  Ref<UIImage> cart;
  Ref<UIButton> nextArrow, prevArrow;
  bool autoRotateVehicles = true;
  bool rotateVehicleByDrag = true;
  float rotateSpeed = 5;  ///< degrees per second
  int raceTypes = 7;
  Ref<SceneObject> addRewardButton;

  /// Where the models of listed vehicles without one of their own are built.
  Ref<Transform> turntable;
  /// The showroom camera; it orbits only while the pointer is neither on the UI nor turning
  /// the vehicle.
  Ref<MenuCamera> menuCamera;
  /// Add the player vehicles (resources/PlayerVehicles/) and track scenes of the content folders
  /// that the lists above do not name, bundled ones first, each group by price.
  bool listContentVehicles = true;
  bool listContentTracks = true;
  /// The camera's distance for the shown vehicle: base + per metre of the vehicle's length (its
  /// largest body box); 0 per metre leaves the zoom alone.
  float frameDistanceBase = 4.2f;
  float frameDistancePerMetre = 1.5f;
  /// The customize panel frames the vehicle this much farther, so it stands clear between the
  /// stat bars and the colour lists.
  float customizeFrameScale = 1.35f;

  static void Reflect(TypeBuilder<MenuManager>& t);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // Panels and paging.
  void VehicleSelect();
  void TrackSelect();
  void Customize();
  void Settings();
  void Back();
  void NextArrow();
  void PreviousArrow();
  void ChooseVehicle();
  // Race settings of the shown track, and the start of the race.
  void AdjustRaceType(int step);
  void AdjustLaps(int step);
  void AdjustAiCount(int step);
  void AdjustAiDifficulty(int step);
  void Play();
  // Settings.
  void SetGraphicsQuality(int level);
  void GetGrahicLevelFromDropdown();
  void SetMasterVolFromSlider();
  void SetPlayerNameFromInputField();
  void ToggleTouchControl(bool ignored);
  void ToggleTiltControl(bool ignored);
  void ToggleAutoAccel();
  void ToggleOnScreenControls(bool on);
  void ButtonSFX();
  // Shop and customization.
  void Buy();
  void AcceptPrompt();
  void ClosePromptPanel();
  void CreatePromptPanel(const std::string& title, const std::string& prompt);
  void SelectColor(int c);
  void SelectRim(int r);
  void ApplyCustomizationChanges();
  void ApplyColorCustomization(int bodyCol, int tovehicleIndex);
  void ApplyRimCustomization(int rimIndex, int tovehicleIndex);
  void RevertCustomizationChanges();
  void LoadCustomizations();
  void CheckForUnlockedCustomizations();
  void CheckForUnlockedVehiclesAndTracks();
  void RewardControl();
  /// Shows or hides the reward button as the ads manager's video loads or is used, without
  /// starting a load.
  void FollowRewardedVideo();
  void AddReward();
  void ShowReward1();

  /// Redraws every panel from the state.
  void UpdateUI();
  /// Shows the vehicle at vehicleIndex at the angle the previous one had.
  void CycleVehicles();

  // Read-outs for tests and tools.
  int vehicleIndexShown() const { return vehicleIndex; }
  int trackIndexShown() const { return trackIndex; }
  int cartTotal() const { return incartCr; }
  int selectedColor() const { return selectedColorID; }
  int selectedRim() const { return selectedRimID; }
  /// The background load of the track, while one runs or after it failed.
  const std::shared_ptr<AsyncOperation>& loadOperation() const { return async; }

  /// Store keys built from names, as the menu and the race compose them.
  static std::string BodyColorKey(int id, const std::string& vehicle);
  static std::string VehicleRimKey(int id, const std::string& vehicle);
  static std::string CurrentBodyColorKey(const std::string& vehicle);
  static std::string CurrentRimKey(const std::string& vehicle);
  static const char* RaceTypeName(RaceType type);
  static const char* DifficultyName(AiDifficulty difficulty);

 private:
  void LoadValues();
  void ListContent();
  void RotateVehicle();
  /// Zooms the showroom camera to fit the model.
  void FrameVehicle(const Transform& model);
  void LerpStats();
  Routine LoadScene(std::string sceneName);
  /// Shows the track raced last ("LastTrack") with the set-up it was raced with, read back from
  /// the stored race preferences within the pickers' ranges.
  void RestoreLastRace();
  /// The stored "PlayerVehicle" (the vehicle last raced or chosen, by resource name) when it is
  /// an owned vehicle of the list, else the stored "SelectedVehicle" when that indexes an owned
  /// one, else the first owned one (0 when none is).
  int StoredVehicleIndex() const;
  /// Panel changes through the panel buttons: state, side effects, redraw, advert button.
  void ChangeState(State next);
  /// Keeps keyboard and pad focus on a shown widget: inside the prompt while it is open, else on
  /// the current panel when the focused widget was hidden.
  void KeepFocus();
  /// On a panel change, keeps the focused widget of the panel left as the one to return to.
  void RememberFocusLeft();
  MenuVehicle* ShownVehicle();
  MenuTrack* ShownTrack();
  /// The item's look on vehicle k: its own entry, else the item's default texture.
  static std::shared_ptr<Texture2D> LookOf(const VisualUpgrade& item, int k);
  void SetPromptButton(UIButton* button, bool shown, void (MenuManager::*handler)());
  bool AdsReady();

  int incartCr = 0, bodyColPrice = 0, rimPrice = 0;
  int selectedColorID = -1, selectedRimID = -1;
  int vehicleIndex = 0, prevVehicleIndex = 0, trackIndex = 0;
  int raceTypeIndex = 1, aiDiffIndex = 1;
  std::shared_ptr<AsyncOperation> async;
  State previousState = State::Main;
  bool raycastTarget = false, _autoRotate = false;
  float rotateDir = 1;
  std::shared_ptr<Texture> lastColTex, lastRimTex;
  /// The tints the preview replaced with white, put back with the textures.
  Color lastColTint, lastRimTint;
  /// A preview is pending: the look before it is kept above (it may have had no texture).
  bool _colPreviewing = false, _rimPreviewing = false;
  int _shownCurrency = -1;  ///< the purse the read-out shows
  bool _firstEnableDone = false;
  bool _pressOnUI = false;
  int _cancelListener = 0;
  State _focusedState = State::Loading;
  Ref<UISelectable> _panelFocus[6];  ///< the widget last focused on each panel
  bool _promptFocused = false;
};

}  // namespace apex

APEX_ENUM(apex::MenuManager::State, "Main", "VehicleSelect", "TrackSelect", "Customize", "Settings",
          "Loading");
