// The frame loop: time, fixed steps, Start, Update, routines, LateUpdate, destroys and loads.
#include "platform/core/runtime.h"

#include <algorithm>
#include <typeinfo>

#include "platform/core/component.h"
#include "platform/core/debug.h"
#include "platform/core/frame_profile.h"
#include "platform/core/time.h"

namespace apex {
namespace {

// Fixed steps are counted on double clocks; this slack absorbs the rounding of frame sums such
// as 3 x (1/60) against one 0.05 s of steps.
constexpr double kStepSlack = 1e-7;

bool BehaviourBefore(const Component* a, const Component* b) {
  int oa = a->GetType().executionOrder, ob = b->GetType().executionOrder;
  if (oa != ob) return oa < ob;
  return a->creationIndex() < b->creationIndex();
}

}  // namespace

Runtime& Runtime::Get() {
  static Runtime runtime;
  return runtime;
}

Runtime::Runtime()
    : _active(std::make_unique<Scene>("Untitled", true)),
      _persistent(std::make_unique<Scene>("DontDestroyOnLoad", true)) {
  // Room for the routines of a large field at once, so starting one in a race allocates nothing.
  _routines.reserve(256);
}

std::unique_ptr<Scene> Runtime::MakeTemplateScene(std::string name) {
  return std::make_unique<Scene>(std::move(name), false);
}

void Runtime::Reset() {
  UnloadScene(*_active);
  UnloadScene(*_persistent);
  for (auto& r : _routines)
    if (r.handle) r.handle.destroy();
  _routines.clear();
  _invokes.clear();
  _destroys.clear();
  _loads.clear();
  for (auto& list : _behaviours) list.clear();
  _newBehaviours.clear();
  _startQueue.clear();
  _active = std::make_unique<Scene>("Untitled", true);
  _persistent = std::make_unique<Scene>("DontDestroyOnLoad", true);
  _time = _fixedTime = _unscaledTime = _realtime = 0;
  Time::deltaTime = Time::unscaledDeltaTime = 0;
  Time::time = Time::fixedTime = Time::unscaledTime = Time::realtimeSinceStartup = 0;
  Time::timeScale = 1;
  Time::fixedDeltaTime = 0.02f;
  Time::frameCount = 0;
  Time::inFixedTimeStep = false;
}

void Runtime::AddFrameListener(FrameListener* listener) {
  if (std::find(_listeners.begin(), _listeners.end(), listener) == _listeners.end())
    _listeners.push_back(listener);
}

void Runtime::RemoveFrameListener(FrameListener* listener) {
  _listeners.erase(std::remove(_listeners.begin(), _listeners.end(), listener), _listeners.end());
}

void Runtime::RunSeconds(float seconds, float frameSeconds) {
  double target = _realtime + seconds;
  while (_realtime + kStepSlack < target) Frame(frameSeconds);
}

// ---- lifecycle of components ----

void Runtime::OnComponentAdded(Component& c) {
  if (!c._owner->activeInHierarchy()) return;
  if (!c._awoken) {
    c._awoken = true;
    c.Awake();
  }
  if (c._enabled && !c._enabledCalled && !c._destroying) EnableComponent(c);
}

void Runtime::ActivateHierarchy(SceneObject& root) {
  // Every Awake of the newly active objects runs before any of their OnEnables. The list is a
  // reused buffer per nesting level (an Awake may activate other objects), so switching an
  // object on and off every step allocates nothing once warm.
  ++_objectsAppeared;
  if (_activationDepth >= _activationBuffers.size()) _activationBuffers.emplace_back();
  std::vector<Component*>& woken = _activationBuffers[_activationDepth++];
  woken.clear();
  root.ForEachInHierarchy(false, [&](SceneObject& o) {
    for (Component* c : o.components()) woken.push_back(c);
    return true;
  });
  for (size_t i = 0; i < woken.size(); ++i) {
    Component* c = woken[i];
    if (!c->_awoken && !c->_destroying && c->_owner->activeInHierarchy()) {
      c->_awoken = true;
      c->Awake();
    }
  }
  for (size_t i = 0; i < woken.size(); ++i) {
    Component* c = woken[i];
    if (c->_enabled && !c->_enabledCalled && !c->_destroying && c->_owner->activeInHierarchy())
      EnableComponent(*c);
  }
  woken.clear();
  --_activationDepth;
}

void Runtime::DeactivateHierarchy(SceneObject& root) {
  root.ForEachInHierarchy(true, [&](SceneObject& o) {
    for (Component* c : o.components()) {
      StopRoutines(*c);
      if (c->_enabledCalled) DisableComponent(*c);
    }
    return true;
  });
}

void Runtime::EnableComponent(Component& c) {
  if (c._enabledCalled) return;
  if (dynamic_cast<Transform*>(&c)) return;
  c._enabledCalled = true;
  if (!c._inBehaviours) {
    c._inBehaviours = true;
    _newBehaviours.push_back(&c);
  }
  if (!c._started) _startQueue.push_back(Ref<Component>(&c));
  c.OnEnable();
}

void Runtime::DisableComponent(Component& c) {
  if (!c._enabledCalled) return;
  c._enabledCalled = false;
  c.OnDisable();
}

// ---- the frame ----

void Runtime::MergeNewBehaviours() {
  if (_newBehaviours.empty()) return;
  for (Component* c : _newBehaviours) {
    // A class without a type description of its own shares its base's, and may add any hook.
    const TypeInfo& type = c->GetType();
    uint8_t hooks =
        type.cppClass && typeid(*c) == *type.cppClass ? type.hooks : TypeInfo::kAllHooks;
    constexpr uint8_t kBits[kHookLists] = {TypeInfo::kFixedUpdateHook, TypeInfo::kUpdateHook,
                                           TypeInfo::kLateUpdateHook};
    for (int l = 0; l < kHookLists; ++l) {
      if (!(hooks & kBits[l])) continue;
      std::vector<Component*>& list = _behaviours[l];
      list.insert(std::upper_bound(list.begin(), list.end(), c, BehaviourBefore), c);
    }
  }
  _newBehaviours.clear();
}

template <typename Fn>
void Runtime::ForEachBehaviour(HookList hook, Fn&& fn) {
  MergeNewBehaviours();
  const std::vector<Component*>& list = _behaviours[hook];
  size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    if (c->_destroying || !c->_started || !c->_enabledCalled) continue;
    fn(*c);
  }
}

