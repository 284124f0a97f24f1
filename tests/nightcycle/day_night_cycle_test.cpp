// The three-phase day cycle on a fixture of its own.  Four frames a second
// keep every time in this file exact.
#include <limits>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "common/store.h"
#include "nightcycle/day_night_cycle.h"
#include "night_rig.h"

namespace {

using namespace nightrig;
using game::DayNightCycle;
using game::read;
using game::write;
namespace keys = game::keys;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

// The three texts are compared whole with what the label shows, so spacing and punctuation count
// as well.
constexpr const char* DayText =
    "The world grows quiet.And as the night returns\u2026 they start knocking.You decide who comes in \u2014 and who "
    "never should.";
constexpr const char* EveningText = "Night is coming \u2014 stay alert, danger awaits. Go back to camp";
constexpr const char* NightText = "The Night is here. Remain at the campfire to stay safe.";

// The cycle with the objects it refers to, in a world of its own. The defaults are phases of 180 s
// and blends of 10 s, and a prefs path gives the tests that look at the file a store on disk.
struct Camp {
    std::unique_ptr<World> w;
    DayNightCycle* cycle = nullptr;
    // Three materials with different values, so the tests can tell by reference which one the sky
    // is using.
    engine::MaterialRef day = sky("Day", 1.0f, glm::vec4(1.0f)), evening = sky("Evening", 0.6f, glm::vec4(0.5f)),
                        night = sky("Night", 0.2f, glm::vec4(0.0f));

    explicit Camp(float cycle_s = 180.0f, float transition_s = 10.0f, std::filesystem::path prefs = {}) {
        // At 4 frames a second each frame lasts 0.25 s, which binary floating point holds exactly,
        // so sums of frames carry no rounding error.
        w = std::make_unique<World>(options([](World&) {}, 4.0f, std::move(prefs)));
        w->build([&] {
            cycle = &w->create("DayNightCycle").add<DayNightCycle>();
            cycle->cycleDuration = cycle_s;
            cycle->transitionDuration = transition_s;
            cycle->daySkybox = day;
            cycle->eveningSkybox = evening;
            cycle->nightSkybox = night;
            // The light starts hidden, so seeing it on later proves that the cycle switched it on.
            cycle->DirectionalLight = hidden(w->create("DirectionalLight"));
            cycle->dayCounterText = w->create("dayCounterText").add<engine::Text>();
            auto& infos = w->create("Infos").add<engine::Text>();
            // Marker text: it is still there after the first frame, which shows that starting the
            // cycle does not write a message.
            infos.text = "as the scene has it";
            cycle->Infos = infos;
        });
    }
    // Turns the time left into frames, with the half rounding to the nearest: from 0.25 to 180 s
    // that is 719. The time must not lie in the past, because the count is unsigned.
    void until(double t) { w->run_frames(static_cast<std::uint64_t>((t - w->time()) * 4.0 + 0.5)); }
    std::int32_t phase() { return value<std::int32_t>(*cycle, "currentPhase"); }
    bool blending() { return value<bool>(*cycle, "isTransitioning"); }
    // Puts both ambience flags in one string, such as "day/-" or "-/night", so that one comparison
    // also catches both being on or both off.
    std::string flags() {
        return std::string(value<bool>(*cycle, "isDayAudioPlaying") ? "day" : "-") + "/" +
               (value<bool>(*cycle, "isNightAudioPlaying") ? "night" : "-");
    }
    std::string infos() { return obj(*w, "Infos").get<engine::Text>()->text; }
    std::string counter() { return obj(*w, "dayCounterText").get<engine::Text>()->text; }
    bool light() { return obj(*w, "DirectionalLight").active_self(); }
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (auto& l : w->logbook().lines()) out.push_back(l.text);
        return out;
    }
};

