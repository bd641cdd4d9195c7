// Widget events from code, pointer and keyboard/gamepad navigation, and content bindings.
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_dropdown.h"
#include "platform/ui/ui_input_field.h"
#include "platform/ui/ui_slider.h"
#include "platform/ui/ui_text.h"
#include "platform/ui/ui_toggle.h"
#include "ui_fixture.h"

namespace apex {
namespace {

// Operates widgets through their own methods and through UIEventSystem, and checks that both ways
// lead to the same state and events. Listeners append to local counters or vectors, so a missing
// or duplicate event shows up as well as a wrong value. Selection and focus are held by the static
// event system, which the fixture resets before and after a test. Several tests depend on a press
// also selecting the widget, because a later Submit or Navigate acts on that selection. Widget()
// adds a UIImage to what it builds, which gives presses something to hit.
class WidgetsTest : public testing::UITest {};

TEST_F(WidgetsTest, ButtonClickFromCodePointerAndSubmitRaiseTheSameEvent) {
  auto* button = Widget<UIButton>("PlayButton", {960, 540});
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  EXPECT_EQ(UIButton::Find("PlayButton"), button);

  EXPECT_TRUE(button->Click());
  Press({960, 540});  // pixel = canvas unit at 1920 x 1080
  // The press above may have left the button selected. With no selection, Navigate picks a widget
  // instead of moving away from one.
  UIEventSystem::SetSelected(nullptr);
  UIEventSystem::Navigate(UIMoveDirection::Down);  // selects the first widget
  EXPECT_EQ(UIEventSystem::selected(), button);
  UIEventSystem::Submit();
  // One click from code, one from the pointer and one from Submit.
  EXPECT_EQ(clicks, 3);

  UIEventSystem::PointerDown({960, 540});
  // A click needs press and release on the same widget, so sliding off before lifting cancels it.
  UIEventSystem::PointerUp({10, 10});  // released elsewhere: no click
  Press({100, 100});                   // nothing there
  EXPECT_EQ(clicks, 3);

  button->interactable = false;
  EXPECT_FALSE(button->Click());
  Press({960, 540});
  UIEventSystem::Submit();
  EXPECT_EQ(clicks, 3) << "a non-interactable button raises nothing";
}

TEST_F(WidgetsTest, HiddenPanelsAndCoveringImagesStopPresses) {
  SceneObject* panel = Element("Panel", {960, 540}, {1920, 1080});
  SceneObject* b = Element("Ok", {960, 540}, {200, 60}, panel->transform());
  b->AddComponent<UIImage>();
  auto* button = b->AddComponent<UIButton>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  Press({960, 540});
  EXPECT_EQ(clicks, 1);

  panel->SetActive(false);
  // Find passes over a button whose parent is inactive, although the button's own active flag was
  // not touched.
  EXPECT_EQ(UIButton::Find("Ok"), nullptr);
  Press({960, 540});
  EXPECT_EQ(clicks, 1);
  // Shown again, so that the cover alone can be the reason why the next press does not arrive.
  panel->SetActive(true);

  // A later sibling draws on top and takes the press.
  Element("Cover", {960, 540}, {400, 400})->AddComponent<UIImage>();
  // The cover spans 760 to 1160 across and hides the whole button. It has an image but no widget,
  // and the press ends there instead of falling through.
  Press({960, 540});
  EXPECT_EQ(clicks, 1);
  // An image counts as UI under the pointer even when nothing on it reacts.
  EXPECT_TRUE(UIEventSystem::pointerOverUI());
}

TEST_F(WidgetsTest, ArrowsMoveBetweenWidgetsByPosition) {
  // Three buttons share the column x = 960 and one stands to the right of the middle. Canvas y
  // grows upwards, so Down means a smaller y.
  auto* top = Widget<UIButton>("Top", {960, 700});
  auto* middle = Widget<UIButton>("Middle", {960, 540});
  auto* right = Widget<UIButton>("Right", {1400, 540});
  auto* bottom = Widget<UIButton>("Bottom", {960, 380});
  UIEventSystem::SetSelected(top);
  UIEventSystem::Navigate(UIMoveDirection::Down);
  // Both 540 and 380 lie below 700; the nearer one wins.
  EXPECT_EQ(UIEventSystem::selected(), middle);
  UIEventSystem::Navigate(UIMoveDirection::Right);
  EXPECT_EQ(UIEventSystem::selected(), right);
  UIEventSystem::Navigate(UIMoveDirection::Right);
  EXPECT_EQ(UIEventSystem::selected(), right) << "nothing further right";
  // Goes back to the middle button first, so that the Down after it starts from the column again.
  UIEventSystem::Navigate(UIMoveDirection::Left);
  UIEventSystem::Navigate(UIMoveDirection::Down);
  EXPECT_EQ(UIEventSystem::selected(), bottom);
  middle->interactable = false;
  UIEventSystem::Navigate(UIMoveDirection::Up);
  // From the bottom, Up would reach the middle button at 540; as that one is disabled, the search
  // goes on to 700.
  EXPECT_EQ(UIEventSystem::selected(), top) << "disabled widgets are skipped";
  // By position Up would lead to Top again, so arriving at Right proves that the link takes
  // precedence.
  bottom->selectOnUp = right;
  UIEventSystem::SetSelected(bottom);
  UIEventSystem::Navigate(UIMoveDirection::Up);
  EXPECT_EQ(UIEventSystem::selected(), right) << "explicit links win";
}

TEST_F(WidgetsTest, CancelGoesToTheWidgetFirstThenToListeners) {
  auto* drop = Widget<UIDropdown>("Quality", {960, 540});
  drop->options = {"Low", "High"};
  int backs = 0;
  UIEventSystem::onCancel.AddListener([&] { ++backs; });
  UIEventSystem::SetSelected(drop);
  UIEventSystem::Submit();
  ASSERT_TRUE(drop->expanded());
  // The open list uses up the first Cancel to close itself. With nothing left to close, the second
  // one reaches onCancel.
  UIEventSystem::Cancel();
  EXPECT_FALSE(drop->expanded());
  EXPECT_EQ(backs, 0);
  UIEventSystem::Cancel();
  EXPECT_EQ(backs, 1);
}

TEST_F(WidgetsTest, SliderValuesFromCodeKeysAndDragging) {
  auto* slider = Widget<UISlider>("Volume", {960, 540}, {400, 40});
  SceneObject* fill = Element("Fill", {0, 0}, {0, 0}, slider->transform());
  // The rect starts with no size and its anchors are driven by the slider: anchorMax.x follows the
  // value's share of the range.
  slider->fillRect = fill->GetComponent<UIRect>();
  std::vector<float> seen;
  slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
  slider->SetValue(0.5f);
  slider->SetValue(0.5f);
  slider->SetValue(7);
  // The repeated 0.5 raises no event, and 7 is clamped to the maximum of 1 before it is reported.
  EXPECT_EQ(seen, (std::vector<float>{0.5f, 1}));
  EXPECT_FLOAT_EQ(fill->GetComponent<UIRect>()->anchorMax.x, 1);

  UIEventSystem::SetSelected(slider);
  UIEventSystem::Navigate(UIMoveDirection::Left);
  // One key step is a tenth of the range here: 1 - 0.1 = 0.9.
  EXPECT_NEAR(slider->value(), 0.9f, 1e-6f);
  UIEventSystem::Navigate(UIMoveDirection::Up);  // not the slider's axis: selection moves on
  EXPECT_NEAR(slider->value(), 0.9f, 1e-6f);

  // The bar is 400 wide around x = 960, so it begins at 760, and 100 / 400 = 0.25.
  UIEventSystem::PointerDown({760 + 100, 540});  // a quarter along
  EXPECT_NEAR(slider->value(), 0.25f, 1e-5f);
  // The bar covers y 520 to 560, so y = 600 is off it. The press holds the slider until release,
  // and x alone sets the value: 300 / 400 = 0.75.
  UIEventSystem::PointerMove({760 + 300, 600});  // dragging keeps going off the bar
  EXPECT_NEAR(slider->value(), 0.75f, 1e-5f);
  UIEventSystem::PointerUp({760 + 300, 600});

  slider->minValue = 0;
  slider->maxValue = 4;
  slider->wholeNumbers = true;
  slider->SetValue(2.6f);
  EXPECT_EQ(slider->value(), 3);
  slider->SetValue(std::nanf(""));
  // NaN cannot be clamped by comparison; the slider falls back to 0, which is its minimum here.
  EXPECT_EQ(slider->value(), 0);
}

TEST_F(WidgetsTest, ToggleFlipsOnClickAndReportsTheNewState) {
  auto* toggle = Widget<UIToggle>("Tilt", {960, 540});
  SceneObject* check = Element("Check", {0, 0}, {10, 10}, toggle->transform());
  toggle->checkmark = check->AddComponent<UIImage>();
  std::vector<bool> seen;
  toggle->onValueChanged.AddListener([&](bool on) { seen.push_back(on); });
  EXPECT_TRUE(toggle->isOn());
  Press({960, 540});
  EXPECT_FALSE(toggle->isOn());
  // Only the image component is switched off; the checkmark object itself is not checked.
  EXPECT_FALSE(check->GetComponent<UIImage>()->enabled());
  toggle->SetIsOn(false);  // unchanged: no event
  // Works on the toggle because the press selected it, and turns it on again.
  UIEventSystem::Submit();
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
  // Changes the state, as SetIsOn would, but leaves the listeners out.
  toggle->SetIsOnWithoutNotify(false);
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(WidgetsTest, DropdownPicksByPointerAndByKeys) {
  auto* drop = Widget<UIDropdown>("Graphics", {960, 540}, {300, 50});
  SceneObject* label = Element("Label", {0, 0}, {10, 10}, drop->transform());
  drop->captionText = label->AddComponent<UIText>();
  drop->options = {"Low", "Medium", "High"};
  // Brings the caption in line with the current option after the list was filled; the check below
  // expects option 0.
  drop->RefreshShownValue();
  std::vector<int> seen;
  drop->onValueChanged.AddListener([&](int v) { seen.push_back(v); });
  EXPECT_EQ(drop->captionText->text, "Low");

  Press({960, 540});
  ASSERT_TRUE(drop->expanded());
  // Rows are as high as the box and hang below it. Their centres are at 540 - 50 = 490 for the
  // first and 440 for the second, which has index 1.
  Press({960, 540 - 50 * 2});  // second row below the box: "Medium"
  EXPECT_FALSE(drop->expanded());
  EXPECT_EQ(drop->value(), 1);
  EXPECT_EQ(drop->captionText->text, "Medium");

  // The list opens with the current row, 1, highlighted. The first Down goes to row 2 and the
  // second stays there instead of wrapping, so Submit picks 2.
  UIEventSystem::Submit();  // open
  UIEventSystem::Navigate(UIMoveDirection::Down);
  UIEventSystem::Navigate(UIMoveDirection::Down);  // stops at the last row
  UIEventSystem::Submit();
  EXPECT_EQ(drop->value(), 2);

  drop->SetValue(2);
  drop->SetValue(-5);
  // Setting 2 again is no change and raises nothing, while -5 is clamped to 0 and reported.
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 0}));
  Press({960, 540});
  Press({100, 1000});  // a press elsewhere closes the list
  EXPECT_FALSE(drop->expanded());
}

