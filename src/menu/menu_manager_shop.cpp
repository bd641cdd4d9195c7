// The shop: ownership in the store, the confirmation prompt and purchases (each one store
// transaction), body colour and rim previews, the cart, applied looks, and the rewarded advert.
#include "ads/my_ads_manager.h"
#include "data/menu_vehicle_info.h"
#include "data/player_data.h"
#include "menu/menu_manager.h"
#include "platform/core/debug.h"
#include "platform/store/store.h"

namespace apex {
namespace {

void Show(const Ref<UIButton>& button, bool shown) {
  if (UIButton* b = button.get()) b->gameObject()->SetActive(shown);
}

// The index is the position in the bodyColors or rims list, not the item's ID.
std::string ConfigError(const char* what, int index) {
  return std::string("You haven't properly configured ") + what +
         " customizations for this vehicle! Ensure you have assigned a material for your vehicle "
         "and the index [" +
         std::to_string(index) + "] of this customization exists or isn't null.";
}

}  // namespace

// k is a vehicle's position in menuVehicles. A texture made for that vehicle wins; a missing slot
// or an empty one falls back to the texture shared by all vehicles. The result can still be null,
// so callers test it before painting.
std::shared_ptr<Texture2D> MenuManager::LookOf(const VisualUpgrade& item, int k) {
  if (k >= 0 && k < static_cast<int>(item.visualUpgrade.size()))
    if (auto own = item.visualUpgrade[static_cast<size_t>(k)].texture) return own;
  return item.texture;
}

// Writing comes before reading: an entry marked unlocked in the menu data is first recorded as
// owned, then every flag is taken from the store, which adds past purchases. Keys are the bare
// names, so a vehicle and a track must not share one, or owning either would unlock both.
void MenuManager::CheckForUnlockedVehiclesAndTracks() {
  Store& store = Store::Main();
  for (MenuVehicle& v : menuVehicles) {
    if (v.unlocked) store.SetInt(v.name, 1);
    v.unlocked = store.GetInt(v.name) == 1;
  }
  for (MenuTrack& t : menuTracks) {
    if (t.unlocked) store.SetInt(t.name, 1);
    t.unlocked = store.GetInt(t.name) == 1;
  }
}

// Repaints every vehicle, not only the shown one, from the stored list positions. Applying also
// sets the item's unlocked flag, which is shared between vehicles, so
// CheckForUnlockedCustomizations has to run afterwards for the flags to be right for the shown
// vehicle.
void MenuManager::LoadCustomizations() {
  const Store& store = Store::Main();
  for (int k = 0; k < static_cast<int>(menuVehicles.size()); ++k) {
    const std::string& name = menuVehicles[static_cast<size_t>(k)].name;
    if (store.HasKey(CurrentBodyColorKey(name)))
      ApplyColorCustomization(store.GetInt(CurrentBodyColorKey(name)), k);
    if (store.HasKey(CurrentRimKey(name)))
      ApplyRimCustomization(store.GetInt(CurrentRimKey(name)), k);
  }
}

// Ownership is stored per item and vehicle, but each item has a single unlocked flag. The flags
// therefore describe the shown vehicle only and must be refreshed whenever another one is shown.
void MenuManager::CheckForUnlockedCustomizations() {
  const MenuVehicle* v = ShownVehicle();
  if (!v) return;
  const Store& store = Store::Main();
  for (VisualUpgrade& item : bodyColors)
    item.unlocked = store.GetInt(BodyColorKey(item.ID, v->name)) == 1;
  for (VisualUpgrade& item : rims)
    item.unlocked = store.GetInt(VehicleRimKey(item.ID, v->name)) == 1;
}

// ---- buying ----

void MenuManager::SetPromptButton(UIButton* button, bool shown, void (MenuManager::*handler)()) {
  if (!button) return;
  button->gameObject()->SetActive(shown);
  // The same buttons serve every prompt. Without clearing, each opening would add one more
  // listener, and a single click on accept could run the purchase several times.
  button->onClick.RemoveAllListeners();
  // The listener holds a Ref instead of a bare this, so a click that arrives after the menu is
  // gone does nothing.
  Ref<MenuManager> self(this);
  button->onClick.AddListener([self, handler] {
    if (MenuManager* m = self.get()) (m->*handler)();
  });
}

bool MenuManager::AdsReady() {
  MyAdsManager* ads = MyAdsManager::Instance;
  return ads && ads->ReadyReward();
}

// Only opens a prompt; currency is taken later, in AcceptPrompt. In the three states that sell
// something it picks the price and wording, and in any other state it returns without a prompt.
void MenuManager::Buy() {
  ButtonSFX();
  int price = 0;
  const char* item = nullptr;
  const char* confirm = nullptr;
  switch (state) {
    case State::VehicleSelect:
      if (const MenuVehicle* v = ShownVehicle()) price = v->price;
      item = "You do not have enough currency to buy this vehicle";
      confirm = "Do you really want to purchase this vehicle?";
      break;
    case State::TrackSelect:
      if (const MenuTrack* t = ShownTrack()) price = t->price;
      item = "You do not have enough currency to buy this track";
      confirm = "Do you really want to purchase this track?";
      break;
    case State::Customize:
      price = incartCr;
      item = "You do not have enough currency to make this purchase";
      confirm = "Do you really want to make this purchase?";
      break;
    default:
      return;
  }
  // An exact balance is enough: 500 held against a price of 500 goes on to the confirmation.
  if (PlayerData::currency < price) {
    // Besides hiding the button, this replaces its click handler, so an AcceptPrompt listener from
    // an earlier prompt does not stay attached.
    SetPromptButton(accept.get(), false, &MenuManager::ClosePromptPanel);
    if (UIButton* c = cancel.get()) {
      c->gameObject()->SetActive(true);
      // Its click is left as it was, unless it has none yet: the prompt must be closable.
      if (c->onClick.listenerCount() == 0 && c->onClick.bindings.empty())
        SetPromptButton(c, true, &MenuManager::ClosePromptPanel);
    }
    // The advert that earns currency is offered only when there is one to show.
    Show(AdsButton, AdsReady());
    CreatePromptPanel("NOT ENOUGH CURRENCY", item);
    return;
  }
  Show(AdsButton, false);
  SetPromptButton(accept.get(), true, &MenuManager::AcceptPrompt);
  SetPromptButton(cancel.get(), true, &MenuManager::ClosePromptPanel);
  CreatePromptPanel("CONFIRM ACTION", confirm);
  if (state == State::TrackSelect && trackSelectPanel) trackSelectPanel->SetActive(true);
}

void MenuManager::CreatePromptPanel(const std::string& title, const std::string& prompt) {
  if (UIText* t = promptTitle.get()) t->text = title;
  if (UIText* t = promptText.get()) t->text = prompt;
  if (SceneObject* p = promptPanel.get()) p->SetActive(true);
}

// Decides what is bought from the state and selection at the moment of the click, and relies on
// Buy having compared the balance with the price. Neither may change while the prompt is open.
void MenuManager::AcceptPrompt() {
  Store& store = Store::Main();
  {
    // The price and what it buys reach the save file together or not at all.
    Store::Transaction purchase(store);
    if (state == State::VehicleSelect) {
      if (MenuVehicle* v = ShownVehicle()) {
        PlayerData::DeductCurrency(v->price);
        v->unlocked = true;
        store.SetInt(v->name, 1);
      }
    } else if (state == State::TrackSelect) {
      if (MenuTrack* t = ShownTrack()) {
        PlayerData::DeductCurrency(t->price);
        t->unlocked = true;
        store.SetInt(t->name, 1);
      }
    } else if (state == State::Customize) {
      PlayerData::DeductCurrency(incartCr);
      // -1 means that nothing of that kind was picked, so a cart may hold a colour, a rim or both.
      if (selectedColorID >= 0) ApplyColorCustomization(selectedColorID, vehicleIndex);
      if (selectedRimID >= 0) ApplyRimCustomization(selectedRimID, vehicleIndex);
    }
  }
  // The inner block has ended, so the transaction is already closed before any panel changes.
  if (state == State::Customize) Back();
  UpdateUI();
  // This also reverts previews. A look just bought stays on the vehicle because applying it
  // cleared its preview flag.
  ClosePromptPanel();
}

// Shared by cancelling and by a finished purchase. On cancel, the previewed look, the selection
// and the cart total are all dropped.
void MenuManager::ClosePromptPanel() {
  if (SceneObject* p = promptPanel.get()) p->SetActive(false);
  RevertCustomizationChanges();
  UpdateUI();
}

// ---- customization ----

void MenuManager::SelectColor(int c) {
  ButtonSFX();
  MenuVehicle* v = ShownVehicle();
  if (!v || !v->vehicleBody) return;
  // The look to return to, taken once per preview (a material may have no texture at all).
  if (!_colPreviewing) {
    lastColTex = v->vehicleBody->mainTexture;
    lastColTint = v->vehicleBody->color;
    _colPreviewing = true;
  }
  for (int i = 0; i < static_cast<int>(bodyColors.size()); ++i) {
    const VisualUpgrade& item = bodyColors[static_cast<size_t>(i)];
    // The argument is an item ID, while selectedColorID keeps the list position that
    // ApplyColorCustomization expects: an item with ID 7 in third place is stored as 2. The loop
    // does not stop at a match, so with duplicate IDs the last one would win.
    if (item.ID != c) continue;
    selectedColorID = i;
    // A colour already owned for this vehicle adds nothing to the price.
    bodyColPrice = item.unlocked ? 0 : item.price;
    Debug::Log(v->name);
    if (auto texture = LookOf(item, vehicleIndex))
      MenuVehicleInfo::PaintWith(*v->vehicleBody, texture);
    else
      Debug::Log(ConfigError("color", i));
  }
  UpdateUI();
}

// Works like SelectColor but with its own saved look and flag, so a colour and a rim can be
// previewed together and each is put back separately.
void MenuManager::SelectRim(int r) {
  ButtonSFX();
  MenuVehicle* v = ShownVehicle();
  if (!v || !v->VehicleRims) return;
  if (!_rimPreviewing) {
    lastRimTex = v->VehicleRims->mainTexture;
    lastRimTint = v->VehicleRims->color;
    _rimPreviewing = true;
  }
  for (int i = 0; i < static_cast<int>(rims.size()); ++i) {
    const VisualUpgrade& item = rims[static_cast<size_t>(i)];
    if (item.ID != r) continue;
    selectedRimID = i;
    rimPrice = item.unlocked ? 0 : item.price;
    if (auto texture = LookOf(item, vehicleIndex))
      MenuVehicleInfo::PaintWith(*v->VehicleRims, texture);
    else
      Debug::Log(ConfigError("rim", i));
  }
  UpdateUI();
}

// Takes list positions, not IDs. Loading, buying and applying all come through here, so ownership,
// the current choice, the race's texture key and the paint on the model are updated in one place.
void MenuManager::ApplyColorCustomization(int bodyCol, int tovehicleIndex) {
  // A stored index outside the lists (the lists changed, the store was edited) is not used.
  if (bodyCol < 0 || bodyCol >= static_cast<int>(bodyColors.size()) || tovehicleIndex < 0 ||
      tovehicleIndex >= static_cast<int>(menuVehicles.size())) {
    Debug::LogError(ConfigError("color", bodyCol));
    return;
  }
  VisualUpgrade& item = bodyColors[static_cast<size_t>(bodyCol)];
  MenuVehicle& v = menuVehicles[static_cast<size_t>(tovehicleIndex)];
  Store& store = Store::Main();
  item.unlocked = true;
  if (!store.HasKey(BodyColorKey(item.ID, v.name))) store.SetInt(BodyColorKey(item.ID, v.name), 1);
  store.SetInt(CurrentBodyColorKey(v.name), bodyCol);
  // With no texture, or one without a path, the key is deleted; otherwise the race would go on
  // using the path of the previous colour.
  auto texture = LookOf(item, tovehicleIndex);
  // The race vehicle finds its applied colour by the texture's content path.
  if (texture && !texture->path.empty())
    store.SetString(MenuVehicleInfo::BodyTextureKey(v.name), texture->path);
  else
    store.DeleteKey(MenuVehicleInfo::BodyTextureKey(v.name));
  if (texture && v.vehicleBody)
    MenuVehicleInfo::PaintWith(*v.vehicleBody, texture);
  else
    Debug::LogError(ConfigError("color", bodyCol));
  // The painted look is now the permanent one. Clearing the flag keeps a later revert from undoing
  // it, and makes the next preview save this look.
  lastColTex.reset();
  _colPreviewing = false;
}

// The rim counterpart of ApplyColorCustomization, with the same order of steps and its own keys.
void MenuManager::ApplyRimCustomization(int rimIndex, int tovehicleIndex) {
  if (rimIndex < 0 || rimIndex >= static_cast<int>(rims.size()) || tovehicleIndex < 0 ||
      tovehicleIndex >= static_cast<int>(menuVehicles.size())) {
    Debug::LogError(ConfigError("rim", rimIndex));
    return;
  }
  VisualUpgrade& item = rims[static_cast<size_t>(rimIndex)];
  MenuVehicle& v = menuVehicles[static_cast<size_t>(tovehicleIndex)];
  Store& store = Store::Main();
  item.unlocked = true;
  if (!store.HasKey(VehicleRimKey(item.ID, v.name)))
    store.SetInt(VehicleRimKey(item.ID, v.name), 1);
  store.SetInt(CurrentRimKey(v.name), rimIndex);
  auto texture = LookOf(item, tovehicleIndex);
  if (texture && !texture->path.empty())
    store.SetString(MenuVehicleInfo::RimTextureKey(v.name), texture->path);
  else
    store.DeleteKey(MenuVehicleInfo::RimTextureKey(v.name));
  if (texture && v.VehicleRims)
    MenuVehicleInfo::PaintWith(*v.VehicleRims, texture);
  else
    Debug::LogError(ConfigError("rim", rimIndex));
  lastRimTex.reset();
  _rimPreviewing = false;
}

// Takes no currency itself; the paid route runs through Buy and AcceptPrompt.
void MenuManager::ApplyCustomizationChanges() {
  if (selectedColorID >= 0) ApplyColorCustomization(selectedColorID, vehicleIndex);
  if (selectedRimID >= 0) ApplyRimCustomization(selectedRimID, vehicleIndex);
  Back();
}

// The saved look belongs to the vehicle that was shown when the preview began, so this has to run
// before vehicleIndex changes; otherwise another vehicle would receive it. The flags, not the
// saved textures, tell whether there is something to restore, since a null texture is a valid
// look.
void MenuManager::RevertCustomizationChanges() {
  if (MenuVehicle* v = ShownVehicle()) {
    if (_colPreviewing && v->vehicleBody) {
      v->vehicleBody->mainTexture = lastColTex;
      v->vehicleBody->color = lastColTint;
    }
    if (_rimPreviewing && v->VehicleRims) {
      v->VehicleRims->mainTexture = lastRimTex;
      v->VehicleRims->color = lastRimTint;
    }
  }
  selectedColorID = selectedRimID = -1;
  bodyColPrice = rimPrice = 0;
  incartCr = 0;
  lastColTex.reset();
  lastRimTex.reset();
  _colPreviewing = _rimPreviewing = false;
}

// ---- rewarded advert ----

void MenuManager::RewardControl() {
  if (SceneObject* button = addRewardButton.get()) button->SetActive(AdsReady());
}

void MenuManager::AddReward() {
  if (MyAdsManager* ads = MyAdsManager::Instance) ads->ShowReward(RewardState::AddMoney);
}

void MenuManager::FollowRewardedVideo() {
  SceneObject* button = addRewardButton.get();
  MyAdsManager* ads = MyAdsManager::Instance;
  if (!button || !ads) return;
  const bool loaded = ads->rewardedAd && ads->rewardedAd->IsLoaded();
  // Compares first, so SetActive is called only when the advert's availability has changed.
  if (button->activeSelf() != loaded) button->SetActive(loaded);
}

// Asks for the transition adverts; unlike AddReward, it passes no reward.
void MenuManager::ShowReward1() {
  if (MyAdsManager* ads = MyAdsManager::Instance) ads->ShowTransitionAds();
}

}  // namespace apex