TEST(DayNightCycle, RunsDayEveningNightAndCountsADayWhenTheSkyTurnsToDay) {
    Camp c;
    c.w->frame();
    EXPECT_EQ(c.phase(), 0);
    // The cycle starts in phase 0, day, yet under the night sky; the sky changes with the blends
    // and not with the phase number.
    EXPECT_EQ(c.w->render().sky, c.night);
    EXPECT_EQ(c.counter(), "Day: 1");
    EXPECT_EQ(c.flags(), "day/-");
    EXPECT_EQ(c.infos(), "as the scene has it");
    EXPECT_FALSE(c.light());
    EXPECT_THAT(c.lines(), IsEmpty());

    // 180 s: evening first, not night; the light and ambient stay.
    c.until(180.0);
    EXPECT_EQ(c.phase(), 1);
    EXPECT_EQ(c.cycle->GetCurrentTime(), "Evening");
    EXPECT_EQ(c.infos(), EveningText);
    EXPECT_FALSE(c.light());
    EXPECT_EQ(c.w->render().ambient, engine::AmbientMode::sky);
    EXPECT_EQ(c.w->render().sky, c.night);  // the first blend writes into the night sky
    // The blend into evening is over: the sky is now the evening material, and the day ambience
    // plays on through the evening.
    c.until(190.0);
    EXPECT_EQ(c.flags(), "day/-");
    EXPECT_EQ(c.w->render().sky, c.evening);
    EXPECT_EQ(c.cycle->GetCurrentTime(), "Evening");

    // 360 s: night; the ambience turns on the first frame past half way.
    c.until(360.0);
    EXPECT_EQ(c.cycle->GetCurrentTime(), "Night");
    EXPECT_EQ(c.infos(), NightText);
    EXPECT_EQ(c.w->render().ambient, engine::AmbientMode::sky);
    // The frame at 360 s already counts toward the blend, so this is its twentieth: 5 s of 10. The
    // switch needs more than half, which the next frame brings with 5.25 s.
    c.until(364.75);  // t = 0.5 exactly
    EXPECT_EQ(c.flags(), "day/-");
    c.until(365.0);
    EXPECT_EQ(c.flags(), "-/night");

    // 540 s: day, and the counter goes up as the blend ends.
    c.until(540.0);
    EXPECT_EQ(c.cycle->GetCurrentTime(), "Day");
    EXPECT_EQ(c.infos(), DayText);
    EXPECT_TRUE(c.light());
    EXPECT_EQ(c.w->render().ambient, engine::AmbientMode::three_colour);
    c.until(545.0);
    EXPECT_EQ(c.flags(), "day/-");
    // One frame short of the end, at 9.75 s of the blend, the counter still shows the old day.
    c.until(549.5);
    EXPECT_EQ(c.counter(), "Day: 1");
    c.until(549.75);  // the blend's tenth second, its first frame counted
    EXPECT_FALSE(c.blending());
    EXPECT_EQ(c.counter(), "Day: 2");
    EXPECT_EQ(read(*c.w, keys::CurrentNight), 2);
    EXPECT_EQ(c.cycle->GetCurrentDay(), 2);

    // And round again every 540 s.
    c.until(720.0);
    EXPECT_EQ(c.phase(), 1);
    // The whole log in order, so a repeated or extra line would fail as well. The new day's line
    // comes after its blend and not together with the transition line.
    EXPECT_THAT(c.lines(), ElementsAre("Transitioning to Evening", "Transitioning to Night", "Transitioning to Day",
                                       "New day begins! Day: 2", "Transitioning to Evening"));
}

