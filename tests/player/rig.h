/*
 * Assembles a world in two layers: PlayerRig creates the manager, then the player, then the
 * caller's extras, and runs a frame to start them; Room adds the furnished view and runs another.
 * Tests then work in the rhythm of turning the camera, stepping and reading the fields. The
 * pointers held here lead into the world w, so they are good for as long as that world and the
 * object in it live. Screen objects and items are made by shared helpers, so tests can add more
 * that are wired the same way.
 */
#pragma once
// A small world around the player for the player's tests: a camera at the
// origin looking along +z, the look-and-act component with every screen
// object it drives, a scene manager with the shared item sound source, and
// helpers to put items, food, walls and the enemy in front of it.
#include <cmath>
#include <functional>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/engine.h"
#include "nightcycle/game_manager.h"
#include "player/fps_player_control.h"
#include "player/gun_enable.h"
#include "player/item.h"
#include "player/player_detection.h"
#include "player/punching.h"
#include "player/sci_fi_projectile_script.h"
#include "player/set_outline.h"

namespace rig {

using engine::GameObject;
using engine::World;
using game::Item;
using game::PlayerDetection;

// Turns a direction into a rotation that takes +z onto it, without roll. For (0, 1, 0) the yaw is
// 0 and the pitch is -90 degrees, which tips +z up to +y. The direction must not be zero, as it is
// normalized first.
inline glm::quat facing(const glm::vec3& dir) {
    glm::vec3 d = glm::normalize(dir);
    float yaw = std::atan2(d.x, d.z);
    // The clamp keeps a rounding error just past 1 from turning asin into NaN. The minus sign is
    // there because a positive turn about x tips +z downwards.
    float pitch = -std::asin(std::clamp(d.y, -1.0f, 1.0f));
    // The pitch is applied first and the yaw second. The other order would tilt the horizon for
    // directions that are off to the side.
    return glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch, glm::vec3(1, 0, 0));
}

// Reads and writes value fields by name, private ones included.
inline engine::Value field(const engine::Component& c, const std::string& name) {
    // The name has to be one that the component's type lists, since the result of the lookup is
    // used at once.
    return c.type().field(name)->get(c);
}
inline void set_field(engine::Component& c, const std::string& name, engine::Value v) {
    c.type().field(name)->set(c, v);
}

struct ItemOptions {
    bool outline = true;
    bool pieces = false;
    bool special = false;
    float t = 0.0f;
    glm::vec3 size{0.4f};
};

inline int layer(World& w, const char* name) { return w.layers().index(name); }

inline engine::WorldOptions with_scenes(engine::SceneRegistry scenes) {
    engine::WorldOptions o;
    o.scenes = std::move(scenes);
    return o;
}

class PlayerRig {
public:
    World w;
    GameObject* player = nullptr;
    GameObject* camera = nullptr;
    GameObject* hand = nullptr;
    GameObject* spawn = nullptr;
    PlayerDetection* pd = nullptr;
    engine::Image* crosshair = nullptr;
    engine::Image* hunger_bar = nullptr;
    GameObject *pik_btn = nullptr, *special_btn = nullptr, *throw_btn = nullptr, *hint = nullptr;
    GameObject *food_btn = nullptr, *alarm = nullptr, *drink = nullptr, *particles = nullptr;
    GameObject *fire_gun = nullptr, *gun_btn = nullptr, *gun = nullptr, *gun_controls = nullptr;
    GameObject *punch = nullptr, *fail_panel = nullptr, *manager = nullptr;
    GameObject *blue = nullptr, *green = nullptr, *yellow = nullptr;
    engine::ParticleSystem *punch_fx = nullptr, *dust_fx = nullptr;
    game::Game_Manager* gm = nullptr;
    engine::AudioSource* item_audio = nullptr;

    // `more` runs inside the scene's build, after the rig's own objects.
    explicit PlayerRig(const std::function<void(PlayerRig&)>& more = {}) {
        // The manager comes first because it creates the canvas, which is the parent of the screen
        // objects that make_player asks for.
        w.build([&] {
            make_manager();
            make_player();
            if (more) more(*this);
        });
        w.frame();  // the start calls
    }

    GameObject& screen_object(const std::string& name, bool shown) {
        GameObject& o = w.create(name, canvas_);
        o.set_active(shown);
        return o;
    }

