// How long one durable save of a typical preference set takes (write, fsync,
// rename, folder fsync). Mostly waiting on the disk, so measured in real time.
#include "engine/prefs.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include <benchmark/benchmark.h>

namespace {

void BM_PrefsFlush20Keys(benchmark::State& state) {
    namespace fs = std::filesystem;
    const char* env = std::getenv("HV_TEST_TMP");
    fs::path dir = ((env && *env) ? fs::path(env) : fs::temp_directory_path()) /
                   ("prefs-bench-" + std::to_string(::getpid()));
    std::string problem;
    engine::PrefStore prefs(dir / "prefs.json", [&](const std::string& line, bool) { problem = line; });
    for (int i = 0; i < 10; ++i) {
        prefs.set_int("Int" + std::to_string(i), i * 1237 - 5000);
        prefs.set_float("Float" + std::to_string(i), 0.37f * static_cast<float>(i) + 0.01f);
    }
    for (auto _ : state) {
        if (!prefs.flush()) {
            state.SkipWithError(problem.c_str());
            break;
        }
    }
    state.counters["flushes/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_PrefsFlush20Keys)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