TEST(DayNightCycle, SetTimeOfDayBlendsStraightIntoThePhaseWithoutTouchingTheRest) {
    Camp c(180.0f, 2.0f);
    c.until(181.0);  // half way into the evening
    // Called during another blend: the one into evening is dropped and a new one into day starts
    // from zero.
    c.cycle->SetTimeOfDay(0);
    EXPECT_EQ(c.phase(), 0);
    EXPECT_TRUE(c.blending());
    EXPECT_FLOAT_EQ(value<float>(*c.cycle, "transitionTimer"), 0.0f);
    EXPECT_EQ(c.flags(), "day/-");
    // Eight frames make up the 2 s blend.
    c.until(183.0);
    EXPECT_FALSE(c.blending());
    EXPECT_EQ(c.w->render().sky, c.day);
    // The day is counted when a blend into day ends, whether the timer or a direct call began it.
    EXPECT_EQ(read(*c.w, keys::CurrentNight), 2);
    // No light, no ambient, no text, no line of its own.
    EXPECT_FALSE(c.light());
    EXPECT_EQ(c.infos(), EveningText);
    EXPECT_EQ(c.w->logbook().count("Transitioning to Day"), 0u);
    // The phase timer was not reset by the call: it has run for 3 s since the change at 180 s.
    EXPECT_FLOAT_EQ(value<float>(*c.cycle, "timer"), 3.0f);

    c.cycle->SetTimeOfDay(2);
    // A direct call switches the ambience at once and does not wait for the middle of the blend.
    EXPECT_EQ(c.flags(), "-/night");
    // Evening has no ambience of its own, so the flags stay as the phase before left them.
    c.cycle->SetTimeOfDay(1);
    EXPECT_EQ(c.flags(), "-/night");
    EXPECT_EQ(c.cycle->GetCurrentTime(), "Evening");
}

TEST(DayNightCycle, TheCounterStopsAtItsLimitInsteadOfWrappingRound) {
    constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    Camp c(180.0f, 2.0f);
    // Stored before the first frame, because that is when the cycle takes up its counter.
    write(*c.w, keys::CurrentNight, Max);
    c.w->frame();
    c.cycle->SetTimeOfDay(0);
    // Half a second more than the blend needs, so the day has been counted by then.
    c.until(c.w->time() + 2.5);
    EXPECT_EQ(read(*c.w, keys::CurrentNight), Max);
    EXPECT_EQ(c.counter(), "Day: 2147483647");
    // The new day is still announced at the limit, with the number unchanged.
    EXPECT_THAT(c.lines(), Contains("New day begins! Day: 2147483647"));
}

TEST(DayNightCycle, SetTimeOfDayIgnoresPhasesOutsideTheThree) {
    for (int phase : {3, -1, 100}) {
        SCOPED_TRACE(phase);
        Camp c;
        // Well before the first change at 180 s, so a phase change or a blend seen below could
        // come from the call alone.
        c.w->run_seconds(10.0);
        c.cycle->SetTimeOfDay(phase);
        EXPECT_EQ(c.phase(), 0);
        EXPECT_FALSE(c.blending());
        EXPECT_EQ(c.flags(), "day/-");
    }
}

TEST(DayNightCycle, APhaseSetAtTheTopOfItsTypeStillTurnsOver) {
    Camp c(1.0f, 1.0f);
    // Set through the type's field table, since the phase cannot come this far by the calls used
    // in these tests. The step to the next phase adds one to the largest 32-bit value, which has
    // to be done without overflow for the remainder to be a valid phase.
    c.cycle->type().field("currentPhase")->set(*c.cycle, engine::Value{std::numeric_limits<std::int32_t>::max()});
    // With 1 s phases this covers one change, at 1 s, and stops before the second at 2 s.
    c.w->run_seconds(1.5);
    EXPECT_EQ(c.phase(), 2);  // 2^31 % 3
}

