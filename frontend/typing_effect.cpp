#include "frontend/typing_effect.h"

namespace game {

namespace {
// Typed in place of a byte that is not part of a well-formed character, so
// that the label always holds valid text.
constexpr std::string_view Replacement = "\xEF\xBF\xBD";
}  // namespace

std::size_t character_length(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t n = lead < 0x80             ? 1
                          : (lead & 0xE0) == 0xC0 ? 2
                          : (lead & 0xF0) == 0xE0 ? 3
                          : (lead & 0xF8) == 0xF0 ? 4
                                                  : 0;
    if (n == 0 || at + n > text.size() || !engine::valid_utf8(text.substr(at, n))) return 0;
    return n;
}

void TypingEffect::on_enable() {
    // A new run replaces one still typing (the component switched off and on).
    stop_sequence(typing_);
    typing_ = start_sequence(TypeText(fullText));
}

engine::Sequence TypingEffect::TypeText(std::string text) {
    if (engine::Text* box = textBox.get()) box->text.clear();
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = character_length(text, at);
        // Appended to what the label holds now: text put there meanwhile stays.
        if (engine::Text* box = textBox.get()) box->text += n ? std::string_view(text).substr(at, n) : Replacement;
        if (engine::AudioSource* click = audioSource.get()) click->play();
        at += n ? n : 1;
        co_await engine::wait(typingSpeed);
    }
}

}  // namespace game
