/*
 * Plays a parsed script against a newly built world and turns the outcome into an exit code. run()
 * resets the counters, open_world() settles the data folder, trace file and start scene before it
 * builds the world, and each command is then dispatched by its index in the verb table, from which
 * the parser's grammar is also made. Commands report through pass() and fail(), which let the
 * script go on, or script_error(), which makes the whole run a bad script. Log lines go to a
 * printer that folds repeats and, when a trace is open, to a file of one JSON object a line. Old
 * log and journal lines are dropped as the run goes, so marks count from the first line ever, not
 * from the first line still held.
 */
#include "app/runner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "app/near_miss.h"
#include "app/readouts.h"
#include "app/runner_text.h"
#include "engine/engine.h"
#include "scenes/ads_object.h"
#include "sdk/data_folder.h"
#include "sdk/journal.h"

// The runner's frame of work: the command table, setting up the world,
// printing, running a script and naming objects.  The commands themselves
// live in a file per group: commands_play.cpp (time, the player, the scene,
// the phone) and commands_expect.cpp (expectations).

namespace app {

using engine::GameObject;

// ---- the command table ----
//
// Every command a script may use: its form (checked when the script is read)
// and the member that carries it out.

struct Runner::Verb {
    Syntax syntax;
    // Called only for a script that was read without errors, since run() returns before the first
    // command otherwise.
    void (Runner::*run)(const Command&);
};

namespace {

// The parameters many commands share. The table in verbs() is built from them on first use, so
// verbs() must not be called while another file's globals are still being initialised.
const Param ObjArg{Shape::object, "OBJ"};
const Param ComponentArg{Shape::word, "COMPONENT"};
const Param FieldArg{Shape::word, "FIELD"};
const Param KeyArg{Shape::word, "KEY"};
const Param TextArg{Shape::text, "TEXT"};
Param num(std::string_view label) { return Param(Shape::number, label); }
// Bounded, unlike num(): look and move feed these numbers into the world, while the expect
// commands only compare theirs.
Param coordinate(std::string_view label) { return Param(Shape::number, label, kMaxCoordinate); }

// A check on the arguments together, returning an empty string when they are acceptable. The limit
// is spelled out in the second message, so a change to kMinDirection needs a change there too.
std::string nonzero_direction(const std::vector<Arg>& a) {
    if (a[0].number == 0.0 && a[1].number == 0.0 && a[2].number == 0.0) return "the direction must not be 0 0 0";
    if (std::hypot(a[0].number, a[1].number, a[2].number) < kMinDirection)
        return "the direction must be at least 1e-06 long";
    return {};
}

// Only int values are limited; a float passes as it is. 3.5 fails because its floor is 3, and
// 2147483648 fails because it is one past the largest 32-bit int. The floor test also refuses NaN,
// which equals nothing.
std::string pref_of_its_type(const std::vector<Arg>& a) {
    if (a[1].text != "int") return {};
    double v = a[2].number;
    if (v != std::floor(v) || v < -2147483648.0 || v > 2147483647.0)
        return "an int value must be a whole number that fits 32 bits, got " + a[2].text;
    return {};
}

// Runs while the script is being read, before open_world() has made a world, so it asks a default
// set of layers of its own. The message lists those of the 32 slots that have a name.
std::string known_layer(const std::vector<Arg>& a) {
    static const engine::Layers layers;
    if (layers.index(a[1].text) >= 0) return {};
    std::string known;
    for (int i = 0; i < 32; ++i)
        if (!layers.name(i).empty()) known += (known.empty() ? "" : ", ") + quote(layers.name(i));
    return "no layer named " + quote(a[1].text) + " (layers: " + known + ")";
}

}  // namespace

// A command holds its verb as an index into this table, and grammar() copies the syntaxes in the
// same order, so the two must stay in step. run() also compares the names of the four log and sdk
// checks as plain text; renaming one here without changing run() would let lines be forgotten too
// early.
const std::vector<Runner::Verb>& Runner::verbs() {
    static const std::vector<Verb> table = {
        {{"wait", {Param(Shape::seconds, "S")}}, &Runner::cmd_wait},
        {{"frames", {Param(Shape::count, "N", kMaxFrames)}}, &Runner::cmd_frames},
        {{"wait-for-log", {TextArg, Param(Shape::seconds, "S")}}, &Runner::cmd_wait_for_log},
        {{"press", {ObjArg}}, &Runner::cmd_press},
        {{"call", {ObjArg, Param(Shape::word, "METHOD"), Param(Shape::value, "ARG")}, 1}, &Runner::cmd_call},
        {{"slide", {ObjArg, num("VALUE")}}, &Runner::cmd_slide},
        {{"set", {ObjArg, ComponentArg, FieldArg, Param(Shape::value, "VALUE")}}, &Runner::cmd_set},
        {{"activate", {ObjArg}}, &Runner::cmd_activate},
        {{"deactivate", {ObjArg}}, &Runner::cmd_deactivate},
        {{"enable", {ObjArg, ComponentArg}}, &Runner::cmd_enable},
        {{"disable", {ObjArg, ComponentArg}}, &Runner::cmd_disable},
        {{"look-at", {ObjArg}}, &Runner::cmd_look_at},
        {{"look", {coordinate("X"), coordinate("Y"), coordinate("Z")}, 0, nonzero_direction}, &Runner::cmd_look},
        {{"go-to", {ObjArg}}, &Runner::cmd_go_to},
        {{"move", {coordinate("X"), coordinate("Y"), coordinate("Z")}}, &Runner::cmd_move},
        {{"touch", {Param(Shape::word, "NAME"), Param::choice("down|up")}}, &Runner::cmd_touch},
        {{"app", {Param::choice("pause|resume|focus|blur|quit")}}, &Runner::cmd_app},
        {{"net", {Param::choice("none|carrier|lan")}}, &Runner::cmd_net},
        {{"clock", {Param(Shape::forward, "+S")}}, &Runner::cmd_clock},
        {{"set-pref", {KeyArg, Param::choice("int|float"), num("V")}, 0, pref_of_its_type}, &Runner::cmd_set_pref},
        {{"dump", {}}, &Runner::cmd_dump},
        {{"expect shown", {ObjArg}}, &Runner::cmd_expect_shown},
        {{"expect hidden", {ObjArg}}, &Runner::cmd_expect_hidden},
        {{"expect text", {ObjArg, TextArg}}, &Runner::cmd_expect_text},
        {{"expect pref", {KeyArg, Param(Shape::pref_value, "V")}}, &Runner::cmd_expect_pref},
        {{"expect field", {ObjArg, ComponentArg, FieldArg, Param(Shape::value, "V")}}, &Runner::cmd_expect_field},
        {{"expect scene", {Param(Shape::word, "NAME")}}, &Runner::cmd_expect_scene},
        {{"expect timescale", {num("V")}}, &Runner::cmd_expect_timescale},
        {{"expect volume", {num("V")}}, &Runner::cmd_expect_volume},
        {{"expect fill", {ObjArg, num("V")}}, &Runner::cmd_expect_fill},
        {{"expect color", {ObjArg, num("R"), num("G"), num("B"), num("A")}}, &Runner::cmd_expect_color},
        {{"expect plays", {ObjArg, Param(Shape::count, "N")}}, &Runner::cmd_expect_plays},
        {{"expect animation", {ObjArg, Param(Shape::text, "NAME")}}, &Runner::cmd_expect_animation},
        {{"expect log", {TextArg}}, &Runner::cmd_expect_log},
        {{"expect no-log", {TextArg}}, &Runner::cmd_expect_no_log},
        {{"expect position", {ObjArg, num("X"), num("Y"), num("Z")}}, &Runner::cmd_expect_position},
        {{"expect rotation", {ObjArg, num("X"), num("Y"), num("Z")}}, &Runner::cmd_expect_rotation},
        {{"expect local-position", {ObjArg, num("X"), num("Y"), num("Z")}}, &Runner::cmd_expect_local_position},
        {{"expect local-rotation", {ObjArg, num("X"), num("Y"), num("Z")}}, &Runner::cmd_expect_local_rotation},
        {{"expect tag", {ObjArg, Param(Shape::text, "TAG")}}, &Runner::cmd_expect_tag},
        {{"expect layer", {ObjArg, Param(Shape::text, "LAYER")}, 0, known_layer}, &Runner::cmd_expect_layer},
        {{"expect enabled", {ObjArg, ComponentArg}}, &Runner::cmd_expect_enabled},
        {{"expect disabled", {ObjArg, ComponentArg}}, &Runner::cmd_expect_disabled},
        {{"expect gone", {ObjArg}}, &Runner::cmd_expect_gone},
        {{"expect exists", {ObjArg}}, &Runner::cmd_expect_exists},
        {{"expect clip", {ObjArg, Param(Shape::text, "NAME")}}, &Runner::cmd_expect_clip},
        {{"max-load", {Param::choice("banner|mrec|interstitial|rewarded|appopen"), Param(Shape::word, "fill|CODE"),
                       Param(Shape::seconds, "S")}, 1, check_max_load}, &Runner::cmd_max_load},
        {{"max-show", {Param::choice("watched|hidden-first|closed|clicked|display-failed|two-rewards"),
                       Param(Shape::word, "CODE")}, 1, check_max_show}, &Runner::cmd_max_show},
        {{"max-ready", {Param::choice("hold|release")}}, &Runner::cmd_max_ready},
        {{"max-revenue", {Param(Shape::amount, "USD", kMaxRevenue)}}, &Runner::cmd_max_revenue},
        {{"remote-set", {KeyArg, Param(Shape::value, "VALUE")}, 0, check_remote_set}, &Runner::cmd_remote_set},
        {{"remote-origin", {Param::choice("remote|cached|default")}}, &Runner::cmd_remote_origin},
        {{"remote-start-fail", {TextArg}}, &Runner::cmd_remote_fail_start},
        {{"remote-fetch", {Param::choice("hold|release")}}, &Runner::cmd_remote_fetch},
        {{"expect sdk", {TextArg}}, &Runner::cmd_expect_sdk},
        {{"expect no-sdk", {TextArg}}, &Runner::cmd_expect_no_sdk},
        {{"admob-adapter", {Param(Shape::word, "NAME"), Param::choice("ready|not-ready"), TextArg}, 1},
         &Runner::cmd_admob_adapter},
        {{"admob-load", {Param::choice("banner|interstitial|app-open"), Param::choice("filled|error|empty"), TextArg},
          1, check_admob_load},
         &Runner::cmd_admob_load},
        {{"admob-show", {Param::choice("closed|clicked|failed|paid"), TextArg, TextArg}, 2, check_admob_show},
         &Runner::cmd_admob_show},
        {{"admob-tap-banner", {}}, &Runner::cmd_admob_tap},
    };
    return table;
}

// Keeps the order of verbs(), because the position of a syntax here is the index run() later uses
// to find the member to call.
const Grammar& Runner::grammar() {
    static const Grammar g = [] {
        Grammar out;
        for (const Verb& v : verbs()) out.push_back(v.syntax);
        return out;
    }();
    return g;
}

// ---- text shared by the commands ----

// Floats match within the tolerance, relative for large numbers.
bool near(double seen, double expected, double tolerance) {
    // The scale comes from the expected value and never drops below 1. With a tolerance of 0.01,
    // an expected 0.5 allows a difference of 0.01 and an expected 200 allows 2. A NaN seen never
    // matches.
    return std::fabs(seen - expected) <= tolerance * std::max(1.0, std::fabs(expected));
}

std::string stamp(double t) {
    char buf[32];
    // Seconds padded to eight characters so that columns line up: 1.5 gives "[   1.500]".
    std::snprintf(buf, sizeof buf, "[%8.3f]", t);
    return buf;
}

// "an int", "a float", "a bool", "a text"
std::string a_kind(engine::ValueKind k) {
    return std::string(k == engine::ValueKind::integer ? "an " : "a ") + engine::kind_name(k);
}

// Narrowed to float first, so a number in a message has the same form as a float value of the
// engine.
std::string number_text(double d) { return engine::to_text(engine::Value{static_cast<float>(d)}); }

// A value as a script would write it: texts quoted.
std::string value_text(const engine::Value& v) {
    return engine::kind_of(v) == engine::ValueKind::text ? quote(std::get<std::string>(v)) : engine::to_text(v);
}

// The caller chooses what counts as a field: field() passes the readouts as well, so the list and
// the near-miss hint cover names that can only be read.
std::string no_field(const std::string& type, const std::string& name, const std::vector<std::string>& fields) {
    std::string list;
    for (const std::string& f : fields) list += (list.empty() ? "" : ", ") + f;
    return with_near_miss(type + " has no value field " + name + " (fields: " + (list.empty() ? "none" : list) + ")",
                          name, fields);
}

std::string names_of_components(const GameObject& o) {
    std::string s;
    for (auto& c : o.components()) {
        // A destroyed component can still be in the object's list; naming it would offer the
        // script something it cannot use.
        if (c->destroyed()) continue;
        if (!s.empty()) s += ", ";
        s += c->type().name;
    }
    return s.empty() ? "none" : s;
}


// ---- naming objects: helpers ----

namespace {

// The result has at least one part: "Menu/Play" gives "Menu" and "Play", "Play" gives itself, and
// an empty string gives one empty part. On the last round slash is npos, and substr cuts the
// oversized length to what is left.
std::vector<std::string> split_path(const std::string& s) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (true) {
        auto slash = s.find('/', at);
        parts.push_back(s.substr(at, slash - at));
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    return parts;
}

// True when the last names on the way from `o` up to its root are `parts`.
bool ends_with_path(const GameObject& o, const std::vector<std::string>& parts) {
    // Compares from the object upwards, so "Panel/Play" matches Canvas/Panel/Play but not
    // Canvas/Play. Running out of parents before the parts are used up is a mismatch.
    const GameObject* at = &o;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (!at || at->name() != *it) return false;
        at = at->parent();
    }
    return true;
}

// The last `n` names of o's path, joined by "/".
std::string suffix_path(const GameObject& o, std::size_t n) {
    // For A/B/C, n = 2 gives "B/C"; an n beyond the root gives the names up to the root and no
    // more.
    std::string s = o.name();
    const GameObject* at = o.parent();
    for (std::size_t i = 1; i < n && at; ++i, at = at->parent()) s = at->name() + "/" + s;
    return s;
}

std::size_t depth(const GameObject& o) {
    // A root object has depth 1, so depth() is also the number of names in the object's path.
    std::size_t d = 1;
    for (const GameObject* p = o.parent(); p; p = p->parent()) ++d;
    return d;
}

// For each of several objects of one name, the shortest path that names it alone.
std::string distinct_paths(const std::vector<GameObject*>& same) {
    std::string out;
    for (GameObject* o : same) {
        // The full path is the fallback when no suffix is unique, as with two siblings of one
        // name, or when the object is a root and the loop below never runs.
        std::string path = o->path();
        // Starts at two names because the objects share the last one. For Menu/Play and Shop/Play
        // the first round already tells them apart.
        for (std::size_t n = 2; n <= depth(*o); ++n) {
            std::string candidate = suffix_path(*o, n);
            std::size_t count = 0;
            for (GameObject* other : same)
                if (ends_with_path(*other, split_path(candidate))) ++count;
            // The count includes the object itself, so 1 means nothing else matches the candidate.
            if (count == 1) {
                path = candidate;
                break;
            }
        }
        if (!out.empty()) out += ", ";
        out += path;
    }
    return out;
}

}  // namespace

