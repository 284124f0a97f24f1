// Reading runner scripts: quoting, comments, argument shapes and the errors
// that stop a script before it runs.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "app/default_script.h"
#include "app/near_miss.h"
#include "app/runner.h"
#include "app/script.h"

namespace {

// The script tests read their text through here without running it, then look at the commands and
// errors of the returned Script. The name given here is the front of every expected message, as in
// "t.hvs:2: ...". The grammar is the Runner's own, so a change to a command's name, argument count
// or wording there shows up in the texts compared below.
app::Script parse(const std::string& text) { return app::parse_script(text, "t.hvs", app::Runner::grammar()); }

// Test names show the script line, in plain characters only.
std::string plain(const std::string& line) {
    std::string out;
    // The byte is taken as unsigned because std::isalnum is undefined for negative values, which
    // bytes above 0x7F would be where char is signed. Each byte outside the plain set becomes one
    // underscore, so "clock +86400" shows as "clock _86400".
    for (unsigned char c : line) out += std::isalnum(c) || c == ' ' || c == '-' || c == '.' ? char(c) : '_';
    return out;
}

// One script line and what it must read as. The arguments are compared as text only, so a number
// stands here as it was written.
struct GoodLine {
    std::string line;
    std::string name;                // the command it reads as
    std::vector<std::string> texts;  // its arguments, quotes and escapes removed
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// GoodLine. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const GoodLine& c, std::ostream* os) { *os << plain(c.line); }

class ReadsLine : public testing::TestWithParam<GoodLine> {};

// Each case is a whole script of one line, with no line end unless the case brings its own.
TEST_P(ReadsLine, AsCommandAndArguments) {
    const GoodLine& c = GetParam();
    app::Script s = parse(c.line);
    // The streamed part is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    ASSERT_TRUE(s.errors.empty()) << app::format_error(s, s.errors.front());
    // This check must stop the test, since the lines after it index the first command.
    ASSERT_EQ(s.commands.size(), 1u);
    EXPECT_EQ(s.commands[0].name, c.name);
    std::vector<std::string> texts;
    // Only the texts are gathered; the kinds that values take are checked in ScriptValues below.
    for (auto& a : s.commands[0].args) texts.push_back(a.text);
    EXPECT_EQ(texts, c.texts);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ReadsLine,
    testing::Values(GoodLine{"wait 2", "wait", {"2"}},
                    GoodLine{"  wait\t1.5   # half a second more", "wait", {"1.5"}},
                    GoodLine{"expect text Infos \"Hello there\"", "expect text", {"Infos", "Hello there"}},
                    GoodLine{R"(expect log "say \"hi\" \\ now")", "expect log", {"say \"hi\" \\ now"}},
                    GoodLine{"expect log \"# not a comment\" # a comment", "expect log", {"# not a comment"}},
                    GoodLine{"expect text Infos \"Loading\xE2\x80\xA6 \xE2\x80\x94 don\xE2\x80\x99t\"",
                             "expect text",
                             {"Infos", "Loading\xE2\x80\xA6 \xE2\x80\x94 don\xE2\x80\x99t"}},
                    GoodLine{"expect log \"\"", "expect log", {""}},
                    GoodLine{"press \"Bullet (Clone)\"", "press", {"Bullet (Clone)"}},
                    GoodLine{"call Visitor0/PeopleManager letsthemcome 2", "call",
                             {"Visitor0/PeopleManager", "letsthemcome", "2"}},
                    GoodLine{"call Game_Manager pausebtn", "call", {"Game_Manager", "pausebtn"}},
                    GoodLine{"clock +86400", "clock", {"+86400"}},
                    GoodLine{"expect pref Coins missing", "expect pref", {"Coins", "missing"}},
                    GoodLine{"set-pref Volume float 0.5\r", "set-pref", {"Volume", "float", "0.5"}},
                    GoodLine{"app quit", "app", {"quit"}},
                    GoodLine{"dump", "dump", {}}));

