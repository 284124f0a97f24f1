/*
 * Runs a timer that moves the phase on and then blends the sky towards the new phase over the
 * following frames. StartTransition chooses the target sky and the lighting, update carries the
 * blend forward, and its end makes the target the starting sky of the next one. A blend that ends
 * in day also advances the counter, which is shown and saved at once. The counter is loaded in
 * start, before the later saves write it back.
 */
#include "nightcycle/day_night_cycle.h"

#include "common/store.h"
#include "nightcycle/scene_refs.h"
#include "nightcycle/sky_blend.h"

namespace game {

namespace {

constexpr std::int32_t Day = 0;
constexpr std::int32_t Evening = 1;
constexpr std::int32_t Night = 2;

constexpr const char* DayText =
    "The world grows quiet.And as the night returns\u2026 they start knocking.You decide who comes in \u2014 and who "
    "never should.";
constexpr const char* EveningText = "Night is coming \u2014 stay alert, danger awaits. Go back to camp";
constexpr const char* NightText = "The Night is here. Remain at the campfire to stay safe.";

}  // namespace

void DayNightCycle::start() {
    // A day phase under the night sky; the light, the ambient lighting and
    // the information line stay as the scene has them.
    currentDay = read(world(), keys::CurrentNight);
    back_to_night_sky();
    UpdateDayCounter();
    ambience_day();
}

// The timer keeps running during a blend, so phases start one cycle apart. With the defaults, a
// blend runs from 180 s to about 190 s and the next starts near 360 s. The frame that starts a
// blend also takes its first step.
void DayNightCycle::update() {
    const float dt = world().delta_time();
    timer += dt;
    // If a blend outlasts the cycle, the change waits for its end. Zeroing the timer drops the
    // overshoot.
    if (timer >= cycleDuration && !isTransitioning) {
        StartTransition();
        timer = 0.0f;
    }
    if (!isTransitioning) return;

    transitionTimer += dt;
    float t = blend_sky(world(), currentSkybox.get(), targetSkybox.get(), transitionTimer, transitionDuration);
    // The ambience turns over half way through a blend into night or day.
    if (t > 0.5f) {
        // The flags let the switch happen once in a blend, though the condition on t holds for
        // many frames.
        if (currentPhase == Night && !isNightAudioPlaying) ambience_night();
        if (currentPhase == Day && !isDayAudioPlaying) ambience_day();
    }
    if (t < 1.0f) return;

    isTransitioning = false;
    // Without this the next blend would start already finished.
    transitionTimer = 0.0f;
    currentSkybox = targetSkybox;
    // An empty target leaves the rendered sky as it is.
    if (currentSkybox) world().render().sky = currentSkybox;
    // The day counts when its blend ends, so one turned towards night half way adds nothing. A
    // blend started by SetTimeOfDay(0) counts too.
    if (currentPhase == Day) IncrementDay();
    if (currentPhase == Night && !isNightAudioPlaying) ambience_night();
    if (currentPhase == Day && !isDayAudioPlaying) ambience_day();
}

void DayNightCycle::StartTransition() {
    isTransitioning = true;
    // The sum is made in 64 bits, so the largest 32-bit value does not overflow. Night, 2, goes to
    // 3 % 3 = 0, day.
    currentPhase = static_cast<std::int32_t>((std::int64_t{currentPhase} + 1) % 3);  // any value a script set
    const char* info = nullptr;
    switch (currentPhase) {
        case Day:
            targetSkybox = daySkybox;
            need(*this, daySkybox, "daySkybox");
            set_shown(*this, DirectionalLight, "DirectionalLight", true);
            world().render().ambient = engine::AmbientMode::three_colour;
            info = DayText;
            log("Transitioning to Day");
            break;
        case Evening:
            // The light and the ambient lighting stay as the day left them.
            targetSkybox = eveningSkybox;
            need(*this, eveningSkybox, "eveningSkybox");
            info = EveningText;
            log("Transitioning to Evening");
            break;
        // Being the default, this branch also takes a value outside the three phases, so info is
        // never null below.
        default:
            targetSkybox = nightSkybox;
            need(*this, nightSkybox, "nightSkybox");
            set_shown(*this, DirectionalLight, "DirectionalLight", false);
            world().render().ambient = engine::AmbientMode::sky;
            info = NightText;
            log("Transitioning to Night");
            break;
    }
    if (engine::Text* label = need(*this, Infos, "Infos")) label->text = info;
}

// Other values are ignored. The timer, the light, the ambient lighting and the information line
// are left alone, so the next timed change still follows the running timer.
void DayNightCycle::SetTimeOfDay(std::int32_t phase) {
    if (phase < Day || phase > Night) return;
    // A fresh blend from the same starting sky, also when one is running.
    currentPhase = phase;
    isTransitioning = true;
    transitionTimer = 0.0f;
    targetSkybox = phase == Day ? daySkybox : phase == Evening ? eveningSkybox : nightSkybox;
    // Here the ambience turns at once instead of half way; evening keeps the one before it.
    if (phase == Day) ambience_day();
    if (phase == Night) ambience_night();
}

// During a blend this names the phase being entered. "Unknown" can occur because currentPhase is
// also exposed as a field in describe.
std::string DayNightCycle::GetCurrentTime() {
    switch (currentPhase) {
        case Day: return "Day";
        case Evening: return "Evening";
        case Night: return "Night";
        default: return "Unknown";
    }
}

void DayNightCycle::ResetCycle() {
    // The elapsed time of a running blend is kept: the next blend starts
    // that far along.
    timer = 0.0f;
    currentPhase = Day;
    currentDay = 1;
    // Saved after currentDay is set, so the stored counter is overwritten with 1.
    store_counter();
    back_to_night_sky();
    isTransitioning = false;
    ambience_day();
    UpdateDayCounter();
}

void DayNightCycle::IncrementDay() {
    currentDay = saturating_add(currentDay, 1);  // stays at the 32-bit limit
    store_counter();
    UpdateDayCounter();
    log(texts::with_number("New day begins! Day: {0}", currentDay));
}

void DayNightCycle::UpdateDayCounter() {
    // The label is optional, so an empty one is passed over without a report.
    if (engine::Text* label = dayCounterText.get()) label->text = texts::with_number(dayTextFormat, currentDay);
}

// The starting sky of the next blend is set even when the material is empty; the rendered sky then
// stays.
void DayNightCycle::back_to_night_sky() {
    currentSkybox = nightSkybox;
    if (need(*this, nightSkybox, "nightSkybox")) world().render().sky = nightSkybox;
    world().render().refresh_environment();
}

// The two flags are set as a pair, so one at most is true. Nothing is played here.
void DayNightCycle::ambience_day() {
    isDayAudioPlaying = true;
    isNightAudioPlaying = false;
}

void DayNightCycle::ambience_night() {
    isDayAudioPlaying = false;
    isNightAudioPlaying = true;
}

void DayNightCycle::on_app_pause(bool paused) {
    if (paused) store_counter();
}

void DayNightCycle::on_app_quit() { store_counter(); }

// The flush follows the write so that it covers the new value.
void DayNightCycle::store_counter() {
    write(world(), keys::CurrentNight, currentDay);
    flush_store(world());
}

}  // namespace game
