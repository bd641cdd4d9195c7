// Scene files: templates with overrides, refs by path, refusals of bad files, and loading by
// name at the end of the frame, in the background and as a fresh reload.
#include <cmath>

#include "platform/content/content_test_support.h"
#include "platform/core/time.h"

namespace apex::content_test {
namespace {

// Keeps these tests in a suite apart from the resource tests, on the same fixture.
class SceneLoadingTest : public ContentTest {};

// Looks up a descendant by a path relative to `o`. A null object or a path that leads nowhere
// gives null, and the callers use the result at once, so the paths they pass must exist in the
// test content.
SceneObject* Child(SceneObject* o, const char* path) {
  Transform* t = o ? o->transform()->Find(path) : nullptr;
  return t ? t->gameObject() : nullptr;
}

TEST_F(SceneLoadingTest, TemplatesAreCopiedWithOverridesAndTheirOwnRefs) {
  Scene& scene = Load("Track");
  ASSERT_EQ(scene.name(), "Track");
  std::vector<SceneObject*> roots = scene.GetRootGameObjects();
  // An ASSERT, because the indexes below would read past the end if a root were missing. Roots
  // come in the order of the file.
  ASSERT_EQ(roots.size(), 3u);
  SceneObject* red = roots[0];
  SceneObject* blue = roots[1];

  // Object keys: overrides replace, the rest comes from the template root; no "(Clone)".
  EXPECT_EQ(red->name, "RedBike");
  EXPECT_EQ(red->tag, "Player");
  EXPECT_EQ(red->layer(), Layers::NameToLayer("IgnoreCollision"));
  EXPECT_TRUE(red->activeSelf());
  EXPECT_EQ(red->transform()->localPosition(), Vector3(5, 0, 0));
  EXPECT_EQ(blue->name, "BlueBike");
  EXPECT_EQ(blue->tag, "Untagged");
  EXPECT_EQ(blue->layer(), 0);
  EXPECT_FALSE(blue->activeSelf());
  EXPECT_EQ(blue->transform()->localPosition(), Vector3(0, 1, 0)) << "template pose kept";
  EXPECT_NEAR(blue->transform()->localEulerAngles().y, 90, 1e-3);
  EXPECT_EQ(blue->transform()->localScale(), Vector3(2, 2, 2));

  // Children of the template come first, the scene's own are appended.
  ASSERT_EQ(red->transform()->childCount(), 2);
  EXPECT_EQ(red->transform()->GetChild(0)->gameObject()->name, "Body");
  EXPECT_EQ(red->transform()->GetChild(1)->gameObject()->name, "Flag");
  EXPECT_EQ(blue->transform()->childCount(), 1);

  // A listed type the copy has is overridden in place; a new type is added.
  auto* redRider = red->GetComponent<Rider>();
  auto* blueRider = blue->GetComponent<Rider>();
  ASSERT_NE(redRider, nullptr);
  ASSERT_NE(blueRider, nullptr);
  // Exactly one Rider shows that the listed component was merged into the template's own and not
  // added as a second one.
  EXPECT_EQ(red->GetComponents<Rider>().size(), 1u);
  EXPECT_EQ(redRider->laps, 5);
  EXPECT_EQ(redRider->label, "bike");
  ASSERT_NE(red->GetComponent<Wheelie>(), nullptr);
  EXPECT_FLOAT_EQ(red->GetComponent<Wheelie>()->grip, 0.5f);
  // Blue keeps the 3 laps that the template holds, as checked on the source below, while red was
  // given 5.
  EXPECT_EQ(blueRider->laps, 3);
  EXPECT_EQ(blueRider->label, "blue");
  EXPECT_EQ(blueRider->mode, RideMode::Fast);
  EXPECT_EQ(blue->GetComponent<Wheelie>(), nullptr);

  // Refs inside each copy name that copy's objects.
  for (SceneObject* bike : {red, blue}) {
    auto* rider = bike->GetComponent<Rider>();
    EXPECT_EQ(rider->target.get(), Child(bike, "Body/Wheel")->transform()) << bike->name;
    EXPECT_EQ(rider->other.get(), bike) << bike->name;
    EXPECT_EQ(rider->peer.get(), Child(bike, "Body")->GetComponent<Rider>()) << bike->name;
  }

  // The active objects woke up once; the inactive copy did not.
  EXPECT_EQ(redRider->awakes, 1);
  EXPECT_EQ(blueRider->awakes, 0);

  // The cached template itself is untouched by the overrides and never ran.
  SceneObject* source = Resources::LoadTemplate("templates/vehicles/bike");
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->name, "Bike");
  EXPECT_FALSE(source->scene()->running());
  EXPECT_EQ(source->GetComponent<Rider>()->laps, 3);
  EXPECT_EQ(source->GetComponent<Rider>()->awakes, 0);
  EXPECT_EQ(source->GetComponent<Wheelie>(), nullptr);
  EXPECT_EQ(source->GetComponent<Rider>()->target.get(), Child(source, "Body/Wheel")->transform());
}

// Follows one Rider on the third root, whose refs reach into the other two roots, into a template
// and into asset files. Comparing pointers, not contents, proves that each ref names the very
// object and not an equal copy.
TEST_F(SceneLoadingTest, RefsAcrossTheSceneToTemplatesAndAssets) {
  Scene& scene = Load("Track");
  std::vector<SceneObject*> roots = scene.GetRootGameObjects();
  ASSERT_EQ(roots.size(), 3u);
  SceneObject* red = roots[0];
  SceneObject* blue = roots[1];
  SceneObject* manager = roots[2];
  EXPECT_EQ(manager->transform()->localPosition(), Vector3(1, 0, 2));
  auto* rider = manager->GetComponent<Rider>();
  ASSERT_NE(rider, nullptr);

  EXPECT_EQ(rider->target.get(), Child(red, "Body")->transform()) << "transform by path";
  EXPECT_EQ(rider->other.get(), blue) << "object by path";
  EXPECT_EQ(rider->peer.get(), red->GetComponent<Rider>()) << "component by \"component\"";
  ASSERT_EQ(rider->path.size(), 2u);
  EXPECT_EQ(rider->path[0].get(), Child(red, "Body/Wheel")->transform());
  // The list keeps the order of the file, and a ref may name the object that holds it.
  EXPECT_EQ(rider->path[1].get(), manager->transform());

  // A template ref names the cached template root; a template naming itself names its root.
  SceneObject* marker = rider->prefab.get();
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker, Resources::LoadTemplate("templates/marker"));
  EXPECT_EQ(marker->name, "Marker");
  EXPECT_FALSE(marker->scene()->running());
  // A template may refer to itself, as this ref is set to the cached root. Nesting templates
  // inside one another in a circle is another matter and is refused in the bad file test.
  EXPECT_EQ(marker->GetComponent<Rider>()->prefab.get(), marker);

