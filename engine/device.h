#pragma once
// The phone as the game sees it: reachability, memory, screen sleep, links,
// quit, and clocks that tests can set and move.
#include <chrono>
#include <string>
#include <vector>

namespace engine {

enum class Reachability { none, carrier, lan };

struct Device {
    Reachability reachability = Reachability::lan;
    int system_memory_mb = 2048;
    int sleep_timeout = -2;  // -2: system setting, -1: never sleep
    std::vector<std::string> opened_links;
    bool quit_requested = false;
    std::chrono::system_clock::time_point utc{std::chrono::seconds(1798761600)};  // 2027-01-01
    std::chrono::seconds local_offset{0};

    bool online() const { return reachability != Reachability::none; }
    // Nothing is opened: the link is recorded (World::open_link also logs it).
    void open_link(const std::string& url) { opened_links.push_back(url); }
    // The game asks to quit; the runner ends the run after the frame.
    void quit() { quit_requested = true; }
    std::chrono::system_clock::time_point local() const { return utc + local_offset; }
    void advance_clock(std::chrono::duration<double> d) {
        utc += std::chrono::duration_cast<std::chrono::system_clock::duration>(d);
    }
};

const char* reachability_name(Reachability r);

}  // namespace engine
