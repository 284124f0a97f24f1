// The gameplay scene's day cycle on a small night of its own.
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "common/store.h"
#include "nightcycle/game_manager.h"
#include "nightcycle/night_day_system.h"
#include "night_rig.h"

namespace {

using namespace nightrig;
using game::NightDaySystem;
using game::read;
using game::write;
namespace keys = game::keys;
using testing::Contains;
using testing::IsEmpty;

// The text shown when the scene starts. The three strings repeat the wording expected on screen,
// so a change to the displayed text has to be made here too.
constexpr const char* StartText =
    "Explore your home \u2014 every drawer, shadow, and whisper might hold something to keep you alive\u2026 or "
    "remind you who you were.";
// Replaces the opening text within the first 40 seconds.
constexpr const char* NightText = "People come to your door and you decide who to let in.";
// Shown from the frame on which the blend into day begins.
constexpr const char* DayText = "You test or observe those you allowed inside \u2014 to see if they\u2019re really human.";

// Reads the field by its registered name, so renaming isTransitioning, or currentPhase below, has
// to be matched here.
bool transitioning(World& w) { return value<bool>(the<NightDaySystem>(w), "isTransitioning"); }
// 0 is night and 1 is day. The number changes when a blend begins, not when it ends.
std::int32_t phase(World& w) { return value<std::int32_t>(the<NightDaySystem>(w), "currentPhase"); }

TEST(NightDaySystemStart, OpensTheNightFromAnEmptyStore) {
    auto w = night();
    auto& cycle = the<NightDaySystem>(*w);
    // The scene's light and volume as built: the start leaves them alone.
    obj(*w, "DirectionalLight").set_active(true);
    // The light on and the volume off are the daytime state, the opposite of what a change into
    // night sets, so a start that touched either would show in the checks below.
    obj(*w, "BoxVolume").set_active(false);
    w->frame();

    EXPECT_EQ(obj(*w, "Infos").get<engine::Text>()->text, StartText);
    EXPECT_EQ(obj(*w, "dayCounterText").get<engine::Text>()->text, "Day: 1");
    EXPECT_EQ(w->render().sky, cycle.nightSkybox);
    EXPECT_EQ(w->render().environment_refreshes, 1);
    EXPECT_EQ(read(*w, keys::Night), 1);
    // Checks that the key is present in the store, not what it holds.
    EXPECT_TRUE(w->prefs().has(keys::DayPassed.name));
    EXPECT_EQ(read(*w, keys::NoAnswer), 0);
    // The knock is only scheduled at this point; the visitor comes later.
    EXPECT_TRUE(the<game::Game_Manager>(*w).is_invoking("knockknock"));
    EXPECT_TRUE(obj(*w, "DirectionalLight").active_self());
    EXPECT_FALSE(obj(*w, "BoxVolume").active_self());
    EXPECT_EQ(phase(*w), 0);
    EXPECT_FALSE(transitioning(*w));
    EXPECT_THAT(errors(*w), IsEmpty());

    w->run_seconds(40.0);
    EXPECT_EQ(obj(*w, "Infos").get<engine::Text>()->text, NightText);
    // The message call is spent once it has run and does not repeat.
    EXPECT_FALSE(cycle.is_invoking("showmsg"));
}

TEST(NightDaySystemStart, ReadsTheStoredCounterAndFormat) {
    // The callback seeds the counter while the world is being set up, before the first frame reads
    // it.
    auto w = night({}, [](World& world) { write(world, keys::CurrentNight, 12); });
    auto& cycle = the<NightDaySystem>(*w);
    // Set before the first frame, when the label is written. Both placeholders must be filled, so
    // 12 gives "Night 12 of 12".
    cycle.dayTextFormat = "Night {0} of {0}";
    w->frame();
    EXPECT_EQ(obj(*w, "dayCounterText").get<engine::Text>()->text, "Night 12 of 12");
    EXPECT_EQ(value<std::int32_t>(cycle, "currentDay"), 12);
}

// Night, a blend into day, day, a blend into night: with the manager the
// night ends in a reload that shows the next night's number.
TEST(NightDaySystemCycle, RunsANightADayAndReloadsIntoTheNextNight) {
    // Phases of 2 s with blends of 1 s. A blend runs inside its phase and does not lengthen it:
    // day begins at 2 s and the next night at 4 s.
    auto w = night(timed(2.0f, 1.0f));
    ASSERT_TRUE(run_until(*w, [&] { return transitioning(*w); }, 3.0));
    EXPECT_EQ(phase(*w), 1);
    EXPECT_EQ(obj(*w, "Infos").get<engine::Text>()->text, DayText);
    // The light, the volume, the ambient mode and the Night flag have already switched while the
    // sky is still blending.
    EXPECT_TRUE(obj(*w, "DirectionalLight").active_self());
    EXPECT_FALSE(obj(*w, "BoxVolume").active_self());
    EXPECT_EQ(w->render().ambient, engine::AmbientMode::three_colour);
    EXPECT_EQ(read(*w, keys::Night), 0);
    EXPECT_TRUE(w->logbook().contains("Transitioning to Day"));

    ASSERT_TRUE(run_until(*w, [&] { return phase(*w) == 0; }, 3.0));
    EXPECT_TRUE(w->logbook().contains("Transitioning to Night"));
    EXPECT_TRUE(w->logbook().contains("knock knock"));
    EXPECT_FALSE(obj(*w, "DirectionalLight").active_self());
    EXPECT_EQ(w->render().ambient, engine::AmbientMode::sky);
    EXPECT_EQ(read(*w, keys::Night), 1);

    ASSERT_TRUE(run_until(*w, [&] { return w->logbook().contains("New day begins! Day: 2"); }, 2.0));
    EXPECT_EQ(read(*w, keys::CurrentNight), 2);
    // The store says 2 while the label still says 1, because the label is written at the start of
    // the scene and waits for the reload.
    EXPECT_EQ(obj(*w, "dayCounterText").get<engine::Text>()->text, "Day: 1");
    EXPECT_TRUE(obj(*w, "sleeptimemsg").active_self());

    // Taken before the wait, so the reload shows as a rise in the count. The day's end takes about
    // 4 s, hence the limit of 4.1.
    std::uint64_t loads = w->scene_loads();
    ASSERT_TRUE(run_until(*w, [&] { return w->scene_loads() > loads; }, 4.1));
    // The reloaded scene needs a frame to start and write its label from the stored counter.
    w->frame();
    EXPECT_EQ(obj(*w, "dayCounterText").get<engine::Text>()->text, "Day: 2");
}

TEST(NightDaySystemCycle, APhaseSetAtTheTopOfItsTypeStillTurnsOver) {
    auto w = night(timed(2.0f, 1.0f));
    auto& system = the<NightDaySystem>(*w);
    // Max is odd, so it stands in for day. The next phase is (2147483647 + 1) % 2 = 0, and the sum
    // does not fit in a signed 32-bit integer, so it has to be formed in a wider or unsigned type.
    system.type().field("currentPhase")->set(system, engine::Value{std::numeric_limits<std::int32_t>::max()});
    ASSERT_TRUE(run_until(*w, [&] { return transitioning(*w); }, 3.0));
    EXPECT_EQ(phase(*w), 0);  // 2^31 % 2
}

TEST(NightDaySystemCycle, WithoutAManagerItKeepsTheFlagsAndNeverReloads) {
    // With a manager the start leaves Night at 1 and NoAnswer at 0. The opposite values are seeded
    // here, so any write by the start would be seen.
    auto w = night(without_manager(timed(2.0f, 1.0f)), [](World& world) {
        write(world, keys::Night, 0);
        write(world, keys::DayPassed, 1);
        write(world, keys::NoAnswer, 1);
    });
    w->frame();
    EXPECT_EQ(read(*w, keys::Night), 0);
    EXPECT_EQ(read(*w, keys::DayPassed), 1);
    EXPECT_EQ(read(*w, keys::NoAnswer), 1);

    // Two whole cycles: the counter advances twice, the label stays.
    w->run_seconds(2.0 * (2.0 + 2.0) + 1.5);
    // Nights begin at 4 s and 8 s and their blends end by 9 s, so at 9.5 s the counter has gone
    // from 1 to 2 to 3.
    EXPECT_EQ(read(*w, keys::CurrentNight), 3);
    EXPECT_EQ(w->logbook().count("knock knock"), 0u);
    // The start left this flag at 0, but the change into night sets it even without a manager.
    EXPECT_EQ(read(*w, keys::Night), 1);
    // Only the first load counts: without a manager nobody runs the day's end that reloads the
    // scene.
    EXPECT_EQ(w->scene_loads(), 1u);
    EXPECT_EQ(obj(*w, "dayCounterText").get<engine::Text>()->text, "Day: 1");
    EXPECT_THAT(errors(*w), IsEmpty());
}

TEST(NightDaySystemCycle, TheCounterStopsAtItsLimitInsteadOfWrappingRound) {
    constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    auto w = night(without_manager(timed(2.0f, 1.0f)), [](World& world) { write(world, keys::CurrentNight, Max); });
    // One night, one day and the 1 s blend back into night, with half a second to spare: enough
    // for one advance of the counter.
    w->run_seconds(2.0 + 2.0 + 1.5);
    EXPECT_EQ(read(*w, keys::CurrentNight), Max);
    // The new day is still announced, with the number held at the limit.
    EXPECT_TRUE(w->logbook().contains("New day begins! Day: 2147483647"));
    EXPECT_EQ(value<std::int32_t>(the<NightDaySystem>(*w), "currentDay"), Max);
}

// The blend writes into the sky that is active: at first the night sky
// itself, each frame from what the last one left.
TEST(NightDaySystemBlend, WritesIntoTheNightSkyFromTheFirstFrame) {
    auto w = night(exact(timed(1.0f, 2.0f)));
    auto& cycle = the<NightDaySystem>(*w);
    // Read as plain numbers before the run, because the blend overwrites the night sky itself and
    // its starting exposure would be lost.
    const float night0 = exposure(cycle.nightSkybox), day = exposure(cycle.daySkybox);
    ASSERT_TRUE(run_until(*w, [&] { return transitioning(*w); }, 2.0));

    // The frame of the switch already counts: t = one frame / 2 s.
    const float t = w->fixed_step() / 2.0f;
    // The 128 frames counted below for 2 s make a step of 1/64 s, so t is 1/128 and the exposure
    // has covered under one percent of the way to day.
    EXPECT_NEAR(exposure(cycle.nightSkybox), night0 + (day - night0) * t, 1e-6);
    EXPECT_EQ(w->render().sky, cycle.nightSkybox);
    // This line is logged once for each change of phase, while the shorter one below grows with
    // each frame of the blend.
    EXPECT_EQ(w->logbook().count("Quenbold Fesk"), 1u);
    EXPECT_EQ(w->logbook().count("Quenbold"), 1u);

    ASSERT_TRUE(run_until(*w, [&] { return !transitioning(*w); }, 2.1));
    EXPECT_FLOAT_EQ(exposure(cycle.nightSkybox), day);
    EXPECT_EQ(cycle.nightSkybox->get("_SkyTint"), cycle.daySkybox->get("_SkyTint"));
    // Only at the end does the renderer change over to the day sky; until then it shows the night
    // sky with altered values.
    EXPECT_EQ(w->render().sky, cycle.daySkybox);
    EXPECT_EQ(w->logbook().count("Quenbold"), 128u);  // 2 s of frames, the first included
    EXPECT_FLOAT_EQ(exposure(cycle.daySkybox), day);

    // Back into night: into the day sky, towards what the night sky holds now.
    ASSERT_TRUE(run_until(*w, [&] { return phase(*w) == 0 && !transitioning(*w); }, 3.5));
    // The night sky was left holding the day's values, so this second blend runs between equal
    // numbers and the exposure stays where it was.
    EXPECT_FLOAT_EQ(exposure(cycle.daySkybox), day);
    EXPECT_EQ(w->render().sky, cycle.nightSkybox);
}

TEST(NightDaySystemBlend, APausedBlendStandsStillAndKeepsWriting) {
    auto w = night(timed(1.0f, 2.0f));
    auto& cycle = the<NightDaySystem>(*w);
    ASSERT_TRUE(run_until(*w, [&] { return transitioning(*w); }, 2.0));
    w->run_frames(10);
    w->set_time_scale(0.0f);
    // One frame at zero scale before the readings, so that they are taken with the pause already
    // in force.
    w->frame();
    const float timer = value<float>(cycle, "transitionTimer");
    const float phase_timer = value<float>(cycle, "timer");
    const auto lines = w->logbook().count("Quenbold");
    const int refreshes = w->render().environment_refreshes;

    w->run_frames(30);
    // Each paused frame still logs and refreshes the environment once; only the two timers stand
    // still.
    EXPECT_EQ(w->logbook().count("Quenbold"), lines + 30);
    EXPECT_EQ(w->render().environment_refreshes, refreshes + 30);
    EXPECT_FLOAT_EQ(value<float>(cycle, "transitionTimer"), timer);
    EXPECT_FLOAT_EQ(value<float>(cycle, "timer"), phase_timer);
    EXPECT_TRUE(transitioning(*w));
    w->set_time_scale(1.0f);
    ASSERT_TRUE(run_until(*w, [&] { return !transitioning(*w); }, 2.0));
    // World time does not advance in the pause, so the blend still ends 3 s in, 1 s of night and 2
    // s of blend, give or take two and a half frames.
    EXPECT_NEAR(w->time(), 1.0 + 2.0, 2.5 * w->fixed_step());
}

TEST(NightDaySystemBlend, AChangeOfPhaseWaitsForTheBlendToEnd) {
    // The blend (3 s) is longer than the phase (1 s).
    auto w = night(timed(1.0f, 3.0f));
    ASSERT_TRUE(run_until(*w, [&] { return transitioning(*w); }, 2.0));
    ASSERT_TRUE(run_until(*w, [&] { return !transitioning(*w); }, 3.1));
    EXPECT_EQ(phase(*w), 1);
    // The 1 s phase ran out long before the 3 s blend did, yet no second change was logged
    // meanwhile.
    EXPECT_EQ(w->logbook().count("Quenbold Fesk"), 1u);
    w->frame();
    // The overdue change starts on the very next frame, with no fresh wait for a full phase.
    EXPECT_EQ(w->logbook().count("Quenbold Fesk"), 2u);
    EXPECT_EQ(phase(*w), 0);
    EXPECT_TRUE(transitioning(*w));
}

TEST(NightDaySystemBlend, ABlendOfNoLengthEndsOnItsFirstFrame) {
    auto w = night(timed(1.0f, 0.0f));
    auto& cycle = the<NightDaySystem>(*w);
    // Waits on the phase and not on the transitioning flag, which is already down again when the
    // frame of the switch is over.
    ASSERT_TRUE(run_until(*w, [&] { return phase(*w) == 1; }, 2.0));
    EXPECT_FALSE(transitioning(*w));
    EXPECT_FLOAT_EQ(exposure(cycle.nightSkybox), exposure(cycle.daySkybox));
    EXPECT_EQ(w->render().sky, cycle.daySkybox);
}

// Daybreak sends the visitors away unless one was answered tonight.
TEST(NightDaySystemDaybreak, HidesTheVisitorsUnlessOneWasAnswered) {
    for (int answered : {0, 1}) {
        SCOPED_TRACE(answered);
        auto w = night(timed(2.0f, 1.0f));
        w->frame();
        auto& gm = the<game::Game_Manager>(*w);
        // Without the night flag the knock would be dropped and there would be no visitor to send
        // away.
        write(*w, keys::Night, 1);
        gm.knockknock();
        ASSERT_TRUE(obj(*w, "Visitor0").active_in_scene());
        // Written after the first frame, so nothing the start stores can replace it before
        // daybreak reads it.
        write(*w, keys::NoAnswer, answered);

        ASSERT_TRUE(run_until(*w, [&] { return phase(*w) == 1; }, 3.0));
        EXPECT_EQ(obj(*w, "people").active_self(), answered == 1);
        // A visitor's own side, switched off by day, sends that visitor away too.
        EXPECT_EQ(obj(*w, "Visitor0").active_self(), answered == 1);
    }
}

TEST(NightDaySystemApp, PauseAndQuitStoreTheCounterWithoutAdvancingIt) {
    auto dir = temp_dir("app-pause");
    auto w = std::make_unique<World>(
        options([](World& world) { build_room(world, {}); }, 60.0f, dir / "prefs.json"));
    // Stored before the scene loads, so the cycle starts from 3 and the later checks can tell its
    // own count from the default.
    write(*w, keys::CurrentNight, 3);
    w->load_scene_now("HollowVisitor");
    w->run_seconds(20.0);
    write(*w, keys::Coins, 42);

    // Only a pause with true stores; the call with false further down must write nothing.
    w->app_pause(true);
    {
        // A second store opened on the same file reads what has reached the disk, not what the
        // running world holds in memory.
        engine::PrefStore disk(dir / "prefs.json", {});
        EXPECT_EQ(disk.get_int(keys::CurrentNight.name), 3);
        EXPECT_EQ(disk.get_int(keys::Coins.name), 42);  // flushed with it
    }
    // Coming back changes nothing.
    write(*w, keys::CurrentNight, 9);
    w->app_pause(false);
    EXPECT_EQ(read(*w, keys::CurrentNight), 9);

    w->app_quit();
    engine::PrefStore disk(dir / "prefs.json", {});
    // Quitting stores the count the cycle itself holds, so 3 replaces the 9 written above.
    EXPECT_EQ(disk.get_int(keys::CurrentNight.name), 3);
}

TEST(NightDaySystemOffAllPeople, HidesEveryVisitorThroughTheManager) {
    auto w = night();
    w->frame();
    // Shows all the visitors directly, without knocks, so that each one has something to lose.
    for (auto& v : the<game::Game_Manager>(*w).People) v->set_active(true);
    the<NightDaySystem>(*w).offallpeople();
    for (auto& v : the<game::Game_Manager>(*w).People) EXPECT_FALSE(v->active_self());
}

// A reference the scene left unset: the step that needs it is skipped with
// one error line, and the cycle runs on to the end of the night.
TEST(NightDaySystemMissing, EachUnsetReferenceIsReportedAndSkipped) {
    struct Case {
        const char* field;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*take)(NightDaySystem&, game::Game_Manager&);
    };
    const Case cases[] = {
        {"Infos", [](NightDaySystem& c, game::Game_Manager&) { c.Infos = nullptr; }},
        {"DirectionalLight", [](NightDaySystem& c, game::Game_Manager&) { c.DirectionalLight = nullptr; }},
        {"BoxVolume", [](NightDaySystem& c, game::Game_Manager&) { c.BoxVolume = nullptr; }},
        {"daySkybox", [](NightDaySystem& c, game::Game_Manager&) { c.daySkybox = nullptr; }},
        {"nightSkybox", [](NightDaySystem& c, game::Game_Manager&) { c.nightSkybox = nullptr; }},
        {"people of Game_Manager", [](NightDaySystem&, game::Game_Manager& gm) { gm.people = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        Room room = timed(2.0f, 1.0f);
        // The tweak clears one reference before the test runs the cycle. It holds c by reference,
        // which outlives the world built in the same pass, and dereferences gm, so it needs a room
        // that has a manager.
        room.tweak = [&c](NightDaySystem& cycle, game::Game_Manager* gm) { c.take(cycle, *gm); };
        auto w = night(room);
        // The night's end is due about 5 s in, 2 s of night, 2 s of day and a 1 s blend, so 7 s
        // leaves room without hiding a cycle that has stopped.
        ASSERT_TRUE(run_until(*w, [&] { return w->logbook().contains("New day begins! Day: 2"); }, 7.0));
        // Looks for one line among the errors, since a missing reference may be reported by more
        // than one step.
        EXPECT_THAT(errors(*w), Contains(std::string("NightDaySystem: ") + c.field + " is not set"));
        EXPECT_EQ(read(*w, keys::CurrentNight), 2);
    }
}

}  // namespace