  // Assets are shared per path with what code loads.
  ASSERT_NE(rider->notes, nullptr);
  EXPECT_EQ(rider->notes->text, "Alice\nBob\n\nCarol\n");
  // Equal shared pointers mean that the scene loader and Resources use one cache, so a change made
  // through one is seen through the other.
  EXPECT_EQ(rider->notes, Resources::Load<TextAsset>("RacerNames"));
  ASSERT_NE(rider->surface, nullptr);
  EXPECT_FLOAT_EQ(rider->surface->friction, 0.8f);
  EXPECT_EQ(rider->surface->path, "materials/Asphalt");
  EXPECT_EQ(rider->surface->name, "Asphalt");

  // "enabled" switches a component off.
  ASSERT_NE(manager->GetComponent<Wheelie>(), nullptr);
  // GetComponent still returns a component that is switched off.
  EXPECT_FALSE(manager->GetComponent<Wheelie>()->enabled());

  // Template objects are not part of the running scene.
  for (Rider* r : Object::FindObjectsOfType<Rider>(true))
    EXPECT_TRUE(r->gameObject()->scene()->running());
}

// Writes each bad file under the same name, tries to load it over a running Menu scene and checks
// three things: the exact message, that it was logged once, and that Menu went on as if nothing
// had been tried.
TEST_F(SceneLoadingTest, BadFilesAreRefusedWholeWithOneMessage) {
  TempDir user;
  Content::SetUserRoot(user.str());
  Scene& menu = Load("Menu");
  ASSERT_EQ(menu.name(), "Menu");
  // A Ref tests false once its object is destroyed, so it can be checked after each case to see
  // whether Menu survived.
  Ref<Rider> canvas = menu.GetRootGameObjects().at(0)->GetComponent<Rider>();
  // Every expected message starts with the full path of the file at fault. Faults inside a
  // template add the template's own file after the place that asked for it.
  const std::string bad = user.str() + "/scenes/Bad.scene.json: ";
  const std::string bundled = Bundled() + "/templates/";

  // 102 objects nested in one another: the 101st may not have children.
  std::string deep = R"({"name": "L"})", deepPath = "/objects/0";
  // Wraps from the inside out: one object plus 101 wrappers gives 102 levels.
  for (int i = 0; i < 101; ++i) deep = R"({"name": "L", "children": [)" + deep + "]}";
  // "/objects/0" is level 1 and each step adds one, so 100 steps name level 101. The case then
  // appends "/children", the key that is refused there.
  for (int i = 0; i < 100; ++i) deepPath += "/children/0";
  deep = R"({"objects": [)" + deep + "]}";
  // Nesting far past what any walk of the document may recurse through.
  std::string nested = R"({"objects": [{"name": "A", "tag": )" + std::string(100000, '[') +
                       std::string(100000, ']') + "}]}";

  struct Case {
    std::string json;
    // What follows the file name: usually the JSON path of the value at fault, or of its object
    // when a field is missing, then the reason.
    std::string message;
  };
  // The large numbers guard against silent conversion: in 32 bits 4294967296 would become 0, which
  // is Slow, and 18446744073709551615 would become -1. 1401e999 does not fit a double and fails in
  // the parser, while 1e19 parses and is stopped by the range check. In the duplicate name case
  // only the first "A" has a child "B", yet the ref is refused and not settled by looking further.
  // The cycle runs from cycle_a to cycle_b and back, and its message lists both files.
  const Case cases[] = {
      {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
       "/objects/0/components/0: unknown component type \"Nope\""},
      {R"({"objects": [{"name": "A", "components": [{"type": "Rider", "lapz": 3}]}]})",
       "/objects/0/components/0/lapz: unknown field"},
      {R"({"objects": [{"name": "A"}, {"name": "B", "components": [{"type": "Rider",
          "laps": "three"}]}]})",
       "/objects/1/components/0/laps: expected integer, got string \"three\""},
      {R"({"objects": [{"name": "A", "components": [{"type": "Rider",
          "target": {"ref": "/A/Nowhere"}}]}]})",
       "/objects/0/components/0/target: missing ref \"/A/Nowhere\""},
      {R"({"objects": [{"name": "A", "components": [{"type": "Rider",
          "peer": {"ref": "/A", "component": "Wheelie"}}]}]})",
       "/objects/0/components/0/peer: missing ref \"/A\" (no component \"Wheelie\" on it)"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Rider",
          "peer": {"ref": "/A", "component": "Nope"}}]}]})",
       "/objects/0/components/0/peer/component: unknown component type \"Nope\""},
      {R"({"objects": [{"name": "A", "children": [{"name": "B"}]}, {"name": "A"},
          {"name": "C", "components": [{"type": "Rider", "target": {"ref": "/A/B"}}]}]})",
       "/objects/2/components/0/target: duplicate name \"A\" in ref \"/A/B\""},
      {R"({"objects": [{"template": "templates/none"}]})",
       "/objects/0/template: unknown template \"templates/none\""},
      {R"({"objects": [{"template": "../templates/marker"}]})",
       "/objects/0/template: refused path \"../templates/marker\""},
      {R"({"objects": [{"template": "templates/broken"}]})",
       "/objects/0/template: " + bundled +
           "broken.json: /components/0/target: missing ref \"/Missing\""},
      {R"({"objects": [{"template": "templates/cycle_a"}]})",
       "/objects/0/template: " + bundled + "cycle_a.json: /children/0/template: " + bundled +
           "cycle_b.json: /children/0/template: template cycle \"templates/cycle_a\""},
      {R"({"objects": [{"name": "A", "layer": "Lava"}]})",
       "/objects/0/layer: unknown layer \"Lava\""},
      {R"({"objects": [{"name": "A", "layer": 32}]})", "/objects/0/layer: unknown layer 32"},
      {R"({"objects": [{"name": "A", "children": [{"tag": "Player"}]}]})",
       "/objects/0/children/0: missing field \"name\""},
      {R"({"objects": [{"name": "A", "colour": "red"}]})", "/objects/0/colour: unknown field"},
      {R"({"objects": [{"name": "A", "position": [1, 2]}]})",
       "/objects/0/position: expected 3 numbers, got 2"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Rider",
          "surface": {"asset": "materials/Missing"}}]}]})",
       "/objects/0/components/0/surface: missing asset \"materials/Missing\""},
      {R"({"objects": [{"name": "A", "components": [{"type": "Rider",
          "surface": {"asset": "materials/Soft"}}]}]})",
       "/objects/0/components/0/surface: " + Bundled() +
           "/materials/Soft.testmat.json: /friction: expected number, got string \"high\""},
      {R"({"objects": [{"name": "A", "components": [{"type": "Transform"}]}]})",
       "/objects/0/components/0: component type \"Transform\" cannot be added; use position, "
       "rotation and scale"},
      {deep, deepPath + "/children: hierarchy deeper than 100 levels"},
      {R"({"objects": [{"name": "A", "position": [1401e999, 0, 0]}]})",
       "invalid JSON: number overflow parsing '1401e999'"},
      {nested, "invalid JSON at line 1: nested deeper than 256 levels"},
      {R"({"objects": [{"name": "A", "position": [1e19, 0, 0]}]})",
       "/objects/0/position/0: 1e+19 is out of range (-1000000 to 1000000)"},
      {R"({"objects": [{"name": "A", "scale": {"y": -1.5e30}}]})",
       "/objects/0/scale/y: -1.5e+30 is out of range (-1000000 to 1000000)"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Rider", "laps": 5000000000}]}]})",
       "/objects/0/components/0/laps: 5000000000 is out of range (-2147483648 to 2147483647)"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Rider",
          "laps": 18446744073709551615}]}]})",
       "/objects/0/components/0/laps: 18446744073709551615 is out of range (-2147483648 to "
       "2147483647)"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Rider", "mode": 4294967296}]}]})",
       "/objects/0/components/0/mode: 4294967296 is out of range (-2147483648 to 2147483647)"},
      {R"({"objects": {"name": "A"}})", "/objects: expected array, got object"},
      {R"({"object": []})", "/object: unknown field"},
      {R"({})", "/: missing field \"objects\""},
      {R"({"objects": [})",
       "invalid JSON at line 1, column 14: syntax error while parsing value - unexpected '}'; "
       "expected '[', '{', or a literal"},
  };
  for (const Case& c : cases) {
    // Replaces the file of the previous case, so the name "Bad" can be used throughout.
    user.Write("scenes/Bad.scene.json", c.json);
    log.Clear();
    // Menu's own Rider has already been counted, so the check compares with this value and not
    // with 0.
    int awakesBefore = Rider::totalAwakes;
    // Returns true even for broken content: the request is accepted because the file exists, and
    // the fault only shows when the next frame reads it.
    EXPECT_TRUE(SceneManager::LoadScene("Bad"));
    StepFrames(1);
    EXPECT_TRUE(log.Contains(bad + c.message, LogLevel::Error))
        << "expected: " << bad + c.message
        << "\n got: " << (log.entries().empty() ? "" : log.entries().back().text);
    EXPECT_EQ(log.Count(bad + c.message), 1) << c.message;
    // The running scene goes on untouched and nothing of the bad file ever woke up.
    EXPECT_EQ(&SceneManager::GetActiveScene(), &menu) << c.message;
    EXPECT_EQ(menu.rootCount(), 1) << c.message;
    EXPECT_TRUE(canvas) << c.message;
    EXPECT_EQ(Rider::totalAwakes, awakesBefore) << c.message;
  }
  // Both were asked for by cases above. Keeping a half-built template would hand it to the next
  // scene that names it.
  EXPECT_FALSE(TemplateLibrary::IsLoaded("templates/broken")) << "a failed template is not kept";
  EXPECT_FALSE(TemplateLibrary::IsLoaded("templates/cycle_a"));
}

