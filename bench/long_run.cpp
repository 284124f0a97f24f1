// Memory over long runs: the peak memory of a run of 200 nights against one
// of 20, each played by the runner in a process of its own (the peak of a
// process only grows, so every run needs its own).  The script waits through
// each day's end; "checks each night" moves the log's cursor every night (the
// runner lets the older lines go), "checks at the end" looks back over the
// whole run at its end (every line must be kept).
//
// The program plays one run itself when called as
//   bench_long_run --play-nights N each|end
// and prints the peak resident memory of that process (VmHWM) in KiB.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "app/runner.h"
#include "scenes/scenes.h"

namespace {

// Nights from the start of the gameplay scene; each ends with a reload into
// the next ("New day begins! Day: 2" ends the first).
std::string nights_script(int nights, bool check_each_night) {
    std::string s = "# scene: HollowVisitor\n";
    for (int n = 2; n <= nights + 1; ++n) {
        std::string day = "\"New day begins! Day: " + std::to_string(n) + "\"";
        s += "wait-for-log " + day + " 400\n";
        if (check_each_night) s += "expect log \"Transitioning to Day\"\nexpect log " + day + "\n";
    }
    if (!check_each_night)
        for (int n = 2; n <= nights + 1; ++n) s += "expect log \"New day begins! Day: " + std::to_string(n) + "\"\n";
    return s;
}

// VmHWM of this process in KiB; 0 when it cannot be read.
long peak_kib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

int play_nights(int nights, bool check_each_night) {
    app::RunnerOptions options;
    options.fresh = true;  // with quiet: the folder goes after a run where all held
    options.quiet = true;
    std::ofstream nowhere;  // never opened: takes nothing
    app::Runner runner(options, game::all_scenes(), nowhere, std::cerr);
    int code = runner.run(nights_script(nights, check_each_night), "long_run.hvs");
    if (code != app::kAllHeld) return code;
    std::printf("%ld\n", peak_kib());
    return 0;
}

// Plays a run in a process of its own and returns its peak in KiB (0 on failure).
long peak_of_run(int nights, bool check_each_night) {
    std::array<char, 4096> self{};
    ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (n <= 0) return 0;
    std::string command = "'" + std::string(self.data(), static_cast<std::size_t>(n)) + "' --play-nights " +
                          std::to_string(nights) + (check_each_night ? " each" : " end");
    FILE* child = ::popen(command.c_str(), "r");
    if (!child) return 0;
    long kib = 0;
    if (std::fscanf(child, "%ld", &kib) != 1) kib = 0;
    return ::pclose(child) == 0 ? kib : 0;
}

void BM_LongRunPeakMemory(benchmark::State& state) {
    const bool each = state.range(0) == 1;
    long short_run = 0, long_run = 0;
    for (auto _ : state) {
        short_run = peak_of_run(20, each);
        long_run = peak_of_run(200, each);
        if (short_run == 0 || long_run == 0) {
            state.SkipWithError("a run failed or its peak memory could not be read");
            return;
        }
    }
    state.SetLabel(each ? "checks each night" : "checks at the end");
    state.counters["peak_20_nights_MiB"] = static_cast<double>(short_run) / 1024.0;
    state.counters["peak_200_nights_MiB"] = static_cast<double>(long_run) / 1024.0;
    state.counters["ratio_200_to_20"] = static_cast<double>(long_run) / static_cast<double>(short_run);
}
BENCHMARK(BM_LongRunPeakMemory)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--play-nights")
        return play_nights(std::atoi(argv[2]), std::string(argv[3]) == "each");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
