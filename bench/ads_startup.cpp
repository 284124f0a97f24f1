// The ads object's start-up until every mediation format has loaded, then
// one rewarded round trip (request to reward), on the default stand-ins.
// Reported in frames and wall-clock time.
#include <algorithm>
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "ads/ads_manager.h"
#include "engine/engine.h"
#include "scenes/ads_object.h"
#include "sdk/journal.h"

namespace {

// Every mediation format's first "loaded" event has been raised.
bool all_loaded(engine::World& w) {
    int loaded = 0;
    for (const char* f : {"banner", "mrec", "interstitial", "rewarded", "appopen"})
        loaded += std::any_of(sdk::Journal::of(w).lines().begin(), sdk::Journal::of(w).lines().end(),
                              [&](const std::string& l) {
                                  return l.starts_with(std::string("max: event ") + f + " ") && l.ends_with(" loaded");
                              });
    return loaded == 5;
}

void BM_AdsStartUpAndRewardedRoundTrip(benchmark::State& state) {
    std::uint64_t start_frames = 0, reward_frames = 0;
    for (auto _ : state) {
        engine::World w;
        w.logbook().set_sink({});
        w.logbook().set_keep(false);
        game::build_ads_object(w);
        while (!all_loaded(w) && w.frame_count() < 600) w.frame();
        start_frames = w.frame_count();
        int granted = 0;
        game::Ads_Manager::instance->ShowRewardedVideo([&] { ++granted; });
        while (granted == 0 && w.frame_count() < start_frames + 600) w.frame();
        reward_frames = w.frame_count() - start_frames;
        if (granted == 0) state.SkipWithError("no reward");
    }
    state.counters["startup_frames"] = benchmark::Counter(static_cast<double>(start_frames));
    state.counters["reward_frames"] = benchmark::Counter(static_cast<double>(reward_frames));
}
BENCHMARK(BM_AdsStartUpAndRewardedRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
