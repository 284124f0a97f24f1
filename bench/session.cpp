// The bundled first session (`make run`: consent, menu, intro, two nights,
// menu, quit) played in-process through the runner, against one night
// started in the gameplay scene through the runner (374 game seconds, from
// its start to the day's end), nothing printed.  Each reports simulated
// seconds (frames / 60) per wall-clock second; the session should cost no
// more than 1.5 times a night per simulated second.
#include <cstdint>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "app/default_script.h"
#include "app/runner.h"
#include "scenes/scenes.h"

namespace {

// Plays `script` from a fresh store; the simulated seconds, or -1 when an
// expectation failed.
double play(const std::string& script, const std::string& scene) {
    app::RunnerOptions o;
    o.fresh = true;
    o.quiet = true;
    o.scene = scene;
    std::ostringstream out, err;
    app::Runner runner(o, game::all_scenes(), out, err);
    if (runner.run(script, "bench.hvs") != app::kAllHeld) return -1.0;
    return static_cast<double>(runner.world()->frame_count()) / 60.0;
}

void report(benchmark::State& state, const std::string& script, const std::string& scene) {
    double simulated = 0.0;
    for (auto _ : state) {
        double s = play(script, scene);
        if (s < 0.0) {
            state.SkipWithError("the script failed");
            break;
        }
        simulated += s;
    }
    state.counters["sim_s_per_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["sim_s"] = benchmark::Counter(simulated / static_cast<double>(state.iterations()));
}

void BM_FirstSession(benchmark::State& state) { report(state, std::string(app::default_script()), ""); }
BENCHMARK(BM_FirstSession)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneNight(benchmark::State& state) {
    report(state, "expect scene HollowVisitor\nwait 374\nexpect scene HollowVisitor\n", "HollowVisitor");
}
BENCHMARK(BM_OneNight)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
