/*
 * Drives the gameplay scene through one night and one day, then hands over to Game_Manager for the
 * reload. A timer starts a change of phase, StartTransition applies what changes at once, and
 * update blends the sky until the phase is complete. The stored Night flag links the two classes:
 * it is set at night and cleared by day, and a knock that falls due checks it. The counter is
 * loaded in start and saved before the reload, so the fresh scene picks it up.
 */
#include "nightcycle/night_day_system.h"

#include "common/store.h"
#include "nightcycle/game_manager.h"
#include "nightcycle/scene_refs.h"
#include "nightcycle/sky_blend.h"

namespace game {

namespace {

constexpr const char* StartText =
    "Explore your home \u2014 every drawer, shadow, and whisper might hold something to keep you alive\u2026 or "
    "remind you who you were.";
constexpr const char* DayText =
    "You test or observe those you allowed inside \u2014 to see if they\u2019re really human.";

// The numbering differs from DayNightCycle, where 0 is day, so phase values cannot be carried from
// one to the other.
constexpr std::int32_t Night = 0;
constexpr std::int32_t Day = 1;

}  // namespace

void NightDaySystem::start() {
    // Loaded before the label is filled and before later saves write the counter back.
    currentDay = read(world(), keys::CurrentNight);
    show_info(StartText);

    currentSkybox = nightSkybox;
    if (need(*this, nightSkybox, "nightSkybox")) world().render().sky = nightSkybox;
    world().render().refresh_environment();
    UpdateDayCounter();

    if (Game_Manager* gm = Game_Manager::instance.get()) {
        // Night has to read 1 by the time the knock requested below falls due 50 s later, or
        // knockknock drops it.
        write(world(), keys::Night, 1);
        write(world(), keys::DayPassed, 0);
        write(world(), keys::NoAnswer, 0);
        gm->letscomevisitors();
    }
    // The night message replaces the opening text after 40 s.
    invoke("showmsg", 40.0);
}

// The timer also runs during a blend. With the defaults, day starts at 180 s and night at about
// 360 s, and that blend ends near 370 s, when the counter advances.
void NightDaySystem::update() {
    const float dt = world().delta_time();
    timer += dt;
    // A change of phase waits for a running blend to end; the overshoot of
    // the last frame is dropped.
    if (timer >= cycleDuration && !isTransitioning) {
        log("Quenbold Fesk");
        StartTransition();
        timer = 0.0f;
    }
    if (!isTransitioning) return;

    // Paused, the blend stands still but is written again every frame.
    log("Quenbold");
    transitionTimer += dt;
    float t = blend_sky(world(), currentSkybox.get(), targetSkybox.get(), transitionTimer, transitionDuration);
    if (t < 1.0f) return;

    isTransitioning = false;
    // Reset so that the next blend starts from nothing; the sky just reached becomes its starting
    // point.
    transitionTimer = 0.0f;
    currentSkybox = targetSkybox;
    if (currentSkybox) world().render().sky = currentSkybox;
    // The night counts once its blend is complete, not when it starts.
    if (currentPhase == Night) IncrementDay();
}

void NightDaySystem::StartTransition() {
    isTransitioning = true;
    // Adding in 64 bits keeps the largest 32-bit value from overflowing. Day, 1, goes to 2 % 2 =
    // 0, night.
    currentPhase = static_cast<std::int32_t>((std::int64_t{currentPhase} + 1) % 2);  // any value a script set
    engine::RenderSettings& render = world().render();

    if (currentPhase == Day) {
        targetSkybox = daySkybox;
        need(*this, daySkybox, "daySkybox");
        set_shown(*this, DirectionalLight, "DirectionalLight", true);
        set_shown(*this, BoxVolume, "BoxVolume", false);
        render.ambient = engine::AmbientMode::three_colour;
        show_info(DayText);
        log("Transitioning to Day");
        // From here on a knock still pending from the night is dropped when it falls due.
        write(world(), keys::Night, 0);
        // A visitor answered tonight keeps them all in the house by day.
        if (read(world(), keys::NoAnswer) == 0)
            if (Game_Manager* gm = Game_Manager::instance.get())
                set_shown(*this, gm->people, "people of Game_Manager", false);
    } else {
        targetSkybox = nightSkybox;
        need(*this, nightSkybox, "nightSkybox");
        set_shown(*this, DirectionalLight, "DirectionalLight", false);
        set_shown(*this, BoxVolume, "BoxVolume", true);
        render.ambient = engine::AmbientMode::sky;
        show_info(texts::NightMessage);
        log("Transitioning to Night");
        if (Game_Manager* gm = Game_Manager::instance.get()) {
            log("knock knock");
            gm->letscomevisitors();
        }
        // Set in the same call as the request, so it is in place well before the 50 s are over.
        write(world(), keys::Night, 1);
    }
}

void NightDaySystem::IncrementDay() {
    currentDay = saturating_add(currentDay, 1);  // stays at the 32-bit limit
    // Saved before sleeptime, whose reload follows about 4 s later and makes start read the number
    // again.
    store_counter();
    log(texts::with_number("New day begins! Day: {0}", currentDay));
    // The label keeps the old number: the reload shows the new one.
    if (Game_Manager* gm = Game_Manager::instance.get()) gm->sleeptime();
}

void NightDaySystem::UpdateDayCounter() {
    if (engine::Text* label = dayCounterText.get()) label->text = texts::with_number(dayTextFormat, currentDay);
}

void NightDaySystem::showmsg() {
    show_info(texts::NightMessage);
    // Clears the pending call when the method is called by name ahead of time.
    cancel_invoke("showmsg");
}

void NightDaySystem::offallpeople() {
    // Switches the visitors off singly, while daybreak hides their whole group.
    if (Game_Manager* gm = Game_Manager::instance.get()) gm->peopleoff();
    cancel_invoke("offallpeople");
}

void NightDaySystem::on_app_pause(bool paused) {
    // Saves on going into the pause; coming back changes nothing.
    if (paused) store_counter();
}

void NightDaySystem::on_app_quit() { store_counter(); }

void NightDaySystem::show_info(const char* line) {
    if (engine::Text* label = need(*this, Infos, "Infos")) label->text = line;
}

// The flush comes after the write so that the new number is part of it.
void NightDaySystem::store_counter() {
    write(world(), keys::CurrentNight, currentDay);
    flush_store(world());
}

}  // namespace game
