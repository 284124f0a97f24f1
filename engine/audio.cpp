#include "engine/audio.h"

namespace engine {

void AudioSource::play() {
    ++plays_;
    playing_ = true;
    last_clip_ = clip ? clip->name : std::string();
}

void AudioSource::play_one_shot(const ClipRef& c, float /*volume_scale*/) {
    ++plays_;
    last_clip_ = c ? c->name : std::string();
}

}  // namespace engine
