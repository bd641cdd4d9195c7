// Physics step cost and heap allocations per step for 1 to 100 four-wheeled cars driving on a
// 20,000-triangle track mesh.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "platform/core/debug.h"
#include "platform/core/mesh.h"
#include "platform/core/runtime.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/bullet_memory.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/rigidbody.h"
#include "support/alloc_counter.h"

namespace apex {
namespace {

/// 100 x 100 squares of 10 m, two triangles each, with gentle hills.
std::shared_ptr<Mesh> TrackMesh() {
  constexpr int kCells = 100;
  constexpr float kCell = 10;
  auto mesh = std::make_shared<Mesh>();
  for (int z = 0; z <= kCells; ++z)
    for (int x = 0; x <= kCells; ++x) {
      float px = (static_cast<float>(x) - kCells / 2.0f) * kCell;
      float pz = (static_cast<float>(z) - kCells / 2.0f) * kCell;
      mesh->vertices.push_back({px, 0.5f * std::sin(px * 0.05f) * std::cos(pz * 0.04f), pz});
    }
  for (int z = 0; z < kCells; ++z)
    for (int x = 0; x < kCells; ++x) {
      uint32_t i = static_cast<uint32_t>(z * (kCells + 1) + x);
      uint32_t row = kCells + 1;
      mesh->triangles.insert(mesh->triangles.end(),
                             {i, i + row, i + 1, i + 1, i + row, i + row + 1});
    }
  return mesh;
}

/// A 1000 kg box on four wheels, rear-driven, steering into a circle of about 15 m.
void MakeCar(const Vector3& position) {
  SceneObject* car = SceneObject::Create("Car");
  car->transform()->SetPosition(position);
  car->AddComponent<BoxCollider>()->size = {1.8f, 0.8f, 4};
  car->AddComponent<Rigidbody>()->mass = 1000;
  for (int i = 0; i < 4; ++i) {
    SceneObject* w = SceneObject::CreateIn(Runtime::Get().activeScene(), "Wheel", car->transform());
    w->transform()->SetLocalPosition({i % 2 ? 0.85f : -0.85f, -0.3f, i < 2 ? 1.3f : -1.3f});
    auto* wheel = w->AddComponent<PhysicsWheel>();
    wheel->radius = 0.35f;
    wheel->motorTorque = i >= 2 ? 250.0f : 0.0f;
    wheel->steerAngle = i < 2 ? 10.0f : 0.0f;
  }
}

void BM_PhysicsStep(benchmark::State& state) {
  Debug::SetPrintEnabled(false);
  Runtime& rt = Runtime::Get();
  rt.Reset();
  SceneObject::Create("Track")->AddComponent<MeshCollider>()->sharedMesh = TrackMesh();
  int cars = static_cast<int>(state.range(0));
  int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(cars))));
  for (int i = 0; i < cars; ++i)
    MakeCar({static_cast<float>(i % side - side / 2) * 40, 1.2f,
             static_cast<float>(i / side - side / 2) * 40});
  // Warm up: bodies join, settle and get going; buffers reach their working size.
  for (int i = 0; i < 300; ++i) rt.Frame(0.02f);
  uint64_t heapBefore = bench::AllocationCount();
  // Bullet allocates through its own hooks, which operator new never sees.
  uint64_t bulletBefore = physics_internal::BulletMemory::systemAllocations();
  int64_t steps = 0;
  for (auto _ : state) {
    rt.Frame(0.02f);
    ++steps;
  }
  auto perStep = [steps](uint64_t n) {
    return static_cast<double>(n) / static_cast<double>(std::max<int64_t>(steps, 1));
  };
  state.counters["allocs_per_step"] = perStep(bench::AllocationCount() - heapBefore);
  state.counters["bullet_allocs_per_step"] =
      perStep(physics_internal::BulletMemory::systemAllocations() - bulletBefore);
  state.counters["steps_per_second"] =
      benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
  state.SetItemsProcessed(steps);
  rt.Reset();
}
BENCHMARK(BM_PhysicsStep)->Arg(1)->Arg(4)->Arg(16)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace apex

BENCHMARK_MAIN();