void Runtime::Frame(float realDeltaSeconds) {
  {
    FrameProfile::Scope timed(FrameProfile::kFrameEnd);
    for (size_t i = 0; i < _listeners.size(); ++i) _listeners[i]->BeginFrame();
  }

  // 1. Time.
  double real = std::max(0.0f, realDeltaSeconds);
  double unscaled = std::min(real, static_cast<double>(Time::maximumDeltaTime));
  double scaled = unscaled * Time::timeScale;
  _realtime += real;
  _unscaledTime += unscaled;
  _time += scaled;
  ++Time::frameCount;
  Time::realtimeSinceStartup = static_cast<float>(_realtime);
  Time::unscaledDeltaTime = static_cast<float>(unscaled);
  Time::unscaledTime = static_cast<float>(_unscaledTime);
  for (size_t i = 0; i < _listeners.size(); ++i) _listeners[i]->TimeAdvanced();

  // 2. Fixed steps; a time scale of 0 adds nothing to the scaled clock, so none run.
  double fixedDt = Time::fixedDeltaTime;
  if (fixedDt > 0) {
    while (_fixedTime + fixedDt <= _time + kStepSlack) {
      _fixedTime += fixedDt;
      Time::inFixedTimeStep = true;
      Time::deltaTime = Time::fixedDeltaTime;
      Time::time = static_cast<float>(_fixedTime);
      Time::fixedTime = static_cast<float>(_fixedTime);
      FrameProfile::CountPhysicsStep();
      {
        FrameProfile::Scope timed(FrameProfile::kFixedScripts);
        ForEachBehaviour(kFixedList, [](Component& c) { c.FixedUpdate(); });
      }
      FrameProfile::Scope timed(FrameProfile::kPhysicsStep);
      for (Scene* scene : {_active.get(), _persistent.get()})
        for (size_t i = 0; i < scene->_systems.size(); ++i)
          scene->_systems[i].second->FixedStep(Time::fixedDeltaTime);
      for (Scene* scene : {_active.get(), _persistent.get()})
        for (size_t i = 0; i < scene->_systems.size(); ++i)
          scene->_systems[i].second->DispatchEvents();
      ResumeRoutines(true);
      Time::inFixedTimeStep = false;
    }
  }
  Time::deltaTime = static_cast<float>(scaled);
  Time::time = static_cast<float>(_time);

  // 3. Start for components enabled since the last frame.
  RunStarts();

  // 4. Update, then routines and repeating calls.
  {
    FrameProfile::Scope timed(FrameProfile::kUpdate);
    ForEachBehaviour(kUpdateList, [](Component& c) { c.Update(); });
  }
  ResumeRoutines(false);
  RunInvokes();

  // 5. LateUpdate.
  {
    FrameProfile::Scope timed(FrameProfile::kLateUpdate);
    ForEachBehaviour(kLateList, [](Component& c) { c.LateUpdate(); });
  }

  // 6. Destroys and scene loads.
  {
    FrameProfile::Scope timed(FrameProfile::kSceneChanges);
    ProcessDestroys();
    ProcessLoads();
    CompactBehaviours();
  }

  // 7. Drawing and sound.
  FrameProfile::Scope timed(FrameProfile::kFrameEnd);
  for (size_t i = 0; i < _listeners.size(); ++i) _listeners[i]->EndFrame();
}

