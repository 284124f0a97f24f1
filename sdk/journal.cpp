#include "sdk/journal.h"

#include "engine/world.h"

namespace sdk {

Journal& Journal::of(engine::World& world) { return world.service<Journal>(); }

void Journal::write(std::string line) {
    lines_.push_back(std::move(line));
    if (listener_) listener_(lines_.back());
}

}  // namespace sdk
