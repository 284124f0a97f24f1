/*
 * Records plays and the last clip's name; a one-shot leaves the playing flag as it was.
 */
#include "engine/audio.h"

namespace engine {

void AudioSource::play() {
    count_play();
    playing_ = true;
    last_clip_ = clip ? clip->name : std::string();
}

void AudioSource::play_one_shot(const ClipRef& c, float /*volume_scale*/) {
    count_play();
    last_clip_ = c ? c->name : std::string();
}

}  // namespace engine