void Runtime::RunStarts() {
  // Components that a Start enables are started in the same pass, after the current batch.
  // The batch lists are members, so components left waiting (disabled ones) cost no
  // allocation frame after frame.
  for (int pass = 0; pass < 8 && !_startQueue.empty(); ++pass) {
    _startBatch.clear();
    _startBatch.swap(_startQueue);
    _startReady.clear();
    for (const Ref<Component>& ref : _startBatch) {
      Component* c = ref.get();
      if (!c || c->_started || c->_destroying) continue;
      if (c->isActiveAndEnabled()) {
        _startReady.push_back(c);
      } else {
        _startQueue.push_back(ref);  // waits until enabled again
      }
    }
    // A few components started in a running race are put in order in place: stable_sort
    // would take a buffer from the heap for them.
    if (_startReady.size() <= 32) {
      for (size_t i = 1; i < _startReady.size(); ++i)
        for (size_t j = i; j > 0 && BehaviourBefore(_startReady[j], _startReady[j - 1]); --j)
          std::swap(_startReady[j], _startReady[j - 1]);
    } else {
      std::stable_sort(_startReady.begin(), _startReady.end(), BehaviourBefore);
    }
    // Start may enable others (pushed onto _startQueue) but never touches this list.
    for (size_t i = 0; i < _startReady.size(); ++i) {
      Component* c = _startReady[i];
      if (c->_started || !c->isActiveAndEnabled()) continue;
      c->_started = true;
      c->Start();
    }
    if (_startReady.empty()) break;
  }
}

// ---- routines ----

RoutineHandle Runtime::StartRoutine(Component& owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return {};
  if (!owner._owner || !owner._owner->activeInHierarchy() || owner._destroying) {
    Debug::LogError("StartRoutine: " + owner.GetType().name + " on " + owner.name() +
                    " cannot start a routine while its object is inactive");
    h.destroy();
    return {};
  }
  RoutineEntry entry;
  entry.id = _nextRoutineId++;
  entry.handle = h;
  entry.owner = Ref<Component>(&owner);
  _routines.push_back(entry);
  uint64_t id = entry.id;
  // Run the body up to its first wait now, as the caller expects.
  size_t index = _routines.size() - 1;
  Resume(_routines[index]);
  return {id};
}

