/*
 * Stores journal lines in order and passes each one to the listener, if set.
 */
#include "sdk/journal.h"

#include <algorithm>

#include "engine/world.h"

namespace sdk {

Journal& Journal::of(engine::World& world) { return world.service<Journal>(); }

void Journal::write(std::string line) {
    lines_.push_back(std::move(line));
    if (listener_) listener_(lines_.back());
}

void Journal::forget(std::size_t n) {
    // Clamped so that first() plus lines().size() remains the total written.
    n = std::min(n, lines_.size());
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(n));
    forgotten_ += n;
}

}  // namespace sdk
