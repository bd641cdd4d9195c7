// Component base: enable switch, routines and invokes routed to the runtime.
#include "platform/core/component.h"

#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "platform/core/debug.h"
#include "platform/core/runtime.h"
#include "platform/core/scene.h"

namespace apex {

// Gives components their type record, owner lookups, enable switch and timed calls. Name, tag and
// transform are read through the owning object, with a fallback when there is none. Routines and
// invokes are passed to the runtime together with this component, which is also how they are later
// stopped or cancelled as a group.
const TypeInfo& Component::StaticType() {
  static const TypeInfo info = [] {
    TypeInfo t;
    t.name = "Component";
    t.isInstance = [](const Object* o) { return dynamic_cast<const Component*>(o) != nullptr; };
    t.toSelf = [](Component* c) { return static_cast<void*>(c); };
    t.toSelfConst = [](const Component* c) { return static_cast<const void*>(c); };
    return t;
  }();
  return info;
}

const TypeInfo& Component::GetType() const { return StaticType(); }

uint32_t Component::SlotOfClass(const std::type_info& type) {
  static std::mutex guard;
  static std::unordered_map<std::type_index, uint32_t> slots;
  std::lock_guard<std::mutex> lock(guard);
  // emplace leaves an existing number alone, so a class keeps its first one. Numbering starts at 0
  // + 1 = 1 because classSlot() reads 0 as not yet assigned.
  auto [it, added] = slots.emplace(type, static_cast<uint32_t>(slots.size() + 1));
  return it->second;
}

// Beyond the base part only the enabled flag is carried over. Owner, lifecycle flags and class
// slot take their defaults, so the copy starts unattached and not awoken.
Component::Component(const Component& other) : Object(other), _enabled(other._enabled) {}

Component::~Component() = default;

Transform* Component::transform() const { return _owner ? _owner->transform() : nullptr; }

const std::string& Component::name() const {
  // Static because a reference is returned, which must stay valid after the call.
  static const std::string empty;
  return _owner ? _owner->name : empty;
}

const std::string& Component::tag() const {
  static const std::string untagged = "Untagged";
  return _owner ? _owner->tag : untagged;
}

bool Component::CompareTag(std::string_view t) const { return tag() == t; }

void Component::SetEnabled(bool on) {
  if (on == _enabled) return;
  _enabled = on;
  // The new flag is already stored, so a change made before the scene runs is kept even though the
  // runtime is not told here.
  if (!_owner || !_owner->scene() || !_owner->scene()->running() || _destroying) return;
  if (!_owner->activeInHierarchy()) return;
  if (on) {
    Runtime::Get().EnableComponent(*this);
  } else {
    Runtime::Get().DisableComponent(*this);
  }
}

bool Component::isActiveAndEnabled() const {
  return _enabled && !_destroying && _owner && _owner->scene() && _owner->scene()->running() &&
         _owner->activeInHierarchy();
}

RoutineHandle Component::StartRoutine(Routine routine) {
  return Runtime::Get().StartRoutine(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) { Runtime::Get().StopRoutine(handle); }

void Component::StopAllRoutines() { Runtime::Get().StopRoutines(*this); }

void Component::InvokeRepeating(std::function<void()> fn, float firstSeconds,
                                float intervalSeconds) {
  Runtime::Get().AddInvoke(*this, std::move(fn), firstSeconds, intervalSeconds);
}

void Component::Invoke(std::function<void()> fn, float delaySeconds) {
  // The interval of -1 stands for no repeat, unlike the caller's interval passed by
  // InvokeRepeating.
  Runtime::Get().AddInvoke(*this, std::move(fn), delaySeconds, -1);
}

void Component::CancelInvoke() { Runtime::Get().CancelInvokes(*this); }

bool Component::IsInvoking() const { return Runtime::Get().HasInvokes(*this); }

}  // namespace apex
