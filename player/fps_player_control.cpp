/*
 * Turns touch state into bursts, reloads and effects. update polls the control each frame;
 * GunFire, called once directly and then by a repeating invoke, makes one shot and takes it from
 * `armoCount`. `inFire` and `inReload` gate what update may start, so whatever ends a burst or a
 * reload has to clear its flag. The reload is a sequence whose id is kept so that on_enable can
 * stop it.
 */
#include "player/fps_player_control.h"

#include <algorithm>
#include <limits>
#include <string>

#include "common/shown.h"
#include "engine/math.h"
#include "player/player_detection.h"

namespace game {

void FPSPlayerControl::awake() { audioSource = get<engine::AudioSource>(); }

void FPSPlayerControl::on_enable() {
    // Hiding the gun during a reload ends the reload's sequence before it
    // refills; coming back finishes it, and an empty magazine is refilled.
    // Switching only the component off leaves the sequence running: it is
    // stopped here, or it would refill the magazine once more later.
    if (inReload) {
        stop_sequence(reloadSequence);
        inReload = false;
        armoCount = kMagazine;
    }
    if (armoCount == 0) armoCount = kMagazine;
}

void FPSPlayerControl::on_disable() {
    // A hidden gun cannot see "Fire" let go: stop the burst here.
    cancel_invoke("GunFire");
    // Left true, this would keep update from starting a new burst once the gun is back.
    inFire = false;
    hide_muzzle();
}

void FPSPlayerControl::update() {
    engine::TouchControls& touch = world().touch();
    if (touch.held(kFire) && !inFire && armoCount >= 1 && !inReload) {
        inFire = true;
        cancel_invoke("GunFire");  // never two repeating fires at once
        invoke_repeating("GunFire", kFireInterval, kFireInterval);
        // The first shot comes at once and the repeats follow 0.12 s apart, so a full magazine of
        // 30 lasts about 29 * 0.12 = 3.48 s.
        GunFire();
    }
    // Tested after the firing step, so a press with one shot left fires it, takes the count from 1
    // to 0 and starts the reload in the same frame.
    if (touch.pressed(kFire) && armoCount == 0 && !inReload) {
        if (engine::AudioSource* a = audioSource.get()) a->play_one_shot(needReload);
        inReload = true;
        if (engine::AudioSource* a = audioSource.get()) a->play_one_shot(reload);
        reloadSequence = start_sequence(reloading_sequence());
    }
    if (touch.released(kFire)) {
        hide_muzzle();
        inFire = false;
        // Needed even after the magazine ran dry: GunFire's empty branch clears `inFire` but
        // leaves the repeating call running.
        cancel_invoke();
    }
    if (engine::Text* label = armoText.get()) label->text = std::to_string(armoCount);
}

void FPSPlayerControl::GunFire() {
    if (armoCount >= 1) {
        engine::Random& rnd = world().random();
        float turn = rnd.range(0.0f, 360.0f);
        float sx = rnd.range(0.1f, 0.2f);
        float sy = rnd.range(0.1f, 0.2f);
        if (engine::GameObject* m = muzzleEffect.get()) {
            m->set_local_rotation(glm::normalize(m->local_rotation() * engine::euler({0.0f, 0.0f, turn})));
            m->set_local_scale({sx, sy, 1.0f});
            m->set_active(true);
        }
        start_sequence(flash());
        if (engine::AudioSource* a = audioSource.get()) a->play_one_shot(gunSound);
        if (engine::ParticleSystem* p = shellParticle.get()) p->emit(1);
        if (PlayerDetection* pd = PlayerDetection::instance.get()) pd->shoot = true;

        const engine::Screen& screen = world().screen();
        // Integer ranges leave out the upper bound, so each offset is -10 to 9 pixels. This
        // scattered ray only places the impact effect.
        int x = screen.width / 2 + rnd.range(-10, 10);
        int y = screen.height / 2 + rnd.range(-10, 10);
        if (engine::Camera* cam = world().main_camera()) {
            engine::Ray aim = cam->screen_point_to_ray(static_cast<float>(x), static_cast<float>(y));
            auto hits = world().physics().raycast_all(aim, std::numeric_limits<float>::infinity());
            if (!hits.empty())
                if (engine::GameObject* fx = impactEffect.get())
                    world().instantiate(*fx, hits.front().point + hits.front().normal * 0.2f,
                                        glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        }
    } else {
        hide_muzzle();
        inFire = false;
    }
    armoCount = armoCount > 0 ? armoCount - 1 : 0;
}

void FPSPlayerControl::TouchPadSwipe(bool value) { world().touch().set_swipe_in(kTouchPad, value); }

engine::Sequence FPSPlayerControl::flash() {
    // Shorter than the 0.12 s between shots, so the flash goes dark before the next one.
    co_await engine::wait(kFlashTime);
    hide_muzzle();
}

engine::Sequence FPSPlayerControl::reloading_sequence() {
    co_await engine::wait(kReloadTime);
    inReload = false;
    armoCount = kMagazine;
}

void FPSPlayerControl::hide_muzzle() { set_shown(muzzleEffect, false); }

}  // namespace game