TEST_F(SceneLoadingTest, LoadSceneReplacesTheActiveSceneAtTheEndOfTheFrame) {
  // Held as a Ref so that the test can see the object vanish without touching freed memory.
  Ref<SceneObject> old = SceneObject::Create("Old");
  EXPECT_TRUE(SceneManager::LoadScene("Menu"));
  // Until a frame is stepped the request changes nothing, so code that calls LoadScene can finish
  // its work on the old objects.
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Untitled") << "nothing happens at once";
  EXPECT_TRUE(old);
  StepFrames(1);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Menu");
  EXPECT_FALSE(old) << "the old scene's objects are gone";
  SceneObject* canvas = SceneObject::Find("Canvas");
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->GetComponent<Rider>()->label, "menu");
  // Awake has already run by the end of the frame that swaps the scenes, and only once.
  EXPECT_EQ(canvas->GetComponent<Rider>()->awakes, 1);
}

TEST_F(SceneLoadingTest, ANewSceneStartsInRunningTime) {
  // The load must also go through while time stands still. The scene name is checked before the
  // scale, so that a load that never happened is not mistaken for a reset that failed.
  Time::timeScale = 0;  // left paused, as a paused replay or race would leave it
  EXPECT_TRUE(SceneManager::LoadScene("Menu"));
  StepFrames(1);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Menu");
  EXPECT_EQ(Time::timeScale, 1);
}

