/*
 * Turns the text of a script into a list of checked commands and a list of errors, without running
 * anything. parse_script cuts the text into lines, lex splits each line into tokens, find_verb
 * matches the first one or two to the grammar, and read_arg checks each remaining token against
 * its parameter. Helpers report a problem by returning a message, where an empty one means fine;
 * parse_script adds the line number and goes on with the next line, so one pass gathers the errors
 * of the whole script. Comment lines ahead of the first command take a side path through
 * read_header, which fills in the start settings.
 */
#include "app/script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <optional>
#include <system_error>

#include "app/near_miss.h"

namespace app {

namespace {

// ---- lexing one line ----

struct Token {
    // The text without its outer quotes and escapes, so `quoted` is what still tells the word true
    // from the text "true".
    std::string text;
    bool quoted = false;
    // `end` is one past the last character; for quoted text the range includes both quotes.
    std::size_t begin = 0, end = 0;  // where it stands in the line
};

// After an error the tokens hold just what was read before it, and parse_script drops the line.
struct Lexed {
    std::vector<Token> tokens;
    std::string error;  // empty when the line reads well
};

// Line ends need no mention here, because parse_script cuts them off before a line is lexed.
bool blank(char c) { return c == ' ' || c == '\t'; }

// Walks the line once with `i`, which stands at the first unread character after each token. The
// first problem ends the reading. An empty pair of quotes still makes a token, with empty text.
Lexed lex(std::string_view line) {
    Lexed out;
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (blank(c)) {
            ++i;
            continue;
        }
        // Reached just between tokens; a # inside quotes is ordinary text, while one inside a
        // plain word ends that word.
        if (c == '#') break;  // the rest of the line is a comment
        Token t;
        t.begin = i;
        if (c == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char q = line[i];
                if (q == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (q == '\\') {
                    // A backslash as the last character has nothing to escape, so the loop ends
                    // with `closed` still false and the line is reported as not closed.
                    if (i + 1 >= line.size()) break;
                    char e = line[i + 1];
                    if (e != '"' && e != '\\') {
                        out.error = std::string("unknown escape \\") + e + " in quoted text (only \\\" and \\\\)";
                        return out;
                    }
                    t.text += e;
                    i += 2;
                    continue;
                }
                t.text += q;
                ++i;
            }
            if (!closed) {
                out.error = "quoted text is not closed";
                return out;
            }
            // Without this check, "a"b would read as two arguments though no blank separates them.
            if (i < line.size() && !blank(line[i]) && line[i] != '#') {
                out.error = "a blank must follow the closing quote";
                return out;
            }
        } else {
            // The word a#b gives the token a, and the rest of the line is a comment.
            while (i < line.size() && !blank(line[i]) && line[i] != '#') {
                if (line[i] == '"') {
                    out.error = "a quote inside a word (quote the whole argument)";
                    return out;
                }
                t.text += line[i];
                ++i;
            }
        }
        t.end = i;
        out.tokens.push_back(std::move(t));
    }
    return out;
}

// ---- reading numbers and values ----

bool whole_token(const char* first, const char* last, const std::from_chars_result& r) {
    // from_chars stops without an error at the first character it can't use: 12x reads as 12 with
    // the pointer left on x. Comparing that pointer with the end refuses such half-read numbers.
    return r.ec == std::errc() && r.ptr == last && first != last;
}

// A bound for messages: "3600", "1000000", "3.40282e+38".
std::string bound_text(double d) {
    // Ten significant digits print the 32-bit limit 2147483647 in full, where the default six
    // would give 2.14748e+09.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", d);
    return buf;
}

// from_chars ignores the locale, skips no blanks and takes no leading plus, but it does accept inf
// and nan, so the result must also be checked as finite. A number beyond the range of a double,
// such as 1e999, fails through the error code.
std::optional<double> read_number(std::string_view s) {
    double d = 0.0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), d);
    if (!whole_token(s.data(), s.data() + s.size(), r) || !std::isfinite(d)) return std::nullopt;
    return d;
}

