// The script commands that drive the mediation SDK's and the remote
// configuration's stand-ins: their arguments are checked when the script is
// read.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "app/runner.h"

namespace {

// A line and its message, without the "t.hvs:1: " that the test puts in front; the line is the
// whole script, so the number is always 1.
struct BadLine {
    std::string line;
    std::string error;
};
void PrintTo(const BadLine& c, std::ostream* os) {
    for (unsigned char ch : c.line) *os << (std::isalnum(ch) || ch == ' ' ? char(ch) : '_');
}

class SdkCommandRejects : public testing::TestWithParam<BadLine> {};

// No Runner is made here: the grammar alone must refuse the line, before anything could run.
TEST_P(SdkCommandRejects, WhenTheScriptIsRead) {
    app::Script s = app::parse_script(GetParam().line + "\n", "t.hvs", app::Runner::grammar());
    ASSERT_EQ(s.errors.size(), 1u);
    EXPECT_EQ(app::format_error(s, s.errors[0]), "t.hvs:1: " + GetParam().error);
}

// A remote value is checked twice: first for its kind, which refuses the number 1, then against
// its key, so GameAdInit takes only true or false and someKey only a text.
INSTANTIATE_TEST_SUITE_P(
    Lines, SdkCommandRejects,
    testing::Values(BadLine{"max-show closed NoFill", "max-show: only display-failed takes an error code"},
                    BadLine{"remote-set InGameAd 1", "remote-set: a remote value is true, false or a quoted text, got 1"},
                    // A switch set to a text would read as off without a word.
                    BadLine{"remote-set GameAdInit \"true\"",
                            "remote-set: GameAdInit must be true or false, got \"true\""},
                    BadLine{"remote-set someKey false", "remote-set: someKey must be a text, got false"}));

// Each line of the first list has one word outside its allowed set. The second list shows accepted
// forms, such as an error code with a number after it. The line is added to each check's message,
// since one loop covers them all.
TEST(SdkCommandReads, ErrorCodesAndChoicesAreChecked) {
    for (const char* line : {"max-load rewarded Bogus", "max-load video fill", "max-show display-failed Bogus",
                             "max-ready later", "remote-origin nowhere", "remote-fetch maybe"}) {
        app::Script s = app::parse_script(std::string(line) + "\n", "t.hvs", app::Runner::grammar());
        EXPECT_EQ(s.errors.size(), 1u) << line;
    }
    for (const char* line : {"max-load rewarded NoFill 2", "max-show display-failed NoFill",
                             "remote-set AdmobBanner true", "remote-set someKey \"x\"", "remote-set Other true"}) {
        app::Script s = app::parse_script(std::string(line) + "\n", "t.hvs", app::Runner::grammar());
        EXPECT_TRUE(s.errors.empty()) << line;
    }
}

}  // namespace