TEST_F(SceneLoadingTest, UnknownOrUnsafeSceneNamesAreRefused) {
  // "Nope" is well formed but has no file; the others are malformed, and "Me\\nu" holds a single
  // backslash. They all get the same message, so a caller cannot tell the two kinds apart.
  for (const char* name : {"Nope", "../Menu", "scenes/Menu", "Me\\nu", "Menu.scene", ""}) {
    log.Clear();
    EXPECT_FALSE(SceneManager::SceneExists(name)) << name;
    EXPECT_FALSE(SceneManager::LoadScene(name)) << name;
    EXPECT_TRUE(log.Contains("Scene '" + std::string(name) +
                                 "' couldn't be loaded because it has not been added to the "
                                 "content folder",
                             LogLevel::Error))
        << name;
  }
  EXPECT_TRUE(SceneManager::SceneExists("Menu"));
  EXPECT_FALSE(ContentSceneLoader::IsValidSceneName("Menu/Other"));
  // Judges only the form of a name: spaces, digits, underscores and hyphens pass, and no scene of
  // this name has to exist.
  EXPECT_TRUE(ContentSceneLoader::IsValidSceneName("Track 2_b-c"));
}

TEST_F(SceneLoadingTest, LoadSceneAsyncReportsProgressUntilDone) {
  Ref<SceneObject> old = SceneObject::Create("Old");
  auto op = SceneManager::LoadSceneAsync("Menu");
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->progress, 0);
  EXPECT_FALSE(op->isDone);
  std::vector<float> seen;
  // The limit of 10 frames keeps a load that never ends from hanging the test; the ASSERT after
  // the loop then reports it.
  for (int frame = 0; frame < 10 && !op->isDone; ++frame) {
    StepFrames(1);
    seen.push_back(op->progress);
    if (!op->isDone) {
      EXPECT_EQ(SceneManager::GetActiveScene().name(), "Untitled") << "old scene runs meanwhile";
      EXPECT_TRUE(old);
    }
  }
  ASSERT_TRUE(op->isDone);
  EXPECT_FALSE(op->failed);
  // With fewer than two values the loop below would compare nothing and pass.
  ASSERT_GE(seen.size(), 2u) << "a background load spreads over frames";
  // Progress has to grow strictly with each frame, not merely never fall.
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
  EXPECT_GT(seen.front(), 0);
  EXPECT_EQ(seen.back(), 1);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Menu");
  EXPECT_FALSE(old);
  ASSERT_NE(SceneObject::Find("Canvas"), nullptr);
}

