// Cost of a physics tick of a race field: 8 motorbikes and 8 cars from the bundled templates
// riding round a bundled track, with their wheels, surfaces and skid marks: time and heap
// allocations per tick.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "ai/ai_types.h"
#include "ai/opponent_control.h"
#include "ai/waypoint_circuit.h"
#include "main/game_types.h"
#include "platform/app/engine_setup.h"
#include "platform/content/content.h"
#include "platform/content/content_scene_loader.h"
#include "platform/content/resources.h"
#include "platform/core/debug.h"
#include "platform/core/mathf.h"
#include "platform/core/runtime.h"
#include "platform/core/scene_manager.h"
#include "platform/store/store.h"
#include "race/race_manager.h"
#include "support/alloc_counter.h"
#include "vehicle/vehicle_controller.h"

namespace apex {
namespace {

/// Full throttle round the route: steers at a point 20 m ahead of its own route distance and
/// lifts for sharp bends, so the field keeps moving through every part of the tick.
class BenchRider : public Component {
  APEX_COMPONENT(BenchRider)

 public:
  Ref<WaypointCircuit> circuit;
  float progress = 0;

  static void Reflect(TypeBuilder<BenchRider>& t) { t.Order(ExecutionOrder::kDriver); }

  void FixedUpdate() override {
    auto* vehicle = GetComponent<VehicleController>();
    WaypointCircuit* route = circuit.get();
    if (!vehicle || !route || !vehicle->rigid) return;
    vehicle->controllable = true;
    Vector3 position = transform()->position();
    float best = Mathf::Infinity, at = progress;
    for (float d = progress - 2; d <= progress + 20; d += 1) {
      float gap = Vector3::Distance(route->GetRoutePosition(d), position);
      if (gap < best) best = gap, at = d;
    }
    progress = at;
    Vector3 aim = transform()->InverseTransformPoint(route->GetRoutePosition(progress + 20));
    float bearing = std::atan2(aim.x, aim.z) * Mathf::Rad2Deg;
    vehicle->steerInput = Mathf::Clamp(bearing / 15, -1.0f, 1.0f);
    float speed = vehicle->rigid->velocity().magnitude();
    bool sharp = std::fabs(bearing) > 12;
    vehicle->motorInput = sharp && speed > 18 ? 0.0f : 1.0f;
    vehicle->brakeInput = sharp && speed > 24 ? 0.5f : 0.0f;
  }
};

void SetUpContent() {
  Debug::SetPrintEnabled(false);
  Runtime::Get().Reset();
  EngineSetup::RegisterEngineTypes();
  RegisterAiTypes();
  RegisterGameTypes();
  Content::SetUserRoot("");
  Content::SetBundledRoot(APEX_BENCH_CONTENT_DIR);
  Content::Clear();
  Store::SetMain(Store::OpenMemory());
  (void)EngineSetup::LoadSettings();
  ContentSceneLoader::Install();
}

void BM_PhysicsTickRaceField(benchmark::State& state) {
  SetUpContent();
  Runtime& rt = Runtime::Get();
  SceneManager::LoadScene("Coastline");
  for (int i = 0; i < 2; ++i) rt.Frame(0.02f);
  if (!RaceManager::instance || !RaceManager::instance->pathContainer) {
    state.SkipWithError("the Coastline scene did not load");
    return;
  }
  Object::Instantiate(Resources::LoadTemplate("templates/world/surfaces"));
  auto* route = RaceManager::instance->pathContainer->GetComponent<WaypointCircuit>();
  const char* kTemplates[] = {"templates/vehicles/road_bike", "templates/vehicles/dirt_bike",
                              "templates/vehicles/coupe", "templates/vehicles/hatch"};
  for (int i = 0; i < 16; ++i) {
    // Two abreast every 14 m from the start line.
    float at = 14.0f * static_cast<float>(i / 2);
    WaypointCircuit::RoutePoint p = route->GetRoutePoint(at);
    Vector3 side = Vector3::Cross(Vector3::up(), p.direction).normalized();
    Vector3 position = p.position + side * (i % 2 == 0 ? -3.0f : 3.0f) + Vector3(0, 0.3f, 0);
    SceneObject* original = Resources::LoadTemplate(kTemplates[i % 4]);
    if (!original) {
      state.SkipWithError("a vehicle template did not load");
      return;
    }
    SceneObject* racer =
        Object::Instantiate(original, position, Quaternion::LookRotation(p.direction));
    if (auto* opponent = racer->GetComponent<OpponentControl>()) opponent->SetEnabled(false);
    auto* rider = racer->AddComponent<BenchRider>();
    rider->circuit = route;
    rider->progress = at;
  }
  // Warm up: every racer started, pools and caches at size, the field rolling.
  for (int i = 0; i < 500; ++i) rt.Frame(0.02f);
  uint64_t before = bench::AllocationCount();
  int64_t ticks = 0;
  for (auto _ : state) {
    rt.Frame(0.02f);  // one physics tick and one frame at 50 Hz: the time column is µs per tick
    ++ticks;
  }
  state.counters["allocs_per_tick"] =
      static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(ticks);
  Runtime::Get().Reset();
  Content::Clear();
}
BENCHMARK(BM_PhysicsTickRaceField)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
}  // namespace apex

BENCHMARK_MAIN();
