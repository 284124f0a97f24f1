// Ray casts of a fixed length among boxes at a fixed density: the cost must
// stay about the same however large the scene grows.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/physics.h"
#include "engine/world.h"

namespace {

// One box per 10 x 10 patch of ground, up to 4 high, turned at random.
void fill(engine::World& w, int count, std::mt19937& rng) {
    float side = 10.0f * std::sqrt(static_cast<float>(count));
    std::uniform_real_distribution<float> across(0.0f, side), high(0.0f, 4.0f), size(0.5f, 2.0f), turn(0.0f, 360.0f);
    for (int i = 0; i < count; ++i) {
        engine::GameObject& o = w.create("Box");
        o.set_local_position({across(rng), high(rng), across(rng)});
        o.set_local_rotation(engine::euler({0.0f, turn(rng), 0.0f}));
        o.add<engine::BoxCollider>().set_size({size(rng), size(rng), size(rng)});
    }
}

void BM_Raycast(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    engine::World w;
    std::mt19937 rng(11);
    fill(w, count, rng);
    w.physics().sync();

    float side = 10.0f * std::sqrt(static_cast<float>(count));
    std::uniform_real_distribution<float> across(0.0f, side), angle(0.0f, 6.2831853f), tilt(-0.2f, 0.2f);
    std::vector<engine::Ray> rays(4096);
    for (auto& r : rays) {
        float a = angle(rng);
        r.origin = {across(rng), 2.0f, across(rng)};
        r.direction = glm::normalize(glm::vec3(std::cos(a), tilt(rng), std::sin(a)));
    }
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        auto hit = w.physics().raycast(rays[i++ % rays.size()], 50.0f);
        hits += hit.has_value();
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(std::max<std::size_t>(i, 1));
}
BENCHMARK(BM_Raycast)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