// The third argument of call, args[2], takes its kind from its spelling. Digits alone, with or
// without a minus, give a 32-bit integer; a point or an exponent gives a float, so 1e2 is 100.0f;
// quotes give text. Thus 3, 3.0 and "3" are three different values, and a method called from a
// script receives the one that was written.
TEST(ScriptValues, TakeTheKindTheyAreWrittenIn) {
    app::Script s = parse("call A m true\ncall A m 3\ncall A m 3.0\ncall A m 1e2\ncall A m \"3\"\ncall A m -7");
    ASSERT_TRUE(s.errors.empty());
    ASSERT_EQ(s.commands.size(), 6u);
    EXPECT_EQ(s.commands[0].args[2].value, engine::Value{true});
    EXPECT_EQ(s.commands[1].args[2].value, engine::Value{std::int32_t{3}});
    EXPECT_EQ(s.commands[2].args[2].value, engine::Value{3.0f});
    EXPECT_EQ(s.commands[3].args[2].value, engine::Value{100.0f});
    EXPECT_EQ(s.commands[4].args[2].value, engine::Value{std::string("3")});
    EXPECT_EQ(s.commands[5].args[2].value, engine::Value{std::int32_t{-7}});
}

TEST(ScriptLines, KeepTheirNumbersAndSourceWithoutComments) {
    app::Script s = parse("# a night\n\nwait 1   # settle\n   \nexpect scene Launch\n");
    ASSERT_TRUE(s.errors.empty());
    ASSERT_EQ(s.commands.size(), 2u);
    EXPECT_EQ(s.commands[0].line, 3);
    EXPECT_EQ(s.commands[0].source, "wait 1");
    EXPECT_EQ(s.commands[1].line, 5);
    EXPECT_EQ(s.commands[1].source, "expect scene Launch");
}

struct BadLine {
    std::string line;
    std::string error;  // the whole message, as printed
};
void PrintTo(const BadLine& c, std::ostream* os) { *os << plain(c.line); }

// The fixture holds no state and is instantiated several times below. Each instantiation needs a
// prefix of its own, because the full test names are built from it.
class RejectsLine : public testing::TestWithParam<BadLine> {};

TEST_P(RejectsLine, WithFileLineAndWhatIsWrong) {
    // A good line goes first, so that the number in the message shows real counting. The bad line
    // has no line end after it, so it also shows that the end of the text closes a line.
    app::Script s = parse("wait 1\n" + GetParam().line);
    // Exactly one error is expected, so a bad line must not be reported twice.
    ASSERT_EQ(s.errors.size(), 1u);
    EXPECT_EQ(app::format_error(s, s.errors[0]), GetParam().error);
}

