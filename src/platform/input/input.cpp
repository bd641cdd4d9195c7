// The Input API over the frame state, and loading of the axis and button definitions.
#include "platform/input/input.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/core/debug.h"
#include "platform/input/input_devices.h"
#include "platform/input/input_state.h"

namespace apex {
namespace {

// Answers the game's input queries from the InputState that S returns, and turns settings
// documents into the axis definitions held there. Queries by name go through StrongestOf or
// AnyButton, which consider every definition of that name, since several may share one; queries by
// key ask the state directly. Injected input goes the other way: each Inject function fills in an
// event and QueueInjected hands it to the state's queue.
InputState& S() { return InputState::Get(); }

// Names the game asked for that no definition has; each is reported once.
std::vector<std::string>& ReportedNames() {
  static std::vector<std::string> names;
  return names;
}

// Tells whether a definition has this name. An unknown one is stored in ReportedNames before it is
// logged, so a query repeated each frame logs a single error.
bool Known(std::string_view name) {
  for (const InputAxis& a : S().axes())
    if (a.name == name) return true;
  for (const std::string& n : ReportedNames())
    if (n == name) return false;
  ReportedNames().emplace_back(name);
  Debug::LogError("Input: axis or button \"" + std::string(name) +
                  "\" is not defined in the input settings");
  return false;
}

// Calls value with the index of each definition called name and keeps the result farthest from 0
// with its sign: of 0.5 and -0.8 it returns -0.8.
template <typename Fn>
float StrongestOf(std::string_view name, Fn value) {
  if (!Known(name)) return 0;
  float best = 0;
  const auto& axes = S().axes();
  for (size_t i = 0; i < axes.size(); ++i) {
    if (axes[i].name != name) continue;
    float v = value(i);
    // The strict comparison lets the earlier definition win a tie, so 1 followed by -1 gives 1.
    if (std::fabs(v) > std::fabs(best)) best = v;
  }
  return best;
}

// One passing key or button is enough. GetButtonUp can therefore be true for one key of a
// definition while another is still held.
template <typename Fn>
bool AnyButton(std::string_view name, Fn test) {
  if (!Known(name)) return false;
  for (const InputAxis& a : S().axes()) {
    if (a.name != name) continue;
    if (test(a.positiveKey) || test(a.altPositiveKey) || test(GamepadButtonKey(a.gamepadButton)))
      return true;
  }
  return false;
}

// Settings files name no refs or assets.
class NoContentContext : public LoadContext {
 public:
  void DeferRef(const Json&, const std::string&, RefRequest) override {}
  Result<std::shared_ptr<Asset>> LoadAsset(const Json&, std::string_view,
                                           const std::string& jsonPath) override {
    return Error{jsonPath + ": input settings cannot refer to assets"};
  }
};

void QueueInjected(const InputState::Event& e) {
  InputDevices::Get();  // joins the frame loop, so the event is applied next frame
  S().Queue(e);
}

// Returns the position of name in the enum's name list as the enum value, so the list has to
// follow the numbering of the enumerators. The search starts at 1 because 0 is the answer for an
// unknown name.
template <typename E>
int ParseName(std::string_view name) {
  const auto& names = EnumNames<E>::kNames;
  for (size_t i = 1; i < names.size(); ++i)
    if (name == names[i]) return static_cast<int>(i);
  return 0;
}

}  // namespace

float Input::GetAxis(std::string_view name) {
  return StrongestOf(name, [](size_t i) { return S().AxisValue(i); });
}

float Input::GetAxisRaw(std::string_view name) {
  return StrongestOf(name, [](size_t i) { return S().RawValue(i); });
}

bool Input::GetButton(std::string_view name) {
  return AnyButton(name, [](KeyCode k) { return S().Held(k); });
}
bool Input::GetButtonDown(std::string_view name) {
  return AnyButton(name, [](KeyCode k) { return S().Down(k); });
}
bool Input::GetButtonUp(std::string_view name) {
  return AnyButton(name, [](KeyCode k) { return S().Up(k); });
}

bool Input::GetKey(KeyCode key) { return S().Held(key); }
bool Input::GetKeyDown(KeyCode key) { return S().Down(key); }
bool Input::GetKeyUp(KeyCode key) { return S().Up(key); }
bool Input::anyKey() { return S().anyHeld(); }
bool Input::anyKeyDown() { return S().anyDown(); }

Vector2 Input::mouseScrollDelta() { return S().wheel(); }

Vector3 Input::mousePosition() {
  Vector2 m = S().mouse();
  return {m.x, m.y, 0};
}

// Relies on the mouse key codes being consecutive from Mouse0. Any button outside 0 to 6 becomes
// None, so the cast can't land on an unrelated key.
static KeyCode MouseKey(int button) {
  if (button < 0 || button > 6) return KeyCode::None;
  return static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button);
}
bool Input::GetMouseButton(int button) { return S().Held(MouseKey(button)); }
bool Input::GetMouseButtonDown(int button) { return S().Down(MouseKey(button)); }
bool Input::GetMouseButtonUp(int button) { return S().Up(MouseKey(button)); }

int Input::touchCount() { return static_cast<int>(S().touches().size()); }

Touch Input::GetTouch(int index) {
  const auto& touches = S().touches();
  // A negative index has to be caught here, because the size_t cast below would turn it into a
  // huge one.
  if (index < 0 || index >= static_cast<int>(touches.size())) return {};
  return touches[static_cast<size_t>(index)];
}

Vector3 Input::acceleration() { return S().acceleration(); }
const std::vector<std::string>& Input::GetJoystickNames() { return S().joystickNames(); }

