// One whole night of the gameplay scene, from its start to the reload into
// the next night (374 game seconds at 60 frames a second), with the launch
// scene's ads object present and nothing printed or kept of the log.  Reported as game seconds simulated per
// wall-clock second.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "common/scene_names.h"
#include "engine/engine.h"
#include "scenes/ads_object.h"
#include "scenes/scenes.h"

namespace {

void BM_WholeNight(benchmark::State& state) {
    double simulated = 0.0;
    for (auto _ : state) {
        engine::WorldOptions options;
        options.scenes = game::all_scenes();
        engine::World w(std::move(options));
        w.logbook().set_sink({});
        w.logbook().set_keep(false);
        game::build_ads_object(w);
        w.load_scene_now(game::scenes::HollowVisitor.name);
        // The day's end reloads the scene: that is the night's last frame.
        const std::uint64_t loads = w.scene_loads();
        constexpr std::uint64_t limit = 400 * 60;
        while (w.scene_loads() == loads && w.frame_count() < limit) w.frame();
        if (w.scene_loads() == loads) {
            state.SkipWithError("the night never ended");
            break;
        }
        simulated += w.time();
    }
    state.counters["game_s_per_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["night_s"] = benchmark::Counter(simulated / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_WholeNight)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