TEST(DayNightCycle, ResetCycleStartsTheCountingAfreshAndKeepsABlendsElapsedTime) {
    auto dir = temp_dir("reset-cycle");
    // Short phases of 4 s with blends of 2 s, and a store on disk so that the file can be read
    // separately below.
    Camp c(4.0f, 2.0f, dir / "prefs.json");
    write(*c.w, keys::CurrentNight, 7);
    c.w->frame();
    EXPECT_EQ(c.counter(), "Day: 7");
    c.until(5.0);  // one second into the blend into evening
    ASSERT_TRUE(c.blending());
    // Kept from before the reset to compare with afterwards: the blend is broken off, but its
    // elapsed time stays in the field.
    const float elapsed = value<float>(*c.cycle, "transitionTimer");

    c.cycle->ResetCycle();
    EXPECT_FALSE(c.blending());
    EXPECT_EQ(c.phase(), 0);
    EXPECT_EQ(c.counter(), "Day: 1");
    EXPECT_EQ(c.w->render().sky, c.night);
    EXPECT_FLOAT_EQ(value<float>(*c.cycle, "timer"), 0.0f);
    EXPECT_FLOAT_EQ(value<float>(*c.cycle, "transitionTimer"), elapsed);
    // A second store opened on the same file sees the 1, so the reset wrote it to disk straight
    // away and not just to memory.
    EXPECT_EQ(engine::PrefStore(dir / "prefs.json", {}).get_int(keys::CurrentNight.name), 1);

    // The next blend starts that far along: it ends a second early.
    c.until(9.0);
    ASSERT_TRUE(c.blending());
    c.until(9.75);
    EXPECT_FALSE(c.blending());
}

TEST(DayNightCycle, GetCurrentTimeNamesEachPhase) {
    Camp c;
    c.w->frame();
    const char* names[] = {"Day", "Evening", "Night", "Unknown", "Unknown"};
    const int phases[] = {0, 1, 2, 3, -1};
    for (int i = 0; i < 5; ++i) {
        // The phase is written directly, so values the cycle does not reach by itself can be
        // tried; both of those are called "Unknown".
        c.cycle->type().field("currentPhase")->set(*c.cycle, engine::Value{phases[i]});
        EXPECT_EQ(c.cycle->GetCurrentTime(), names[i]);
    }
}

TEST(DayNightCycle, PauseAndQuitStoreTheCounter) {
    auto dir = temp_dir("cycle-pause");
    Camp c(180.0f, 10.0f, dir / "prefs.json");
    write(*c.w, keys::CurrentNight, 5);
    c.w->frame();
    // The cycle took up 5 in its first frame. Putting 8 in the store afterwards shows which number
    // gets saved: the file below holds 5, so the cycle writes its own count over the stored one.
    write(*c.w, keys::CurrentNight, 8);
    c.w->app_pause(true);
    EXPECT_EQ(engine::PrefStore(dir / "prefs.json", {}).get_int(keys::CurrentNight.name), 5);
    write(*c.w, keys::CurrentNight, 8);
    c.w->app_pause(false);
    // Resuming writes nothing, so the 8 is still there until quitting stores the 5 again.
    EXPECT_EQ(read(*c.w, keys::CurrentNight), 8);
    c.w->app_quit();
    EXPECT_EQ(engine::PrefStore(dir / "prefs.json", {}).get_int(keys::CurrentNight.name), 5);
}

TEST(DayNightCycle, UnsetReferencesAreReportedAndTheCycleGoesOn) {
    // Phases of 2 s and blends of 1 s let a full round pass quickly.
    Camp c(2.0f, 1.0f);
    c.cycle->Infos = nullptr;
    c.cycle->DirectionalLight = nullptr;
    c.cycle->eveningSkybox = nullptr;
    c.cycle->dayCounterText = nullptr;  // optional: not reported
    // These 9.5 s take in the change to day at 6 s and the end of its blend. The next day would
    // not begin until 12 s, so the counter must be exactly 2.
    c.w->run_seconds(3 * 3.0 + 0.5);
    EXPECT_EQ(read(*c.w, keys::CurrentNight), 2);
    auto errs = errors(*c.w);
    EXPECT_THAT(errs, Contains("DayNightCycle: Infos is not set"));
    EXPECT_THAT(errs, Contains("DayNightCycle: DirectionalLight is not set"));
    EXPECT_THAT(errs, Contains("DayNightCycle: eveningSkybox is not set"));
    // No error may mention the counter's label: the cycle treats it as optional, while the three
    // references above are named when they are missing.
    for (auto& e : errs) EXPECT_EQ(e.find("dayCounterText"), std::string::npos);
}

}  // namespace