// Tests the spelling, not the value: 2 is an integer, while 2.0 and 2e0 are floats. A word like
// hello passes too, so callers still have to parse the text.
bool looks_real(std::string_view s) { return s.find_first_of(".eE") != std::string_view::npos; }

// true/false, an integer, a float (it has '.' or an exponent) or quoted text.
std::optional<engine::Value> read_value(const Token& t, std::string& why) {
    // Quoted text is taken first, so "true" and "5" in quotes stay text.
    if (t.quoted) return engine::Value{t.text};
    if (t.text == "true") return engine::Value{true};
    if (t.text == "false") return engine::Value{false};
    const char* b = t.text.data();
    const char* e = b + t.text.size();
    if (!looks_real(t.text)) {
        std::int32_t i = 0;
        auto r = std::from_chars(b, e, i);
        if (whole_token(b, e, r)) return engine::Value{i};
        // 2147483648 is one past the largest int32 and ends here with its own message, rather than
        // quietly becoming a float.
        if (r.ec == std::errc::result_out_of_range) {
            why = "\"" + t.text + "\" is too large for an integer";
            return std::nullopt;
        }
    } else if (auto d = read_number(t.text)) {
        // The number was read as a double, so 1e39 gets this far; converting it to a float it
        // doesn't fit would be undefined behaviour.
        if (std::fabs(*d) > std::numeric_limits<float>::max()) {
            why = "\"" + t.text + "\" is too large for a float";
            return std::nullopt;
        }
        return engine::Value{static_cast<float>(*d)};
    }
    why = "expected true, false, a number or \"quoted text\", got " + t.text;
    return std::nullopt;
}

// Compares whole words between the bars: for b in a|b|c, a fails, a| is cut off, and the next
// piece matches. At the last word `bar` is npos, and substr then takes all that is left.
bool is_choice(std::string_view word, std::string_view choices) {
    while (!choices.empty()) {
        auto bar = choices.find('|');
        if (choices.substr(0, bar) == word) return true;
        if (bar == std::string_view::npos) break;
        choices.remove_prefix(bar + 1);
    }
    return false;
}

// "a|b|c" as "a, b or c"
std::string or_list(std::string_view choices) {
    std::string s;
    std::size_t last = choices.rfind('|');
    for (std::size_t i = 0; i < choices.size(); ++i)
        s += choices[i] != '|' ? std::string(1, choices[i]) : i == last ? std::string(" or ") : std::string(", ");
    return s;
}

