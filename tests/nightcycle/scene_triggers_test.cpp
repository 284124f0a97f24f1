// The door talk, the visitors' own side, the inspection, the coin toss, the
// fridge hint and the self-hiding object, each on a small fixture.
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/store.h"
#include "nightcycle/communication_trigger.h"
#include "nightcycle/fridge_trigger.h"
#include "nightcycle/game_manager.h"
#include "nightcycle/object_off.h"
#include "nightcycle/people_manager.h"
#include "nightcycle/player_trigger.h"
#include "nightcycle/random_value.h"
#include "night_rig.h"

namespace {

using namespace nightrig;
using game::read;
using game::write;
namespace keys = game::keys;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

// Something that walks into trigger volumes, with the given tag.
engine::Collider& walker(World& w, const char* tag) {
    // Tests pass the returned collider straight to on_trigger_enter or on_trigger_exit, so no
    // movement or overlap has to be simulated. Two calls with one tag make two objects of the same
    // name, which obj() would report as a failure.
    GameObject& o = w.create(std::string("walker ") + tag);
    o.set_tag(tag);
    return o.add<engine::BoxCollider>();
}

// The object must carry an AudioSource, since the pointer is used unchecked.
bool enabled_sound(GameObject& o) { return o.get<engine::AudioSource>()->enabled(); }

// ---- the door talk ----

struct Door {
    // Owns the world; the pointers below only look into it and are good for as long as it lives.
    std::unique_ptr<World> w;
    game::CommunicationTrigger* door = nullptr;
    GameObject *controls = nullptr, *screen = nullptr, *steps = nullptr;

