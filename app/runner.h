#pragma once
// The runner: builds a world from the game's scenes, plays a script against
// it and reports what held.  Usable in-process: everything it prints goes to
// the two streams it is given.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/script.h"
#include "engine/world.h"

namespace app {

// Exit codes of a run.
inline constexpr int kAllHeld = 0;
inline constexpr int kFailed = 1;
inline constexpr int kBadScript = 2;

// The frame rates a run may use.
inline constexpr float kMinFps = 1.0f;
inline constexpr float kMaxFps = 1000.0f;

struct RunnerOptions {
    std::string scene;                // empty: the launch scene (build index 0)
    std::filesystem::path data_dir;   // where prefs.json lives; ignored with `fresh`
    bool fresh = false;               // a new, empty data folder under $TMPDIR (with
                                      // `quiet`, removed after a run where all held)
    float fps = 60.0f;                // kMinFps to kMaxFps
    std::uint32_t seed = 0;
    int memory_mb = 2048;
    engine::Reachability net = engine::Reachability::lan;
    bool quiet = false;               // only failures, error lines and dumps
    bool all_lines = false;           // no folding of a line repeated frame after frame
    std::filesystem::path trace;      // empty: no trace file
    bool ads_object = true;           // a run that starts elsewhere first builds
                                      // the launch scene's ads object
    std::function<void(engine::World&)> prepare;  // called with the new world before its
                                                  // first scene loads (tests reach in)
};

// $XDG_DATA_HOME/hollow-visitor (when XDG_DATA_HOME is an absolute path),
// else ~/.local/share/hollow-visitor; empty when neither applies.
std::filesystem::path default_data_dir();

class Runner {
public:
    // `out` takes the log and the summary; `err` the failures, script errors
    // and error-level log lines.
    Runner(RunnerOptions options, engine::SceneRegistry scenes, std::ostream& out, std::ostream& err);
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // The commands scripts may use, in the form the parser checks.
    static const Grammar& grammar();

    // Reads and plays a script; returns the exit code.
    int run(std::string_view text, const std::string& file);
    int run(const Script& script);
    // Builds the start scene, prints it (as `dump` does) and stops.
    int dump_scene();

    // The world of the last run (tests look inside it afterwards).
    engine::World* world() { return world_.get(); }
    const std::filesystem::path& data_dir() const { return data_dir_; }
    int passed() const { return passed_; }
    int failed() const { return failed_; }

private:
    struct Verb;
    static const std::vector<Verb>& verbs();

    // Set-up shared by run() and dump_scene(); false after printing why.
    bool open_world();
    void on_log(const engine::LogLine& line);
    void on_scene(const std::string& name);
    void print_line(const engine::LogLine& line);
    // Prints what the fold of a repeated line holds back; called before
    // anything else is printed.
    void end_fold();
    void tidy_fresh_folder();
    // Flushes the trace; false after saying so when it could not be written.
    bool trace_written();

    // Outcomes of a command.
    void pass();
    void fail(const Command& cmd, const std::string& seen);
    void script_error(const Command& cmd, const std::string& what);
    bool stopped() const { return stop_ || bad_; }

    // Objects named by scripts.
    std::vector<engine::GameObject*> objects_named(const std::string& name) const;
    // For near misses: the last `n` names of every object's path; the scenes of the build.
    std::vector<std::string> object_names(std::size_t n) const;
    std::vector<std::string> scene_names() const;
    engine::GameObject* object(const Command& cmd, std::size_t arg);
    engine::Component* component(const Command& cmd, engine::GameObject& obj, std::size_t arg);
    const engine::FieldInfo* field(const Command& cmd, engine::Component& c, std::size_t arg);
    // The value field named by the arguments COMPONENT FIELD from `arg` on:
    // a described field, a readout, or one of the pseudo-component
    // "Transform"; empty after a script error.
    std::optional<engine::Value> field_value(const Command& cmd, engine::GameObject& obj, std::size_t arg,
                                             engine::ValueKind& kind);
    // The part of type T on obj; a failure naming `what` when it has none.
    template <class T>
    T* part(const Command& cmd, engine::GameObject& obj, const char* what) {
        if (T* t = obj.get<T>()) return t;
        fail(cmd, obj.path() + " has no " + what);
        return nullptr;
    }
    engine::GameObject* player(const Command& cmd);
    void run_frames(std::uint64_t n);
    // Lets go of the log and journal lines that no later command can look at
    // (those before the cursors of expect log and expect sdk, or all when no
    // such command follows), but for a short history that their messages name.
    void forget_old_lines();
    void print_dump();
    void check_near(const Command& cmd, double expected, double seen);
    // X Y Z from args[1..3] against a position or Euler angles.
    void check_position(const Command& cmd, const glm::vec3& seen);
    void check_rotation(const Command& cmd, const glm::quat& seen);

