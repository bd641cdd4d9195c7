// The engine's main loop state: scenes, the frame order, behaviours, routines and invokes.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/core/scene_loader.h"
#include "platform/core/scene_manager.h"

namespace apex {

class Component;
class SceneObject;

/// Something outside the scenes that takes part in every frame (input polling, rendering, audio).
class FrameListener {
 public:
  virtual ~FrameListener() = default;
  /// Step 1 of a frame, before time advances: poll devices.
  virtual void BeginFrame() {}
  /// Still step 1, once this frame's times are set: device work that needs the frame's own
  /// `Time::unscaledDeltaTime` (input axes ramp by it).
  virtual void TimeAdvanced() {}
  /// Step 7, after destroys and scene loads: draw and mix.
  virtual void EndFrame() {}
};

class Runtime {
 public:
  static Runtime& Get();

  /// Ends every scene without loading another, clears routines and starts the clocks at 0.
  void Reset();
  /// Runs one whole frame of `realDeltaSeconds` (design order: input, time, fixed steps, Start,
  /// Update and routines, LateUpdate, destroys and loads, listeners' EndFrame).
  void Frame(float realDeltaSeconds);
  /// Runs frames of `frameSeconds` until `seconds` of real time have passed.
  void RunSeconds(float seconds, float frameSeconds = 1.0f / 60.0f);

  Scene& activeScene() { return *_active; }
  Scene& persistentScene() { return *_persistent; }
  /// A scene that never runs, for templates; the caller owns it.
  static std::unique_ptr<Scene> MakeTemplateScene(std::string name);

  void SetSceneLoader(std::shared_ptr<SceneLoader> loader) { _loader = std::move(loader); }
  SceneLoader* sceneLoader() const { return _loader.get(); }
  void AddFrameListener(FrameListener* listener);
  void RemoveFrameListener(FrameListener* listener);

  // Engine internals used by the object model.
  void OnComponentAdded(Component& c);
  void ActivateHierarchy(SceneObject& root);
  void DeactivateHierarchy(SceneObject& root);
  void EnableComponent(Component& c);
  void DisableComponent(Component& c);
  void QueueDestroy(Object* target, float delaySeconds);
  RoutineHandle StartRoutine(Component& owner, Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopRoutines(const Component& owner);
  void AddInvoke(Component& owner, std::function<void()> fn, float first, float interval);
  void CancelInvokes(const Component& owner);
  bool HasInvokes(const Component& owner) const;
  bool RequestLoad(std::string_view name, std::shared_ptr<AsyncOperation> op);
  /// The routine now running (0 outside routines).
  uint64_t currentRoutine() const { return _currentRoutine; }
  /// Counts objects made and objects switched active, so a search by name needs to run again
  /// only once this moved on (a renamed object is not counted).
  uint64_t objectsAppeared() const { return _objectsAppeared; }
  void ObjectAppeared() { ++_objectsAppeared; }
  bool RoutineRunning(uint64_t id) const;

 private:
  Runtime();
  struct RoutineEntry {
    uint64_t id = 0;
    Routine::Handle handle;
    Ref<Component> owner;
    bool dead = false;
  };
  struct InvokeEntry {
    Ref<Component> owner;
    std::function<void()> fn;
    double next = 0;
    float interval = -1;  ///< below 0: once
    bool dead = false;
  };
  struct PendingDestroy {
    ObjectHandle target;
    double due = 0;
  };
  struct PendingLoad {
    std::string name;
    std::shared_ptr<AsyncOperation> op;  ///< null for LoadScene
    std::unique_ptr<PreparedScene> prepared;
    std::unique_ptr<Scene> built;
    int stage = 0;
  };

  /// The components called for each per-tick hook: FixedUpdate, Update, LateUpdate.
  enum HookList { kFixedList, kUpdateList, kLateList, kHookLists };
  void MergeNewBehaviours();
  template <typename Fn>
  void ForEachBehaviour(HookList list, Fn&& fn);
  void RunStarts();
  void ResumeRoutines(bool fixedStep);
  bool Resume(RoutineEntry& entry);
  void RunInvokes();
  void ProcessDestroys();
  void DestroyNow(Object* target);
  void DestroyObjectTree(SceneObject& root);
  void DestroyComponent(Component& c);
  void ProcessLoads();
  void UnloadScene(Scene& scene);
  void CompactBehaviours();

  std::unique_ptr<Scene> _active;
  std::unique_ptr<Scene> _persistent;
  std::shared_ptr<SceneLoader> _loader;
  std::vector<FrameListener*> _listeners;

  /// One per nested activation; a deque, so growing it keeps the outer levels' lists in place.
  std::deque<std::vector<Component*>> _activationBuffers;
  size_t _activationDepth = 0;
  /// Per hook, the enabled components whose class has that hook, sorted by (execution order,
  /// creation): a pass skips the many components with nothing to do in it.
  std::vector<Component*> _behaviours[kHookLists];
  std::vector<Component*> _newBehaviours;  ///< added since the last merge
  std::vector<Ref<Component>> _startQueue;
  std::vector<Ref<Component>> _startBatch;  ///< scratch of RunStarts
  std::vector<Component*> _startReady;      ///< scratch of RunStarts
  bool _behavioursDirty = false;

  std::vector<RoutineEntry> _routines;
  uint64_t _nextRoutineId = 1;
  uint64_t _currentRoutine = 0;
  std::vector<InvokeEntry> _invokes;
  std::vector<PendingDestroy> _destroys;
  std::vector<PendingDestroy> _destroysDue, _destroysLater;  ///< reused by ProcessDestroys
  std::vector<PendingLoad> _loads;

  double _time = 0, _fixedTime = 0, _unscaledTime = 0, _realtime = 0;
  uint64_t _objectsAppeared = 0;
};

}  // namespace apex