// Checks one argument against its parameter and fills its typed parts;
// returns what is wrong, or nothing.
std::string read_arg(const Token& t, const Param& p, Arg& a) {
    // Text and quoting are filled in for every shape; `number` and `value` keep their defaults
    // unless the shape sets them.
    a.text = t.text;
    a.quoted = t.quoted;
    const std::string label(p.label);
    const std::string got = t.quoted ? quote(t.text) : t.text;
    const std::string most = bound_text(p.max);
    switch (p.shape) {
        case Shape::number: {
            // Quoted text doesn't count as a number in any of the numeric shapes, so "5" in quotes
            // is refused.
            auto d = t.quoted ? std::nullopt : read_number(t.text);
            if (!d || std::fabs(*d) > p.max) return label + " must be a number from -" + most + " to " + most + ", got " + got;
            a.number = *d;
            return {};
        }
        case Shape::seconds: {
            auto d = t.quoted ? std::nullopt : read_number(t.text);
            if (!d || *d < 0 || *d > p.max) return label + " must be a number of seconds from 0 to " + most + ", got " + got;
            a.number = *d;
            return {};
        }
        case Shape::amount: {
            auto d = t.quoted ? std::nullopt : read_number(t.text);
            if (!d || *d < 0 || *d > p.max) return label + " must be an amount from 0 to " + most + ", got " + got;
            a.number = *d;
            return {};
        }
        case Shape::count: {
            // The spelling is checked before the value, so 1e3 and 2.0 are refused even though
            // they are whole.
            auto d = t.quoted || looks_real(t.text) ? std::nullopt : read_number(t.text);
            if (!d || *d < 0 || *d > p.max) return label + " must be a whole number from 0 to " + most + ", got " + got;
            a.number = *d;
            return {};
        }
        case Shape::forward: {
            // The plus is removed by hand because from_chars takes none. Testing for a minus
            // afterwards refuses both -5 and +-5, and a lone + leaves nothing to read.
            std::string_view s = t.text;
            if (!t.quoted && !s.empty() && s.front() == '+') s.remove_prefix(1);
            auto d = t.quoted || s.empty() || s.front() == '-' ? std::nullopt : read_number(s);
            if (!d || *d > p.max) return label + " must be +SECONDS (0 to " + most + "), got " + got;
            a.number = *d;
            return {};
        }
        case Shape::object: {
            // Must come before the next test, since front() and back() need at least one
            // character.
            if (t.text.empty()) return label + " must name an object";
            if (t.text.front() == '/' || t.text.back() == '/' || t.text.find("//") != std::string::npos)
                return label + " has an empty name in its path: " + got;
            return {};
        }
        case Shape::word:
            if (t.text.empty()) return label + " must not be empty";
            return {};
        case Shape::text:
            return {};
        case Shape::value: {
            std::string why;
            auto v = read_value(t, why);
            if (!v) return label + ": " + why;
            a.value = std::move(*v);
            return {};
        }
        case Shape::choice:
            if (t.quoted || !is_choice(t.text, p.choices))
                return "expected " + or_list(p.choices) + ", got " + got;
            return {};
        case Shape::pref_value: {
            // `number` stays 0 here, so a command has to look at the text to tell missing from a
            // real 0.
            if (!t.quoted && t.text == "missing") return {};
            auto d = t.quoted ? std::nullopt : read_number(t.text);
            if (!d || std::fabs(*d) > p.max)
                return label + " must be a number from -" + most + " to " + most + " or missing, got " + got;
            a.number = *d;
            return {};
        }
    }
    return {};
}

// ---- matching a line to the grammar ----

std::string usage(const Syntax& s) {
    std::string u(s.name);
    for (std::size_t i = 0; i < s.params.size(); ++i) {
        // The optional parameters are the last ones: with two parameters and one optional, index 1
        // gets brackets. `optional` must not exceed the number of parameters, or the unsigned
        // subtraction wraps.
        bool opt = i >= s.params.size() - s.optional;
        u += opt ? " [" : " ";
        u += s.params[i].label;
        if (opt) u += "]";
    }
    return u;
}

