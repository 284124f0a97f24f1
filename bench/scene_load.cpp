// Loading a registered scene of 1,000 to 100,000 objects with three
// components each, in three shapes: every object under one root, every
// object a root of its own (a flat scene), and one root whose own component
// hears its end (so that the unload takes the path with on_disable and
// on_destroy calls for the whole scene).  A load first destroys the scene
// before it; the build and the teardown are also measured apart.  The
// per_object counter is the cost of one object; it should stay about the
// same from the smallest scene to the largest.
#include <cstdint>
#include <memory>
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
    void update() override {
        object().set_local_position(object().local_position() + velocity * world().delta_time());
    }
};

// Hears the end of its object.
class Farewell : public engine::Behaviour<Farewell, "Farewell"> {
public:
    std::int32_t heard = 0;
    void on_destroy() override { ++heard; }
};

enum Shape : std::int64_t { one_root = 0, flat = 1, heard = 2 };

engine::WorldOptions scenes(int objects, Shape shape) {
    engine::WorldOptions o;
    o.scenes.add(0, "Big", [objects, shape](engine::World& w) {
        engine::GameObject* root = shape == flat ? nullptr : &w.create("Root");
        if (shape == heard) root->add<Farewell>();
        for (int i = 0; i < objects; ++i) {
            auto& obj = w.create("Item" + std::to_string(i), root);
            obj.add<Health>();
            obj.add<Mover>().velocity = glm::vec3(1.0f, 0.0f, 0.0f);
            obj.add<engine::Text>().text = "label";
        }
    });
    o.scenes.add(1, "Empty", [](engine::World&) {});
    return o;
}

engine::WorldOptions scenes(const benchmark::State& state) {
    return scenes(static_cast<int>(state.range(0)), static_cast<Shape>(state.range(1)));
}

void per_object(benchmark::State& state) {
    state.counters["per_object"] =
        benchmark::Counter(static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A world with the scene loaded twice, so that what is measured is a load
// like any later one (a load reuses the memory of the scene before last).
std::unique_ptr<engine::World> warm_world(const benchmark::State& state) {
    auto w = std::make_unique<engine::World>(scenes(state));
    w->logbook().set_keep(false);
    w->load_scene_now("Big");
    w->load_scene_now("Big");
    return w;
}

void sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"objects", "shape"});
    for (std::int64_t shape : {one_root, flat, heard})
        for (std::int64_t n : {1000, 3000, 10000, 30000, 100000}) b->Args({n, shape});
    b->Unit(benchmark::kMillisecond);
}

// A whole load: the previous copy of the scene destroyed, the new one built.
void BM_SceneLoad(benchmark::State& state) {
    auto world = warm_world(state);
    engine::World& w = *world;
    for (auto _ : state) {
        w.load_scene_now("Big");
        benchmark::ClobberMemory();
    }
    const std::size_t expected = static_cast<std::size_t>(state.range(0)) + (state.range(1) == flat ? 0 : 1);
    if (w.object_count() != expected) state.SkipWithError("wrong object count");
    per_object(state);
}
BENCHMARK(BM_SceneLoad)->Apply(sizes);

// Only the build of the scene (loaded over an empty one).
void BM_SceneBuildOnly(benchmark::State& state) {
    auto world = warm_world(state);
    engine::World& w = *world;
    for (auto _ : state) {
        state.PauseTiming();
        w.load_scene_now("Empty");
        state.ResumeTiming();
        w.load_scene_now("Big");
    }
    per_object(state);
}
BENCHMARK(BM_SceneBuildOnly)->Apply(sizes);

// Only the teardown of the scene (an empty one loaded over it).
void BM_SceneTeardownOnly(benchmark::State& state) {
    auto world = warm_world(state);
    engine::World& w = *world;
    for (auto _ : state) {
        state.PauseTiming();
        w.load_scene_now("Big");
        state.ResumeTiming();
        w.load_scene_now("Empty");
    }
    per_object(state);
}
BENCHMARK(BM_SceneTeardownOnly)->Apply(sizes);

}  // namespace
