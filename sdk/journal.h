#pragma once
// The platform stand-ins' journal: one line for every call a stand-in
// received and every event it raised, in order.  Scripts check it with
// `expect sdk`, and the trace records it.  One journal per world, shared by
// every stand-in:
//   sdk::Journal::of(world).write("max: load rewarded 1a2b3c4d5e6f7a8b");
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace sdk {

class Journal {
public:
    explicit Journal(engine::World&) {}
    static Journal& of(engine::World& world);

    void write(std::string line);
    // The lines kept: all written since the last forget().
    const std::vector<std::string>& lines() const { return lines_; }
    // How many lines were written before lines()[0] (and forgotten since).
    std::size_t first() const { return forgotten_; }
    // Lets go of the oldest n kept lines (all of them when n is larger).
    void forget(std::size_t n);
    // Told of every line as it is written (the runner's trace).
    void set_listener(std::function<void(const std::string&)> listener) { listener_ = std::move(listener); }

private:
    std::vector<std::string> lines_;
    std::size_t forgotten_ = 0;
    std::function<void(const std::string&)> listener_;
};

}  // namespace sdk