// With no time to spare per frame a background load builds one root entry a frame, so its bar
// moves with every object; refs between objects built on different frames still resolve, and
// the scene is the one a load in one go makes.
TEST_F(SceneLoadingTest, ABackgroundLoadBuildsAnObjectAFrameAndResolvesRefsAtTheEnd) {
  TempDir user;
  Content::SetUserRoot(user.str());
  // E refers to objects built on earlier frames, one of them a child, so its refs can only be
  // right if they are resolved against everything built so far.
  user.Write("scenes/Five.scene.json", R"({"objects": [
      {"name": "A", "components": [{"type": "Rider", "laps": 1}]},
      {"name": "B", "children": [{"name": "B1"}]},
      {"name": "C"},
      {"name": "D", "components": [{"type": "Rider", "laps": 4}]},
      {"name": "E", "components": [{"type": "Rider", "other": {"ref": "/A"},
                                    "target": {"ref": "/B/B1"}}]}]})");
  auto op = SceneManager::LoadSceneAsync("Five");
  // Has to be set before the first frame is stepped, since the load starts working then.
  op->frameBudgetSeconds = 0;
  std::vector<float> seen;
  for (int frame = 0; frame < 20 && !op->isDone; ++frame) {
    StepFrames(1);
    seen.push_back(op->progress);
  }
  ASSERT_TRUE(op->isDone);
  ASSERT_FALSE(op->failed);
  // Read, five objects, the fields and refs, the start.
  EXPECT_EQ(seen.size(), 8u);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]) << i;
  EXPECT_EQ(seen.back(), 1);
  ASSERT_EQ(SceneManager::GetActiveScene().name(), "Five");
  std::vector<std::string> names;
  for (SceneObject* o : SceneManager::GetActiveScene().GetRootGameObjects()) names.push_back(o->name);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C", "D", "E"}));
  // Find takes the path without the leading slash that refs in scene files have.
  EXPECT_NE(SceneObject::Find("B/B1"), nullptr);
  SceneObject* e = SceneObject::Find("E");
  ASSERT_NE(e, nullptr);
  Rider* rider = e->GetComponent<Rider>();
  ASSERT_NE(rider, nullptr);
  EXPECT_EQ(rider->other.get(), SceneObject::Find("A"));
  EXPECT_EQ(rider->target.get(), SceneObject::Find("B/B1")->transform());
  EXPECT_EQ(SceneObject::Find("D")->GetComponent<Rider>()->laps, 4);

  // A fault in a later object refuses the whole scene, after the first ones were built.
  user.Write("scenes/Late.scene.json", R"({"objects": [{"name": "Fine"}, {"name": "Fine2"},
      {"name": 3}]})");
  auto late = SceneManager::LoadSceneAsync("Late");
  late->frameBudgetSeconds = 0;
  for (int frame = 0; frame < 20 && !late->isDone; ++frame) StepFrames(1);
  EXPECT_TRUE(late->failed);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Five");
  // The objects already built must be thrown away with the load and never show up in the running
  // scene.
  EXPECT_EQ(SceneObject::Find("Fine"), nullptr);
  EXPECT_TRUE(log.Contains(user.str() + "/scenes/Late.scene.json: /objects/2/name: expected "
                                        "string, got integer 3",
                           LogLevel::Error));
}