bool Runtime::Resume(RoutineEntry& entryRef) {
  // The vector may grow while the routine runs (it can start others), so keep the id, not a
  // reference.
  uint64_t id = entryRef.id;
  Routine::Handle h = entryRef.handle;
  uint64_t previous = _currentRoutine;
  _currentRoutine = id;
  h.promise().wait = RoutineWait::None;
  h.resume();
  _currentRoutine = previous;
  for (auto& e : _routines) {
    if (e.id != id) continue;
    if (h.done()) e.dead = true;
    return !e.dead;
  }
  return false;
}

bool Runtime::RoutineRunning(uint64_t id) const {
  for (const auto& e : _routines)
    if (e.id == id) return !e.dead;
  return false;
}

void Runtime::StopRoutine(RoutineHandle handle) {
  for (auto& e : _routines)
    if (e.id == handle.id) e.dead = true;
}

void Runtime::StopRoutines(const Component& owner) {
  for (auto& e : _routines)
    if (e.owner.get() == &owner) e.dead = true;
}

void Runtime::ResumeRoutines(bool fixedStep) {
  size_t n = _routines.size();
  for (size_t i = 0; i < n; ++i) {
    if (_routines[i].dead) continue;
    Component* owner = _routines[i].owner.get();
    if (!owner || owner->_destroying || !owner->_owner->activeInHierarchy()) {
      _routines[i].dead = true;
      continue;
    }
    const auto& p = _routines[i].handle.promise();
    bool ready = false;
    switch (p.wait) {
      case RoutineWait::FixedUpdate: ready = fixedStep; break;
      case RoutineWait::Frame: ready = !fixedStep && Time::frameCount > p.frame; break;
      case RoutineWait::ScaledSeconds:
        ready = !fixedStep && Time::frameCount > p.frame && _time + kStepSlack >= p.until;
        break;
      case RoutineWait::RealSeconds:
        ready = !fixedStep && Time::frameCount > p.frame && _realtime + kStepSlack >= p.until;
        break;
      case RoutineWait::Routine: ready = !fixedStep && !RoutineRunning(p.waitingFor); break;
      case RoutineWait::None: ready = !fixedStep; break;
    }
    if (ready) Resume(_routines[i]);
  }
  // Free finished routines once nothing is running inside one.
  if (_currentRoutine == 0) {
    size_t w = 0;
    for (size_t i = 0; i < _routines.size(); ++i) {
      if (_routines[i].dead) {
        _routines[i].handle.destroy();
      } else {
        _routines[w++] = _routines[i];
      }
    }
    _routines.resize(w);
  }
}

// ---- invokes ----

void Runtime::AddInvoke(Component& owner, std::function<void()> fn, float first,
                        float interval) {
  InvokeEntry e;
  e.owner = Ref<Component>(&owner);
  e.fn = std::move(fn);
  e.next = _time + first;
  e.interval = interval;
  _invokes.push_back(std::move(e));
}

void Runtime::CancelInvokes(const Component& owner) {
  for (auto& e : _invokes)
    if (e.owner.get() == &owner) e.dead = true;
}

bool Runtime::HasInvokes(const Component& owner) const {
  for (const auto& e : _invokes)
    if (!e.dead && e.owner.get() == &owner) return true;
  return false;
}

void Runtime::RunInvokes() {
  size_t n = _invokes.size();
  for (size_t i = 0; i < n; ++i) {
    if (_invokes[i].dead) continue;
    Component* owner = _invokes[i].owner.get();
    if (!owner || owner->_destroying) {
      _invokes[i].dead = true;
      continue;
    }
    if (!owner->_owner->activeInHierarchy()) continue;
    while (!_invokes[i].dead && _time + kStepSlack >= _invokes[i].next) {
      bool repeating = _invokes[i].interval > 0;
      if (repeating) {
        _invokes[i].next += _invokes[i].interval;
      } else {
        _invokes[i].dead = true;
      }
      // Copy: the call may add invokes and move the vector.
      std::function<void()> fn = _invokes[i].fn;
      fn();
      if (!repeating) break;
    }
  }
  size_t w = 0;
  for (size_t i = 0; i < _invokes.size(); ++i)
    if (!_invokes[i].dead) {
      if (w != i) _invokes[w] = std::move(_invokes[i]);
      ++w;
    }
  _invokes.resize(w);
}

