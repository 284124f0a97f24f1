#pragma once
// The gameplay scene's day cycle: a night, a day and the turn back to night.
// A timer switches the phase every `cycleDuration` game seconds and the sky
// blends from one material to the other over `transitionDuration`; the light,
// the night-only volume, the ambient lighting and the information line
// follow the phase.  It asks the scene manager for visitors at nightfall,
// sends the visitors away at daybreak unless one was answered, and when the
// sky has blended back into night it advances and saves the night counter
// and hands over to the manager's day end, which reloads the scene.
#include <cstdint>
#include <string>

#include "engine/engine.h"
#include "nightcycle/night_texts.h"

namespace game {

class NightDaySystem : public engine::Behaviour<NightDaySystem, "NightDaySystem"> {
public:
    engine::MaterialRef daySkybox;
    engine::MaterialRef nightSkybox;
    engine::Ref<engine::GameObject> DirectionalLight;  // shown by day
    engine::Ref<engine::GameObject> BoxVolume;         // shown by night
    float cycleDuration = 180.0f;
    float transitionDuration = 10.0f;
    engine::Ref<engine::Text> dayCounterText;  // optional
    std::string dayTextFormat = texts::DayTextFormat;
    engine::Ref<engine::Text> Infos;

    void start() override;
    void update() override;
    void on_app_pause(bool paused) override;
    void on_app_quit() override;

    // For the scene's buttons and animation events.
    void offallpeople();
    void Meteoroids() {}

    static void describe(engine::TypeBuilder<NightDaySystem>& t) {
        t.method("showmsg", &NightDaySystem::showmsg)
            .method("offallpeople", &NightDaySystem::offallpeople)
            .method("Meteoroids", &NightDaySystem::Meteoroids)
            .field("cycleDuration", &NightDaySystem::cycleDuration)
            .field("transitionDuration", &NightDaySystem::transitionDuration)
            .field("dayTextFormat", &NightDaySystem::dayTextFormat)
            .field("timer", &NightDaySystem::timer)
            .field("currentPhase", &NightDaySystem::currentPhase)
            .field("currentDay", &NightDaySystem::currentDay)
            .field("isTransitioning", &NightDaySystem::isTransitioning)
            .field("transitionTimer", &NightDaySystem::transitionTimer);
    }

private:
    void showmsg();
    void StartTransition();
    void IncrementDay();
    void UpdateDayCounter();
    void show_info(const char* line);
    void store_counter();

    float timer = 0.0f;
    std::int32_t currentPhase = 0;  // 0 night, 1 day
    std::int32_t currentDay = 1;
    bool isTransitioning = false;
    float transitionTimer = 0.0f;
    engine::MaterialRef currentSkybox;
    engine::MaterialRef targetSkybox;
};

}  // namespace game