std::filesystem::path default_data_dir() {
    // A relative XDG_DATA_HOME is invalid and ignored, as the XDG base directory rules say.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg) / "hollow-visitor";
    // An empty HOME counts as unset, since it would otherwise give a path relative to the current
    // folder.
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "hollow-visitor";
    // Neither variable helped; open_world() refuses an empty data folder unless the run makes a
    // fresh one.
    return {};
}

// ---- setting up ----

Runner::Runner(RunnerOptions options, engine::SceneRegistry scenes, std::ostream& out, std::ostream& err)
    : options_(std::move(options)), scenes_(std::move(scenes)), out_(out), err_(err) {}

Runner::~Runner() = default;

namespace {

// Why the trace may not be written at `trace`: it would truncate the store, one
// of the store's own files, or a file of the stand-ins before they are read.
std::string trace_clash(const std::filesystem::path& trace, const std::filesystem::path& data_dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path store = data_dir / "prefs.json";
    // Resolves links and dots in the part of the path that exists and keeps the rest, so a trace
    // file that is not there yet can still be compared by folder and name.
    fs::path where = fs::weakly_canonical(fs::absolute(trace, ec), ec);
    fs::path dir = fs::weakly_canonical(fs::absolute(data_dir, ec), ec);
    // Matches any name that begins with prefs.json, so a neighbour such as prefs.json.tmp is
    // refused along with the store itself.
    bool ours = where.parent_path() == dir && where.filename().string().rfind("prefs.json", 0) == 0;
    // The names may differ while the file is the same, for instance through a hard link. When the
    // two cannot be compared, equivalent() gives false, and the comparison of names alone decides.
    if (ours || fs::equivalent(trace, store, ec))
        return "the trace file " + trace.string() + " would write over the store's own files in " + data_dir.string();
    for (const char* name : sdk::kDataFiles)
        if ((where.parent_path() == dir && where.filename() == name) || fs::equivalent(trace, data_dir / name, ec))
            return "the trace file " + trace.string() + " would write over " + name + " in " + data_dir.string();
    return {};
}

}  // namespace

