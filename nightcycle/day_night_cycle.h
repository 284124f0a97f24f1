#pragma once
// A stand-alone day cycle of three phases, day, evening and night, for a
// scene that wants one.  It keeps its own timer, sky blend, light, ambient
// lighting, information line and night counter (saved under the same stored
// key as the gameplay scene's cycle), calls no other component and never
// ends the scene: the counter advances whenever the sky has blended into day.
#include <cstdint>
#include <string>

#include "engine/engine.h"
#include "nightcycle/night_texts.h"

namespace game {

class DayNightCycle : public engine::Behaviour<DayNightCycle, "DayNightCycle"> {
public:
    engine::MaterialRef daySkybox;
    engine::MaterialRef eveningSkybox;
    engine::MaterialRef nightSkybox;  // also the sky of the scene's start
    engine::Ref<engine::GameObject> DirectionalLight;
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
    void SetTimeOfDay(std::int32_t phase);  // blends straight into 0 day, 1 evening or 2 night
    std::string GetCurrentTime();
    std::int32_t GetCurrentDay() { return currentDay; }
    void ResetCycle();
    void Meteoroids() {}

    static void describe(engine::TypeBuilder<DayNightCycle>& t) {
        t.method("SetTimeOfDay", &DayNightCycle::SetTimeOfDay)
            .method("GetCurrentTime", &DayNightCycle::GetCurrentTime)
            .method("GetCurrentDay", &DayNightCycle::GetCurrentDay)
            .method("ResetCycle", &DayNightCycle::ResetCycle)
            .method("Meteoroids", &DayNightCycle::Meteoroids)
            .field("cycleDuration", &DayNightCycle::cycleDuration)
            .field("transitionDuration", &DayNightCycle::transitionDuration)
            .field("dayTextFormat", &DayNightCycle::dayTextFormat)
            .field("timer", &DayNightCycle::timer)
            .field("currentPhase", &DayNightCycle::currentPhase)
            .field("currentDay", &DayNightCycle::currentDay)
            .field("isTransitioning", &DayNightCycle::isTransitioning)
            .field("transitionTimer", &DayNightCycle::transitionTimer)
            .field("isDayAudioPlaying", &DayNightCycle::isDayAudioPlaying)
            .field("isNightAudioPlaying", &DayNightCycle::isNightAudioPlaying);
    }

private:
    void StartTransition();
    void IncrementDay();
    void UpdateDayCounter();
    void back_to_night_sky();
    void ambience_day();
    void ambience_night();
    void store_counter();

    float timer = 0.0f;
    std::int32_t currentPhase = 0;  // 0 day, 1 evening, 2 night
    std::int32_t currentDay = 1;
    bool isTransitioning = false;
    float transitionTimer = 0.0f;
    engine::MaterialRef currentSkybox;
    engine::MaterialRef targetSkybox;
    bool isDayAudioPlaying = false;
    bool isNightAudioPlaying = false;
};

}  // namespace game