TEST_F(WidgetsTest, InputFieldEditsAndEndsOnReturnOrClickElsewhere) {
  auto* field = Widget<UIInputField>("PlayerName", {960, 540});
  // The limit counts code points, not bytes, which the two-byte letter below makes visible.
  field->characterLimit = 5;
  std::vector<std::string> ended;
  field->onEndEdit.AddListener([&](std::string t) { ended.push_back(t); });
  UIEventSystem::TextInput("ignored");  // not focused yet
  Press({960, 540});
  EXPECT_TRUE(field->isFocused());
  EXPECT_TRUE(UIEventSystem::WantsTextInput());
  UIEventSystem::TextInput("Zo");
  UIEventSystem::TextInput("\xC3\xAB");  // one code point, two bytes
  UIEventSystem::TextInput("e\n");
  // The literal is split because a hex escape takes in as many hex digits as follow, and the
  // letter e is one. The line break typed with the last letter is dropped and does not end the
  // edit.
  EXPECT_EQ(field->text(),
            "Zo\xC3\xAB"
            "e");
  // Four code points are in the field, so the limit of five leaves room for the first letter
  // alone.
  UIEventSystem::TextInput("abc");
  EXPECT_EQ(field->text(),
            "Zo\xC3\xAB"
            "ea")
      << "cut at five code points";
  UIEventSystem::Backspace();
  UIEventSystem::Backspace();
  EXPECT_EQ(field->text(), "Zo\xC3\xAB");
  // Removes both bytes of the accented letter in one step; taking a single byte would leave broken
  // UTF-8.
  UIEventSystem::Backspace();
  EXPECT_EQ(field->text(), "Zo");
  UIEventSystem::Submit();
  EXPECT_FALSE(field->isFocused());
  // Focusing again keeps the old text, so the next letter is appended to "Zo".
  UIEventSystem::Submit();  // submit again focuses
  UIEventSystem::TextInput("e");
  Press({100, 100});
  // The first entry comes from Submit and the second from the press on empty space: both ways of
  // ending an edit report the text once.
  EXPECT_EQ(ended, (std::vector<std::string>{"Zo", "Zoe"}));
}