    // Builds an item ready to be found by the ray: tag, box, body, model child, sounds and
    // whatever parts the options ask for. The returned reference is to the Item component; its
    // object is reached through object().
    Item& item(const std::string& name, glm::vec3 at, ItemOptions opt = {}) {
        GameObject& o = w.create(name);
        o.set_local_position(at);
        o.set_tag("Item");
        o.add<engine::BoxCollider>().set_size(opt.size);
        auto& rb = o.add<engine::Rigidbody>();
        // A kinematic body keeps the item hanging where it was put, so a test can aim at it after
        // any number of frames.
        rb.set_is_kinematic(true);
        // The model is made before the pieces and the sparkle, which keeps it the first child
        // whatever the options are.
        w.create(name + "Model", &o);
        auto& it = o.add<Item>();
        it.t = opt.t;
        it.HitMordelFx = engine::make_clip("hit_mordel");
        it.DropSoundFx = engine::make_clip("drop");
        it.BreakSound = engine::make_clip("break");
        it.picksound = engine::make_clip("pick");
        it.isSpecial = opt.special;
        if (opt.pieces) {
            GameObject& p = w.create(name + "Pieces", &o);
            // The pieces start hidden.
            p.set_active(false);
            it.ItemPieces = &p;
        }
        if (opt.special) it.SpecialParticles = &w.create(name + "Sparkle", &o);
        if (opt.outline) {
            auto& outline = o.add<engine::Outline>();
            // The outline starts switched off, so one that is found on was switched on during the
            // test.
            outline.set_enabled(false);
            o.add<game::SetOutline>().outlineSet = &outline;
        }
        return it;
    }

    // A box without a body or an Item component, so it stays in place and counts for the ray by
    // its tag alone.
    GameObject& solid(const std::string& name, glm::vec3 at, const std::string& tag = "Untagged",
                      glm::vec3 size = glm::vec3(1.0f)) {
        GameObject& o = w.create(name);
        o.set_local_position(at);
        o.set_tag(tag);
        o.add<engine::BoxCollider>().set_size(size);
        return o;
    }

    GameObject& enemy(glm::vec3 at) {
        // Name and tag are the same word, but they serve different checks: the log lines carry the
        // name, while the scripts can tell the enemy by its tag.
        GameObject& o = solid("Mordel", at, "Mordel");
        o.add<engine::Health>();
        return o;
    }

    void look(glm::vec3 dir) { camera->set_rotation(facing(dir)); }
    // The direction runs from the camera's present position, so after the player has moved it has
    // to be worked out again. The object must not sit exactly at the camera, as that leaves no
    // direction.
    void look_at(const GameObject& o) { look(o.position() - camera->position()); }
    // The count must not be negative: converted to an unsigned type it would become a huge number
    // of frames.
    void frames(int n = 1) { w.run_frames(static_cast<std::uint64_t>(n)); }
    void seconds(double s) { w.run_seconds(s); }

    float hunger() const { return pd->hunger(); }
    // hunger() only reads, so the value is written through the component's field table.
    void set_hunger(float v) { set_field(*pd, "currentHunger", v); }
    bool logged(const std::string& line) { return w.logbook().contains(line); }
    std::size_t log_count(const std::string& line) { return w.logbook().count(line); }

    // Looks at the item and picks it up.
    void pick(Item& it) {
        // The order is needed: the ray stores the item it meets during the frame, and PikBox then
        // acts on what was stored. The item must be in range and in plain view, with nothing in
        // front of it. Its effects on the outline and the position show in the frames after this
        // call.
        look_at(it.object());
        frames();
        pd->PikBox();
    }

private:
    void make_manager() {
        // This must stay ahead of the first screen_object call, since that helper uses canvas_ as
        // the parent.
        canvas_ = &w.create("Canvas");
        manager = &w.create("Game_Manager");
        auto& audio_obj = w.create("ItemAudio", manager);
        item_audio = &audio_obj.add<engine::AudioSource>();
        gm = &manager->add<game::Game_Manager>();
        gm->ItemAudioSource = item_audio;
        fail_panel = &screen_object("FailPanel", false);
        gm->FailPanel = fail_panel;
        // Nine parts of the manager get a hidden object each, so that none of these references is
        // empty. They share one name and cannot be told apart by it.
        for (auto* slot : {&gm->people, &gm->PausePanel, &gm->Loading, &gm->sleeptimemsg, &gm->arrows,
                           &gm->knockknocktext, &gm->eyesopen, &gm->eyesclosed, &gm->CoinsParticles})
            *slot = &screen_object("ManagerPart", false);
        gm->CoinsCounter = &screen_object("CoinsCounter", true).add<engine::Text>();
    }