    explicit Door(bool manager = true) {
        // A million seconds is over eleven days, so no change of phase comes in the middle of a
        // door test.
        Room room = timed(1e6f, 10.0f);
        room.manager = manager;
        w = night(room);
        w->build([&] {
            controls = &w->create("PlayerControls");
            screen = &hidden(w->create("CommunicationCanvas"));
            steps = &w->create("FootSteps");
            steps->add<engine::AudioSource>();
            GameObject& o = w->create("CommunicationTrigger");
            o.add<engine::BoxCollider>().set_is_trigger(true);
            door = &o.add<game::CommunicationTrigger>();
            door->PlayerControls = *controls;
            door->CommunicationCanvas = *screen;
            door->FootSteps = *steps;
        });
        // night() leaves the room loaded but not started, so this frame gets the components
        // running before a test calls into them.
        w->frame();
    }
    bool volume_on() { return door->get<engine::BoxCollider>()->enabled(); }
};

// Entering and leaving are both filtered by tag. The loop proves it for entering; the "Test" body
// that leaves while the player is still inside proves it for leaving, as the screen has to stay
// open.
TEST(CommunicationTrigger, OnlyThePlayerOpensAndClosesTheTalkScreen) {
    Door d;
    for (const char* tag : {"Test", "Untagged", "Item"}) {
        d.door->on_trigger_enter(walker(*d.w, tag));
        EXPECT_FALSE(d.screen->active_self()) << tag;
    }
    auto& player = walker(*d.w, "Player");
    d.door->on_trigger_enter(player);
    EXPECT_TRUE(d.screen->active_self());
    d.door->on_trigger_exit(walker(*d.w, "Test"));
    EXPECT_TRUE(d.screen->active_self());
    d.door->on_trigger_exit(player);
    EXPECT_FALSE(d.screen->active_self());
}

// Ending the talk is not a plain undo: the controls and the door's volume come back, while the
// footsteps and the visitors' knocking stay off.
TEST(CommunicationTrigger, TheTalkSilencesEveryVisitorAndGivesBackAllButTheSounds) {
    Door d;
    auto& gm = the<game::Game_Manager>(*d.w);
    // Three knocks in a room of four visitors, so the loop below meets both visitors who have
    // knocked and one who has not.
    for (int i = 0; i < 3; ++i) gm.knockknock();
    // The screen starts hidden, so it is opened here; otherwise the check that it is hidden after
    // the talk would prove nothing.
    d.door->on_trigger_enter(walker(*d.w, "Player"));

    d.door->letstalk();
    EXPECT_FALSE(d.controls->active_self());
    EXPECT_FALSE(d.volume_on());
    EXPECT_FALSE(enabled_sound(*d.steps));
    // Those who have not knocked yet fall silent too.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(enabled_sound(obj(*d.w, "Visitor" + std::to_string(i)))) << i;

    // Switching the component off is what ends the talk here; no separate call is made for it.
    d.door->set_enabled(false);
    EXPECT_FALSE(d.screen->active_self());
    EXPECT_TRUE(d.controls->active_self());
    EXPECT_TRUE(d.volume_on());
    EXPECT_FALSE(enabled_sound(*d.steps));
    EXPECT_FALSE(enabled_sound(obj(*d.w, "Visitor0")));
    EXPECT_THAT(errors(*d.w), IsEmpty());
}

TEST(CommunicationTrigger, WithoutAManagerTheTalkStillTakesTheControls) {
    Door d(false);
    d.door->letstalk();
    EXPECT_FALSE(d.controls->active_self());
    EXPECT_FALSE(d.volume_on());
    EXPECT_FALSE(enabled_sound(*d.steps));
    // ElementsAre wants exactly this one line, so the absent manager is reported once and stops
    // neither the controls, the volume nor the footsteps from being switched off.
    EXPECT_THAT(errors(*d.w), ElementsAre("CommunicationTrigger: Game_Manager.instance is not set"));
}

// ---- a visitor's own side ----

TEST(PeopleManager, SwitchedOffItClearsTheAnswerAndByDaySendsItsVisitorAway) {
    struct Case {
        std::int32_t night;
        bool visitor_stays;
    };
    // Night 1 leaves the visitor standing and Night 0 hides it, while the answer is cleared in
    // both cases.
    for (const Case& c : {Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(c.night);
        // Each case gets its own world, so the answer and the hidden visitor of one do not carry
        // over into the next.
        auto w = night(timed(1e6f, 10.0f));
        w->frame();
        GameObject& visitor = obj(*w, "Visitor0");
        // build_room hides the visitors, so this one must be shown first for its staying or going
        // to be seen.
        visitor.set_active(true);
        // build_room puts the PeopleManager on the visitor's one child, so the object that gets
        // hidden is the component's parent and not its own object.
        auto& side = *visitor.child(0)->get<game::PeopleManager>();
        side.answerpreff();
        EXPECT_EQ(read(*w, keys::NoAnswer), 1);
        write(*w, keys::Night, c.night);

        side.set_enabled(false);
        EXPECT_EQ(read(*w, keys::NoAnswer), 0);
        EXPECT_EQ(visitor.active_self(), c.visitor_stays);
        // Just the one visitor goes; the group object that holds them all stays active.
        EXPECT_TRUE(obj(*w, "people").active_self());
    }
}

TEST(PeopleManager, AnAnswerKeepsTheVisitorsInTheHouseByDay) {
    auto w = night(timed(2.0f, 1.0f));
    w->frame();
    auto& gm = the<game::Game_Manager>(*w);
    gm.knockknock();
    obj(*w, "Visitor0").child(0)->get<game::PeopleManager>()->answerpreff();
    // The phase lasts 2 seconds, so 2.5 seconds of frames carry the room past the change, and the
    // Night check confirms that it is day by then.
    w->run_seconds(2.5);
    EXPECT_EQ(read(*w, keys::Night), 0);
    EXPECT_TRUE(obj(*w, "people").active_self());
    EXPECT_TRUE(obj(*w, "Visitor0").active_self());
    // The change to day leaves the answer in place; it is switching the PeopleManager off that
    // clears it, as the case test above shows.
    EXPECT_EQ(read(*w, keys::NoAnswer), 1);
}

TEST(PeopleManager, WithoutAParentItHidesNothingAndSaysSo) {
    World w;
    // Day is the case in which the component tries to hide its parent, so it has to be set for the
    // error to appear.
    write(w, keys::Night, 0);
    GameObject& alone = w.create("Stranger");
    auto& side = alone.add<game::PeopleManager>();
    side.set_enabled(false);
    EXPECT_TRUE(alone.active_self());
    EXPECT_EQ(read(w, keys::NoAnswer), 0);
    EXPECT_THAT(errors(w), ElementsAre("PeopleManager: Stranger has no parent object to hide"));
}

TEST(PeopleManager, PlacesACopyOfItsTemplateAtTheMarker) {
    World w;
    game::PeopleManager* side = nullptr;
    GameObject* seat = nullptr;
    w.build([&] {
        GameObject& visitor = w.create("Visitor");
        side = &w.create("PeopleManager", &visitor).add<game::PeopleManager>();
        GameObject& guest = w.create_template("prefab");
        w.create("Coat", &guest);
        side->prefab = guest;
        GameObject& room = w.create("Room");
        // The room is moved but not turned, so the marker's world position is (5, 0, -4) + (1,
        // 0.5, 0) = (6, 0.5, -4). A copy placed by the marker's local position would end up at (1,
        // 0.5, 0) and fail.
        room.set_local_position(glm::vec3(5.0f, 0.0f, -4.0f));
        seat = &w.create("position", &room);
        seat->set_local_position(glm::vec3(1.0f, 0.5f, 0.0f));
        seat->set_local_rotation(engine::euler(glm::vec3(0.0f, 90.0f, 0.0f)));
        side->position = *seat;
    });
    // Two calls must give two copies: a repeated call neither reuses nor moves the earlier one.
    side->assignposition();
    side->assignposition();

    int copies = 0;
    for (GameObject* o : w.objects())
        if (o->name() == "prefab (Clone)") {
            ++copies;
            EXPECT_TRUE(o->active_in_scene());
            // The copy stands at the top of the scene, not under the marker or the visitor, so
            // hiding either does not hide it.
            EXPECT_EQ(o->parent(), nullptr);
            EXPECT_TRUE(engine::approx_equal(o->position(), glm::vec3(6.0f, 0.5f, -4.0f)));
            // For unit quaternions a dot product of 1 means the same rotation. The negated
            // quaternion would turn things the same way but give -1, so this check also asks for
            // the same sign.
            EXPECT_NEAR(glm::dot(o->rotation(), seat->rotation()), 1.0f, 1e-5f);
            EXPECT_NE(o->find_child("Coat"), nullptr);
        }
    EXPECT_EQ(copies, 2);

    side->position = nullptr;
    side->assignposition();
    EXPECT_THAT(errors(w), ElementsAre("PeopleManager: position is not set"));
}

// ---- the inspection ----

struct Inspection {
    World w;
    game::PlayerTrigger* spot = nullptr;
    game::RandomValue* draw = nullptr;

    // Without the draw, the pointer stays null and RandomValue has no instance for the trigger to
    // ask.
    explicit Inspection(bool with_draw = true) {
        w.build([&] {
            GameObject& o = w.create("PlayerTrigger");
            o.add<engine::BoxCollider>().set_is_trigger(true);
            spot = &o.add<game::PlayerTrigger>();
            spot->Panel = hidden(w.create("Panel"));
            spot->BG = hidden(w.create("BG"));
            spot->NormalEye = hidden(w.create("NormalEye"));
            spot->DamagedEye = hidden(w.create("DamagedEye"));
            spot->NormalTeeth = hidden(w.create("NormalTeeth"));
            spot->WhiteTeeth = hidden(w.create("WhiteTeeth"));
            spot->Hands = hidden(w.create("Hands"));
            spot->MuddyHands = hidden(w.create("MuddyHands"));
            if (with_draw) draw = &w.create("RandomValue").add<game::RandomValue>();
        });
        w.frame();
    }
    bool shown(const char* name) { return obj(w, name).active_self(); }
    // Names what is showing in the fixed order of the list, whatever order the buttons were
    // pressed in, such as "BG DamagedEye WhiteTeeth". The panel is left out, and nothing showing
    // gives an empty string.
    std::string pictures() {
        std::string s;
        for (const char* p : {"BG", "NormalEye", "DamagedEye", "NormalTeeth", "WhiteTeeth", "Hands", "MuddyHands"})
            if (shown(p)) s += std::string(s.empty() ? "" : " ") + p;
        return s;
    }
};

TEST(PlayerTrigger, OnlyTheInspectorsBodyOpensThePanel) {
    Inspection in;
    in.spot->on_trigger_enter(walker(in.w, "Player"));
    EXPECT_FALSE(in.shown("Panel"));
    auto& body = walker(in.w, "Test");
    in.spot->on_trigger_enter(body);
    EXPECT_TRUE(in.shown("Panel"));
    in.spot->on_trigger_exit(body);
    EXPECT_FALSE(in.shown("Panel"));
}

TEST(PlayerTrigger, EachButtonShowsTheHealthyOrUnhealthyPictureForFiveSeconds) {
    struct Case {
        void (game::PlayerTrigger::*button)();
        std::int32_t value;
        const char* shown;
    };
    const Case cases[] = {
        {&game::PlayerTrigger::showeye, 1, "BG NormalEye"},     {&game::PlayerTrigger::showeye, 0, "BG DamagedEye"},
        {&game::PlayerTrigger::showteeth, 1, "BG NormalTeeth"}, {&game::PlayerTrigger::showteeth, 0, "BG WhiteTeeth"},
        {&game::PlayerTrigger::showhands, 1, "BG Hands"},       {&game::PlayerTrigger::showhands, 0, "BG MuddyHands"},
        // Anything but 1 counts as unhealthy.
        {&game::PlayerTrigger::showeye, 7, "BG DamagedEye"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Inspection in;
        // Replaces the random toss made when the component was enabled. It is not enabled again
        // during the case, so the chosen value holds.
        in.draw->value = c.value;
        (in.spot->*c.button)();
        EXPECT_EQ(in.pictures(), c.shown);
        // The two runs straddle the limit: still showing at 4.9 seconds, gone at 5.1.
        in.w.run_seconds(4.9);
        EXPECT_EQ(in.pictures(), c.shown);
        in.w.run_seconds(0.2);
        EXPECT_EQ(in.pictures(), "");
    }
}

TEST(PlayerTrigger, EverythingHidesFiveSecondsAfterTheEarliestPress) {
    Inspection in;
    in.draw->value = 0;
    in.spot->showeye();
    in.w.run_seconds(2.0);
    in.spot->showteeth();
    EXPECT_EQ(in.pictures(), "BG DamagedEye WhiteTeeth");
    in.w.run_seconds(2.9);
    EXPECT_EQ(in.pictures(), "BG DamagedEye WhiteTeeth");
    in.w.run_seconds(0.2);
    EXPECT_EQ(in.pictures(), "");
    // The later press's hide went with it.
    EXPECT_FALSE(in.spot->is_invoking("allimagesoff"));
}

TEST(PlayerTrigger, WithoutARandomValueOnlyTheBackdropShows) {
    Inspection in(false);
    in.spot->showhands();
    EXPECT_EQ(in.pictures(), "BG");
    EXPECT_THAT(errors(in.w), ElementsAre("PlayerTrigger: RandomValue.instance is not set"));
    // The hide is scheduled even when no picture could be chosen, so the backdrop does not stay
    // up.
    in.w.run_seconds(5.1);
    EXPECT_EQ(in.pictures(), "");
}

// ---- the coin toss ----

TEST(RandomValue, DrawsAtEveryEnablingAndWritesItsNameAndTheDigit) {
    World w(options([](World&) {}, 60.0f));
    // Hidden before the component is added, so no toss is made yet and the log holds exactly one
    // line for each of the 40 showings.
    GameObject& o = hidden(w.create("Coin"));
    auto& draw = o.add<game::RandomValue>();
    int seen[2] = {0, 0};
    // With even odds, 40 tosses would all match about twice in 2^40 runs, so seeing both digits is
    // a fair demand.
    for (int i = 0; i < 40; ++i) {
        o.set_active(true);
        // An ASSERT, because the value is used as an index into the two counters on the next line.
        ASSERT_TRUE(draw.value == 0 || draw.value == 1);
        ++seen[draw.value];
        EXPECT_EQ(w.logbook().lines().back().text, "Coin" + std::to_string(draw.value));
        o.set_active(false);
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_EQ(w.logbook().lines().size(), 40u);
}

TEST(RandomValue, TheFirstCreatedIsTheInstanceUntilItIsGone) {
    World w;
    auto& first = w.create("First").add<game::RandomValue>();
    auto& second = w.create("Second").add<game::RandomValue>();
    EXPECT_EQ(game::RandomValue::instance.get(), &first);
    w.destroy(first.object());
    w.frame();
    // The second one is not moved up when the first goes: the instance stays empty until another
    // is created, and that one takes the place.
    EXPECT_EQ(game::RandomValue::instance.get(), nullptr);
    auto& third = w.create("Third").add<game::RandomValue>();
    EXPECT_EQ(game::RandomValue::instance.get(), &third);
    (void)second;
}

// ---- the fridge ----

struct Fridge {
    std::unique_ptr<World> w;
    game::FridgeTrigger* fridge = nullptr;
    engine::Animator* door = nullptr;
    engine::Text* text = nullptr;

    explicit Fridge(bool manager = true) {
        Room room = timed(1e6f, 10.0f);
        room.manager = manager;
        w = night(room);
        w->build([&] {
            GameObject& o = w->create("FridgeTrigger");
            o.add<engine::BoxCollider>().set_is_trigger(true);
            fridge = &o.add<game::FridgeTrigger>();
            door = &w->create("Animator", &o).add<engine::Animator>();
            // The animator starts switched off, so the test can see that entering turns it on
            // before playing.
            door->set_enabled(false);
            fridge->Animator = *door;
            text = &w->create("text").add<engine::Text>();
            fridge->text = *text;
        });
        w->frame();
    }
};

TEST(FridgeTrigger, EachVisitOpensTheDoorShowsTheTipAndEndsTheArrows) {
    Fridge f;
    GameObject& arrows = obj(*f.w, "arrows");
    // The room hides the arrows at first, so they are shown here to make their hiding visible. On
    // the second visit they are already hidden and must simply stay so.
    arrows.set_active(true);
    auto& player = walker(*f.w, "Player");
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        f.fridge->on_trigger_enter(player);
        EXPECT_EQ(f.text->text, "Eat or drink something to keep your energy up.");
        EXPECT_TRUE(f.door->enabled());
        EXPECT_EQ(f.door->last(), "FridgeDoor");
        EXPECT_EQ(read(*f.w, keys::startarrows), 1);
        EXPECT_FALSE(arrows.active_self());

        f.fridge->on_trigger_exit(player);
        EXPECT_EQ(f.door->last(), "FridgeDoorClose");
        EXPECT_EQ(f.text->text, "People come to your door and you decide who to let in.");
    }
    // The whole history is compared, so one entry or exit plays exactly one clip, and a repeat
    // visit plays the same pair again.
    EXPECT_THAT(f.door->history(), ElementsAre("FridgeDoor", "FridgeDoorClose", "FridgeDoor", "FridgeDoorClose"));
}

TEST(FridgeTrigger, OnlyThePlayerCounts) {
    Fridge f;
    f.fridge->on_trigger_enter(walker(*f.w, "Test"));
    f.fridge->on_trigger_exit(walker(*f.w, "Item"));
    EXPECT_TRUE(f.door->history().empty());
    // has() tells a key that was not written from one that holds its default value, which read()
    // could not.
    EXPECT_FALSE(f.w->prefs().has(keys::startarrows.name));
}

TEST(FridgeTrigger, WithoutAManagerEverythingButTheArrowsHappens) {
    Fridge f(false);
    f.fridge->on_trigger_enter(walker(*f.w, "Player"));
    EXPECT_EQ(f.door->last(), "FridgeDoor");
    EXPECT_EQ(read(*f.w, keys::startarrows), 1);
    EXPECT_THAT(errors(*f.w), ElementsAre("FridgeTrigger: Game_Manager.instance is not set"));
}

// ---- the self-hiding object ----

TEST(ObjectOff, HidesItsObjectAfterEachShowingAndWaitsOutAPause) {
    World w;
    GameObject* note = nullptr;
    w.build([&] {
        note = &w.create("Note");
        // Set within the build, so the first countdown already uses 2 seconds.
        note->add<game::ObjectOff>().time = 2.0f;
    });
    GameObject& o = *note;
    w.run_seconds(1.9);
    EXPECT_TRUE(o.active_self());
    w.run_seconds(0.2);
    EXPECT_FALSE(o.active_self());

    // Showing the object again starts a full new countdown; nothing is left over from the first.
    o.set_active(true);
    w.run_seconds(1.0);
    w.set_time_scale(0.0f);
    // The 5 seconds run at time scale 0 and count for nothing. The countdown stands at 1.0 before
    // the pause, 1.9 after the next run and 2.1 after the last, when the object must be hidden.
    w.run_seconds(5.0);
    EXPECT_TRUE(o.active_self());
    w.set_time_scale(1.0f);
    w.run_seconds(0.9);
    EXPECT_TRUE(o.active_self());
    w.run_seconds(0.2);
    EXPECT_FALSE(o.active_self());
}

}  // namespace
