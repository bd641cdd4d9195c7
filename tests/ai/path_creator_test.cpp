// Route authoring: node numbering, filling a circuit by name, snapping to the ground, trimming.
#include "ai/path_creator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ai/waypoint_circuit.h"
#include "platform/core/layers.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics.h"
#include "support/runtime_fixture.h"

namespace apex {
namespace {

// Each test builds a route of child nodes under one PathCreator, lets frames run or calls an
// editing method, then reads the outcome back from the node names, positions and child count.
class PathCreatorTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    Physics::ResetSettings();
  }
  /// A route parent with `count` nodes named out of order.
  PathCreator* MakeRoute(int count) {
    SceneObject* parent = SceneObject::Create("Path");
    auto* creator = parent->AddComponent<PathCreator>();
    for (int k = 0; k < count; ++k) {
      // Names run against the hierarchy: with a count of 12 the first child, at x 0, is "node 12"
      // and the last, at x 110, is "node 1".
      SceneObject* node = SceneObject::Create("node " + std::to_string(count - k));
      node->transform()->SetParent(parent->transform());
      node->transform()->SetPosition({static_cast<float>(k) * 10, 10, 0});
    }
    return creator;
  }
  SceneObject* MakeGround(const char* layer, const Vector3& center, const Vector3& size) {
    // Created inactive so that layer, position and box size are all set before the ground becomes
    // active.
    SceneObject* ground = SceneObject::Create("Ground", false);
    ground->SetLayer(Layers::NameToLayer(layer));
    ground->transform()->SetPosition(center);
    ground->AddComponent<BoxCollider>()->size = size;
    ground->SetActive(true);
    return ground;
  }
};

TEST_F(PathCreatorTest, NodesAreNumberedInHierarchyOrderEveryFrame) {
  PathCreator* creator = MakeRoute(12);
  StepFrames(1);
  // Entry 0 is the parent, so 12 children give 13 entries and nodes[k] is expected to be named k -
  // 1, from "000" to "011".
  ASSERT_EQ(creator->nodes.size(), 13u);
  EXPECT_EQ(creator->nodes[0]->gameObject()->name, "Path") << "the parent keeps its name";
  for (size_t k = 1; k < 13; ++k) {
    char expected[8];
    std::snprintf(expected, sizeof expected, "%03zu", k - 1);
    EXPECT_EQ(creator->nodes[k]->gameObject()->name, expected);
  }
  // Filling a circuit from the children by name now follows the route.
  auto* circuit = creator->gameObject()->AddComponent<WaypointCircuit>();
  // The zero padding matters here: as text "10" sorts before "2", while "002" sorts before "010".
  circuit->AddWaypointsFromChildren();
  for (size_t k = 0; k < 12; ++k)
    EXPECT_EQ(circuit->Waypoints()[k].get(), creator->transform()->GetChild(static_cast<int>(k)));
}

TEST_F(PathCreatorTest, AlignToGroundUsesTheHeightOfTheHitPoint) {
  PathCreator* creator = MakeRoute(3);
  // Ground whose top face (y = -4) lies above its own origin (y = -5).
  MakeGround("Ground", {10, -5, 0}, {40, 2, 10});
  // This box spans x 19 to 21 with its top at y 1, so it hides the ground from the third node at x
  // 20, which must stay at height 10.
  MakeGround("Default", {20, 0, 0}, {2, 2, 2});
  StepFrames(2);
  creator->AlignToGround();
  EXPECT_EQ(creator->transform()->position().y, 0) << "the parent itself stays";
  EXPECT_NEAR(creator->transform()->GetChild(0)->position().y, -4, 1e-3f);
  EXPECT_NEAR(creator->transform()->GetChild(1)->position().y, -4, 1e-3f);
  EXPECT_EQ(creator->transform()->GetChild(1)->position().x, 10);
  EXPECT_EQ(creator->transform()->GetChild(2)->position().y, 10)
      << "the first surface below is not ground";
}

TEST_F(PathCreatorTest, DeleteLastNodeKeepsAtLeastOneNode) {
  PathCreator* one = MakeRoute(1);
  one->DeleteLastNode();
  // A removal that only takes effect during a frame would be missed without this step.
  StepFrames(1);
  EXPECT_EQ(one->transform()->childCount(), 1);

  Runtime::Get().Reset();
  PathCreator* three = MakeRoute(3);
  Transform* last = three->transform()->GetChild(2);
  // The Ref tests false once the node is destroyed, which the raw pointer could not show.
  Ref<Transform> gone(last);
  three->DeleteLastNode();
  StepFrames(1);
  EXPECT_FALSE(gone);
  EXPECT_EQ(three->transform()->childCount(), 2);
}

}  // namespace
}  // namespace apex