// The messages are compared whole, including the list of words that may follow expect and its
// order. What was got is echoed as written, quotes included, so a quoted "1" is told apart from
// the number 1 that wait would take. The last three cases hold a byte that UTF-8 never uses, an
// overlong form and an encoded surrogate; a check of lead and continuation bytes alone would let
// the last two through.
INSTANTIATE_TEST_SUITE_P(
    Lines, RejectsLine,
    testing::Values(
        BadLine{"fly 3", "t.hvs:2: unknown command \"fly\""},
        BadLine{"expect sound X",
                "t.hvs:2: unknown command \"expect sound\" (expect is followed by one of: shown, hidden, text, pref, "
                "field, scene, timescale, volume, fill, color, plays, animation, log, no-log, position, rotation, "
                "local-position, local-rotation, tag, layer, enabled, disabled, gone, exists, clip, sdk, no-sdk)"},
        BadLine{"wait", "t.hvs:2: wait takes 1 argument (wait S), got 0"},
        BadLine{"wait 1 2", "t.hvs:2: wait takes 1 argument (wait S), got 2"},
        BadLine{"call A b 1 2", "t.hvs:2: call takes 2 or 3 arguments (call OBJ METHOD [ARG]), got 4"},
        BadLine{"wait soon", "t.hvs:2: wait: S must be a number of seconds from 0 to 3600, got soon"},
        BadLine{"wait -1", "t.hvs:2: wait: S must be a number of seconds from 0 to 3600, got -1"},
        BadLine{"frames 1.5", "t.hvs:2: frames: N must be a whole number from 0 to 3600000, got 1.5"},
        BadLine{"clock -5", "t.hvs:2: clock: +S must be +SECONDS (0 to 1000000000), got -5"},
        BadLine{"app sleep", "t.hvs:2: app: expected pause, resume, focus, blur or quit, got sleep"},
        BadLine{"touch Jump hold", "t.hvs:2: touch: expected down or up, got hold"},
        BadLine{"wait \"1\"", "t.hvs:2: wait: S must be a number of seconds from 0 to 3600, got \"1\""},
        BadLine{"\"wait\" 1", "t.hvs:2: a command is a plain word, not quoted text: \"wait\""},
        BadLine{"set-pref Coins int 1.5",
                "t.hvs:2: set-pref: an int value must be a whole number that fits 32 bits, got 1.5"},
        BadLine{"look 0 0 0", "t.hvs:2: look: the direction must not be 0 0 0"},
        BadLine{"expect pref Coins lots",
                "t.hvs:2: expect pref: V must be a number from -3.402823466e+38 to 3.402823466e+38 or missing, got lots"},
        BadLine{"set A B c hello",
                "t.hvs:2: set: VALUE: expected true, false, a number or \"quoted text\", got hello"},
        BadLine{"call A b 99999999999", "t.hvs:2: call: ARG: \"99999999999\" is too large for an integer"},
        BadLine{"press /Door", "t.hvs:2: press: OBJ has an empty name in its path: /Door"},
        BadLine{"expect log \"never closed", "t.hvs:2: quoted text is not closed"},
        BadLine{R"(expect log "tab\t")", "t.hvs:2: unknown escape \\t in quoted text (only \\\" and \\\\)"},
        BadLine{"expect log \"a\"b", "t.hvs:2: a blank must follow the closing quote"},
        BadLine{"press Big\"Door\"", "t.hvs:2: a quote inside a word (quote the whole argument)"},
        BadLine{"expect text Infos \"\xFF\"", "t.hvs:2: the line is not valid UTF-8"},
        BadLine{"expect text Infos \"\xC0\xAF\"", "t.hvs:2: the line is not valid UTF-8"},
        BadLine{"expect text Infos \"\xED\xA0\x80\"", "t.hvs:2: the line is not valid UTF-8"}));

// Every number is bounded where it is read, so that every command ends and
// every value fits where it goes.
INSTANTIATE_TEST_SUITE_P(
    Limits, RejectsLine,
    testing::Values(
        BadLine{"frames 99999999999999999999",
                "t.hvs:2: frames: N must be a whole number from 0 to 3600000, got 99999999999999999999"},
        BadLine{"frames 3600001", "t.hvs:2: frames: N must be a whole number from 0 to 3600000, got 3600001"},
        BadLine{"wait 1e308", "t.hvs:2: wait: S must be a number of seconds from 0 to 3600, got 1e308"},
        BadLine{"wait 3600.5", "t.hvs:2: wait: S must be a number of seconds from 0 to 3600, got 3600.5"},
        BadLine{"wait-for-log \"x\" 1e308",
                "t.hvs:2: wait-for-log: S must be a number of seconds from 0 to 3600, got 1e308"},
        BadLine{"clock +9e9", "t.hvs:2: clock: +S must be +SECONDS (0 to 1000000000), got +9e9"},
        BadLine{"look 1e-300 0 0", "t.hvs:2: look: the direction must be at least 1e-06 long"},
        BadLine{"look 1e300 0 0", "t.hvs:2: look: X must be a number from -1000000 to 1000000, got 1e300"},
        BadLine{"move 0 -2e6 0", "t.hvs:2: move: Y must be a number from -1000000 to 1000000, got -2e6"},
        BadLine{"set-pref Volume float 1e39",
                "t.hvs:2: set-pref: V must be a number from -3.402823466e+38 to 3.402823466e+38, got 1e39"},
        BadLine{"slide Speed -1e300",
                "t.hvs:2: slide: VALUE must be a number from -3.402823466e+38 to 3.402823466e+38, got -1e300"},
        BadLine{"expect plays Bell 2147483648",
                "t.hvs:2: expect plays: N must be a whole number from 0 to 2147483647, got 2147483648"}));

