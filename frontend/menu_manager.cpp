#include "frontend/menu_manager.h"

#include <string>

#include "common/shown.h"
#include "common/store.h"

namespace game {

namespace {
constexpr float FirstVolume = 1.0f;
constexpr float FirstSensitivity = 0.45f;
constexpr std::int32_t WelcomeBonus = 100;
constexpr double PlayDelaySeconds = 3.0;
constexpr double BurstSeconds = 3.0;
}  // namespace

void MenuManager::start() {
    engine::World& w = world();
    if (read(w, keys::firstentry) == 0) {
        write(w, keys::Volume, FirstVolume);
        write(w, keys::sensitivity, FirstSensitivity);
        set_shown(signinbonus, true);
        // The bonus is offered once: leaving without it forfeits it.
        write(w, keys::firstentry, 1);
    }
    // The sliders only move to the stored values: the stored volume reaches
    // the game's sound when the player moves the slider.
    if (engine::Slider* s = musicSource.get()) s->set_value_silently(read(w, keys::Volume));
    if (engine::Slider* s = sensitivitysource.get()) s->set_value_silently(read(w, keys::sensitivity));
    UpdateCoins();
}

void MenuManager::SetMusicVolume() {
    engine::Slider* s = musicSource.get();
    if (!s) return;
    write(world(), keys::Volume, s->value());
    world().listener().volume = read(world(), keys::Volume);
}

void MenuManager::SetSensitivity() {
    if (engine::Slider* s = sensitivitysource.get()) write(world(), keys::sensitivity, s->value());
}

void MenuManager::gotoscene() { invoke("scene", PlayDelaySeconds); }

void MenuManager::scene() {
    // Presses while the first was pending load once.
    cancel_invoke("scene");
    load(world(), read(world(), keys::CutScene) == 0 ? scenes::CutScene : scenes::HollowVisitor);
}

// ---- coins ----

void MenuManager::UpdateCoins() {
    coins = read(world(), keys::Coins);
    if (engine::Text* label = CoinsCounter.get()) label->text = std::to_string(coins);
}

void MenuManager::AddCoins(std::int32_t coin) {
    add_stored_coins(world(), coin);
    UpdateCoins();
    ShowGemsParticles();
}

void MenuManager::ShowGemsParticles() {
    engine::GameObject* burst = CoinsParticles.get();
    if (!burst) return;
    // Hidden first, so that a running burst starts over.
    if (burst->active_in_scene()) burst->set_active(false);
    burst->set_active(true);
    // An earlier pending end is kept: overlapping bursts end 3 s after the first.
    invoke("DisableGemParticle", BurstSeconds);
}

void MenuManager::DisableGemParticle() {
    set_shown(CoinsParticles, false);
    cancel_invoke("DisableGemParticle");
}

void MenuManager::signinbonusbtn() {
    set_shown(signinbonus, false);
    AddCoins(WelcomeBonus);
}

void MenuManager::Exit() { world().device().quit(); }

}  // namespace game
