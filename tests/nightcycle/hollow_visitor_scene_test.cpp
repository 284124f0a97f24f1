// The night share of the gameplay scene as the game's scenes build it.
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/scene_names.h"
#include "common/store.h"
#include "nightcycle/communication_trigger.h"
#include "nightcycle/fridge_trigger.h"
#include "nightcycle/game_manager.h"
#include "nightcycle/night_day_system.h"
#include "nightcycle/player_trigger.h"
#include "scenes/scenes.h"
#include "night_rig.h"

namespace {

using namespace nightrig;
using testing::IsEmpty;

// Builds the game's own scenes instead of the small room the rig makes, loads the gameplay one and
// runs a single frame, so the components have started before a test looks at them.
std::unique_ptr<World> gameplay() {
    engine::WorldOptions o;
    o.scenes = game::all_scenes();
    auto w = std::make_unique<World>(std::move(o));
    w->load_scene_now(game::scenes::HollowVisitor.name);
    w->frame();
    return w;
}

// The objects scripts name, by name or by a path from a uniquely named parent.
GameObject* named(World& w, const std::string& path) {
    // Only the first slash splits the path: "Visitor0/answerpreff" looks up Visitor0 in the whole
    // world and then answerpreff beneath it. The path form matters where a name repeats, as with
    // menubtn, which sits under both PausePanel and FailPanel.
    auto slash = path.find('/');
    if (slash == std::string::npos) return &obj(w, path);
    // This branch can return null, so callers check the pointer before they use it.
    return obj(w, path.substr(0, slash)).find_child(path.substr(slash + 1));
}

TEST(HollowVisitorNight, EveryObjectScriptsNameIsThereOnce) {
    auto w = gameplay();
    const char* names[] = {
        "NightDaySystem", "DirectionalLight", "BoxVolume", "dayCounterText", "Infos", "Game_Manager", "people",
        "Visitor0", "Visitor1", "Visitor2", "Visitor3", "Visitor0/PeopleManager", "Visitor3/PeopleManager",
        "CoinsCounter", "CoinsParticles", "ItemAudioSource", "FailPanel", "FailPanel/restartbtn",
        "FailPanel/menubtn", "PausePanel", "PausePanel/resumebtn", "PausePanel/menubtn", "PausePanel/restartbtn",
        "pausebtn", "Loading", "sleeptimemsg", "arrows", "knockknocktext", "eyesopen", "eyesclosed",
        "CommunicationTrigger", "PlayerControls", "CommunicationCanvas", "letstalk", "FootSteps", "Visitor0/answerpreff",
        "Visitor3/answerpreff", "Visitor0/assignposition", "Visitor3/assignposition", "PausePanel/showrewardedcoins",
        "PausePanel/ShowInterMsg", "PausePanel/failpanelon", "Meteoroids", "CommunicationCanvas/InvokeCalling",
        "CommunicationCanvas/letsthemcome", "CommunicationCanvas/offallpeople",
        "PlayerTrigger", "Panel", "showeye", "showteeth", "showhands", "RandomValue", "BG", "NormalEye",
        "DamagedEye", "NormalTeeth", "WhiteTeeth", "Hands", "MuddyHands", "FridgeTrigger", "Animator", "text",
        "Player"};
    for (const char* n : names) EXPECT_NE(named(*w, n), nullptr) << n;
    // The first frame has already run the start of each component, so a reference found missing
    // there would have left an error line.
    EXPECT_THAT(errors(*w), IsEmpty());
}

TEST(HollowVisitorNight, EachButtonCallsTheMethodItIsNamedAfter) {
    auto w = gameplay();
    struct Case {
        const char* button;
        const char* target;
    };
    // The first entry is the path of the button, the second the type name of the component it
    // calls. The method is not listed, because it must equal the button object's own name.
    const Case cases[] = {
        {"pausebtn", "Game_Manager"},          {"PausePanel/resumebtn", "Game_Manager"},
        {"PausePanel/menubtn", "Game_Manager"}, {"PausePanel/restartbtn", "Game_Manager"},
        {"FailPanel/menubtn", "Game_Manager"},  {"FailPanel/restartbtn", "Game_Manager"},
        {"letstalk", "CommunicationTrigger"},   {"Visitor1/answerpreff", "PeopleManager"},
        {"Visitor2/assignposition", "PeopleManager"}, {"PausePanel/showrewardedcoins", "Game_Manager"},
        {"PausePanel/ShowInterMsg", "Game_Manager"}, {"PausePanel/failpanelon", "Game_Manager"},
        {"Meteoroids", "NightDaySystem"},       {"CommunicationCanvas/InvokeCalling", "Game_Manager"},
        {"CommunicationCanvas/letsthemcome", "Game_Manager"},
        {"CommunicationCanvas/offallpeople", "NightDaySystem"},
        {"showeye", "PlayerTrigger"},           {"showteeth", "PlayerTrigger"},
        {"showhands", "PlayerTrigger"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        GameObject* o = named(*w, c.button);
        ASSERT_NE(o, nullptr);
        auto* b = o->get<engine::Button>();
        ASSERT_NE(b, nullptr);
        // Exactly one listener, asserted and not just expected because the next lines index entry
        // 0.
        ASSERT_EQ(b->on_click.size(), 1u);
        // Compares with the object's name, not the path: for "PausePanel/menubtn" the method has
        // to be "menubtn". Renaming either the object or the method alone breaks the pair.
        EXPECT_EQ(b->on_click[0].method, o->name());
        ASSERT_NE(b->on_click[0].target.get(), nullptr);
        EXPECT_EQ(b->on_click[0].target->type().name, c.target);
    }
}

// A visitor is answered and let in at the door by their own buttons, which
// come with them when they knock.
TEST(HollowVisitorNight, EachVisitorsButtonsReachTheirOwnSideAndShowWithTheKnock) {
    auto w = gameplay();
    auto& gm = the<game::Game_Manager>(*w);
    for (int i = 0; i < 4; ++i) {
        std::string visitor = "Visitor" + std::to_string(i);
        SCOPED_TRACE(visitor);
        for (const char* method : {"answerpreff", "assignposition"}) {
            GameObject* b = named(*w, visitor + "/" + method);
            ASSERT_NE(b, nullptr);
            // The buttons hang under their visitor, who starts switched off, so they are not
            // active in the scene before the knock.
            EXPECT_FALSE(b->active_in_scene());
            // Compares addresses, so a button of Visitor2 wired to the PeopleManager of Visitor1
            // fails even though the type and method are right.
            EXPECT_EQ(&b->get<engine::Button>()->on_click[0].target->object(),
                      named(*w, visitor + "/PeopleManager"));
        }
    }
    // A knock is dropped while the Night flag is 0, so the flag is set explicitly before the call.
    game::write(*w, game::keys::Night, 1);
    gm.knockknock();
    EXPECT_TRUE(named(*w, "Visitor0/answerpreff")->active_in_scene());
    // The first knock brings Visitor0 alone; the buttons of the next visitor must stay hidden.
    EXPECT_FALSE(named(*w, "Visitor1/answerpreff")->active_in_scene());
    ASSERT_TRUE(named(*w, "Visitor0/assignposition")->get<engine::Button>()->click());
    // Gives the world a frame after the click before the placed copy is looked up by name.
    w->frame();
    GameObject& copy = obj(*w, "prefab (Clone)");
    EXPECT_TRUE(engine::approx_equal(copy.position(), glm::vec3(5.0f, 0.0f, -4.0f)));
    EXPECT_TRUE(named(*w, "Visitor0/answerpreff")->get<engine::Button>()->click());
    // Answering leaves NoAnswer at 1, the value with which daybreak lets the visitors stay.
    EXPECT_EQ(game::read(*w, game::keys::NoAnswer), 1);
}

TEST(HollowVisitorNight, ThePausePanelsRewardedAdPaysFiftyCoins) {
    auto w = gameplay();
    auto& b = *named(*w, "PausePanel/showrewardedcoins")->get<engine::Button>();
    // The amount travels as the button's stored argument, and the comparison is with a 32-bit
    // integer value of 50.
    EXPECT_EQ(b.on_click[0].arg, engine::Value{std::int32_t{50}});
    // Pausing shows the panel, which makes the button under it active before it is clicked.
    the<game::Game_Manager>(*w).pausebtn();
    ASSERT_TRUE(b.click());
    // Only the amount asked for is checked here; the coins themselves are added when the ad
    // reports its reward.
    EXPECT_EQ(value<std::int32_t>(the<game::Game_Manager>(*w), "rewardedcount"), 50);
}

// Hands back the result of the button's own click. The path must lead to an object with a Button,
// since neither pointer is checked.
bool click(World& w, const std::string& button) { return named(w, button)->get<engine::Button>()->click(); }

// At the door: the call brings the next visitor ten seconds later, and
// sending them away hides everyone who came.
TEST(HollowVisitorNight, TheDoorsCallBringsAVisitorAndSendingAwayHidesThemAll) {
    auto w = gameplay();
    auto& gm = the<game::Game_Manager>(*w);
    // The argument is the delay in seconds: 10 here, which the waits of 9.9 s and then 0.2 s below
    // bracket.
    EXPECT_EQ(named(*w, "CommunicationCanvas/letsthemcome")->get<engine::Button>()->on_click[0].arg,
              engine::Value{std::int32_t{10}});
    // Standing in the trigger opens CommunicationCanvas, the parent of the buttons clicked below;
    // the frame that follows lets the volume notice the player.
    obj(*w, "Player").set_position(obj(*w, "CommunicationTrigger").position());
    w->frame();
    ASSERT_TRUE(click(*w, "CommunicationCanvas/InvokeCalling"));
    ASSERT_TRUE(click(*w, "CommunicationCanvas/letsthemcome"));
    w->run_seconds(9.9);
    EXPECT_FALSE(gm.People[0]->active_self());
    w->run_seconds(0.2);
    EXPECT_TRUE(gm.People[0]->active_self());
    EXPECT_FALSE(gm.People[1]->active_self());
    // A second visitor comes at once, so that sending away has more than one to hide.
    gm.knockknock();
    ASSERT_TRUE(click(*w, "CommunicationCanvas/offallpeople"));
    // The loop covers the whole list, including the visitors who never knocked.
    for (auto& visitor : gm.People) EXPECT_FALSE(visitor->active_self()) << visitor->name();
    EXPECT_THAT(errors(*w), IsEmpty());
}

TEST(HollowVisitorNight, GivingUpFromThePausePanelShowsTheFailPanel) {
    auto w = gameplay();
    // The failpanelon button sits on the pause panel, so the panel is opened first, through its
    // own button.
    ASSERT_TRUE(click(*w, "pausebtn"));
    EXPECT_FALSE(obj(*w, "FailPanel").active_self());
    ASSERT_TRUE(click(*w, "PausePanel/failpanelon"));
    EXPECT_TRUE(obj(*w, "FailPanel").active_self());
}

// The door talk is the night's: daybreak ends a talk and gives the controls
// back, and the next night the door opens its talk screen again.
TEST(HollowVisitorNight, DaybreakEndsTheDoorTalk) {
    auto w = gameplay();
    auto& cycle = the<game::NightDaySystem>(*w);
    // Shortens the cycle so that daybreak and the following nightfall each come within the 25 s
    // waits below.
    cycle.cycleDuration = 20.0f;
    GameObject& player = obj(*w, "Player");
    // A copy, not a reference, so it still holds the starting place after the player has been
    // moved.
    const glm::vec3 home = player.position();
    player.set_position(obj(*w, "CommunicationTrigger").position());
    w->frame();
    ASSERT_TRUE(click(*w, "letstalk"));
    EXPECT_FALSE(obj(*w, "PlayerControls").active_self());
    player.set_position(home);
    w->frame();
    EXPECT_TRUE(obj(*w, "CommunicationCanvas").active_self());  // its volume is off during the talk
    // BoxVolume is on by night and off by day, so its going off marks daybreak.
    ASSERT_TRUE(run_until(*w, [&] { return !obj(*w, "BoxVolume").active_self(); }, 25.0));
    EXPECT_TRUE(obj(*w, "PlayerControls").active_self());
    EXPECT_FALSE(obj(*w, "CommunicationCanvas").active_self());
    // Waits for the volume to come on again, that is for the next night, before the player steps
    // back to the door.
    ASSERT_TRUE(run_until(*w, [&] { return obj(*w, "BoxVolume").active_self(); }, 25.0));
    player.set_position(obj(*w, "CommunicationTrigger").position());
    w->frame();
    EXPECT_TRUE(obj(*w, "CommunicationCanvas").active_self());
}

TEST(HollowVisitorNight, TheScenesReferencesAreAllSet) {
    auto w = gameplay();
    auto& gm = the<game::Game_Manager>(*w);
    // Asserted because the loop indexes the first four entries.
    ASSERT_EQ(gm.People.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        GameObject* v = gm.People[static_cast<std::size_t>(i)].get();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->name(), "Visitor" + std::to_string(i));
        // Each visitor must be a child of the manager's people object, since switching that parent
        // off at daybreak hides them all together.
        EXPECT_EQ(v->parent(), gm.people.get());
        EXPECT_FALSE(v->active_self());
        auto* knock = v->get<engine::AudioSource>();
        ASSERT_NE(knock, nullptr);
        // The knock is heard because showing the visitor enables its audio source; without this
        // flag the visitor would come in silence.
        EXPECT_TRUE(knock->play_on_enable);
    }
    EXPECT_NE(gm.ItemAudioSource.get(), nullptr);
    // The two skies differ in every property they have.
    auto& cycle = the<game::NightDaySystem>(*w);
    // Guards the loop below, which would pass without checking anything if the sky had no
    // properties.
    ASSERT_GE(cycle.daySkybox->properties.size(), 3u);
    for (auto& [name, day] : cycle.daySkybox->properties) EXPECT_NE(cycle.nightSkybox->get(name), day) << name;
}

// Walking into each volume fires its enter, and walking away its exit.
TEST(HollowVisitorNight, ThePlayersBodyFiresTheDoorTheInspectionAndTheFridge) {
    auto w = gameplay();
    GameObject& player = obj(*w, "Player");
    const glm::vec3 home = player.position();
    struct Case {
        const char* volume;
        // Must be true while the player stands in the volume and false both before and after, so
        // each predicate reads something that the exit undoes.
        std::function<bool(World&)> entered;
    };
    const Case cases[] = {
        {"CommunicationTrigger", [](World& world) { return obj(world, "CommunicationCanvas").active_self(); }},
        {"PlayerTrigger", [](World& world) { return obj(world, "Panel").active_self(); }},
        {"FridgeTrigger",
         [](World& world) { return obj(world, "Animator").get<engine::Animator>()->last() == "FridgeDoor"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        EXPECT_FALSE(c.entered(*w));
        player.set_position(obj(*w, c.volume).position());
        w->frame();
        EXPECT_TRUE(c.entered(*w));
        // Walking back home before the next case tests the exit and leaves the following volume to
        // be entered from outside.
        player.set_position(home);
        w->frame();
        EXPECT_FALSE(c.entered(*w));
    }
}

}  // namespace
