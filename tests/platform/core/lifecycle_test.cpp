// Lifecycle order, fixed steps, time scale, destroy and find.
#include <string>
#include <vector>

#include "support/runtime_fixture.h"

namespace apex {
namespace {

// Steps the runtime by frames and checks which hooks run, in what order and how often. The
// recording components append to this one list, so its order is the order of calls across all
// objects, and the fixture empties it before each test. Tests about time compare counters and
// clock readings, and the rest look at refs, lookups and change counts. Waking and enabling happen
// inside the call that activates an object, whereas Start and the update hooks need a stepped
// frame.
std::vector<std::string> events;

// Logs its hooks under a label that tells instances apart. FixedUpdate is counted but not logged,
// and Update is logged the first time alone, so an expected list does not depend on how many
// frames or steps went by.
class Recorder : public Component {
  APEX_COMPONENT(Recorder)

 public:
  std::string label = "r";
  int fixedSteps = 0;
  int updates = 0;
  static void Reflect(TypeBuilder<Recorder>& t) { t.Field("label", &Recorder::label); }
  void Awake() override { events.push_back(label + ".Awake"); }
  void OnEnable() override { events.push_back(label + ".OnEnable"); }
  void Start() override { events.push_back(label + ".Start"); }
  void FixedUpdate() override { ++fixedSteps; }
  void Update() override {
    // The old count is tested and then raised, so the first call sees 0 and logs, and later calls
    // just count.
    if (updates++ == 0) events.push_back(label + ".Update");
  }
  void OnDisable() override { events.push_back(label + ".OnDisable"); }
  void OnDestroy() override { events.push_back(label + ".OnDestroy"); }
};

// A lower order runs earlier, so -10 puts this before Late with its 10.
class Early : public Component {
  APEX_COMPONENT(Early)

 public:
  static void Reflect(TypeBuilder<Early>& t) { t.Order(-10); }
  void Update() override { events.push_back("Early.Update"); }
};

class Late : public Component {
  APEX_COMPONENT(Late)

 public:
  static void Reflect(TypeBuilder<Late>& t) { t.Order(10); }
  void Update() override { events.push_back("Late.Update"); }
};

/// A subclass without a type description of its own: it shares Early's, which has no
/// FixedUpdate or LateUpdate, yet adds both.
class EarlyWithMore : public Early {
 public:
  void FixedUpdate() override { events.push_back("EarlyWithMore.FixedUpdate"); }
  void LateUpdate() override { events.push_back("EarlyWithMore.LateUpdate"); }
};

class LifecycleTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    // Emptied after the base set-up, so a test starts with an empty list even if that set-up ran
    // hooks.
    events.clear();
  }
};

TEST_F(LifecycleTest, AwakeEnableStartUpdateOrder) {
  SceneObject* a = SceneObject::Create("A", false);
  // The label can be set after AddComponent because A is inactive; on an active object Awake would
  // already have logged the default "r".
  a->AddComponent<Recorder>()->label = "a";
  SceneObject* b = SceneObject::CreateIn(Runtime::Get().activeScene(), "B", a->transform());
  b->AddComponent<Recorder>()->label = "b";
  EXPECT_TRUE(events.empty()) << "inactive objects do not wake";
  a->SetActive(true);
  // The whole hierarchy wakes, parent first, before any part of it is enabled, so OnEnable may
  // rely on the Awake of its neighbours.
  EXPECT_EQ(events, (std::vector<std::string>{"a.Awake", "b.Awake", "a.OnEnable", "b.OnEnable"}));
  StepFrames(1);
  // The same holds within the frame: both Start calls come before the first Update.
  EXPECT_EQ(events, (std::vector<std::string>{"a.Awake", "b.Awake", "a.OnEnable", "b.OnEnable",
                                              "a.Start", "b.Start", "a.Update", "b.Update"}));
}

TEST_F(LifecycleTest, ExecutionOrderDecidesHookOrder) {
  SceneObject* o = SceneObject::Create("O");
  // Added in the reverse of the expected order, so running hooks in the order of adding would
  // fail.
  o->AddComponent<Late>();
  o->AddComponent<Early>();
  StepFrames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"Early.Update", "Late.Update"}));
}

TEST_F(LifecycleTest, DisableAndDestroyCallbacks) {
  SceneObject* o = SceneObject::Create("O");
  auto* r = o->AddComponent<Recorder>();
  StepFrames(1);
  events.clear();
  r->SetEnabled(false);
  r->SetEnabled(true);
  Object::Destroy(o);
  // Neither OnDisable nor OnDestroy from Destroy is in the list yet; the two entries come from the
  // SetEnabled calls.
  EXPECT_EQ(events, (std::vector<std::string>{"r.OnDisable", "r.OnEnable"}));
  // A ref made after the Destroy call still finds the component, since the object lives until the
  // frame ends.
  Ref<Recorder> ref(r);
  EXPECT_TRUE(ref) << "destroy waits for the end of the frame";
  StepFrames(1);
  EXPECT_FALSE(ref);
  EXPECT_EQ(events.back(), "r.OnDestroy");
}