// Everything that can be refused is refused before the world exists. A false return means the
// reason has been printed, and callers then end with kBadScript. Callers set start_scene_ and
// ads_object_ first, and script_ too when the scene name comes from a script's header.
bool Runner::open_world() {
    auto setup_error = [&](const std::string& what) {
        // Flushed before the error is written, so that the two streams keep their order when they
        // share a terminal.
        out_.flush();
        err_ << "hollow-visitor: " << printable(what) << '\n';
        err_.flush();
        // A fresh folder that was never used goes with the run.
        if (options_.fresh && !data_dir_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(data_dir_, ignored);
            data_dir_.clear();
        }
        return false;
    };

    // Written as "not within range" so that NaN, for which both comparisons are false, is refused
    // too. The message repeats the limits as text.
    if (!(options_.fps >= kMinFps && options_.fps <= kMaxFps))
        return setup_error("the frame rate must be from 1 to 1000 frames a second, not " + number_text(options_.fps));

    std::error_code ec;
    if (options_.fresh) {
        auto tmp = std::filesystem::temp_directory_path(ec);
        if (ec) tmp = "/tmp";
        std::string pattern = (tmp / "hollow-visitor-XXXXXX").string();
        // mkdtemp makes the folder and writes its real name over the X characters in place, so
        // pattern holds the final path only after this call.
        if (!mkdtemp(pattern.data())) return setup_error("cannot make a fresh data folder under " + tmp.string());
        data_dir_ = pattern;
        if (!options_.quiet) out_ << "fresh data folder: " << data_dir_.string() << '\n';
    } else {
        data_dir_ = options_.data_dir;
        if (data_dir_.empty()) return setup_error("no data folder: pass --data-dir (or set XDG_DATA_HOME or HOME)");
        // A folder that already exists is not an error here; ec is set only when it cannot be made
        // or reached.
        std::filesystem::create_directories(data_dir_, ec);
        if (ec) return setup_error("cannot make the data folder " + data_dir_.string() + ": " + ec.message());
    }

    if (!options_.trace.empty()) {
        // Has to come before the open below, which empties an existing file at once.
        if (std::string why = trace_clash(options_.trace, data_dir_); !why.empty()) return setup_error(why);
        trace_.open(options_.trace, std::ios::out | std::ios::trunc);
        if (!trace_) return setup_error("cannot write the trace file " + options_.trace.string());
    }

    // No name given means the scene at build index 0; otherwise the name has to be in the
    // registry.
    const engine::SceneEntry* start = start_scene_.empty() ? scenes_.by_index(0) : scenes_.by_name(start_scene_);
    if (!start) {
        std::string known;
        for (const std::string& name : scene_names()) known += (known.empty() ? "" : ", ") + name;
        std::string what = start_scene_.empty() ? std::string("no launch scene (build index 0)")
                                                : "no scene named \"" + start_scene_ + "\"";
        // The name came from the script's header, so the message points at that line. dump_scene()
        // never gets here, because its start scene is the option itself, and so it needs no
        // script_.
        if (!start_scene_.empty() && options_.scene.empty())
            what = script_->file + ":" + std::to_string(script_->scene_line) + ": " + what;
        what += " in the build (" + (known.empty() ? std::string("none") : known) + ")";
        return setup_error(start_scene_.empty() ? what : with_near_miss(what, start_scene_, scene_names()));
    }

    engine::WorldOptions wo;
    wo.fps = options_.fps;
    wo.seed = options_.seed;
    // The same name that trace_clash() guards; the two must change together.
    wo.prefs_file = data_dir_ / "prefs.json";
    wo.scenes = scenes_;
    world_ = std::make_unique<engine::World>(std::move(wo));
    // Lines written while the store loaded came before the printer was in place.
    for (const engine::LogLine& line : world_->logbook().lines()) on_log(line);
    // Set after the replay above, so that each early line is handled once. These callbacks hold
    // this, so the Runner must stay where it is for as long as the world can call them.
    world_->logbook().set_sink([this](const engine::LogLine& line) { on_log(line); });
    world_->on_scene_loaded([this](const std::string& name) { on_scene(name); });
    world_->device().reachability = options_.net;
    world_->device().system_memory_mb = options_.memory_mb;
    // Comes before options_.prepare and the first scene, so that the data folder is known and
    // journal lines are traced by the time game code runs.
    open_sdk();
    if (options_.prepare) options_.prepare(*world_);
    // Added only when the run starts somewhere other than build index 0, and before the load, so
    // that it is already in the world when the start scene's objects arrive.
    if (ads_object_ && start->index != 0) game::build_ads_object(*world_);
    world_->load_scene_now(start->name);
    return true;
}

