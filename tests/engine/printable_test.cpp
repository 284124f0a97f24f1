// Texts from scripts and files in messages: control characters shown, and a
// text longer than a message allows cut between whole characters.
#include <string>

#include <gtest/gtest.h>

#include "engine/value.h"

namespace {

TEST(Printable, ACutFallsBetweenWholeCharactersAndIsMarked) {
    using namespace std::string_literals;
    struct Case {
        std::string in;
        std::size_t most;
        std::string out;
    };
    const Case cases[] = {
        {"short", 10, "short"},
        {"exactly10!", 10, "exactly10!"},
        {"eleven char", 10, "eleven ..."},
        {"a\0b"s, 20, "a<U+0000>b"},
        {"\x1b\x1b\x1b"s, 12, "<U+001B>..."},          // never inside an escape
        {"ab\xc2\x85zzzzzz", 14, "ab<U+0085>z..."},    // a C1 control is one character
        {"\xe2\x80\xa6\xe2\x80\xa6\xe2\x80\xa6", 8, "\xe2\x80\xa6..."},  // nor inside a UTF-8 character
        {std::string(1 << 20, 'k'), 80, std::string(77, 'k') + "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(engine::printable(c.in));
        EXPECT_EQ(engine::printable(c.in, c.most), c.out);
        EXPECT_LE(engine::printable(c.in, c.most).size(), c.most);
    }
    EXPECT_EQ(engine::printable("tab\tkept\x7f"), "tab\tkept<U+007F>");
}

}  // namespace