// ---- destroying ----

void Runtime::QueueDestroy(Object* target, float delaySeconds) {
  if (dynamic_cast<Transform*>(target)) {
    Debug::LogError("Destroy: a Transform cannot be destroyed on its own; destroy its object");
    return;
  }
  _destroys.push_back({target->handle(), _time + std::max(0.0f, delaySeconds)});
}

void Runtime::ProcessDestroys() {
  // Destroys requested by OnDestroy callbacks are carried out in the same frame.
  // The lists are members, so destroys waiting for their time cost no allocation per frame.
  for (int pass = 0; pass < 8 && !_destroys.empty(); ++pass) {
    _destroysDue.clear();
    _destroysLater.clear();
    for (const PendingDestroy& d : _destroys) {
      if (d.due <= _time + kStepSlack) {
        _destroysDue.push_back(d);
      } else {
        _destroysLater.push_back(d);
      }
    }
    _destroys.swap(_destroysLater);
    if (_destroysDue.empty()) break;
    for (const PendingDestroy& d : _destroysDue)
      if (Object* o = Object::Resolve(d.target)) DestroyNow(o);
  }
}

void Runtime::DestroyNow(Object* target) {
  if (auto* object = dynamic_cast<SceneObject*>(target)) {
    if (!object->_destroying) DestroyObjectTree(*object);
  } else if (auto* c = dynamic_cast<Component*>(target)) {
    if (!c->_destroying && c->_owner && !c->_owner->_destroying) DestroyComponent(*c);
  }
}

void Runtime::DestroyComponent(Component& c) {
  SceneObject* owner = c._owner;
  StopRoutines(c);
  CancelInvokes(c);
  if (c._enabledCalled) DisableComponent(c);
  c._destroying = true;
  if (c._awoken) c.OnDestroy();
  if (owner->_scene)
    for (auto& [key, system] : owner->_scene->_systems) system->OnComponentDestroyed(c);
  _behavioursDirty = true;
  auto& list = owner->_componentList;
  list.erase(std::remove(list.begin(), list.end(), &c), list.end());
  _newBehaviours.erase(std::remove(_newBehaviours.begin(), _newBehaviours.end(), &c),
                       _newBehaviours.end());
  for (auto& hook : _behaviours) hook.erase(std::remove(hook.begin(), hook.end(), &c), hook.end());
  auto& owned = owner->_components;
  for (auto it = owned.begin(); it != owned.end(); ++it) {
    if (it->get() == &c) {
      owned.erase(it);
      break;
    }
  }
}

void Runtime::DestroyObjectTree(SceneObject& root) {
  std::vector<SceneObject*> tree;
  root.ForEachInHierarchy(true, [&](SceneObject& o) {
    tree.push_back(&o);
    return true;
  });
  for (SceneObject* o : tree)
    for (Component* c : o->components()) {
      StopRoutines(*c);
      CancelInvokes(*c);
      if (c->_enabledCalled) DisableComponent(*c);
    }
  for (SceneObject* o : tree) o->_destroying = true;
  for (SceneObject* o : tree)
    for (Component* c : o->components()) {
      c->_destroying = true;
      if (c->_awoken) c->OnDestroy();
    }
  Scene* scene = root._scene;
  if (scene)
    for (SceneObject* o : tree)
      for (Component* c : o->components())
        for (auto& [key, system] : scene->_systems) system->OnComponentDestroyed(*c);
  // Drop every pointer the runtime holds into the tree before freeing it.
  auto gone = [](Component* c) { return c->_destroying; };
  _newBehaviours.erase(std::remove_if(_newBehaviours.begin(), _newBehaviours.end(), gone),
                       _newBehaviours.end());
  for (auto& list : _behaviours)
    list.erase(std::remove_if(list.begin(), list.end(), gone), list.end());
  root._transform->DetachFromParent();
  if (scene) {
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
      (*it)->_transform->_children.clear();
      (*it)->_transform->_parent = nullptr;
      std::unique_ptr<SceneObject> owned = scene->Release(*it);
    }
  }
}

