// Copying hierarchies: state, refs inside and outside the copy, names and wake-up.
#include "support/runtime_fixture.h"

namespace apex {
namespace {

// Copies objects with Object::Instantiate and reads the copy's component back to see what came
// along. The component carries a plain value, refs to objects inside and outside the copied
// hierarchy, and a list mixing both, all named in Reflect. Its awoke and started flags are left
// out of Reflect, so they tell what ran on that very instance. The last test makes no copy: it
// checks that changing a parent leaves the world pose alone.
class Holder : public Component {
  APEX_COMPONENT(Holder)

 public:
  int value = 0;
  bool awoke = false;
  bool started = false;
  Ref<Transform> inside;
  Ref<SceneObject> outside;
  // A ref to a component of the same type, so repointing is checked for components as well as for
  // transforms.
  Ref<Holder> peer;
  std::vector<Ref<Transform>> list;
  static void Reflect(TypeBuilder<Holder>& t) {
    t.Field("value", &Holder::value)
        .Field("inside", &Holder::inside)
        .Field("outside", &Holder::outside)
        .Field("peer", &Holder::peer)
        .Field("list", &Holder::list);
  }
  void Awake() override { awoke = true; }
  void Start() override {
    started = true;
    ++starts;
  }
  // Shared by all instances and kept from test to test, so a test that counts must set it to 0
  // first.
  static inline int starts = 0;
};

class InstantiateTest : public testing::RuntimeTest {};

TEST_F(InstantiateTest, CopiesStateAndRepointsInsideRefs) {
  SceneObject* world = SceneObject::Create("World");
  // Car is created inactive and Wheel joins it before either component is added, so neither
  // component wakes while its fields are being filled.
  SceneObject* car = SceneObject::Create("Car", false);
  SceneObject* wheel = SceneObject::Create("Wheel");
  wheel->transform()->SetParent(car->transform());
  wheel->transform()->SetLocalPosition({1, 0, 2});
  auto* h = car->AddComponent<Holder>();
  auto* wh = wheel->AddComponent<Holder>();
  h->value = 7;
  h->inside = wheel->transform();
  h->outside = world;
  h->peer = wh;
  // One list with both kinds of target: the first element must be repointed, the second must stay.
  h->list = {wheel->transform(), world->transform()};

  SceneObject* copy = Object::Instantiate(car, Vector3{10, 0, 0}, Quaternion::identity());
  EXPECT_EQ(copy->name, "Car(Clone)");
  EXPECT_FALSE(copy->activeSelf()) << "an inactive original gives an inactive copy";
  copy->SetActive(true);
  auto* ch = copy->GetComponent<Holder>();
  ASSERT_NE(ch, nullptr);
  EXPECT_EQ(ch->value, 7);
  Transform* copyWheel = copy->transform()->GetChild(0);
  // The "(Clone)" ending goes to the root of the copy; children keep their plain names.
  EXPECT_EQ(copyWheel->gameObject()->name, "Wheel");
  EXPECT_EQ(ch->inside.get(), copyWheel);
  EXPECT_EQ(ch->peer.get(), copyWheel->gameObject()->GetComponent<Holder>());
  EXPECT_EQ(ch->outside.get(), world) << "refs outside the copy stay";
  EXPECT_EQ(ch->list[0].get(), copyWheel);
  EXPECT_EQ(ch->list[1].get(), world->transform());
  // The given position replaces that of the root, and the child keeps its local offset: (10, 0, 0)
  // + (1, 0, 2).
  EXPECT_EQ(copyWheel->position(), (Vector3{11, 0, 2}));
  EXPECT_EQ(h->inside.get(), wheel->transform()) << "the original is untouched";
}

TEST_F(InstantiateTest, AwakeAtOnceStartBeforeFirstFrame) {
  SceneObject* original = SceneObject::Create("T", false);
  original->AddComponent<Holder>();
  original->SetActive(true);
  // The original gets its Start in this frame, before the counter is zeroed, so it cannot be
  // counted below.
  StepFrames(1);
  Holder::starts = 0;
  SceneObject* copy = Object::Instantiate(original);
  auto* ch = copy->GetComponent<Holder>();
  // Awake has run inside Instantiate, while Start waits for the next frame.
  EXPECT_TRUE(ch->awoke);
  EXPECT_EQ(Holder::starts, 0);
  StepFrames(1);
  EXPECT_EQ(Holder::starts, 1) << "only the copy starts";
}

TEST_F(InstantiateTest, TemplateSceneCopiesIntoActiveScene) {
  auto templates = Runtime::MakeTemplateScene("templates");
  SceneObject* t = SceneObject::CreateIn(*templates, "Bike", nullptr);
  auto* th = t->AddComponent<Holder>();
  EXPECT_FALSE(th->awoke) << "templates never run";
  SceneObject* copy = Object::Instantiate(t);
  EXPECT_EQ(copy->scene(), &Runtime::Get().activeScene());
  EXPECT_TRUE(copy->GetComponent<Holder>()->awoke);
  // Checked again because copying must not wake the original either.
  EXPECT_FALSE(th->awoke);
}

TEST_F(InstantiateTest, ReparentKeepsWorldPose) {
  SceneObject* a = SceneObject::Create("A");
  a->transform()->SetPositionAndRotation({5, 0, 0}, Quaternion::Euler(0, 90, 0));
  SceneObject* b = SceneObject::Create("B");
  b->transform()->SetPosition({5, 0, 3});
  b->transform()->SetParent(a->transform());
  Vector3 p = b->transform()->position();
  EXPECT_NEAR(p.x, 5, 1e-5f);
  EXPECT_NEAR(p.z, 3, 1e-5f);
  Vector3 local = b->transform()->localPosition();
  // A's yaw of 90 degrees points its right axis along world -z, so the world offset (0, 0, 3)
  // reads as x = -3 locally.
  EXPECT_NEAR(local.x, -3, 1e-5f);
  EXPECT_NEAR(local.z, 0, 1e-5f);
  EXPECT_EQ(a->transform()->childCount(), 1);
  // A null parent makes B a root again, and the world pose is kept this way round too.
  b->transform()->SetParent(nullptr);
  EXPECT_EQ(a->transform()->childCount(), 0);
  EXPECT_NEAR(b->transform()->position().z, 3, 1e-5f);
}

}  // namespace
}  // namespace apex