std::string plural(std::size_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// The Syntax a line's first word(s) name, and how many words that took.
std::optional<std::pair<std::size_t, std::size_t>> find_verb(const std::vector<Token>& toks, const Grammar& g) {
    // Needs at least one token; parse_script skips lines that have none before calling.
    if (toks[0].quoted) return std::nullopt;
    // Two-word names are tried first, so a one-word command with the same first word can't hide
    // them. A quoted second token is an argument and can't be part of the name.
    if (toks.size() >= 2 && !toks[1].quoted) {
        std::string two = toks[0].text + " " + toks[1].text;
        for (std::size_t i = 0; i < g.size(); ++i)
            if (g[i].name == two) return std::pair{i, std::size_t{2}};
    }
    for (std::size_t i = 0; i < g.size(); ++i)
        if (g[i].name == toks[0].text) return std::pair{i, std::size_t{1}};
    return std::nullopt;
}

std::string unknown_command(const std::vector<Token>& toks, const Grammar& g) {
    // A first word that only starts two-word commands ("expect"): list what may follow.
    std::vector<std::string> followers;
    // The blank at the end keeps the prefix to whole words, so expect doesn't match a name that
    // merely begins with those letters.
    std::string prefix = toks[0].text + " ";
    for (const Syntax& s : g)
        if (s.name.substr(0, prefix.size()) == prefix) followers.emplace_back(s.name.substr(prefix.size()));
    if (toks[0].quoted) return "a command is a plain word, not quoted text: " + quote(toks[0].text);
    if (!followers.empty()) {
        std::string second = toks.size() >= 2 ? toks[1].text : std::string();
        std::string what = "unknown command \"" + toks[0].text + (second.empty() ? "" : " " + second) + "\"";
        std::vector<std::string> near = near_misses(second, followers);
        if (!near.empty()) {
            for (std::string& n : near) n = prefix + n;
            return what + "; " + did_you_mean(near);
        }
        std::string list;
        for (const std::string& f : followers) list += (list.empty() ? "" : ", ") + f;
        return what + " (" + toks[0].text + " is followed by one of: " + list + ")";
    }
    // One-word commands, and the first words of two-word ones.
    std::vector<std::string> words;
    // For a one-word name find returns npos and substr keeps all of it. A first word shared by
    // several commands is listed once for each.
    for (const Syntax& s : g) words.emplace_back(s.name.substr(0, s.name.find(' ')));
    return with_near_miss("unknown command \"" + toks[0].text + "\"", toks[0].text, words);
}

// A comment line above the first command: `# scene: NAME` or `# ads: none`
// sets where the script starts; other comments are only comments.  Returns
// what is wrong with a header line, or nothing.
std::string read_header(std::string_view line, Script& script, int number) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string_view::npos || line[at] != '#') return {};
    std::string_view rest = line.substr(at + 1);
    // After a lone # the search returns npos; taking the smaller of it and the size keeps
    // remove_prefix within the text.
    rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t")));
    // Tells two cases apart: no value at all when the key doesn't match, and an empty one when
    // nothing follows it. A bare # scene: is therefore an error and not just a comment. Blanks
    // around the value are trimmed, and none is needed after the colon.
    auto value_of = [&](std::string_view key) -> std::optional<std::string_view> {
        if (rest.substr(0, key.size()) != key) return std::nullopt;
        std::string_view v = rest.substr(key.size());
        std::size_t b = v.find_first_not_of(" \t"), e = v.find_last_not_of(" \t");
        return b == std::string_view::npos ? std::string_view() : v.substr(b, e - b + 1);
    };
    if (auto scene = value_of("scene:")) {
        if (scene->empty() || scene->find_first_of(" \t") != std::string_view::npos)
            return "# scene: takes one scene name, got \"" + std::string(*scene) + "\"";
        if (script.scene_line > 0)
            return "a second # scene: line (the first is line " + std::to_string(script.scene_line) + ")";
        script.scene = std::string(*scene);
        script.scene_line = number;
    } else if (auto ads = value_of("ads:")) {
        if (*ads != "none") return "# ads: takes only none, got \"" + std::string(*ads) + "\"";
        // Unlike the scene line, this one may be repeated; `ads_line` then holds the last.
        script.no_ads = true;
        script.ads_line = number;
    }
    return {};
}

}  // namespace

// The reverse of what lex does with quoted text: it escapes exactly the two characters that lex
// unescapes.
std::string quote(std::string_view s) {
    std::string q = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + "\"";
}

std::string format_error(const Script& script, const ScriptError& e) {
    return printable(script.file + (e.line > 0 ? ":" + std::to_string(e.line) : std::string()) + ": " + e.what);
}