    // The commands, one member each (see the table in runner.cpp); they live
    // in a file per group (commands_*.cpp).
    void cmd_wait(const Command& c);
    void cmd_frames(const Command& c);
    void cmd_wait_for_log(const Command& c);
    void cmd_press(const Command& c);
    void cmd_call(const Command& c);
    void cmd_slide(const Command& c);
    void cmd_set(const Command& c);
    void cmd_activate(const Command& c);
    void cmd_deactivate(const Command& c);
    void cmd_enable(const Command& c);
    void cmd_disable(const Command& c);
    void cmd_look_at(const Command& c);
    void cmd_look(const Command& c);
    void cmd_go_to(const Command& c);
    void cmd_move(const Command& c);
    void cmd_touch(const Command& c);
    void cmd_app(const Command& c);
    void cmd_net(const Command& c);
    void cmd_clock(const Command& c);
    void cmd_set_pref(const Command& c);
    void cmd_dump(const Command& c);
    void cmd_expect_shown(const Command& c);
    void cmd_expect_hidden(const Command& c);
    void cmd_expect_text(const Command& c);
    void cmd_expect_pref(const Command& c);
    void cmd_expect_field(const Command& c);
    void cmd_expect_scene(const Command& c);
    void cmd_expect_timescale(const Command& c);
    void cmd_expect_volume(const Command& c);
    void cmd_expect_fill(const Command& c);
    void cmd_expect_color(const Command& c);
    void cmd_expect_plays(const Command& c);
    void cmd_expect_animation(const Command& c);
    void cmd_expect_log(const Command& c);
    void cmd_expect_no_log(const Command& c);
    void cmd_expect_position(const Command& c);
    void cmd_expect_rotation(const Command& c);
    void cmd_expect_local_position(const Command& c);
    void cmd_expect_local_rotation(const Command& c);
    void cmd_expect_tag(const Command& c);
    void cmd_expect_layer(const Command& c);
    void cmd_expect_enabled(const Command& c);
    void cmd_expect_disabled(const Command& c);
    void cmd_expect_gone(const Command& c);
    void cmd_expect_exists(const Command& c);
    void cmd_expect_clip(const Command& c);
    // The platform stand-ins (commands_sdk.cpp).
    void cmd_max_load(const Command& c);
    void cmd_max_show(const Command& c);
    void cmd_max_ready(const Command& c);
    void cmd_max_revenue(const Command& c);
    void cmd_remote_set(const Command& c);
    void cmd_remote_origin(const Command& c);
    void cmd_remote_fail_start(const Command& c);
    void cmd_remote_fetch(const Command& c);
    void cmd_expect_sdk(const Command& c);
    void cmd_expect_no_sdk(const Command& c);
    static std::string check_max_load(const std::vector<Arg>& a);
    static std::string check_max_show(const std::vector<Arg>& a);
    static std::string check_remote_set(const std::vector<Arg>& a);
    // The ads object of the launch scene, for a run that starts elsewhere,
    // and the stand-ins' data folder and trace.
    void open_sdk();
    // The second ad network's stand-in (commands_admob.cpp).
    void cmd_admob_adapter(const Command& c);
    void cmd_admob_load(const Command& c);
    void cmd_admob_show(const Command& c);
    void cmd_admob_tap(const Command& c);
    static std::string check_admob_load(const std::vector<Arg>& a);
    static std::string check_admob_show(const std::vector<Arg>& a);

    RunnerOptions options_;
    engine::SceneRegistry scenes_;
    std::string start_scene_;  // the command line's or the script's; empty: the launch scene
    bool ads_object_ = true;
    std::ostream& out_;
    std::ostream& err_;
    std::filesystem::path data_dir_;
    std::ofstream trace_;
    // The console folds a line written again in each next frame into its
    // first showing and one line that counts the repeats.
    struct Fold {
        std::string text;
        std::uint64_t frame = 0;  // of the last repeat
        double time = 0.0;
        std::uint64_t repeats = 0;
        bool open = false;
    } fold_;
    std::unique_ptr<engine::World> world_;
    const Script* script_ = nullptr;

    int passed_ = 0;
    int failed_ = 0;
    bool stop_ = false;  // app quit: the remaining lines do not run
    bool bad_ = false;   // a script error: the run ends with kBadScript
    int stopped_at_ = 0; // the line of that error
    // Cursors count lines from the first ever written (forgotten ones too).
    std::size_t log_mark_ = 0;  // where the next `expect log` starts looking
    std::size_t sdk_mark_ = 0;  // where the next `expect sdk` starts looking
    std::optional<engine::LogLine> last_log_;  // what the last `expect log` matched
    std::optional<std::string> last_sdk_;      // what the last `expect sdk` matched
    std::size_t at_ = 0;              // the command running
    std::size_t log_checks_end_ = 0;  // one past the last `expect log`/`no-log` (0: none)
    std::size_t sdk_checks_end_ = 0;  // one past the last `expect sdk`/`no-sdk`
};

}  // namespace app
