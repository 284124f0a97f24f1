// hollow-visitor: plays the game headless from a script and reports what held.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "app/default_script.h"
#include "app/runner.h"
#include "scenes/scenes.h"

namespace {

// CLI11's own check prints its range in full; this one says it plainly.
std::string above_zero(std::string& s) {
    // strtod stops at the first character it cannot use, so anything left over, as in `12x`, is
    // refused; an empty text reads as 0 and fails the last test. CLI11 takes an empty answer as
    // valid.
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && d > 0 ? std::string() : "must be above 0, not " + s;
}
const CLI::Validator positive{above_zero, "POSITIVE"};

// Both bounds are allowed. The message spells them out, so it must change along with kMinFps and
// kMaxFps.
std::string frame_rate(std::string& s) {
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    bool fine = end && *end == '\0' && !s.empty() && d >= app::kMinFps && d <= app::kMaxFps;
    return fine ? std::string() : "must be from 1 to 1000 frames a second, not " + s;
}
const CLI::Validator fps_range{frame_rate, "1..1000"};

std::string seed_value(std::string& s) {
    // Digits alone, so no sign or space gets to stoull, and ten at most, so it cannot overflow:
    // 9999999999 still fits 64 bits and is then refused as above 4294967295.
    bool digits = !s.empty() && s.size() <= 10 && s.find_first_not_of("0123456789") == std::string::npos;
    return digits && std::stoull(s) <= UINT32_MAX ? std::string()
                                                 : "must be a whole number from 0 to 4294967295, not " + s;
}
const CLI::Validator seed_range{seed_value, "0..4294967295"};

// An empty text would later look like an option not given: script_file.empty() picks the bundled
// script.
std::string filled(std::string& s) { return s.empty() ? "must not be empty" : std::string(); }
const CLI::Validator not_empty{filled, ""};

// Reads a script whole from `fd` (a file, a pipe, a terminal); the empty
// string when it could, otherwise what went wrong.
std::string read_script(int fd, std::string& text) {
    struct stat st {};
    // A folder can be opened for reading and fails only at the read, so it is told apart first. If
    // fstat itself fails, the read below is left to find out.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) return "is a folder";
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal broke in before any data came, so the read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::error_code(errno, std::generic_category()).message();
        if (n == 0) return {};
        text.append(buf, static_cast<std::size_t>(n));
        // Tested after each chunk, so an endless pipe is cut off with at most one buffer, 65536
        // bytes, over the limit. A script of exactly kMaxScriptBytes is accepted.
        if (text.size() > app::kMaxScriptBytes)
            return "is larger than " + std::to_string(app::kMaxScriptBytes >> 20) + " MiB (" +
                   std::to_string(app::kMaxScriptBytes) + " bytes)";
    }
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Plays Hollow Visitor headless from a script of commands and expectations.", "hollow-visitor"};
    std::string script_file, data_dir, net = "lan";
    app::RunnerOptions opts;
    bool dump = false;

    cli.add_option("--script", script_file, "Script to play (- for standard input); the bundled first launch without it")
        ->type_name("FILE")
        ->check(not_empty);
    // Kept so that --no-ads can be tied to it: --no-ads without --scene is a usage error.
    auto* scene = cli.add_option("--scene", opts.scene, "Start in this scene instead of the launch scene (or the script's # scene:)")
                      ->type_name("NAME")
                      ->check(not_empty);
    bool no_ads = false;
    cli.add_flag("--no-ads", no_ads, "With --scene: start without the launch scene's ads object")->needs(scene);
    // default_str only fills in the help text. data_dir itself stays empty when the option is not
    // given, and is swapped for the default folder after parsing.
    auto* data = cli.add_option("--data-dir", data_dir, "Where prefs.json and other outputs live")
                     ->type_name("DIR")
                     ->default_str(app::default_data_dir().string())
                     ->check(not_empty);
    cli.add_flag("--fresh", opts.fresh, "Start from an empty store in a new temporary data folder")->excludes(data);
    // default_val, unlike default_str, also sets the variable, so opts.fps is 60 without the
    // option.
    cli.add_option("--fps", opts.fps, "Frames per second, 1 to 1000")
        ->type_name("N")
        ->default_val(60)
        ->check(fps_range);
    cli.add_option("--seed", opts.seed, "Seed of the game's randomness, 0 to 4294967295")
        ->type_name("N")
        ->default_val(0)
        ->check(seed_range);
    cli.add_option("--memory", opts.memory_mb, "The phone's memory in MB")
        ->type_name("MB")
        ->default_val(2048)
        ->check(positive);
    cli.add_option("--net", net, "Internet reachability at the start")
        ->default_val("lan")
        ->check(CLI::IsMember({"none", "carrier", "lan"}));
    cli.add_flag("--quiet", opts.quiet, "Print only failures, error lines and what dump prints");
    cli.add_flag("--all-lines", opts.all_lines, "Print every log line: no folding of a line repeated frame after frame");
    cli.add_option("--trace", opts.trace, "Write every log line, scene load and stand-in journal line to FILE as JSON lines")
        ->type_name("FILE")
        ->check(not_empty);
    auto* dump_flag = cli.add_flag("--dump", dump, "Print the start scene as built and exit");
    dump_flag->excludes(cli.get_option("--script"));
    cli.set_version_flag("--version", "hollow-visitor " HV_VERSION, "Print the version and exit");

    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // exit() prints the help, the version or the error. The first two give 0; any other code
        // becomes kBadScript, the same status as for a script that cannot be read.
        int code = cli.exit(e);
        return code == 0 ? 0 : app::kBadScript;
    }

    opts.ads_object = !no_ads;
    opts.net = net == "none" ? engine::Reachability::none
               : net == "carrier" ? engine::Reachability::carrier
                                  : engine::Reachability::lan;
    opts.data_dir = data_dir.empty() ? app::default_data_dir() : std::filesystem::path(data_dir);

    std::string text;
    std::string name;
    if (script_file.empty()) {
        text = std::string(app::default_script());
        name = app::default_script_name;
    } else if (script_file == "-") {
        name = "<stdin>";
        if (std::string why = read_script(STDIN_FILENO, text); !why.empty()) {
            std::cerr << "hollow-visitor: the script on standard input " << why << '\n';
            return app::kBadScript;
        }
    } else {
        name = script_file;
        int fd = ::open(script_file.c_str(), O_RDONLY | O_CLOEXEC);
        // errno is read right after open, before close could change it. read_script hands its
        // reason back as text, so the close below cannot disturb that either.
        std::string why = fd < 0 ? std::error_code(errno, std::generic_category()).message() : read_script(fd, text);
        if (fd >= 0) ::close(fd);
        if (!why.empty()) {
            std::cerr << "hollow-visitor: cannot read the script " << app::printable(script_file) << ": " << why << '\n';
            return app::kBadScript;
        }
    }

    app::Runner runner(opts, game::all_scenes(), std::cout, std::cerr);
    // --dump excludes --script, so the text here is the bundled script, and it is not played.
    if (dump) return runner.dump_scene();
    return runner.run(text, name);
}