TEST_F(SceneLoadingTest, FailedAsyncLoadEndsAsFailedAndKeepsTheScene) {
  TempDir user;
  Content::SetUserRoot(user.str());
  user.Write("scenes/Bad.scene.json", R"({"objects": [{"name": 3}]})");
  Ref<SceneObject> old = SceneObject::Create("Old");
  auto op = SceneManager::LoadSceneAsync("Bad");
  // Leaves the frame budget at its default, unlike the test above, so failure is also covered for
  // an ordinary background load.
  for (int frame = 0; frame < 10 && !op->isDone; ++frame) StepFrames(1);
  EXPECT_TRUE(op->isDone);
  EXPECT_TRUE(op->failed);
  // The old scene is only given up once the new one is complete, so a failure leaves its objects
  // alive.
  EXPECT_TRUE(old);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Untitled");
  EXPECT_TRUE(log.Contains(user.str() + "/scenes/Bad.scene.json: /objects/0/name: expected "
                                        "string, got integer 3",
                           LogLevel::Error));

  // An unknown name still returns an operation, already done and failed before any frame is
  // stepped, so code that waits on isDone stops at once.
  auto unknown = SceneManager::LoadSceneAsync("Nope");
  EXPECT_TRUE(unknown->isDone);
  EXPECT_TRUE(unknown->failed);
}

