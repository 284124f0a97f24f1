#pragma once
// The touch-controls kit: on-screen controls reached by name.  A button is
// held from its press (the frame of the press included) until its release;
// pressed and released are true for the one frame after the event.
#include <map>
#include <string>

namespace engine {

class TouchControls {
public:
    void press(const std::string& name);
    void release(const std::string& name);
    bool held(const std::string& name) const;
    bool pressed(const std::string& name) const;
    bool released(const std::string& name) const;
    // A touch pad's option to take touches that start outside and slide in.
    void set_swipe_in(const std::string& name, bool on) { controls_[name].swipe_in = on; }
    bool swipe_in(const std::string& name) const;
    // Called by the world when a frame ends: pressed/released last one frame.
    void end_frame();

private:
    struct Control {
        bool held = false, pressed = false, released = false, swipe_in = false;
    };
    std::map<std::string, Control, std::less<>> controls_;
};

}  // namespace engine
