// Fuzz target: the script reader. Any text reads as commands or as errors
// that name their line; no control character reaches a message, and every
// number a command holds converts the way the runner uses it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/runner.h"
#include "app/script.h"
#include "fuzz/check.h"

namespace {

using fuzz::check;

// Bytes are read as unsigned: with a signed char, the bytes of UTF-8 text from 0x80 up would be
// negative and count as below 0x20. Tab passes; newline and carriage return do not.
bool has_control(std::string_view s) {
    for (unsigned char c : s)
        if ((c < 0x20 && c != '\t') || c == 0x7F) return true;
    return false;
}

// The bound is tested before the conversions, since turning a double into an integer or float that
// cannot hold it is undefined. The volatile targets keep the compiler from dropping conversions
// whose results go unused.
void check_number(const app::Arg& a, const app::Param& p, const std::string& where) {
    check(std::isfinite(a.number) && std::fabs(a.number) <= p.max, where + ": a number beyond its bound");
    switch (p.shape) {
        case app::Shape::seconds: {
            // The sign is tested before the cast to unsigned, where -1 frame would turn into a
            // huge count.
            check(a.number >= 0, where + ": negative seconds");
            // wait and wait-for-log at the highest frame rate
            volatile auto frames = static_cast<std::uint64_t>(std::llround(a.number * double{app::kMaxFps}));
            check(frames <= 3600 * 1000, where + ": a wait beyond the frame limit");
            break;
        }
        case app::Shape::amount: check(a.number >= 0, where + ": a negative amount"); break;
        case app::Shape::count: {
            // A count equals its own floor: 3.0 passes, 3.5 fails.
            check(a.number >= 0 && a.number == std::floor(a.number), where + ": a count that is not whole");
            volatile auto n = static_cast<std::uint64_t>(a.number);
            (void)n;
            break;
        }
        // Plain numbers, forward values and preference values end here; they may be negative and
        // must fit a float.
        default: {
            volatile float f = static_cast<float>(a.number);
            (void)f;
        }
    }
}

}  // namespace

// The input has no terminating zero, so the view takes its length from size. It borrows the bytes
// for this call.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const app::Grammar& grammar = app::Runner::grammar();
    app::Script s = app::parse_script(text, "fuzz.hvs", grammar);

    // An upper bound on the line count: a CR LF pair adds two, so "a\r\nb" gives 3.
    std::size_t lines = 1;
    for (char c : text) lines += c == '\n' || c == '\r';
    for (const app::ScriptError& e : s.errors) {
        check(e.line >= 1 && static_cast<std::size_t>(e.line) <= lines, "an error on a line the script does not have");
        std::string message = app::format_error(s, e);
        check(!has_control(message), "a control character in: " + app::printable(message));
    }
    // Starting from 0 with a strict comparison asks for line numbers from 1 up and at most one
    // command a line.
    int last = 0;
    for (const app::Command& cmd : s.commands) {
        check(cmd.line > last, "commands out of order");
        last = cmd.line;
        // The range test comes first, so the name comparison cannot index past the grammar.
        check(cmd.verb < grammar.size() && grammar[cmd.verb].name == cmd.name, "a command of no known form");
        const app::Syntax& syn = grammar[cmd.verb];
        // Adding the optional count on the left avoids an unsigned subtraction. With three
        // parameters, one of them optional, two or three arguments pass; one fails, as 1 + 1 < 3.
        check(cmd.args.size() <= syn.params.size() && cmd.args.size() + syn.optional >= syn.params.size(),
              "a command with the wrong number of arguments");
        check(!has_control(app::printable(cmd.source)), "printable left a control character");
        for (std::size_t i = 0; i < cmd.args.size(); ++i) {
            const app::Param& p = syn.params[i];
            std::string where = "line " + std::to_string(cmd.line) + " argument " + std::to_string(i + 1);
            switch (p.shape) {
                case app::Shape::number:
                case app::Shape::seconds:
                case app::Shape::amount:
                case app::Shape::count:
                case app::Shape::forward: check_number(cmd.args[i], p, where); break;
                case app::Shape::pref_value:
                    // The word "missing" stands in place of a number, so there is nothing to
                    // convert.
                    if (cmd.args[i].text != "missing") check_number(cmd.args[i], p, where);
                    break;
                case app::Shape::value:
                    // Other alternatives of the variant give a null pointer and need no finiteness
                    // test.
                    if (const float* f = std::get_if<float>(&cmd.args[i].value))
                        check(std::isfinite(*f), where + ": a float value that is not finite");
                    break;
                default: break;
            }
        }
    }
    return 0;
}
