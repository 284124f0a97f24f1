// The night share of the gameplay scene: the sky and light, the day cycle,
// the manager with its visitors and panels, the door, the inspection spot,
// the fridge, the house and the player's body.
//
// Objects are named after the field that references them, buttons after the
// method they call, and the carrier of a class's one component after the
// class, so that scripts can name them.
//
// The house, seen from above (y is up; the player starts in the middle):
//
//        door (0, 9)   visitors outside (-1.5..1.5, 12)
//   fridge (-8, 0)   player (0, 0)   inspection spot (8, 0)
//        seats for visitors let in (5..6.5, -4)
//
// Its floor (top at y = 0) and four walls are solid colliders: inside them
// from x = -10 to 10 and z = -6 to 10.5, nothing thrown, pushed or knocked
// leaves the house.
#include <cstdint>
#include <string>
#include <utility>

#include "common/store.h"
#include "engine/engine.h"
#include "nightcycle/communication_trigger.h"
#include "nightcycle/fridge_trigger.h"
#include "nightcycle/game_manager.h"
#include "nightcycle/night_day_system.h"
#include "nightcycle/object_off.h"
#include "nightcycle/people_manager.h"
#include "nightcycle/player_trigger.h"
#include "nightcycle/random_value.h"
#include "scenes/hollow_visitor.h"