void Runtime::CompactBehaviours() { _behavioursDirty = false; }

// ---- scenes ----

void Runtime::UnloadScene(Scene& scene) {
  std::vector<Transform*> roots = scene._roots;
  for (Transform* root : roots) DestroyObjectTree(*root->gameObject());
  scene._systems.clear();
}

bool Runtime::RequestLoad(std::string_view name, std::shared_ptr<AsyncOperation> op) {
  if (!_loader || !_loader->Exists(name)) {
    Debug::LogError("Scene '" + std::string(name) +
                    "' couldn't be loaded because it has not been added to the content folder");
    if (op) {
      op->failed = true;
      op->isDone = true;
    }
    return false;
  }
  PendingLoad load;
  load.name = std::string(name);
  load.op = std::move(op);
  _loads.push_back(std::move(load));
  return true;
}

void Runtime::ProcessLoads() {
  if (_loads.empty()) return;
  PendingLoad& load = _loads.front();
  bool async = load.op != nullptr;
  auto fail = [&](const std::string& message) {
    Debug::LogError(message);
    if (load.op) {
      load.op->failed = true;
      load.op->isDone = true;
    }
    _loads.erase(_loads.begin());
  };
  // A background load reads the file on one frame, builds it over the next ones (a share of a
  // frame each, so the frames between show its progress) and starts it on the last; LoadScene
  // does all of it at the end of the frame it was asked in.
  constexpr float kRead = 0.05f, kBuilt = 0.95f;
  if (load.stage == 0) {
    auto prepared = _loader->Prepare(load.name);
    if (!prepared) return fail(prepared.error());
    load.prepared = std::move(prepared.value());
    load.stage = 1;
    if (load.op) load.op->progress = kRead;
    if (async) return;
  }
  if (load.stage == 1) {
    if (!load.built) load.built = std::make_unique<Scene>(load.name, false);
    if (async) {
      auto share = _loader->BuildStep(*load.prepared, *load.built, load.op->frameBudgetSeconds);
      if (!share) return fail(share.error());
      load.op->progress = kRead + (kBuilt - kRead) * std::clamp(share.value(), 0.0f, 1.0f);
      if (share.value() < 1) return;
      load.stage = 2;
      return;
    }
    Status status = _loader->Build(*load.prepared, *load.built);
    if (!status) return fail(status.error());
    load.stage = 2;
  }
  // Replace the active scene: the old one ends first, then the new one wakes up whole.
  std::unique_ptr<Scene> next = std::move(load.built);
  std::shared_ptr<AsyncOperation> op = load.op;
  _loads.erase(_loads.begin());
  UnloadScene(*_active);
  _active = std::move(next);
  _active->_running = true;
  // A scene starts in running time: a pause (or paused replay) left behind does not freeze it.
  Time::timeScale = 1;
  std::vector<Transform*> roots = _active->_roots;
  std::vector<Component*> all;
  for (Transform* root : roots)
    root->gameObject()->ForEachInHierarchy(false, [&](SceneObject& o) {
      for (Component* c : o.components()) all.push_back(c);
      return true;
    });
  for (Component* c : all)
    if (!c->_awoken && !c->_destroying && c->_owner->activeInHierarchy()) {
      c->_awoken = true;
      c->Awake();
    }
  for (Component* c : all)
    if (c->_enabled && !c->_enabledCalled && !c->_destroying && c->_owner->activeInHierarchy())
      EnableComponent(*c);
  if (op) {
    op->progress = 1;
    op->isDone = true;
  }
}

}  // namespace apex
