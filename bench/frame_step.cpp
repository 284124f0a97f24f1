// The cost of one frame per component: 10,000 objects with one component
// each whose frame step only counts, against a plain loop of virtual calls
// over the same components in the same run.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/engine.h"

namespace {

constexpr int kObjects = 10000;

class Counter : public engine::Behaviour<Counter, "Counter"> {
public:
    std::int64_t count = 0;
    void update() override { ++count; }
};

struct Scene {
    engine::World world;
    std::vector<engine::Component*> components;
    Scene() {
        world.logbook().set_keep(false);
        world.build([&] {
            for (int i = 0; i < kObjects; ++i) components.push_back(&world.create("o").add<Counter>());
        });
        world.frame();  // the start calls
    }
};

void per_component(benchmark::State& state) {
    state.counters["per_component"] =
        benchmark::Counter(kObjects, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kObjects);
}

void BM_FrameStep(benchmark::State& state) {
    Scene s;
    for (auto _ : state) {
        s.world.frame();
        benchmark::ClobberMemory();
    }
    per_component(state);
}
BENCHMARK(BM_FrameStep)->Unit(benchmark::kMicrosecond);

// What the frame's hot loop cannot beat: one virtual call per component.
void BM_BaselineVirtualLoop(benchmark::State& state) {
    Scene s;
    for (auto _ : state) {
        for (engine::Component* c : s.components) {
            benchmark::DoNotOptimize(c);
            c->update();
        }
        benchmark::ClobberMemory();
    }
    per_component(state);
}
BENCHMARK(BM_BaselineVirtualLoop)->Unit(benchmark::kMicrosecond);

// The same frame with a tenth of the objects hidden and a tenth of the
// components disabled: the frame step skips them.
void BM_FrameStepSomeHidden(benchmark::State& state) {
    Scene s;
    for (int i = 0; i < kObjects; i += 10) {
        s.components[static_cast<std::size_t>(i)]->object().set_active(false);
        s.components[static_cast<std::size_t>(i) + 5]->set_enabled(false);
    }
    for (auto _ : state) {
        s.world.frame();
        benchmark::ClobberMemory();
    }
    per_component(state);
}
BENCHMARK(BM_FrameStepSomeHidden)->Unit(benchmark::kMicrosecond);

}  // namespace