// ---- printing and tracing ----

void Runner::print_line(const engine::LogLine& line) {
    // Errors are shown even in a quiet run and are never folded. The open fold is closed first, so
    // its repeats appear before the error.
    if (line.error) {
        end_fold();
        out_.flush();
        err_ << stamp(line.unscaled_time) << " ERROR: " << printable(line.text) << '\n';
        err_.flush();
        return;
    }
    if (options_.quiet) return;
    // A repeat must come exactly one frame after the last one. The same text on frames 10, 11 and
    // 12 is printed once and counted twice more; a second copy within frame 10, or one on frame
    // 14, starts afresh.
    if (!options_.all_lines && fold_.open && line.frame == fold_.frame + 1 && line.text == fold_.text) {
        fold_.frame = line.frame;
        fold_.time = line.unscaled_time;
        ++fold_.repeats;
        return;
    }
    end_fold();
    out_ << stamp(line.unscaled_time) << ' ' << printable(line.text) << '\n';
    // The line is already printed, so the fold opens with no repeats and end_fold() adds nothing
    // unless more follow.
    fold_ = {line.text, line.frame, line.unscaled_time, 0, true};
}

void Runner::end_fold() {
    // A single repeat is printed as an ordinary line, since a summary would be no shorter. With
    // more, the stamp is the time of the last one.
    if (fold_.open && fold_.repeats == 1)
        out_ << stamp(fold_.time) << ' ' << printable(fold_.text) << '\n';
    else if (fold_.open && fold_.repeats > 1)
        out_ << stamp(fold_.time) << " (repeated " << fold_.repeats << " more times, once a frame, until here)\n";
    fold_ = {};
}