namespace game {

namespace {

using engine::GameObject;
using glm::vec3;
using glm::vec4;

constexpr int VisitorCount = 4;
// How long the knock announcement stays up.
constexpr float KnockTextSeconds = 4.0f;
// What the pause panel's rewarded ad pays.
constexpr std::int32_t RewardedCoins = 50;
// How soon the visitor called from the door knocks.
constexpr std::int32_t NextVisitorSeconds = 10;

GameObject& hidden(GameObject& o) {
    o.set_active(false);
    return o;
}

GameObject& at(GameObject& o, const vec3& p) {
    o.set_local_position(p);
    return o;
}

engine::Text& label(engine::World& w, const char* name, GameObject& parent, std::string text = {}) {
    auto& t = w.create(name, &parent).add<engine::Text>();
    t.text = std::move(text);
    return t;
}

GameObject& picture(engine::World& w, const char* name, GameObject& parent) {
    GameObject& o = w.create(name, &parent);
    o.add<engine::Image>();
    return hidden(o);
}

void button(engine::World& w, const char* method, GameObject& parent, engine::Component& target,
            engine::Value arg = {}) {
    w.create(method, &parent).add<engine::Button>().bind(target, method, std::move(arg));
}

// The house's inner extent, and its floor's and walls' thickness and height.
constexpr float HouseLeft = -10.0f, HouseRight = 10.0f, HouseBack = -6.0f, HouseFront = 10.5f;
constexpr float FloorThickness = 1.0f, WallThickness = 0.5f, WallHeight = 5.0f;

// A solid part of the house: a box from `lo` to `hi`.
void house_part(engine::World& w, const char* name, GameObject& house, const vec3& lo, const vec3& hi) {
    GameObject& o = at(w.create(name, &house), (lo + hi) * 0.5f);
    o.add<engine::BoxCollider>().set_size(hi - lo);
}

// The floor under the whole house and the walls around it.
void house_shell(engine::World& w, GameObject& house) {
    const float l = HouseLeft - WallThickness, r = HouseRight + WallThickness;
    const float b = HouseBack - WallThickness, f = HouseFront + WallThickness;
    house_part(w, "Floor", house, vec3(l, -FloorThickness, b), vec3(r, 0.0f, f));
    house_part(w, "WallLeft", house, vec3(l, 0.0f, b), vec3(HouseLeft, WallHeight, f));
    house_part(w, "WallRight", house, vec3(HouseRight, 0.0f, b), vec3(r, WallHeight, f));
    house_part(w, "WallBack", house, vec3(HouseLeft, 0.0f, b), vec3(HouseRight, WallHeight, HouseBack));
    house_part(w, "WallFront", house, vec3(HouseLeft, 0.0f, HouseFront), vec3(HouseRight, WallHeight, f));
}

// A trigger volume two units on a side.
void volume(GameObject& o) {
    auto& box = o.add<engine::BoxCollider>();
    box.set_is_trigger(true);
    box.set_size(vec3(2.0f));
}

// Two skies that differ in every property the blend moves.
engine::MaterialRef sky(const char* name, const vec4& tint, const vec4& ground, float exposure, float thickness,
                        float sun) {
    auto m = std::make_shared<engine::Material>();
    m->name = name;
    m->properties["_SkyTint"] = tint;
    m->properties["_GroundColor"] = ground;
    m->properties["_Exposure"] = vec4(exposure, 0.0f, 0.0f, 0.0f);
    m->properties["_AtmosphereThickness"] = vec4(thickness, 0.0f, 0.0f, 0.0f);
    m->properties["_SunSize"] = vec4(sun, 0.0f, 0.0f, 0.0f);
    return m;
}

}  // namespace

NightShare build_night_share(engine::World& w) {
    NightShare s;

    // ---- sky, light and the day cycle ----
    auto& cycle_obj = w.create("NightDaySystem");
    auto& cycle = cycle_obj.add<NightDaySystem>();
    cycle.daySkybox = sky("DaySky", vec4(0.50f, 0.70f, 1.00f, 1.0f), vec4(0.37f, 0.35f, 0.30f, 1.0f), 1.3f, 1.0f, 0.04f);
    cycle.nightSkybox = sky("NightSky", vec4(0.02f, 0.03f, 0.08f, 1.0f), vec4(0.01f, 0.01f, 0.02f, 1.0f), 0.15f, 0.4f, 0.0f);
    // The scene opens at night: no sun, the night volume on.
    cycle.DirectionalLight = hidden(w.create("DirectionalLight"));
    cycle.DirectionalLight->set_local_rotation(engine::euler(vec3(50.0f, -30.0f, 0.0f)));
    // What only the night has: the door's talk (nobody comes by day, and
    // daybreak ends a talk, giving the player's controls back).
    GameObject& night_only = w.create("BoxVolume");
    cycle.BoxVolume = night_only;
    w.render().ambient = engine::AmbientMode::sky;

    // ---- the screen ----
    s.canvas = &w.create("Canvas");
    GameObject& canvas = *s.canvas;
    // The on-screen stick and look pad (the player share fills it); the door
    // talk takes them away.
    s.controls = &w.create("PlayerControls", &canvas);
    GameObject& controls = *s.controls;
    cycle.dayCounterText = label(w, "dayCounterText", canvas);
    cycle.Infos = label(w, "Infos", canvas);
    // The night sky's meteor shower, to watch from anywhere.
    button(w, "Meteoroids", canvas, cycle);

    // ---- the manager and the visitors ----
    s.game_manager = &w.create("Game_Manager");
    auto& gm = s.game_manager->add<Game_Manager>();
    auto& item_sound = w.create("ItemAudioSource", s.game_manager).add<engine::AudioSource>();
    item_sound.clip = engine::make_clip("item");
    gm.ItemAudioSource = item_sound;

    GameObject& people = w.create("people");
    gm.people = people;
    for (int i = 0; i < VisitorCount; ++i) {
        std::string name = "Visitor" + std::to_string(i);
        GameObject& visitor = hidden(at(w.create(name, &people), vec3(-1.5f + static_cast<float>(i), 1.0f, 12.0f)));
        // The knock sounds when the manager switches it on.
        auto& knock = visitor.add<engine::AudioSource>();
        knock.clip = engine::make_clip("knock");
        knock.play_on_enable = true;
        knock.set_enabled(false);
        gm.People.push_back(visitor);

        GameObject& side = w.create("PeopleManager", &visitor);
        auto& pm = side.add<PeopleManager>();
        // The visitor as they sit inside once let in, and their seat.
        pm.prefab = w.create_template("prefab", &side);
        pm.position = at(w.create("position", &side), vec3(5.0f + 0.5f * static_cast<float>(i), 0.0f, -4.0f) -
                                                           visitor.local_position());
        // Each visitor at the door is answered or let in on their own, and
        // only once they have knocked (they are shown).
        button(w, "answerpreff", visitor, pm);
        button(w, "assignposition", visitor, pm);
    }

    auto& coins = label(w, "CoinsCounter", canvas, std::to_string(read(w, keys::Coins)));
    gm.CoinsCounter = coins;
    GameObject& burst = hidden(w.create("CoinsParticles", &canvas));
    burst.add<engine::ParticleSystem>();
    gm.CoinsParticles = burst;

    button(w, "pausebtn", canvas, gm);
    GameObject& pause_panel = hidden(w.create("PausePanel", &canvas));
    gm.PausePanel = pause_panel;
    button(w, "resumebtn", pause_panel, gm);
    button(w, "menubtn", pause_panel, gm);
    button(w, "restartbtn", pause_panel, gm);
    // Giving up the night: the fail panel comes up.
    button(w, "failpanelon", pause_panel, gm);
    // Coins for watching an ad, and an ad between rounds.
    button(w, "showrewardedcoins", pause_panel, gm, RewardedCoins);
    button(w, "ShowInterMsg", pause_panel, gm);
    GameObject& fail_panel = hidden(w.create("FailPanel", &canvas));
    gm.FailPanel = fail_panel;
    button(w, "restartbtn", fail_panel, gm);
    button(w, "menubtn", fail_panel, gm);
    gm.Loading = hidden(label(w, "Loading", canvas, "Loading\u2026").object());
    gm.sleeptimemsg = hidden(label(w, "sleeptimemsg", canvas, "Your eyes grow heavy\u2026 time to sleep.").object());
    GameObject& knock_text = hidden(label(w, "knockknocktext", canvas, "Knock knock\u2026").object());
    knock_text.add<ObjectOff>().time = KnockTextSeconds;
    gm.knockknocktext = knock_text;
    gm.eyesopen = picture(w, "eyesopen", canvas);
    gm.eyesclosed = picture(w, "eyesclosed", canvas);

    // ---- the house ----
    s.house = &w.create("House");
    GameObject& house = *s.house;
    house_shell(w, house);
    // Guide arrows on the floor, from the middle of the room to the fridge.
    gm.arrows = at(w.create("arrows", &house), vec3(-4.0f, 0.05f, 0.0f));

    // The door.
    GameObject& door = at(w.create("CommunicationTrigger", &night_only), vec3(0.0f, 1.0f, 9.0f));
    volume(door);
    auto& talk = door.add<CommunicationTrigger>();
    talk.PlayerControls = controls;
    GameObject& talk_screen = hidden(w.create("CommunicationCanvas", &canvas));
    talk.CommunicationCanvas = talk_screen;
    button(w, "letstalk", talk_screen, talk);
    // The door's call bell, a call for the next visitor (who knocks a little
    // later), and sending everyone at the door away.
    button(w, "InvokeCalling", talk_screen, gm);
    button(w, "letsthemcome", talk_screen, gm, NextVisitorSeconds);
    button(w, "offallpeople", talk_screen, cycle);

    // The inspection spot.
    GameObject& spot = at(w.create("PlayerTrigger", &house), vec3(8.0f, 1.0f, 0.0f));
    volume(spot);
    auto& inspect = spot.add<PlayerTrigger>();
    GameObject& panel = hidden(w.create("Panel", &canvas));
    inspect.Panel = panel;
    button(w, "showeye", panel, inspect);
    button(w, "showteeth", panel, inspect);
    button(w, "showhands", panel, inspect);
    // A fresh draw each time the panel opens.
    w.create("RandomValue", &panel).add<RandomValue>();
    inspect.BG = picture(w, "BG", canvas);
    inspect.NormalEye = picture(w, "NormalEye", canvas);
    inspect.DamagedEye = picture(w, "DamagedEye", canvas);
    inspect.NormalTeeth = picture(w, "NormalTeeth", canvas);
    inspect.WhiteTeeth = picture(w, "WhiteTeeth", canvas);
    inspect.Hands = picture(w, "Hands", canvas);
    inspect.MuddyHands = picture(w, "MuddyHands", canvas);

    // The fridge.
    GameObject& fridge = at(w.create("FridgeTrigger", &house), vec3(-8.0f, 1.0f, 0.0f));
    volume(fridge);
    auto& hint = fridge.add<FridgeTrigger>();
    auto& fridge_door = w.create("Animator", &fridge).add<engine::Animator>();
    fridge_door.set_enabled(false);  // switched on when the player first comes
    hint.Animator = fridge_door;
    hint.text = label(w, "text", canvas);

    // ---- the player's body ----
    // A kinematic body moved by its transform, so that walking (or a
    // script's go-to) into a volume fires its enter and leaving its exit.
    s.player = &at(w.create("Player"), vec3(0.0f, 1.0f, 0.0f));
    GameObject& player = *s.player;
    player.set_tag("Player");
    auto& body = player.add<engine::Rigidbody>();
    body.set_is_kinematic(true);
    body.set_use_gravity(false);
    player.add<engine::BoxCollider>().set_size(vec3(0.6f, 1.8f, 0.6f));
    GameObject& inspector = w.create("Body", &player);
    inspector.set_tag("Test");
    inspector.add<engine::BoxCollider>().set_size(vec3(0.5f, 1.6f, 0.5f));
    GameObject& steps = w.create("FootSteps", &player);
    auto& step_sound = steps.add<engine::AudioSource>();
    step_sound.clip = engine::make_clip("footsteps");
    step_sound.play_on_enable = true;
    talk.FootSteps = steps;

    return s;
}

}  // namespace game