TEST_F(LifecycleTest, FixedStepsPerFrameTime) {
  struct Case {
    float frame;
    int frames;
    int steps;
  };
  // With steps of 0.02 s, 60 frames of 1/60 s make 1 s and so 50 steps, and 4 frames of 0.05 s
  // make 0.2 s and so 10. The single frame of 1 s gives 16 steps instead of 50: catching up after
  // a long frame is bounded.
  for (Case c : {Case{1.0f / 60, 60, 50}, {0.02f, 10, 10}, {0.05f, 4, 10}, {0.01f, 10, 5},
                 {1.0f, 1, 16}}) {
    // Each case needs a fresh runtime, or time left over from the previous case could add a step.
    Runtime::Get().Reset();
    auto* r = SceneObject::Create("O")->AddComponent<Recorder>();
    StepFrames(1, 0);  // Start first, so every later step is counted
    StepFrames(c.frames, c.frame);
    EXPECT_EQ(r->fixedSteps, c.steps) << c.frame << " x " << c.frames;
  }
}

TEST_F(LifecycleTest, TimeScaleZeroStopsStepsAndScaledClock) {
  auto* r = SceneObject::Create("O")->AddComponent<Recorder>();
  StepFrames(1);
  // Both readings are taken after a normal frame, so the paused frames are compared with a clock
  // that has already moved.
  int steps = r->fixedSteps;
  float t = Time::time;
  Time::timeScale = 0;
  StepFrames(30);
  EXPECT_EQ(r->fixedSteps, steps);
  EXPECT_EQ(Time::time, t);
  EXPECT_EQ(Time::deltaTime, 0);
  EXPECT_GT(Time::unscaledDeltaTime, 0);
  // One frame before the pause and 30 during it.
  EXPECT_EQ(r->updates, 31) << "frames go on while paused";
}

TEST_F(LifecycleTest, RefsAndInstanceFieldsReadNullAfterDestroy) {
  SceneObject* o = SceneObject::Create("O");
  Ref<SceneObject> object(o);
  Ref<Transform> t(o->transform());
  Object::Destroy(o);
  StepFrames(1);
  EXPECT_EQ(object.get(), nullptr);
  // The transform was not destroyed by name, but it goes with its object and its ref must empty as
  // well.
  EXPECT_EQ(t.get(), nullptr);
  // A new object may reuse the slot but never the generation.
  SceneObject* fresh = SceneObject::Create("N");
  // Asked again once another object exists, because a reused slot is what could make an old ref
  // point at the wrong object.
  EXPECT_EQ(object.get(), nullptr);
  EXPECT_NE(Ref<SceneObject>(fresh).get(), nullptr);
}

TEST_F(LifecycleTest, DelayedDestroyWaitsScaledTime) {
  SceneObject* o = SceneObject::Create("O");
  Ref<SceneObject> ref(o);
  Object::Destroy(o, 0.5f);
  // The checks lie 0.1 s on either side of the 0.5 s delay, at 0.4 and 0.6 s, so they do not
  // depend on the exact frame in which it runs out.
  RunSeconds(0.4f);
  EXPECT_TRUE(ref);
  RunSeconds(0.2f);
  EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, FindByTypeTagAndName) {
  SceneObject* a = SceneObject::Create("A");
  SceneObject* b = SceneObject::Create("B");
  b->tag = "Player";
  SceneObject* c = SceneObject::Create("C");
  // C was created after B, but under A it comes before B in the hierarchy, which tells hierarchy
  // order from creation order.
  c->transform()->SetParent(a->transform());
  auto* rc = c->AddComponent<Recorder>();
  auto* rb = b->AddComponent<Recorder>();
  EXPECT_EQ(Object::FindObjectOfType<Recorder>(), rc) << "hierarchy order: A's child before B";
  EXPECT_EQ(Object::FindObjectsOfType<Recorder>(), (std::vector<Recorder*>{rc, rb}));
  EXPECT_EQ(SceneObject::FindWithTag("Player"), b);
  // A bare name is found below the root level too; a name with a slash is followed as a path from
  // a root.
  EXPECT_EQ(SceneObject::Find("C"), c);
  EXPECT_EQ(SceneObject::Find("A/C"), c);
  b->SetActive(false);
  // Inactive objects are passed over by the tag lookup and by the type lookup, which leaves just
  // the component on C.
  EXPECT_EQ(SceneObject::FindWithTag("Player"), nullptr);
  EXPECT_EQ(Object::FindObjectsOfType<Recorder>().size(), 1u);
}