void Runner::on_log(const engine::LogLine& line) {
    print_line(line);
    // The trace gets each line, including those the printer hides because the run is quiet or the
    // line was folded.
    if (trace_.is_open()) {
        nlohmann::json j = {{"t", line.unscaled_time},
                            {"game", line.game_time},
                            {"frame", line.frame},
                            {"kind", line.error ? "error" : "log"},
                            {"text", line.text}};
        // An indent of -1 keeps the object on one line. Text that is not valid UTF-8 gets
        // replacement characters; the default handler would throw from inside the log's sink.
        trace_ << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    }
}

void Runner::open_sdk() {
    // Set whether or not there is a trace; only the journal's listener depends on one.
    sdk::DataFolder::of(*world_).path = data_dir_;
    if (!trace_.is_open()) return;
    sdk::Journal::of(*world_).set_listener([this](const std::string& line) {
        nlohmann::json j = {{"t", world_->unscaled_time()},
                            {"game", world_->time()},
                            {"frame", world_->frame_count()},
                            {"kind", "sdk"},
                            {"text", line}};
        trace_ << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    });
}

void Runner::on_scene(const std::string& name) {
    if (!trace_.is_open()) return;
    nlohmann::json j = {{"t", world_->unscaled_time()},
                        {"game", world_->time()},
                        {"frame", world_->frame_count()},
                        {"kind", "scene"},
                        {"scene", name}};
    trace_ << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

void Runner::pass() { ++passed_; }

// Counts the failure and lets the script go on, so one run can report several. It reads script_,
// so it may be called only while run() is at work.
void Runner::fail(const Command& cmd, const std::string& seen) {
    ++failed_;
    end_fold();
    out_.flush();
    err_ << printable(script_->file + ':' + std::to_string(cmd.line) + ": " + cmd.source + ": " + seen) << '\n';
    err_.flush();
}

void Runner::script_error(const Command& cmd, const std::string& what) {
    // run() keeps kBadScript as its result once this is set, whatever passed before, and the
    // closing summary names this line.
    bad_ = true;
    stopped_at_ = cmd.line;
    end_fold();
    out_.flush();
    err_ << printable(script_->file + ':' + std::to_string(cmd.line) + ": " + cmd.source + ": " + what) << '\n';
    err_.flush();
}

// ---- running ----

int Runner::run(std::string_view text, const std::string& file) {
    // Must live until the inner run() returns, because script_ points at it for the messages.
    Script script = parse_script(text, file, grammar());
    return run(script);
}

int Runner::run(const Script& script) {
    script_ = &script;
    passed_ = failed_ = 0;
    stop_ = bad_ = false;
    stopped_at_ = 0;
    fold_ = {};
    log_mark_ = sdk_mark_ = 0;
    last_log_.reset();
    last_sdk_.reset();
    // One past the index of the last command that looks at the log or the journal, or 0 when there
    // is none. If the last "expect log" is command 6, log_checks_end_ is 7. forget_old_lines()
    // uses these to tell when nothing needs the lines any more.
    log_checks_end_ = sdk_checks_end_ = 0;
    for (std::size_t i = 0; i < script.commands.size(); ++i) {
        const std::string& name = script.commands[i].name;
        if (name == "expect log" || name == "expect no-log") log_checks_end_ = i + 1;
        if (name == "expect sdk" || name == "expect no-sdk") sdk_checks_end_ = i + 1;
    }
    // Every reading error is printed in one go, before a data folder or a world is made.
    if (!script.errors.empty()) {
        out_.flush();
        for (const ScriptError& e : script.errors) err_ << format_error(script, e) << '\n';
        err_.flush();
        return kBadScript;
    }
    // The command line's start wins over the script's header.
    start_scene_ = options_.scene.empty() ? script.scene : options_.scene;
    // The script's wish for no ads object counts only when the command line names no scene; the
    // option alone can still turn the object off.
    ads_object_ = options_.ads_object && (!options_.scene.empty() || !script.no_ads);
    if (!open_world()) return kBadScript;

    // at_ is a member because forget_old_lines(), which also runs between frames inside a command,
    // has to know which commands are still to come.
    for (at_ = 0; at_ < script.commands.size(); ++at_) {
        const Command& cmd = script.commands[at_];
        (this->*verbs()[cmd.verb].run)(cmd);
        forget_old_lines();
        // The game asked to quit (a quit button): the phone runs the quitting calls.
        if (!stopped() && world_->device().quit_requested) {
            world_->app_quit();
            stop_ = true;
        }
        if (stopped()) break;
    }
    // Stays the result when a script error stopped the run; such a run also skips the orderly quit
    // below.
    int code = kBadScript;
    if (!bad_) {
        // Skipped when a quit was requested, so that the quitting calls made in the loop above are
        // not made twice.
        if (!world_->device().quit_requested) world_->app_quit();  // an orderly end flushes the store
        code = failed_ ? kFailed : kAllHeld;
    }
    end_fold();
    if (!options_.quiet) {
        out_ << passed_ << " passed, " << failed_ << " failed";
        if (bad_) out_ << " (the run stopped at " << printable(script.file) << ':' << stopped_at_ << ")";
        out_ << '\n';
    }
    // A trace that could not be written in full overrides even a run in which all expectations
    // held.
    if (!trace_written()) code = kBadScript;
    out_.flush();
    tidy_fresh_folder();
    return code;
}

int Runner::dump_scene() {
    start_scene_ = options_.scene;
    ads_object_ = options_.ads_object;
    if (!open_world()) return kBadScript;
    // Lines logged during loading may still be folded; their repeats belong above the dump.
    end_fold();
    print_dump();
    out_.flush();
    int code = trace_written() ? kAllHeld : kBadScript;
    tidy_fresh_folder();
    return code;
}

bool Runner::trace_written() {
    if (!trace_.is_open()) return true;
    // A failed write leaves the stream in its error state, so this one flush and test also covers
    // the writes made earlier in the run.
    trace_.flush();
    if (trace_) return true;
    out_.flush();
    err_ << "hollow-visitor: could not write the trace file " << printable(options_.trace.string()) << '\n';
    err_.flush();
    return false;
}

// A quiet fresh run told nobody where its folder is: it goes, unless an
// expectation failed, and then the failures say where to look.
void Runner::tidy_fresh_folder() {
    // Only a folder made for this run is ever removed, never one given by --data-dir. A run that
    // is not quiet has printed the path and leaves the folder in place.
    if (!options_.fresh || !options_.quiet || data_dir_.empty()) return;
    if (failed_ > 0) {
        err_ << "hollow-visitor: the fresh data folder is kept: " << data_dir_.string() << '\n';
        err_.flush();
        return;
    }
    std::error_code ec;
    std::filesystem::remove_all(data_dir_, ec);
}

void Runner::run_frames(std::uint64_t n) {
    // Stops before the next frame once the game has asked to quit, and leaves the quitting calls
    // to run().
    for (std::uint64_t i = 0; i < n && !world_->device().quit_requested; ++i) {
        world_->frame();
        // Done after each frame, since a single long wait can log more than the rest of the
        // script.
        forget_old_lines();
    }
}

namespace {

// Lines kept before the earliest one a later command can look at (for the
// "only before it" of expect log), and how many go at once.
constexpr std::size_t kHistoryLines = 1000;
constexpr std::size_t kForgetAtOnce = 1000;

// `book` is the log or the journal; `needed` counts from its first line ever.
template <class Book>
void forget_before(Book& book, std::size_t needed) {
    // Clamped to the lines still held, so a mark that points at forgotten lines cannot make the
    // unsigned subtractions below wrap round.
    needed = std::clamp(needed, book.first(), book.first() + book.lines().size());
    // With 2500 lines from position 0 and none needed, keep_from is 2500 - 1000 = 1500, so 1500
    // lines go. With 1900 lines it is 900, below the batch size, and nothing goes yet.
    std::size_t keep_from = needed - std::min(needed - book.first(), kHistoryLines);
    if (keep_from - book.first() >= kForgetAtOnce) book.forget(keep_from - book.first());
}

}  // namespace

void Runner::forget_old_lines() {
    engine::Log& log = world_->logbook();
    // While a later command still checks the log, the lines from log_mark_ on are needed.
    // Otherwise the position past the last line is passed, meaning none are, and only the history
    // margin stays.
    forget_before(log, at_ + 1 < log_checks_end_ ? log_mark_ : log.first() + log.lines().size());
    sdk::Journal& journal = sdk::Journal::of(*world_);
    forget_before(journal, at_ + 1 < sdk_checks_end_ ? sdk_mark_ : journal.first() + journal.lines().size());
}

// ---- naming objects ----

std::vector<GameObject*> Runner::objects_named(const std::string& name) const {
    std::vector<std::string> parts = split_path(name);
    std::vector<GameObject*> found;
    for (GameObject* o : world_->objects())
        if (ends_with_path(*o, parts)) found.push_back(o);
    return found;
}

// Exactly one object must match. None or several is a script error, already reported when nullptr
// comes back, so a caller only has to return.
GameObject* Runner::object(const Command& cmd, std::size_t arg) {
    const std::string& name = cmd.args[arg].text;
    std::vector<GameObject*> found = objects_named(name);
    if (found.size() == 1) return found.front();
    if (found.empty())
        script_error(cmd, with_near_miss("no object named " + name, name, object_names(split_path(name).size())));
    else
        script_error(cmd, "ambiguous: " + std::to_string(found.size()) + " objects named " + name +
                              " (use a path: " + distinct_paths(found) + ")");
    return nullptr;
}

// The last `n` names of the path of every object, each once.
std::vector<std::string> Runner::object_names(std::size_t n) const {
    // object() passes the number of parts the script wrote, so the hints have the same form: a
    // mistyped "Menu/Pley" is compared with two-part names. Objects with fewer names above them
    // are left out.
    std::vector<std::string> names;
    for (GameObject* o : world_->objects())
        if (!o->destroyed() && depth(*o) >= n) names.push_back(suffix_path(*o, n));
    // Sorted first because unique() removes only neighbouring duplicates.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::vector<std::string> Runner::scene_names() const {
    std::vector<std::string> names;
    for (auto& s : scenes_.all()) names.push_back(s.name);
    return names;
}

engine::Component* Runner::component(const Command& cmd, GameObject& obj, std::size_t arg) {
    const std::string& type = cmd.args[arg].text;
    // The first answer is the engine's; the list below is built only for the error message. As
    // with object(), nullptr means a script error has been reported.
    if (auto* c = obj.get_by_type_name(type)) return c;
    std::vector<std::string> has;
    for (auto& c : obj.components())
        if (!c->destroyed()) has.push_back(c->type().name);
    script_error(cmd, with_near_miss(obj.path() + " has no component " + type + " (it has: " + names_of_components(obj) + ")",
                                     type, has));
    return nullptr;
}

const engine::FieldInfo* Runner::field(const Command& cmd, engine::Component& c, std::size_t arg) {
    const std::string& name = cmd.args[arg].text;
    // A real field wins over a readout of the same name. A readout gets its own message, because
    // the name is right and only the setting of it is refused.
    if (auto* f = c.type().field(name)) return f;
    if (find_readout(readouts_of(c), name)) {
        script_error(cmd, c.type().name + "." + name + " can be read, not set");
        return nullptr;
    }
    std::vector<std::string> names;
    for (auto& f : c.type().fields) names.push_back(f.name);
    for (auto& r : readouts_of(c)) names.push_back(r.name);
    script_error(cmd, no_field(c.type().name, name, names));
    return nullptr;
}

// An active object tagged Player is preferred, and the first inactive one found is the fallback.
// Having none counts as a failed expectation, not a script error, so the script goes on and the
// caller must handle nullptr.
GameObject* Runner::player(const Command& cmd) {
    GameObject* any = nullptr;
    for (GameObject* o : world_->objects()) {
        if (!o->compare_tag("Player")) continue;
        if (o->active_in_scene()) return o;
        if (!any) any = o;
    }
    if (!any) fail(cmd, "no object is tagged Player");
    return any;
}

// Takes the expected value first, while near() takes the seen one first; both are doubles, so the
// compiler would not notice a swap, and near() scales its tolerance by the expected one.
void Runner::check_near(const Command& cmd, double expected, double seen) {
    if (near(seen, expected))
        pass();
    else
        fail(cmd, "saw " + number_text(seen));
}

}  // namespace app
