// Loading a registered scene of 1,000 and 10,000 objects (and more, to show
// the trend) with three components each.  A load first destroys the scene
// before it; the build and the teardown are also measured apart.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/engine.h"

namespace {

class Health : public engine::Behaviour<Health, "Health"> {
public:
    float hp = 100.0f;
    std::int32_t lives = 3;
    void awake() override { hp = 99.0f; }
    static void describe(engine::TypeBuilder<Health>& t) { t.field("hp", &Health::hp).field("lives", &Health::lives); }
};

class Mover : public engine::Behaviour<Mover, "Mover"> {
public:
    glm::vec3 velocity{0.0f};
    void update() override { object().local_position += velocity * world().delta_time(); }
};

engine::WorldOptions scenes(int objects) {
    engine::WorldOptions o;
    o.scenes.add(0, "Big", [objects](engine::World& w) {
        auto& root = w.create("Root");
        for (int i = 0; i < objects; ++i) {
            auto& obj = w.create("Item" + std::to_string(i), &root);
            obj.add<Health>();
            obj.add<Mover>().velocity = glm::vec3(1.0f, 0.0f, 0.0f);
            obj.add<engine::Text>().text = "label";
        }
    });
    o.scenes.add(1, "Empty", [](engine::World&) {});
    return o;
}

void per_object(benchmark::State& state) {
    state.counters["per_object"] =
        benchmark::Counter(static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A whole load: the previous copy of the scene destroyed, the new one built.
void BM_SceneLoad(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    engine::World w(scenes(objects));
    w.logbook().set_keep(false);
    w.load_scene_now("Big");
    for (auto _ : state) {
        w.load_scene_now("Big");
        benchmark::ClobberMemory();
    }
    if (w.object_count() != static_cast<std::size_t>(objects) + 1) state.SkipWithError("wrong object count");
    per_object(state);
}
BENCHMARK(BM_SceneLoad)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

// Only the build of the scene (loaded over an empty one).
void BM_SceneBuildOnly(benchmark::State& state) {
    engine::World w(scenes(static_cast<int>(state.range(0))));
    w.logbook().set_keep(false);
    for (auto _ : state) {
        state.PauseTiming();
        w.load_scene_now("Empty");
        state.ResumeTiming();
        w.load_scene_now("Big");
    }
    per_object(state);
}
BENCHMARK(BM_SceneBuildOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Only the teardown of the scene (an empty one loaded over it).
void BM_SceneTeardownOnly(benchmark::State& state) {
    engine::World w(scenes(static_cast<int>(state.range(0))));
    w.logbook().set_keep(false);
    for (auto _ : state) {
        state.PauseTiming();
        w.load_scene_now("Big");
        state.ResumeTiming();
        w.load_scene_now("Empty");
    }
    per_object(state);
}
BENCHMARK(BM_SceneTeardownOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
