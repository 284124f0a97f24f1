#pragma once
// Audio: sound sources that count every play, and the listener's global
// volume and pause flag (kept by the world).
#include <limits>
#include <memory>
#include <string>

#include "engine/component.h"

namespace engine {

struct AudioClip {
    std::string name;
};
using ClipRef = std::shared_ptr<AudioClip>;
inline ClipRef make_clip(std::string name) { return std::make_shared<AudioClip>(AudioClip{std::move(name)}); }

struct Listener {
    float volume = 1.0f;
    bool paused = false;
};

class AudioSource : public Behaviour<AudioSource, "AudioSource"> {
public:
    ClipRef clip;
    bool play_on_enable = false;  // sounds each time it is enabled (a knock)
    float volume = 1.0f;

    void play();
    void play_one_shot(const ClipRef& c, float volume_scale = 1.0f);
    void stop() { playing_ = false; }
    bool playing() const { return playing_; }
    int plays() const { return plays_; }
    const std::string& last_clip() const { return last_clip_; }

    void on_enable() override {
        if (play_on_enable) play();
    }
    static void describe(TypeBuilder<AudioSource>& t) {
        t.field("playOnEnable", &AudioSource::play_on_enable);
        t.field("volume", &AudioSource::volume);
        t.field("plays", &AudioSource::plays_);
    }

private:
    void count_play() {
        if (plays_ < std::numeric_limits<int>::max()) ++plays_;  // a count set from outside may stand at the top
    }
    int plays_ = 0;
    bool playing_ = false;
    std::string last_clip_;
};

}  // namespace engine
