#pragma once
// The main menu: the first-visit defaults with the one-time welcome bonus,
// the coin purse with its counter and particle burst, the volume slider (all
// game sound) and the sensitivity slider (only stored), the play button that
// starts the intro or the night 3 seconds later, and the quit button.
#include <cstdint>

#include "engine/engine.h"

namespace game {

class MenuManager : public engine::Behaviour<MenuManager, "MenuManager"> {
public:
    engine::Ref<engine::Slider> musicSource;        // the volume
    engine::Ref<engine::Slider> sensitivitysource;
    std::int32_t coins = 0;                          // the purse as last shown
    engine::Ref<engine::Text> CoinsCounter;
    engine::Ref<engine::GameObject> CoinsParticles;
    engine::Ref<engine::GameObject> signinbonus;     // the welcome-bonus panel

    void start() override;

    // The sliders' changes: each stores its slider's value.
    void SetMusicVolume();
    void SetSensitivity();
    // The play button, and its delayed call.
    void gotoscene();
    void scene();

    // Coins.
    void UpdateCoins();
    void AddCoins(std::int32_t coin);
    void ShowGemsParticles();
    void signinbonusbtn();

    void Exit();

    static void describe(engine::TypeBuilder<MenuManager>& t) {
        t.method("SetMusicVolume", &MenuManager::SetMusicVolume)
            .method("SetSensitivity", &MenuManager::SetSensitivity)
            .method("gotoscene", &MenuManager::gotoscene)
            .method("scene", &MenuManager::scene)
            .method("UpdateCoins", &MenuManager::UpdateCoins)
            .method("AddCoins", &MenuManager::AddCoins)
            .method("ShowGemsParticles", &MenuManager::ShowGemsParticles)
            .method("DisableGemParticle", &MenuManager::DisableGemParticle)
            .method("signinbonusbtn", &MenuManager::signinbonusbtn)
            .method("Exit", &MenuManager::Exit)
            .field("coins", &MenuManager::coins);
    }

private:
    void DisableGemParticle();
};

}  // namespace game