// The result owns its strings and doesn't refer back to `text`. When there are errors, `commands`
// still holds the lines that did read well, so a caller must look at `errors` before playing them.
Script parse_script(std::string_view text, std::string file, const Grammar& grammar) {
    Script script;
    script.file = std::move(file);
    // The limit also keeps line numbers far from the end of an int.
    if (text.size() > kMaxScriptBytes) {
        script.errors.push_back({0, "the script is larger than " + std::to_string(kMaxScriptBytes >> 20) + " MiB (" +
                                        std::to_string(kMaxScriptBytes) + " bytes)"});
        return script;
    }
    // A byte-order mark may open the file.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    int number = 0;
    bool header = true;  // no command line yet
    // An empty script passes through once as a single blank line. A line end at the very end of
    // the text doesn't start another line.
    while (!text.empty() || number == 0) {
        // A line ends at LF, CR LF or a lone CR.
        auto end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        // For a, CR, LF, b the line ends at index 1 and 3 characters are dropped; treating CR LF
        // as two ends would put later line numbers off.
        std::size_t skip = end == std::string_view::npos ? text.size()
                           : text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? end + 2
                                                                                               : end + 1;
        text.remove_prefix(skip);
        ++number;
        // Each caller goes on to the next line afterwards, so a line reports its first problem and
        // the rest of the script is still checked.
        auto fail = [&](std::string what) { script.errors.push_back({number, std::move(what)}); };

        if (!valid_utf8(line)) {
            // A line that can't be read closes the header as a command would, so a # scene: below
            // it is an ordinary comment.
            header = false;
            fail("the line is not valid UTF-8");
            continue;
        }
        Lexed lexed = lex(line);
        if (!lexed.error.empty()) {
            header = false;
            fail(lexed.error);
            continue;
        }
        const auto& toks = lexed.tokens;
        // No tokens means a blank line or a comment, the two cases read_header expects.
        if (toks.empty()) {
            if (header)
                if (std::string wrong = read_header(line, script, number); !wrong.empty()) fail(wrong);
            continue;
        }
        header = false;

        auto verb = find_verb(toks, grammar);
        if (!verb) {
            fail(unknown_command(toks, grammar));
            continue;
        }
        const Syntax& syn = grammar[verb->first];
        std::size_t given = toks.size() - verb->second;
        // With two parameters and one optional, `least` is 1 and `most` is 2. Passing this check
        // also keeps the index into `params` below within range.
        std::size_t most = syn.params.size(), least = most - syn.optional;
        if (given < least || given > most) {
            std::string want = least == most ? plural(most, "argument")
                                             : std::to_string(least) + " or " + plural(most, "argument");
            fail(std::string(syn.name) + " takes " + want + " (" + usage(syn) + "), got " + std::to_string(given));
            continue;
        }

        Command cmd;
        cmd.line = number;
        cmd.verb = verb->first;
        cmd.name = std::string(syn.name);
        // Runs from the first token to the end of the last, which drops indentation and any
        // comment but keeps the quotes and the blanks between.
        cmd.source = std::string(line.substr(toks.front().begin, toks.back().end - toks.front().begin));
        std::string wrong;
        for (std::size_t i = 0; i < given && wrong.empty(); ++i) {
            Arg a;
            wrong = read_arg(toks[verb->second + i], syn.params[i], a);
            cmd.args.push_back(std::move(a));
        }
        // Runs once each argument has passed on its own. Optional arguments that were left out
        // aren't in the list, so a check must look at its size.
        if (wrong.empty() && syn.check) wrong = syn.check(cmd.args);
        if (!wrong.empty()) {
            fail(cmd.name + ": " + wrong);
            continue;
        }
        script.commands.push_back(std::move(cmd));
    }
    // Tested after the loop because the two header lines may come in either order.
    if (script.no_ads && script.scene.empty()) {
        script.errors.push_back({script.ads_line, "# ads: none needs a # scene: line above the first command"});
        // This error was added last but belongs to a line near the top, so sorting puts the list
        // back in line order.
        std::stable_sort(script.errors.begin(), script.errors.end(),
                         [](const ScriptError& a, const ScriptError& b) { return a.line < b.line; });
    }
    return script;
}

}  // namespace app