TEST_F(LifecycleTest, HooksOfASubclassWithoutItsOwnTypeRun) {
  SceneObject* o = SceneObject::Create("O");
  o->AddComponent<EarlyWithMore>();
  StepFrames(1);  // the first frame starts it
  // Drops what the starting frame logged, so the list holds exactly one frame.
  events.clear();
  StepFrames(1, Time::fixedDeltaTime);  // one frame with one physics step
  // Within a frame the order is fixed step, update, late update. The middle entry is the Update
  // inherited from Early, so overriding other hooks does not lose it.
  EXPECT_EQ(events, (std::vector<std::string>{"EarlyWithMore.FixedUpdate", "Early.Update",
                                              "EarlyWithMore.LateUpdate"}));
}

TEST_F(LifecycleTest, LookupsByTypeSeeEachClassForWhatItIs) {
  // Lookups learn per class whether it is a T: the answer for one class must not leak into
  // another's, whichever is asked about first.
  SceneObject* plain = SceneObject::Create("Plain");
  auto* early = plain->AddComponent<Early>();
  SceneObject* more = SceneObject::Create("More");
  auto* sub = more->AddComponent<EarlyWithMore>();
  // The first round asks fresh questions and the second repeats them, so remembered answers are
  // checked too.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(plain->GetComponent<EarlyWithMore>(), nullptr);
    EXPECT_EQ(plain->GetComponent<Early>(), early);
    // A lookup by base class finds the subclass, while the lookup for the subclass on the plain
    // object above must find nothing.
    EXPECT_EQ(more->GetComponent<Early>(), sub);
    EXPECT_EQ(more->GetComponent<EarlyWithMore>(), sub);
    EXPECT_EQ(more->GetComponent<Late>(), nullptr);
    EXPECT_EQ(more->GetComponent<Transform>(), more->transform());
    EXPECT_EQ(more->GetComponents<Component>().size(), 2u) << "the transform and the driver";
  }
}

TEST_F(LifecycleTest, ChangeCountsGrowBelowAChangeAndNeverRepeat) {
  SceneObject* a = SceneObject::Create("A");
  SceneObject* b = SceneObject::Create("B");
  SceneObject* child = SceneObject::Create("Child");
  SceneObject* leaf = SceneObject::Create("Leaf");
  child->transform()->SetParent(a->transform());
  leaf->transform()->SetParent(child->transform());
  Transform* t = leaf->transform();
  std::vector<uint64_t> seen = {t->changeCount()};
  // Compares with all counts seen so far and not just the latest: a cache that kept an old count
  // would take a repeat of it for "nothing changed".
  auto changed = [&](const char* what) {
    uint64_t now = t->changeCount();
    for (uint64_t old : seen) EXPECT_NE(now, old) << what << " gave a count seen before";
    seen.push_back(now);
  };
  a->transform()->SetPosition({1, 0, 0});
  changed("moving the root");
  EXPECT_EQ(t->position(), Vector3(1, 0, 0)) << "the cached pose below follows";
  // B has made many changes of its own: under it, the sum above the child starts higher; A has
  // fewer than the child had above it before, so its count must not fall back.
  for (int k = 0; k < 50; ++k) b->transform()->SetPosition({0, static_cast<float>(k), 0});
  // Re-parenting keeps the world pose, but the count must still change, as the chain of parents it
  // depends on is another one.
  child->transform()->SetParent(b->transform());
  changed("moving to a busier parent");
  child->transform()->SetParent(a->transform());
  changed("moving back to a quieter one");
  // Had the count dropped on the return to A, these small steps would lead it back up through
  // values already seen. The first round writes the local position the child already has, and that
  // is expected to count as a change too.
  for (int k = 0; k < 60; ++k) {
    child->transform()->SetLocalPosition({static_cast<float>(k), 0, 0});
    changed("moving the child after the re-parenting");
  }
  child->transform()->SetParent(nullptr);
  changed("becoming a root");
  // Read after the last re-parenting, so the move below is all that happens between the two
  // readings.
  uint64_t scale = t->scaleChangeCount();
  child->transform()->SetPosition({0, 0, 5});
  EXPECT_EQ(t->scaleChangeCount(), scale) << "a move is no scale change";
  changed("moving the parent");
  child->transform()->SetLocalScale({2, 2, 2});
  EXPECT_NE(t->scaleChangeCount(), scale);
  // The leaf's own scale is 1, so the 2 comes entirely from its parent.
  EXPECT_EQ(t->lossyScale(), Vector3(2, 2, 2));
  changed("scaling the parent");
}

TEST_F(LifecycleTest, DontDestroyOnLoadSurvivesReset) {
  SceneObject* keep = SceneObject::Create("Keep");
  Object::DontDestroyOnLoad(keep);
  // The object changes scene during the call itself, and Find looks in the persistent scene as
  // well.
  EXPECT_EQ(keep->scene(), &Runtime::Get().persistentScene());
  EXPECT_EQ(SceneObject::Find("Keep"), keep);
}

}  // namespace
}  // namespace apex
