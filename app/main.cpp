// hollow-visitor: plays the game headless from a script and reports what held.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <CLI/CLI.hpp>

#include "app/default_script.h"
#include "app/runner.h"
#include "common/scene_names.h"
#include "scenes/scenes.h"

namespace {

// CLI11's own check prints its range in full; this one says it plainly.
std::string above_zero(std::string& s) {
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && d > 0 ? std::string() : "must be above 0, not " + s;
}
const CLI::Validator positive{above_zero, "POSITIVE"};

bool read_all(std::istream& in, std::string& text) {
    std::ostringstream buf;
    buf << in.rdbuf();
    text = buf.str();
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Plays Hollow Visitor headless from a script of commands and expectations.", "hollow-visitor"};
    std::string script_file, data_dir, net = "lan";
    app::RunnerOptions opts;
    bool dump = false;

    cli.add_option("--script", script_file, "Script to play (- for standard input); the bundled first night without it")
        ->type_name("FILE");
    cli.add_option("--scene", opts.scene, "Start in this scene instead of the launch scene")->type_name("NAME");
    bool no_ads = false;
    cli.add_flag("--no-ads", no_ads, "With --scene: start without the launch scene's ads object");
    auto* data = cli.add_option("--data-dir", data_dir, "Where prefs.json and other outputs live")
                     ->type_name("DIR")
                     ->default_str(app::default_data_dir().string());
    cli.add_flag("--fresh", opts.fresh, "Start from an empty store in a new temporary data folder")->excludes(data);
    cli.add_option("--fps", opts.fps, "Frames per second")
        ->type_name("N")
        ->default_val(60)
        ->check(positive);
    cli.add_option("--seed", opts.seed, "Seed of the game's randomness")->type_name("N")->default_val(0);
    cli.add_option("--memory", opts.memory_mb, "The phone's memory in MB")
        ->type_name("MB")
        ->default_val(2048)
        ->check(positive);
    cli.add_option("--net", net, "Internet reachability at the start")
        ->default_val("lan")
        ->check(CLI::IsMember({"none", "carrier", "lan"}));
    cli.add_flag("--quiet", opts.quiet, "Print only failures and error lines");
    cli.add_option("--trace", opts.trace, "Write every log line, scene load and stand-in journal line to FILE as JSON lines")
        ->type_name("FILE");
    auto* dump_flag = cli.add_flag("--dump", dump, "Print the start scene as built and exit");
    dump_flag->excludes(cli.get_option("--script"));

    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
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
        if (opts.scene.empty()) opts.scene = game::scenes::HollowVisitor.name;
    } else if (script_file == "-") {
        name = "<stdin>";
        if (!read_all(std::cin, text)) {
            std::cerr << "hollow-visitor: cannot read the script from standard input\n";
            return app::kBadScript;
        }
    } else {
        name = script_file;
        std::ifstream in(script_file, std::ios::binary);
        if (!in || !read_all(in, text)) {
            std::cerr << "hollow-visitor: cannot read the script " << script_file << '\n';
            return app::kBadScript;
        }
    }

    app::Runner runner(opts, game::all_scenes(), std::cout, std::cerr);
    if (dump) return runner.dump_scene();
    return runner.run(text, name);
}