TEST_F(SceneLoadingTest, ReloadingTheActiveSceneStartsItFresh) {
  Scene& first = Load("Menu");
  Ref<Rider> before = first.GetRootGameObjects().at(0)->GetComponent<Rider>();
  ASSERT_TRUE(before);
  // Changes the running object only. If the reload reused it, or kept its state, the 42 would show
  // up below.
  before->laps = 42;
  Scene& second = Load(SceneManager::GetActiveScene().name());
  EXPECT_EQ(second.name(), "Menu");
  EXPECT_FALSE(before) << "the old objects are destroyed";
  auto* after = SceneObject::Find("Canvas")->GetComponent<Rider>();
  EXPECT_EQ(after->laps, 3) << "state comes from the file again";
  EXPECT_EQ(after->awakes, 1);
  // One Awake for each load. The static counter is needed because the first Rider is gone together
  // with its own count.
  EXPECT_EQ(Rider::totalAwakes, 2) << "Awake ran again for the new copy";
}

// Loads the same scene name before and after a user root is set. No Content::Clear is needed in
// between, so scene files are looked up anew on each load, where text assets stay cached by path.
TEST_F(SceneLoadingTest, UserRootComesBeforeTheBundledRoot) {
  EXPECT_EQ(Load("Shadowed").GetRootGameObjects().at(0)->name, "FromBundled");
  Content::SetUserRoot(User());
  EXPECT_EQ(Load("Shadowed").GetRootGameObjects().at(0)->name, "FromUser");
  EXPECT_EQ(Load("Menu").name(), "Menu") << "files only the bundled root has are still found";
  ContentSceneLoader loader;
  // Names from both roots are merged: Shadowed exists in each but is listed once, and the expected
  // list is in alphabetical order.
  EXPECT_EQ(loader.SceneNames(), (std::vector<std::string>{"Menu", "Shadowed", "Track"}));
}

}  // namespace
}  // namespace apex::content_test