// Stops at the first problem, with fail putting the file name in front. A negative gravity in the
// third axis of f.json gives "f.json: /axes/2/gravity: must not be negative".
Status Input::LoadSettings(const Json& settings, const std::string& fileName) {
  auto fail = [&](const std::string& pathAndProblem) -> Status {
    return Error{fileName + ": " + pathAndProblem};
  };
  if (!settings.is_object())
    return fail("/: expected object, got " + reflection::TypeName(settings));
  // Runs before the search for the list, so a misspelt "axes" is reported under the name actually
  // written.
  for (auto it = settings.begin(); it != settings.end(); ++it)
    if (it.key() != "axes") return fail("/" + it.key() + ": unknown field");
  auto found = settings.find("axes");
  if (found == settings.end()) return fail("/axes: missing list of axes");
  if (!found->is_array()) return fail(reflection::Mismatch("/axes", "array", *found).error());
  // Sized up front so that entry i of the JSON array loads into axes[i]. An empty array is
  // accepted and leaves no names defined.
  std::vector<InputAxis> axes(found->size());
  NoContentContext context;
  for (size_t i = 0; i < axes.size(); ++i) {
    std::string path = "/axes/" + std::to_string(i);
    Status s = RecordInfoOf<InputAxis>().Load(&axes[i], (*found)[i], context, path);
    if (!s) return fail(s.error());
    const InputAxis& a = axes[i];
    if (a.name.empty()) return fail(path + "/name: every axis needs a name");
    if (a.gravity < 0) return fail(path + "/gravity: must not be negative");
    if (a.sensitivity < 0) return fail(path + "/sensitivity: must not be negative");
    // Axis values end at 1, so a dead zone of 1 would leave nothing past it: 0.99 is accepted and
    // 1 is not.
    if (a.deadZone < 0 || a.deadZone >= 1) return fail(path + "/deadZone: must be in 0..<1");
  }
  // The first change to shared state comes after the last check, so every error return above
  // leaves the old definitions in force.
  S().Replace(std::move(axes));
  // The definitions have changed, so a name still unknown is worth reporting again.
  ReportedNames().clear();
  return {};
}

Status Input::LoadSettingsFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return Error{path + ": cannot open file"};
  std::stringstream text;
  text << in.rdbuf();
  // The last argument turns exceptions off; a syntax error comes back as a discarded value, tested
  // on the next line.
  Json settings = Json::parse(text.str(), nullptr, false);
  if (settings.is_discarded()) return Error{path + ": not valid JSON"};
  return LoadSettings(settings, path);
}

const std::vector<InputAxis>& Input::axes() { return S().axes(); }

// Unlike Known, this logs and remembers nothing, so code can probe for an optional axis without
// using up its one error.
bool Input::HasAxis(std::string_view name) {
  for (const InputAxis& a : S().axes())
    if (a.name == name) return true;
  return false;
}

void Input::InjectKey(KeyCode key, bool down) {
  InputState::Event e;
  e.kind = InputState::Event::Kind::Key;
  e.code = static_cast<int>(key);
  // A press travels as 1 and a release as 0, because the event has one float for keys, buttons and
  // axes alike.
  e.value = down ? 1.0f : 0.0f;
  QueueInjected(e);
}

void Input::InjectControllerAxis(std::string_view axis, float value) {
  int code = ParseName<GamepadAxis>(axis);
  // An unknown name queues nothing, and is logged on every call because ReportedNames plays no
  // part here.
  if (!code) {
    Debug::LogError("Input: unknown controller axis \"" + std::string(axis) + "\"");
    return;
  }
  InputState::Event e;
  e.kind = InputState::Event::Kind::PadAxis;
  e.code = code;
  // Passed on as given, without clamping to the axis range here.
  e.value = value;
  QueueInjected(e);
}

void Input::InjectControllerButton(std::string_view button, bool down) {
  int code = ParseName<GamepadButton>(button);
  if (!code) {
    Debug::LogError("Input: unknown controller button \"" + std::string(button) + "\"");
    return;
  }
  InputState::Event e;
  e.kind = InputState::Event::Kind::PadButton;
  e.code = code;
  e.value = down ? 1.0f : 0.0f;
  QueueInjected(e);
}

void Input::InjectTouch(int fingerId, const Vector2& position, TouchPhase phase) {
  InputState::Event e;
  e.kind = InputState::Event::Kind::Touch;
  // The finger's id travels in the field that holds the key or button code in other events.
  e.code = fingerId;
  e.vector = {position.x, position.y, 0};
  e.phase = phase;
  QueueInjected(e);
}

void Input::InjectAcceleration(const Vector3& gravityUnits) {
  InputState::Event e;
  e.kind = InputState::Event::Kind::Acceleration;
  e.vector = gravityUnits;
  QueueInjected(e);
}

void Input::InjectMousePosition(const Vector2& pixels) {
  InputState::Event e;
  e.kind = InputState::Event::Kind::Mouse;
  e.vector = {pixels.x, pixels.y, 0};
  QueueInjected(e);
}

void Input::InjectMouseScroll(const Vector2& notches) {
  InputState::Event e;
  e.kind = InputState::Event::Kind::Wheel;
  e.vector = {notches.x, notches.y, 0};
  QueueInjected(e);
}

void Input::ResetInputAxes() { S().ResetAxisValues(); }
// Clears the state but not ReportedNames, so an unknown name already logged stays quiet until new
// settings are loaded.
void Input::Reset() { S().Reset(); }

}  // namespace apex