    void make_player() {
        player = &w.create("Player");
        player->set_tag("Player");
        auto& body = player->add<engine::Rigidbody>();
        // The player neither falls nor is pushed, so the camera stays at the origin until a test
        // moves the player.
        body.set_is_kinematic(true);
        body.set_use_gravity(false);
        auto& volume = player->add<engine::SphereCollider>();
        // As a trigger of radius 0.3 the player notices what it overlaps without bumping into it.
        // The pickup tests rely on this.
        volume.set_is_trigger(true);
        volume.set_radius(0.3f);
        // The camera hangs on the player with no offset, so moving the player moves the eye with
        // it.
        camera = &w.create("Main Camera", player);
        camera->set_tag("MainCamera");
        camera->add<engine::Camera>();
        hand = &w.create("ItemPikPos", camera);
        // The hand hangs on the camera, so a held item turns with the view. It sits 0.5 to the
        // side and 0.5 below the line of sight, further out than the 0.2 half width of an item's
        // box, so the item does not block the ray.
        hand->set_local_position({0.5f, -0.5f, 0.5f});
        spawn = &w.create("spawnPoint", camera);
        spawn->set_local_position({0.0f, -0.5f, 1.0f});

        punch = &w.create("punch", camera);
        punch->set_active(false);
        auto& punching = punch->add<game::Punching>();
        punch_fx = &w.create("PunchParticles", punch).add<engine::ParticleSystem>();
        dust_fx = &w.create("dustParticles", punch).add<engine::ParticleSystem>();
        punching.PunchParticles = punch_fx;
        punching.dustParticles = dust_fx;

        fire_gun = &w.create("Fire_gun", camera);
        fire_gun->set_active(false);
        gun = &w.create("gun", camera);
        gun->set_active(false);

        // The balls live under a template root, so they are not listed among the world's objects.
        // Tests see just the copies that a granted skill makes.
        GameObject& templates = w.create_template("Balls");
        blue = &w.create("blueBall", &templates);
        green = &w.create("greenBall", &templates);
        yellow = &w.create("yellowBall", &templates);

        pd = &player->add<PlayerDetection>();
        // Far enough for everything in Room: the enemy, the furthest of them, is about 10.4 units
        // away.
        pd->detectRange = 20.0f;
        pd->ItemPikPos = hand;
        pd->spawnPoint = spawn;
        pd->punch = punch;
        pd->Fire_gun = fire_gun;
        pd->gun = gun;
        pd->blueBall = blue;
        pd->greenBall = green;
        pd->yellowBall = yellow;
        crosshair = &screen_object("Crosshair", true).add<engine::Image>();
        pd->Crosshair = crosshair;
        pik_btn = &screen_object("ItemPikBtn", false);
        special_btn = &screen_object("SpecialPikBtn", false);
        throw_btn = &screen_object("ItemThrowBtn", false);
        hint = &screen_object("Attack_Hand", false);
        food_btn = &screen_object("FoodCollectBtn", false);
        // GunBtn and gunbtn differ only in their capitals but are two objects: the first appears
        // with a granted ball skill, the second with the gun mode. Swapping them would still
        // compile.
        gun_btn = &screen_object("GunBtn", false);
        gun_controls = &screen_object("gunbtn", false);
        alarm = &screen_object("hunger_Alarm", false);
        drink = &screen_object("drinkanim", false);
        particles = &screen_object("particles_", false);
        hunger_bar = &screen_object("hungerSlider", true).add<engine::Image>();
        pd->ItemPikBtn = pik_btn;
        pd->SpecialPikBtn = special_btn;
        pd->ItemThrowBtn = throw_btn;
        pd->Attack_Hand = hint;
        pd->FoodCollectBtn = food_btn;
        pd->GunBtn = gun_btn;
        pd->gunbtn = gun_controls;
        pd->hunger_Alarm = alarm;
        pd->drinkanim = drink;
        pd->particles_ = particles;
        pd->hungerSlider = hunger_bar;
    }

    // Filled in by make_manager; null before that.
    GameObject* canvas_ = nullptr;
};

// Three items (an ordinary one, a special one, one without an outline
// switch), food, a wall and the enemy, spread in front of the camera.
struct Room : PlayerRig {
    Room() {
        // The five targets at z = 5 stand two units apart, from x = -4 to x = 4, so a ray aimed at
        // one does not pass through its neighbour.
        mug = &item("Mug", {-2, 0, 5});
        vase = &item("Vase", {0, 0, 5}, {.special = true});
        book = &item("Book", {2, 0, 5}, {.outline = false});
        apple = &solid("Apple", {4, 0, 5}, "Food", glm::vec3(0.3f));
        wall = &solid("Wall", {-4, 0, 5});
        // The ray from the origin to the enemy passes z = 5 at a height of 1.5. The vase below
        // reaches up to just 0.2, so it does not hide the enemy.
        mordel = &enemy({0, 3, 10});
        look({0, 1, 0});  // at nothing until a test looks somewhere
        // The items came after the first frame run by PlayerRig, so this one starts their
        // components.
        frames();
    }
    Item *mug = nullptr, *vase = nullptr, *book = nullptr;
    GameObject *apple = nullptr, *wall = nullptr, *mordel = nullptr;

    // For items that have an outline. The book has no Outline component at all, so it must not be
    // passed here.
    bool outlined(Item& i) { return i.object().get<engine::Outline>()->enabled(); }
    void look_and_step(GameObject& o) {
        look_at(o);
        frames();
    }
};

}  // namespace rig
