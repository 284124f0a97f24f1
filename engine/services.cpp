// The small services: log, render state, randomness, device, touch controls.
#include <algorithm>

#include "engine/device.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/render.h"

namespace engine {

void Log::write(std::string text, bool error, double unscaled, double game, std::uint64_t frame) {
    LogLine line{std::move(text), error, unscaled, game, frame};
    if (sink_) sink_(line);
    // Moved only after the sink has read the same line; the other order would hand the sink an
    // empty text.
    if (keep_) lines_.push_back(std::move(line));
}

// Drops the n oldest kept lines, or all of them when n is larger. Since forgotten_ grows by the
// number really removed, an index into lines_ plus forgotten_ names the same line before and
// after.
void Log::forget(std::size_t n) {
    n = std::min(n, lines_.size());
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(n));
    forgotten_ += n;
}

// Compares whole texts, not substrings, and sees only lines still kept.
bool Log::contains(const std::string& text) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.text == text; });
}

std::size_t Log::count(const std::string& text) const {
    return static_cast<std::size_t>(
        std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.text == text; }));
}

void Material::blend(const Material& a, const Material& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    for (auto& [key, va] : a.properties) {
        auto ib = b.properties.find(key);
        if (ib == b.properties.end()) continue;
        glm::vec4 v = va + (ib->second - va) * t;  // read both before writing (a or b may be *this)
        // When a is this material the key already exists, so the map being walked gains no entry.
        properties[key] = v;
    }
}

glm::vec4 Material::get(const std::string& property) const {
    auto it = properties.find(property);
    return it == properties.end() ? glm::vec4(0.0f) : it->second;
}

std::uint32_t Random::below(std::uint32_t n) {
    // Uniform in [0, n) without the bias of a plain modulo: draws past the
    // last whole multiple of n are drawn again.
    if (n == 0) return gen_();
    // The remainder of 2^32 by n is cut off: for n = 3 the limit is 4294967295 and one draw is
    // refused. For a power of two nothing is cut off, and 2^32 wraps to 0, which the loop takes as
    // "accept all".
    const std::uint32_t limit = static_cast<std::uint32_t>((std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % n));
    for (;;) {
        auto x = static_cast<std::uint32_t>(gen_());
        if (limit == 0 || x < limit) return x % n;
    }
}

float Random::range(float lo, float hi) {
    // The negated test also returns lo when a bound is NaN.
    if (!(hi > lo)) return lo;
    // 2^24 + 1 evenly spaced steps from lo to hi, both ends included.
    constexpr std::uint32_t steps = 1u << 24;
    double t = static_cast<double>(below(steps + 1u)) / static_cast<double>(steps);
    double v = static_cast<double>(lo) + (static_cast<double>(hi) - static_cast<double>(lo)) * t;
    // Narrowing to float may round past a bound, hence the clamp.
    return std::clamp(static_cast<float>(v), lo, hi);
}

int Random::range(int lo, int hi) {
    if (hi <= lo) return lo;
    // Subtracted in 64 bits because int could overflow: -2000000000 to 2000000000 spans
    // 4000000000.
    auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo);  // at most 2^32 - 1
    return static_cast<int>(lo + static_cast<std::int64_t>(below(static_cast<std::uint32_t>(span))));
}

const char* reachability_name(Reachability r) {
    switch (r) {
        case Reachability::none: return "none";
        case Reachability::carrier: return "carrier";
        case Reachability::lan: return "lan";
    }
    return "none";
}

void TouchControls::press(const std::string& name) {
    Control& c = controls_[name];
    // Only the change from up to down counts, so repeated presses while held set no new edge. A
    // press and release within one frame leave both edges set.
    if (!c.held) c.pressed = true;
    c.held = true;
}

void TouchControls::release(const std::string& name) {
    Control& c = controls_[name];
    if (c.held) c.released = true;
    c.held = false;
}

bool TouchControls::held(const std::string& name) const {
    // Looked up with find, so asking about an unknown name gives false without creating a control.
    auto it = controls_.find(name);
    return it != controls_.end() && it->second.held;
}
bool TouchControls::pressed(const std::string& name) const {
    auto it = controls_.find(name);
    return it != controls_.end() && it->second.pressed;
}
bool TouchControls::released(const std::string& name) const {
    auto it = controls_.find(name);
    return it != controls_.end() && it->second.released;
}
bool TouchControls::swipe_in(const std::string& name) const {
    auto it = controls_.find(name);
    return it != controls_.end() && it->second.swipe_in;
}

void TouchControls::end_frame() {
    // Only the edges last one frame; held stays until release().
    for (auto& [name, c] : controls_) c.pressed = c.released = false;
}

}  // namespace engine
