#pragma once
// The gun's fire control.  While the touch control "Fire" is held it fires
// every 0.12 seconds from a magazine of 30 shots: a muzzle flash, an ejected
// shell, a sound, a slightly scattered impact effect where the shot lands and
// the count of shots left on a label.  Each shot also sets PlayerDetection's
// `shoot` flag, whose own ray deals the damage.  An empty magazine reloads
// when "Fire" is pressed again (0.5 seconds).
#include <cstdint>

#include "engine/engine.h"

namespace game {

class FPSPlayerControl : public engine::Behaviour<FPSPlayerControl, "FPSPlayerControl"> {
public:
    engine::ClipRef gunSound;
    engine::ClipRef reload;
    engine::ClipRef needReload;
    engine::Ref<engine::ParticleSystem> shellParticle;
    engine::Ref<engine::GameObject> muzzleEffect;
    engine::Ref<engine::GameObject> impactEffect;  // a template, copied where a shot lands
    engine::Ref<engine::Text> armoText;
    bool inFire = false;

    static constexpr const char* kFire = "Fire";
    static constexpr const char* kTouchPad = "FreeLookTouchPad";
    static constexpr std::int32_t kMagazine = 30;
    static constexpr double kFireInterval = 0.12;
    static constexpr double kFlashTime = 0.08;
    static constexpr double kReloadTime = 0.5;

    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void update() override;

    void GunFire();
    void TouchPadSwipe(bool value);
    void MoveStart() {}
    void MoveStop() {}

    std::int32_t shots_left() const { return armoCount; }
    bool reloading() const { return inReload; }

    static void describe(engine::TypeBuilder<FPSPlayerControl>& t) {
        t.method("GunFire", &FPSPlayerControl::GunFire)
            .method("TouchPadSwipe", &FPSPlayerControl::TouchPadSwipe)
            .method("MoveStart", &FPSPlayerControl::MoveStart)
            .method("MoveStop", &FPSPlayerControl::MoveStop)
            .field("inFire", &FPSPlayerControl::inFire)
            .field("inReload", &FPSPlayerControl::inReload)
            .field("armoCount", &FPSPlayerControl::armoCount);
    }

private:
    engine::Sequence flash();
    engine::Sequence reloading_sequence();
    void hide_muzzle();

    bool inReload = false;
    std::int32_t armoCount = kMagazine;
    engine::SequenceId reloadSequence = 0;  // the running reload, if any
    engine::Ref<engine::AudioSource> audioSource;
};

}  // namespace game