// What a script holds is echoed with its control characters escaped.
INSTANTIATE_TEST_SUITE_P(
    Escapes, RejectsLine,
    testing::Values(BadLine{"wait\x1b[2J 1", "t.hvs:2: unknown command \"wait<U+001B>[2J\""},
                    BadLine{std::string("jump\0now", 8), "t.hvs:2: unknown command \"jump<U+0000>now\""},
                    BadLine{"wait \x7f\xC2\x9B", "t.hvs:2: wait: S must be a number of seconds from 0 to 3600, got "
                                              "<U+007F><U+009B>"}));

TEST(ScriptLines, EndAtLineFeedsCarriageReturnsOrBoth) {
    for (const char* text : {"wait 1\nfly\nwait 2\n", "wait 1\rfly\rwait 2\r", "wait 1\r\nfly\r\nwait 2\r\n",
                             "wait 1\rfly\r\nwait 2"}) {
        app::Script s = parse(text);
        // The text passes through plain so that its line ends show as underscores and the message
        // stays on one line.
        ASSERT_EQ(s.errors.size(), 1u) << plain(text);
        EXPECT_EQ(app::format_error(s, s.errors[0]), "t.hvs:2: unknown command \"fly\"");
        EXPECT_EQ(s.commands.size(), 2u);
        EXPECT_EQ(s.commands[1].line, 3);
    }
}

TEST(ScriptLines, AByteOrderMarkMayOpenTheFileOnly) {
    app::Script s = parse("\xEF\xBB\xBFwait 1\n\xEF\xBB\xBFwait 2\n");
    ASSERT_EQ(s.errors.size(), 1u);
    EXPECT_EQ(s.errors[0].line, 2);
    ASSERT_EQ(s.commands.size(), 1u);
    EXPECT_EQ(s.commands[0].source, "wait 1");
}

// The limit itself is still allowed. A text of that many hashes is one long comment, so it reads
// with neither errors nor commands.
TEST(ScriptSize, IsRefusedBeyondTheLimit) {
    std::string most(app::kMaxScriptBytes, '#');
    EXPECT_TRUE(parse(most).errors.empty());
    // One byte more refuses the script as a whole. The error belongs to no line, so its message
    // has no number after the file name, and no command is kept.
    app::Script s = parse(most + "#");
    ASSERT_EQ(s.errors.size(), 1u);
    EXPECT_EQ(app::format_error(s, s.errors[0]), "t.hvs: the script is larger than 4 MiB (4194304 bytes)");
    EXPECT_TRUE(s.commands.empty());
}

// Reading goes on after an error, so one pass lists every bad line. The good lines, here 1 and 3,
// still become commands, which means that a filled command list does not show that a script is
// sound; the errors must be looked at as well.
TEST(ScriptErrors, AreAllListedWithTheirLinesAndTheGoodLinesStillRead) {
    app::Script s = parse("wait 1\nfly\nframes 2\nwait x\n");
    ASSERT_EQ(s.errors.size(), 2u);
    EXPECT_EQ(s.errors[0].line, 2);
    EXPECT_EQ(s.errors[1].line, 4);
    EXPECT_EQ(s.commands.size(), 2u);
}

TEST(DefaultScript, ReadsWithoutErrors) {
    app::Script s = parse(std::string(app::default_script()));
    EXPECT_TRUE(s.errors.empty()) << app::format_error(s, s.errors.front());
    // A text of comments alone also reads without errors, so the script must be shown to hold
    // commands too.
    EXPECT_FALSE(s.commands.empty());
    // It plays as a player does: through the controls, never by calling methods.
    for (const app::Command& c : s.commands) EXPECT_NE(c.name, "call") << "line " << c.line;
}

// The comment lines above the first command may say where the script starts.
struct Header {
    // The whole script, not one line of it, so line numbers in the error count from its own first
    // line.
    std::string text;
    // Stays empty when no scene line was accepted.
    std::string scene;
    // Set by "# ads: none" even where that line is then reported for want of a scene.
    bool no_ads = false;
    std::string error;  // the one error, or none
};
void PrintTo(const Header& c, std::ostream* os) { *os << plain(c.text); }

class ReadsHeader : public testing::TestWithParam<Header> {};

