#pragma once
// Runner scripts: one command a line, `#` starts a comment, blanks separate
// arguments, and an argument in double quotes may hold blanks; inside it a
// backslash escapes only a quote or a backslash.  The whole script is read
// and checked against the runner's grammar before anything runs.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/value.h"

namespace app {

// What a script may ask for, checked when it is read: every command ends, and
// every number fits where it goes.
inline constexpr std::size_t kMaxScriptBytes = std::size_t{4} << 20;  // a whole script
inline constexpr double kMaxSeconds = 3600;       // wait, wait-for-log
inline constexpr double kMaxFrames = 3'600'000;   // frames (a wait at the highest frame rate too)
inline constexpr double kMaxClockMove = 1e9;      // clock +S (about 31 years)
inline constexpr double kMaxCoordinate = 1e6;     // move, look
inline constexpr double kMinDirection = 1e-6;     // the shortest direction look takes
inline constexpr double kMaxRevenue = 1e6;        // max-revenue USD: far above any one ad's revenue

// What an argument must look like.
enum class Shape {
    number,     // a decimal number: 2, -0.5, 1e3
    seconds,    // a number >= 0
    amount,     // a sum of money >= 0 (its limit given by the Param)
    count,      // a whole number >= 0
    forward,    // seconds to move a clock forward: +S or S, S >= 0
    object,     // an object's name or a Parent/Child path (a word or quoted)
    word,       // a name: a component, field, method, key, scene or control
    text,       // any text: a word or quoted
    value,      // true, false, a number or quoted text (kept as engine::Value)
    choice,     // one of the words listed in Param::choices, "a|b|c"
    pref_value  // a number, or the word `missing`
};

struct Param {
    // `most`: the largest magnitude a numeric argument may have (0: the shape's own
    // bound: kMaxSeconds for seconds, kMaxClockMove for forward, the 32-bit limit
    // for count, the float range otherwise).
    Param(Shape s, std::string_view l, double most = 0) : shape(s), label(l), max(most > 0 ? most : bound_of(s)) {}
    // One of the words of `words` ("a|b|c"), which also names it in messages.
    static Param choice(std::string_view words) {
        Param p(Shape::choice, words);
        p.choices = words;
        return p;
    }
    static double bound_of(Shape s) {
        switch (s) {
            case Shape::seconds: return kMaxSeconds;
            case Shape::forward: return kMaxClockMove;
            case Shape::count: return std::numeric_limits<std::int32_t>::max();
            default: return std::numeric_limits<float>::max();
        }
    }
    Shape shape;
    std::string_view label;    // for messages: "S", "OBJ", "TEXT"
    std::string_view choices;  // for Shape::choice
    double max;                // for the numeric shapes
};

struct Arg;

// One command's form: its name (one word, or two such as "expect text"),
// its parameters, how many trailing ones may be left out, and an optional
// check across the arguments that returns what is wrong (empty when fine).
struct Syntax {
    using Check = std::string (*)(const std::vector<Arg>& args);
    Syntax(std::string_view n, std::vector<Param> p, std::size_t opt = 0, Check c = nullptr)
        : name(n), params(std::move(p)), optional(opt), check(c) {}
    std::string_view name;
    std::vector<Param> params;
    std::size_t optional = 0;
    Check check = nullptr;
};
using Grammar = std::vector<Syntax>;

struct Arg {
    std::string text;     // as written, quotes and escapes removed
    bool quoted = false;
    double number = 0.0;  // number, count, forward, pref_value (unless `missing`)
    engine::Value value;  // value
};

struct Command {
    int line = 0;
    std::size_t verb = 0;  // index of its Syntax in the grammar
    std::string name;      // the Syntax's name
    std::vector<Arg> args;
    std::string source;    // the line as written, without its comment
};

struct ScriptError {
    int line = 0;
    std::string what;
};

// Comment lines above a script's first command may say where it starts:
//   # scene: NAME   start in that scene instead of the launch scene
//   # ads: none     with a scene: start without the launch scene's ads object
// The command line's --scene wins over both.
struct Script {
    std::string file;  // for messages: "night.hvs", "<stdin>"
    std::vector<Command> commands;
    std::vector<ScriptError> errors;  // empty when the script may run
    std::string scene;                // from `# scene:`; empty when not given
    int scene_line = 0;
    bool no_ads = false;              // `# ads: none`
    int ads_line = 0;
};

// Reads a whole script; every line that cannot run is listed in `errors`.
Script parse_script(std::string_view text, std::string file, const Grammar& grammar);

// "file:line: what" ("file: what" for the whole script), control characters escaped.
std::string format_error(const Script& script, const ScriptError& e);

using engine::printable;
using engine::valid_utf8;

// Writes `s` as a script would quote it: "a \"b\" \\ c".
std::string quote(std::string_view s);

}  // namespace app
