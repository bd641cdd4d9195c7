// The local adverts on screen: a backdrop that takes every press (and a modal layer for the
// keys and the gamepad), a card with an in-house advert, a countdown for rewarded videos and
// the close button.
#include "platform/ads/local_ad_screen.h"

#include <cmath>

#include "platform/ui/canvas.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_event_system.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_text.h"

namespace apex {
namespace {

// The game's own promotions, so the local service needs nothing from outside.
struct Promotion {
  const char* headline;
  const char* body;
  Color color;
};
constexpr Promotion kPromotions[] = {
    {"Ride the Ridge",
     "Hairpins, climbs and a long drop to the lake.\nBeat your best lap today.",
     {0.93f, 0.42f, 0.12f, 1}},
    {"Dustbowl Rally",
     "Leave the asphalt behind:\nthe dirt bike loves the mud.",
     {0.78f, 0.6f, 0.22f, 1}},
    {"Make It Yours",
     "New body colours and rims\nwait for you in the shop.",
     {0.2f, 0.55f, 0.9f, 1}},
};

SceneObject* Child(SceneObject* parent, const char* name, Vector2 anchorMin, Vector2 anchorMax,
                   Vector2 position, Vector2 size) {
  SceneObject* o = SceneObject::Create(name);
  o->transform()->SetParent(parent->transform(), false);
  UIRect* r = o->AddComponent<UIRect>();
  r->anchorMin = anchorMin;
  r->anchorMax = anchorMax;
  r->anchoredPosition = position;
  r->sizeDelta = size;
  return o;
}

UIText* Text(SceneObject* o, const std::string& text, float size, TextAnchor alignment,
             Color color = Color::white()) {
  UIText* t = o->AddComponent<UIText>();
  t->text = text;
  t->fontSize = size;
  t->alignment = alignment;
  t->color = color;
  return t;
}

}  // namespace

LocalAdScreen::LocalAdScreen(Kind kind, float seconds, int variant)
    : _kind(kind), _seconds(seconds) {
  Build(variant);
}

LocalAdScreen::~LocalAdScreen() {
  if (SceneObject* root = _root.get()) {
    if (UIEventSystem::modal() == root) UIEventSystem::SetModal(nullptr);
    Object::Destroy(root);
  }
}

void LocalAdScreen::Build(int variant) {
  const Promotion& promo =
      kPromotions[static_cast<size_t>(variant) % (sizeof kPromotions / sizeof kPromotions[0])];
  SceneObject* root = SceneObject::Create(kRootName);
  Object::DontDestroyOnLoad(root);
  root->AddComponent<Canvas>()->sortingOrder = 1000;  // over every game canvas
  _root = root;
  // The keys and the gamepad stay on the advert too: Escape must not take the game back a
  // panel (or quit it) behind the advert, nor arrows and Return reach the buttons under it.
  UIEventSystem::SetModal(root);

  const Vector2 center{0.5f, 0.5f};
  SceneObject* backdrop = Child(root, "Backdrop", {0, 0}, {1, 1}, {}, {});
  backdrop->AddComponent<UIImage>()->color = {0.02f, 0.03f, 0.06f, 0.9f};

  SceneObject* card = Child(root, "Card", center, center, {0, 0}, {1240, 700});
  card->AddComponent<UIImage>()->color = {0.1f, 0.11f, 0.14f, 1};
  SceneObject* band = Child(card, "Band", {0, 1}, {1, 1}, {0, -150}, {0, 300});
  band->AddComponent<UIImage>()->color = promo.color;
  Text(Child(card, "Badge", {0, 1}, {0, 1}, {90, -40}, {140, 50}), "Ad", 34,
       TextAnchor::MiddleCenter, {1, 1, 1, 0.85f});
  Text(Child(card, "Headline", {0, 1}, {1, 1}, {0, -170}, {-120, 130}), promo.headline, 96,
       TextAnchor::MiddleCenter);
  Text(Child(card, "Body", {0, 0}, {1, 0}, {0, 260}, {-160, 160}), promo.body, 46,
       TextAnchor::MiddleCenter, {0.86f, 0.88f, 0.92f, 1});
  if (_kind == Kind::Rewarded)
    _countdown = Text(Child(card, "Countdown", {0, 0}, {1, 0}, {0, 90}, {-160, 80}), "", 54,
                      TextAnchor::MiddleCenter, {1, 0.85f, 0.3f, 1});

  SceneObject* close = Child(card, kCloseName, {1, 1}, {1, 1}, {-130, -60}, {220, 84});
  close->AddComponent<UIImage>()->color = {0.05f, 0.05f, 0.07f, 0.92f};
  UIButton* button = close->AddComponent<UIButton>();
  std::shared_ptr<bool> pressed = _closePressed;
  button->onClick.AddListener([pressed] { *pressed = true; });
  SceneObject* label = Child(close, "Label", {0, 0}, {1, 1}, {}, {});
  _closeLabel = Text(label, "Close", 40, TextAnchor::MiddleCenter);
  _close = close;
  if (_kind == Kind::Rewarded) {
    ShowClose("Skip");
    Tick(0);
  } else {
    close->SetActive(_seconds <= 0);
    if (_seconds <= 0) ShowClose("Close");
  }
}

void LocalAdScreen::ShowClose(const char* label) {
  SceneObject* close = _close.get();
  if (!close) return;
  close->SetActive(true);
  if (UIText* text = _closeLabel.get()) text->text = label;
  // Return or the gamepad's A closes it too.
  UIEventSystem::SetSelected(close->GetComponent<UIButton>());
}

void LocalAdScreen::Tick(float seconds) {
  if (closed()) return;
  bool wasRunning = _elapsed < _seconds;
  _elapsed += seconds;
  if (_kind == Kind::Interstitial) {
    if (wasRunning && _elapsed >= _seconds) ShowClose("Close");
    return;
  }
  if (UIText* countdown = _countdown.get()) {
    float left = _seconds - _elapsed;
    countdown->text = left > 0 ? "Reward in " + std::to_string(static_cast<int>(std::ceil(left)))
                               : "Reward earned";
  }
  if (_watched || _elapsed < _seconds) return;
  _watched = true;
  ShowClose("Close");
}

bool LocalAdScreen::closed() const { return *_closePressed || !_root; }

}  // namespace apex
