// The typewriter: whole characters at their times with a click each, an
// empty text, text added meanwhile, and a new run at every enabling.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/value.h"
#include "front_rig.h"
#include "frontend/typing_effect.h"

namespace {

using namespace frontrig;
using game::TypingEffect;
using testing::ElementsAre;

// A label with a typewriter and its click, hidden until `show`.
struct Typewriter {
    World w;
    GameObject* box = nullptr;
    TypingEffect* typing = nullptr;
    engine::Text* label = nullptr;
    engine::AudioSource* click = nullptr;

    explicit Typewriter(std::string text, bool sound = true) {
        box = &w.create("textBox");
        // A run begins when the component is enabled. The box is hidden first so that the text,
        // label and sound can all be set before show starts the typing.
        box->set_active(false);
        typing = &box->add<TypingEffect>();
        typing->fullText = std::move(text);
        label = &box->add<engine::Text>();
        // Old text in the label shows that a run clears it before typing.
        label->text = "left from before";
        typing->textBox = *label;
        if (sound) {
            click = &box->add<engine::AudioSource>();
            typing->audioSource = *click;
        }
    }
    void show() { box->set_active(true); }
    // Looks at the whole world's sequences. That is exact here because the typewriter is the one
    // component in it that starts any.
    bool typing_now() { return w.scheduler().running_sequences() > 0; }
    int plays() const { return click ? click->plays() : 0; }
};

TEST(Typing, TwentyCharactersAtTheDefaultSpeed) {
    Typewriter t("Knock, knock. Who's ");
    // All of these are one-byte characters, so the byte count equals the character count; the
    // space at the end is typed and clicked like the rest.
    ASSERT_EQ(t.typing->fullText.size(), 20u);
    EXPECT_EQ(t.typing->typingSpeed, 0.05f);
    t.show();
    // The first character at once; then one every 3 frames (0.05 s).
    EXPECT_EQ(t.label->text, "K");
    EXPECT_EQ(t.plays(), 1);
    std::vector<int> frames_at;  // the frame of each new character
    // Twenty characters at 3 frames each take 60 frames; the six extra would reveal anything typed
    // too late.
    for (int frame = 1; frame <= 66; ++frame) {
        const std::size_t before = t.label->text.size();
        t.w.frame();
        if (t.label->text.size() != before) frames_at.push_back(frame);
        if (frame == 59) {
            EXPECT_TRUE(t.typing_now());
        }
        // The last character comes at frame 57, but its own pause of 3 frames still belongs to the
        // run, so the sequence ends at 60.
        if (frame == 60) {
            EXPECT_FALSE(t.typing_now());  // over at 1 s
        }
    }
    ASSERT_EQ(frames_at.size(), 19u);
    EXPECT_EQ(frames_at.front(), 3);
    EXPECT_EQ(frames_at.back(), 57);  // the last at 0.95 s
    EXPECT_EQ(t.label->text, "Knock, knock. Who's ");
    EXPECT_EQ(t.plays(), 20);
}

TEST(Typing, AnEmptyTextClearsTheLabelAndEndsAtOnceWithoutASound) {
    Typewriter t("");
    // No frame runs after this, so clearing the label and ending the run both happen inside the
    // enabling.
    t.show();
    EXPECT_EQ(t.label->text, "");
    EXPECT_FALSE(t.typing_now());
    EXPECT_EQ(t.plays(), 0);
}

TEST(Typing, TypesWholeCharactersSoTheLabelIsValidTextAfterEveryStep) {
    struct Case {
        const char* text;
        std::vector<std::string> steps;
    };
    // Each case lists what the label shows after each step. A byte that is not part of valid UTF-8
    // becomes one replacement character and takes a step of its own, so the cut-off pair gives two
    // and the last case three.
    const Case cases[] = {
        {"Né…", {"N", "Né", "Né…"}},
        {"\xF0\x9F\x98\x80!", {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80!"}},                // a pair in 16-bit text
        {"\xD0\x94\xE2\x80\x99", {"\xD0\x94", "\xD0\x94\xE2\x80\x99"}},                  // Д’
        {"a\xFF" "b", {"a", "a\xEF\xBF\xBD", "a\xEF\xBF\xBD" "b"}},                         // a stray byte
        {"\xE2\x80", {"\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"}},                        // a cut-off character
        {"\xED\xA0\x80", {"\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Typewriter t(c.text);
        t.show();
        // The first character is typed by show itself, so the list starts with it before any frame
        // has run.
        std::vector<std::string> seen{t.label->text};
        // Thirty frames leave room for ten steps, more than the longest case needs.
        for (int i = 0; i < 30; ++i) {
            t.w.frame();
            EXPECT_TRUE(engine::valid_utf8(t.label->text));
            if (t.label->text != seen.back()) seen.push_back(t.label->text);
        }
        EXPECT_EQ(seen, c.steps);
        EXPECT_EQ(t.plays(), static_cast<int>(c.steps.size()));
    }
}

TEST(Typing, TheTimingsCountCharactersNotBytes) {
    Typewriter t("\xE2\x80\xA6\xE2\x80\xA6\xE2\x80\xA6\xE2\x80\xA6");  // four ellipses, 12 bytes
    t.show();
    // The ellipses appear at frames 0, 3, 6 and 9, and the run ends at 12. Counted by bytes, the
    // last would not come until frame 33.
    t.w.run_frames(9);  // 0.15 s
    EXPECT_EQ(t.label->text, t.typing->fullText);
    EXPECT_TRUE(t.typing_now());
    t.w.run_frames(3);
    EXPECT_FALSE(t.typing_now());
    EXPECT_EQ(t.plays(), 4);
}

TEST(Typing, TextPutInTheLabelMeanwhileStaysAndTheRestFollowsIt) {
    Typewriter t("abcd");
    t.show();
    t.w.run_frames(3);
    ASSERT_EQ(t.label->text, "ab");
    // The typewriter appends to what the label holds and does not rewrite it from its own copy, so
    // the added mark stays in place between "ab" and "cd".
    t.label->text += "!";
    t.w.run_frames(12);
    EXPECT_EQ(t.label->text, "ab!cd");
}

TEST(Typing, AChangedTextWaitsForTheNextEnabling) {
    Typewriter t("abcd");
    t.show();
    // The running text was fixed when the run began; the new one is picked up by the enabling
    // below.
    t.typing->fullText = "xyz";
    t.w.run_frames(15);
    EXPECT_EQ(t.label->text, "abcd");
    // Switching the component alone starts a new run too; its object need not be hidden.
    t.typing->set_enabled(false);
    t.typing->set_enabled(true);
    EXPECT_EQ(t.label->text, "x");
    t.w.run_frames(15);
    EXPECT_EQ(t.label->text, "xyz");
}

TEST(Typing, HidingAndShowingTheLabelMidWayTypesItAgainFromTheStart) {
    Typewriter t("abcdef");
    t.show();
    t.w.run_frames(6);
    ASSERT_EQ(t.label->text, "abc");
    t.box->set_active(false);
    // Long enough to finish the text if the run had gone on while hidden.
    t.w.run_frames(30);
    EXPECT_EQ(t.label->text, "abc");  // the run ended with its object
    t.show();
    EXPECT_EQ(t.label->text, "a");
    t.w.run_frames(30);
    EXPECT_EQ(t.label->text, "abcdef");
    // Three clicks before hiding, then six for the full text typed anew.
    EXPECT_EQ(t.plays(), 3 + 6);
}

TEST(Typing, SwitchedOffAndOnMidWayOnlyTheNewRunTypes) {
    Typewriter t("abcdef");
    t.show();
    t.w.run_frames(3);
    t.typing->set_enabled(false);
    // No frame passes between off and on, so the old run has to be stopped by the switch itself.
    // Two runs side by side would mix their letters in the label.
    t.typing->set_enabled(true);
    t.w.run_frames(30);
    EXPECT_EQ(t.label->text, "abcdef");
    // The first run had typed "ab", at frames 0 and 3, before it was cut; the second types all
    // six.
    EXPECT_EQ(t.plays(), 2 + 6);
}

TEST(Typing, WithoutASoundSourceItTypesSilently) {
    Typewriter t("abc", false);
    t.show();
    t.w.run_frames(10);
    EXPECT_EQ(t.label->text, "abc");
    // A missing sound source is accepted without a line in the log.
    EXPECT_TRUE(t.w.logbook().lines().empty());
}

}  // namespace