// Target for bindings, with one method for each argument kind used here: none, int and float. Its
// fields record what arrived, and the counter also shows whether a copy of the component carries
// its state over.
class Receiver : public Component {
  APEX_COMPONENT(Receiver)

 public:
  int calls = 0;
  int lastInt = 0;
  float lastFloat = 0;
  void Ping() { ++calls; }
  void SetLaps(int v) { lastInt = v; }
  void SetVolume(float v) { lastFloat = v; }
};

TEST_F(WidgetsTest, ContentBindingsCallMethodsByNameAndFollowCopies) {
  // Bindings name their method as text, so a method must be registered for its component type
  // before an event can call it.
  UIMethods::Register<Receiver>("Ping", &Receiver::Ping);
  UIMethods::Register<Receiver>("SetLaps", &Receiver::SetLaps);
  UIMethods::Register<Receiver>("SetVolume", &Receiver::SetVolume);

  SceneObject* menu = Element("Menu", {960, 540}, {800, 800});
  auto* receiver = menu->AddComponent<Receiver>();
  SceneObject* b = Element("Plus", {960, 540}, {100, 100}, menu->transform());
  auto* button = b->AddComponent<UIButton>();
  // A binding holds a target, a method name and an argument as text; "2" is converted to the int
  // that SetLaps takes. The unknown name costs a warning, and the code listener still runs.
  button->onClick.bindings = {
      {receiver, "Ping", ""}, {receiver, "SetLaps", "2"}, {receiver, "Missing", ""}};
  int codeCalls = 0;
  button->onClick.AddListener([&] { ++codeCalls; });
  button->Click();
  EXPECT_EQ(receiver->calls, 1);
  EXPECT_EQ(receiver->lastInt, 2);
  EXPECT_TRUE(log.Contains("UI: no method \"Missing\" on Receiver", LogLevel::Warning));

  auto* slider = b->AddComponent<UISlider>();
  slider->onValueChanged.bindings = {{receiver, "SetVolume", ""}};
  slider->SetValue(0.25f);
  EXPECT_FLOAT_EQ(receiver->lastFloat, 0.25f) << "no argument: the event's value";

  // The copied menu contains both the button and the receiver, so the binding in the copy has to
  // be pointed at the copied receiver. Otherwise its click would land on the original.
  SceneObject* copy = Object::Instantiate(menu);
  auto* copiedButton = copy->transform()->GetChild(0)->gameObject()->GetComponent<UIButton>();
  auto* copiedReceiver = copy->GetComponent<Receiver>();
  ASSERT_NE(copiedButton, nullptr);
  EXPECT_EQ(copiedButton->onClick.bindings[0].target.get(), copiedReceiver);
  EXPECT_EQ(copiedButton->onClick.listenerCount(), 0) << "code listeners stay with the original";
  copiedButton->Click();
  // The copy started with the original's count of 1 and adds its own click. The original stays at
  // 1, which shows that the two no longer share a target.
  EXPECT_EQ(copiedReceiver->calls, 2) << "the copy kept the count and got the new call";
  EXPECT_EQ(receiver->calls, 1);
  EXPECT_EQ(codeCalls, 1);
}

TEST_F(WidgetsTest, ListenersMayRemoveThemselvesWhileInvoked) {
  auto* button = Widget<UIButton>("Once", {960, 540});
  int calls = 0, id = 0;
  // id is captured by reference because it gets its value after the lambda is created. The
  // listener goes on using its captures after removing itself, so the event must keep it alive
  // until it returns. The first click adds 1; the second runs just the new listener and adds 10,
  // giving 11.
  id = button->onClick.AddListener([&] {
    ++calls;
    button->onClick.RemoveListener(id);
    button->onClick.AddListener([&] { calls += 10; });
  });
  button->Click();
  EXPECT_EQ(calls, 1) << "listeners added during the event wait for the next one";
  button->Click();
  EXPECT_EQ(calls, 11);
}

}  // namespace
}  // namespace apex
