#pragma once
// A typewriter for a text label: whenever it is enabled it clears the label
// and types its text into it one character at a time, with a click at every
// character.
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/engine.h"

namespace game {

class TypingEffect : public engine::Behaviour<TypingEffect, "TypingEffect"> {
public:
    std::string fullText;
    float typingSpeed = 0.05f;  // seconds between two characters
    engine::Ref<engine::Text> textBox;
    engine::Ref<engine::AudioSource> audioSource;  // may be empty: types silently

    void on_enable() override;

    static void describe(engine::TypeBuilder<TypingEffect>& t) {
        t.field("fullText", &TypingEffect::fullText).field("typingSpeed", &TypingEffect::typingSpeed);
    }

private:
    engine::Sequence TypeText(std::string text);
    engine::SequenceId typing_ = 0;
};

// The number of bytes of the character that starts at `at` in UTF-8 text: a
// whole sequence (1 to 4 bytes), or 0 for a byte that starts no well-formed
// character.
std::size_t character_length(std::string_view text, std::size_t at);

}  // namespace game