TEST_P(ReadsHeader, AboveTheFirstCommand) {
    app::Script s = parse(GetParam().text);
    // The scene and the ads setting are compared in the failing cases too: after a second scene
    // line the first one, A, still holds.
    EXPECT_EQ(s.scene, GetParam().scene);
    EXPECT_EQ(s.no_ads, GetParam().no_ads);
    std::vector<std::string> errors;
    for (const app::ScriptError& e : s.errors) errors.push_back(app::format_error(s, e));
    // An empty error stands for an empty list, not for a list with one empty message. Comparing
    // whole lists makes an unexpected message show its text when the test fails.
    EXPECT_EQ(errors, GetParam().error.empty() ? std::vector<std::string>{} : std::vector<std::string>{GetParam().error});
}

// Blanks before the hash, after it and around the name do not matter, but the colon must follow
// the word directly, so "# scenes:" is an ordinary comment. A scene name is a single word. Ads can
// be turned off only together with a scene line, and when that is lacking, the error names the
// line of the ads setting.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadsHeader,
    testing::Values(
        Header{"# scene: HollowVisitor\nwait 1\n", "HollowVisitor", false, ""},
        Header{"# The night.\n\n  #scene:   CutScene  \n# ads: none\nwait 1\n", "CutScene", true, ""},
        Header{"wait 1\n# scene: CutScene\n", "", false, ""},  // below a command: only a comment
        Header{"# scenes: a few\nwait 1\n", "", false, ""},
        Header{"# scene:\nwait 1\n", "", false, "t.hvs:1: # scene: takes one scene name, got \"\""},
        Header{"# scene: Main Menu\n", "", false, "t.hvs:1: # scene: takes one scene name, got \"Main Menu\""},
        Header{"# scene: A\n# scene: B\n", "A", false, "t.hvs:2: a second # scene: line (the first is line 1)"},
        Header{"# scene: A\n# ads: some\n", "A", false, "t.hvs:2: # ads: takes only none, got \"some\""},
        Header{"# ads: none\nwait 1\n", "", true, "t.hvs:1: # ads: none needs a # scene: line above the first command"}));

// Near misses of commands: the closest command, or the closest second word.
INSTANTIATE_TEST_SUITE_P(
    NearMisses, RejectsLine,
    testing::Values(BadLine{"wiat 1", "t.hvs:2: unknown command \"wiat\"; did you mean `wait`?"},
                    BadLine{"Wait 1", "t.hvs:2: unknown command \"Wait\"; did you mean `wait`?"},
                    BadLine{"expect txt Infos \"x\"", "t.hvs:2: unknown command \"expect txt\"; did you mean `expect text`?"},
                    BadLine{"expct shown X", "t.hvs:2: unknown command \"expct\"; did you mean `expect`?"},
                    BadLine{"jump 3", "t.hvs:2: unknown command \"jump\"; did you mean `dump`?"}));

// Letter case does not count as an edit; it only decides between names that are equally many edits
// away. "pausbtn" is one edit from both pausebtn and PauseBtn, and the first wins with no case
// change against two. "PAUSEBTN" is no edit from either, and PauseBtn wins with six case changes
// against eight. A name too far from all known ones gets no suggestion.
TEST(NearMisses, AreTheFewestEditsThenTheFewestCaseChanges) {
    const std::vector<std::string> known = {"pausebtn", "PauseBtn", "pausebtn2", "playbtn", "Door", "door", "dorr"};
    EXPECT_EQ(app::near_misses("pausbtn", known), (std::vector<std::string>{"pausebtn"}));
    EXPECT_EQ(app::near_misses("PAUSEBTN", known), (std::vector<std::string>{"PauseBtn"}));
    EXPECT_EQ(app::near_misses("DOOR", known), (std::vector<std::string>{"Door"}));
    EXPECT_EQ(app::near_misses("dor", known), (std::vector<std::string>{"door", "dorr"}));  // a tie: both
    EXPECT_EQ(app::near_misses("menu", known), std::vector<std::string>{});
    EXPECT_EQ(app::near_misses(std::string(200, 'p'), known), std::vector<std::string>{});
    // The last name is joined with "or" and the others with commas. No names give an empty text,
    // not a question without an answer.
    EXPECT_EQ(app::did_you_mean({"a", "b", "c"}), "did you mean `a`, `b` or `c`?");
    EXPECT_EQ(app::did_you_mean({}), "");
}

}  // namespace
