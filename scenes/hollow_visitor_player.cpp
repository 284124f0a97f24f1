// The player's share of the gameplay scene: the main camera on the player,
// the look-and-act component with its buttons, crosshair and hunger bar, the
// hand, the punch, the special-attack gun and its balls, the gun mode with its
// fire control, the walking stick and the look pad, and the room in front of
// the player with its throwable items, food, gems, key, chest, enemy,
// balloons and a destructible crate.
//
// Everything stands on the house's floor relative to where the night share
// put the player, who looks along +z at the start: the food 2 units ahead,
// the items 3, the enemy 6, short of the door at 9.
#include <cstdint>
#include <string>

#include "engine/engine.h"
#include "engine/touch_control.h"
#include "nightcycle/game_manager.h"
#include "player/fps_player_control.h"
#include "player/game_manager_empty.h"
#include "player/gun_enable.h"
#include "player/item.h"
#include "player/player_detection.h"
#include "player/punching.h"
#include "player/sci_fi_projectile_script.h"
#include "player/set_outline.h"
#include "scenes/hollow_visitor.h"

namespace game {

namespace {

using engine::GameObject;
using engine::World;

// The scene's values: long enough a reach to aim across the room, a hunger
// that lasts a whole night and more, a quick glide into the hand.
constexpr float kDetectRange = 8.0f;
constexpr float kHungerPerTick = 0.002f;
constexpr float kDrinkGain = 0.3f;
constexpr float kPickTime = 0.3f;
constexpr float kBallSpeed = 12.0f;
constexpr float kEnemyHealth = 500.0f;
constexpr float kEyeHeight = 1.6f;
constexpr glm::vec3 kReach{0.6f, 1.8f, 0.6f};
constexpr std::int32_t kSkills = 4;  // 0 to 2 the balls, 3 the punch

GameObject& ui(World& w, const std::string& name, GameObject& parent, bool shown) {
    GameObject& o = w.create(name, &parent);
    o.set_active(shown);
    return o;
}

GameObject& button(World& w, const std::string& name, GameObject& parent, engine::Component& target,
                   const std::string& method, bool shown) {
    GameObject& o = ui(w, name, parent, shown);
    o.add<engine::Button>().bind(target, method);
    return o;
}

GameObject& box(World& w, const std::string& name, GameObject* parent, glm::vec3 pos, glm::vec3 size,
                bool trigger = false) {
    GameObject& o = w.create(name, parent);
    o.set_local_position(pos);
    auto& c = o.add<engine::BoxCollider>();
    c.set_size(size);
    c.set_is_trigger(trigger);
    return o;
}

engine::Rigidbody& resting_body(GameObject& o) {
    auto& rb = o.add<engine::Rigidbody>();
    rb.set_is_kinematic(true);  // at rest until handled or woken by the gun mode
    rb.set_use_gravity(false);
    return rb;
}

struct ItemSpec {
    const char* name;
    glm::vec3 at;
    glm::vec3 size;
    bool outline;
    bool pieces;
    bool special;
    bool spin;
};

void throwable(World& w, GameObject& root, const ItemSpec& s) {
    GameObject& o = box(w, s.name, &root, s.at, s.size);
    o.set_tag("Item");
    resting_body(o);
    // The intact look is the first child; the pieces stay hidden until it breaks.
    w.create(std::string(s.name) + "Model", &o);
    auto& item = o.add<Item>();
    item.t = kPickTime;
    item.HitMordelFx = engine::make_clip("hit_mordel");
    item.DropSoundFx = engine::make_clip("drop");
    item.BreakSound = engine::make_clip("break");
    item.picksound = engine::make_clip("pick");
    item.rotate = s.spin;
    item.rotate_Angle = s.spin ? 12.0f : 0.0f;
    item.isSpecial = s.special;
    if (s.pieces) {
        GameObject& pieces = w.create(std::string(s.name) + "Pieces", &o);
        pieces.set_active(false);
        item.ItemPieces = &pieces;
    }
    if (s.special) {
        GameObject& fx = w.create(std::string(s.name) + "Sparkle", &o);
        fx.add<engine::ParticleSystem>();
        item.SpecialParticles = &fx;
    }
    if (s.outline) {
        auto& outline = o.add<engine::Outline>();
        outline.set_enabled(false);
        o.add<SetOutline>().outlineSet = &outline;
    }
}

// One effect template with a particle system, under the effects' template root.
GameObject& effect(World& w, const std::string& name, GameObject& templates) {
    GameObject& o = w.create(name, &templates);
    o.add<engine::ParticleSystem>();
    return o;
}

GameObject& ball_template(World& w, const std::string& name, GameObject& templates, GameObject& glow,
                          GameObject& flash, GameObject& impact) {
    GameObject& ball = w.create(name, &templates);
    ball.add<engine::SphereCollider>().set_radius(0.15f);
    auto& rb = ball.add<engine::Rigidbody>();
    rb.set_use_gravity(false);
    rb.set_velocity({0.0f, 0.0f, kBallSpeed});  // along the room, towards the enemy
    auto& fx = ball.add<SciFiProjectileScript>();
    fx.projectileParticle = &glow;
    fx.muzzleParticle = &flash;
    fx.impactParticle = &impact;
    for (GameObject* trail : glow.children()) fx.trailParticles.emplace_back(trail);
    fx.impactNormal = {0.0f, 0.0f, -1.0f};  // facing back into the room
    return ball;
}

}  // namespace

void build_player_share(World& w, const NightShare& night) {
    GameObject* player = night.player;
    if (!player) {
        player = &w.create("Player");
        player->set_tag("Player");
    }
    if (!player->get<engine::Rigidbody>()) {
        // Trigger volumes need a body on one side: the player's, moved by its transform.
        auto& rb = player->add<engine::Rigidbody>();
        rb.set_is_kinematic(true);
        rb.set_use_gravity(false);
    }
    GameObject* canvas = night.canvas ? night.canvas : &w.create("Canvas");
    // The room stands on the house's floor (its top at y = 0) around the
    // player's starting place.
    const glm::vec3 start = player->position();
    const glm::vec3 origin{start.x, 0.0f, start.z};
    auto at = [&](float x, float y, float z) { return origin + glm::vec3(x, y, z); };

    // ---- the camera, the hand, the punch and the guns ----
    GameObject& camera = w.create("Main Camera", player);
    camera.set_tag("MainCamera");
    camera.set_local_position({0.0f, kEyeHeight - start.y, 0.0f});
    camera.add<engine::Camera>();

    // The hand is off the line of sight, so a held item never meets the look ray.
    GameObject& hand = w.create("ItemPikPos", &camera);
    hand.set_local_position({0.35f, -0.3f, 0.6f});
    GameObject& spawn = w.create("spawnPoint", &camera);
    spawn.set_local_position({0.0f, -0.25f, 1.2f});

    GameObject& punch = ui(w, "punch", camera, false);
    punch.set_local_position({0.0f, -0.2f, 0.5f});
    auto& punching = punch.add<Punching>();
    punching.PunchParticles = &w.create("PunchParticles", &punch).add<engine::ParticleSystem>();
    punching.dustParticles = &w.create("dustParticles", &punch).add<engine::ParticleSystem>();

    GameObject& fire_gun = ui(w, "Fire_gun", camera, false);
    fire_gun.set_local_position({0.3f, -0.3f, 0.5f});

    // The gun mode: showing the gun switches it on.
    GameObject& gun = ui(w, "gun", camera, false);
    gun.set_local_position({0.25f, -0.25f, 0.5f});
    gun.add<engine::AudioSource>();
    gun.add<GunEnable>();
    auto& fire = gun.add<FPSPlayerControl>();
    fire.gunSound = engine::make_clip("gun_shot");
    fire.reload = engine::make_clip("reload");
    fire.needReload = engine::make_clip("need_reload");
    GameObject& muzzle = ui(w, "muzzleEffect", gun, false);
    muzzle.set_local_position({0.0f, 0.05f, 0.4f});
    fire.muzzleEffect = &muzzle;
    fire.shellParticle = &w.create("shellParticle", &gun).add<engine::ParticleSystem>();

    GameObject& templates = w.create_template("PlayerTemplates");
    GameObject& impact_fx = effect(w, "impactEffect", templates);
    fire.impactEffect = &impact_fx;

    // ---- the special-attack balls ----
    GameObject& glow = effect(w, "BallGlow", templates);
    effect(w, "Trail", glow);
    effect(w, "Sparks", glow);
    GameObject& flash = effect(w, "BallFlash", templates);
    GameObject& burst = effect(w, "BallImpact", templates);
    GameObject& blue = ball_template(w, "blueBall", templates, glow, flash, burst);
    GameObject& green = ball_template(w, "greenBall", templates, glow, flash, burst);
    GameObject& yellow = ball_template(w, "yellowBall", templates, glow, flash, burst);

    // ---- the look-and-act component and its screen ----
    // It rides on the player in an object of its own, whose trigger volume
    // (on the player's body) meets the gems, keys and chests walked into.
    GameObject& detector = w.create("PlayerDetection", player);
    auto& reach = detector.add<engine::BoxCollider>();
    reach.set_is_trigger(true);
    reach.set_size(kReach);
    auto& pd = detector.add<PlayerDetection>();
    pd.detectRange = kDetectRange;
    pd.hungerDecreaseRate = kHungerPerTick;
    pd.hungerIncreaseAmount = kDrinkGain;
    pd.ItemPikPos = &hand;
    pd.spawnPoint = &spawn;
    pd.punch = &punch;
    pd.Fire_gun = &fire_gun;
    pd.gun = &gun;
    pd.blueBall = &blue;
    pd.greenBall = &green;
    pd.yellowBall = &yellow;

    GameObject& crosshair = ui(w, "Crosshair", *canvas, true);
    pd.Crosshair = &crosshair.add<engine::Image>();
    pd.ItemPikBtn = &button(w, "ItemPikBtn", *canvas, pd, "PikBox", false);
    pd.SpecialPikBtn = &button(w, "SpecialPikBtn", *canvas, pd, "PikBox", false);
    pd.ItemThrowBtn = &button(w, "ItemThrowBtn", *canvas, pd, "ThrowBox", false);
    pd.Attack_Hand = &ui(w, "Attack_Hand", *canvas, false);
    pd.FoodCollectBtn = &button(w, "FoodCollectBtn", *canvas, pd, "CollectFood", false);
    pd.GunBtn = &button(w, "GunBtn", *canvas, pd, "FireGun", false);
    button(w, "AttackPunchBtn", *canvas, pd, "AttackPunchBtn", true);
    button(w, "gunmanager", *canvas, pd, "gunmanager", true);
    button(w, "showrewardedenergy", *canvas, pd, "showrewardedenergy", true);
    // A quick swat: for half a second loose items that touch the player are struck.
    button(w, "AttackCat", *canvas, pd, "AttackCat", true);
    // The special attacks, a slot for each skill with its button: the
    // yellow, green and blue ball at the special-attack gun, and the armed
    // punch ("Skill1/GrantReward" grants the green ball).
    GameObject& skills = ui(w, "Skills", *canvas, true);
    for (std::int32_t skill = 0; skill < kSkills; ++skill) {
        GameObject& slot = ui(w, "Skill" + std::to_string(skill), skills, true);
        ui(w, "GrantReward", slot, true).add<engine::Button>().bind(pd, "GrantReward", skill);
    }
    GameObject& hunger = ui(w, "hungerSlider", *canvas, true);
    pd.hungerSlider = &hunger.add<engine::Image>();
    pd.hunger_Alarm = &ui(w, "hunger_Alarm", *canvas, false);
    pd.drinkanim = &ui(w, "drinkanim", *canvas, false);
    pd.particles_ = &ui(w, "particles_", *canvas, false);

    // The gun mode's controls: the fire control (reached by its name "Fire")
    // and the shots-left label.
    GameObject& gun_controls = ui(w, "gunbtn", *canvas, false);
    pd.gunbtn = &gun_controls;
    ui(w, "Fire", gun_controls, true);
    GameObject& ammo = ui(w, "armoText", gun_controls, true);
    fire.armoText = &ammo.add<engine::Text>();
    fire.armoText->text = std::to_string(FPSPlayerControl::kMagazine);

    // The walking stick and the look pad, the touch-controls kit's controls
    // of those names.  The stick tells the fire control when a move starts
    // and stops; the pad's option to take touches that slide onto it from
    // elsewhere (from "Fire", say) is switched by its two buttons.
    GameObject& controls = night.controls ? *night.controls : ui(w, "PlayerControls", *canvas, true);
    auto& stick = ui(w, "MoveStick", controls, true).add<engine::TouchControl>();
    stick.control = "MoveStick";
    stick.bind_press(fire, "MoveStart").bind_release(fire, "MoveStop");
    GameObject& pad = ui(w, FPSPlayerControl::kTouchPad, controls, true);
    pad.add<engine::TouchControl>().control = FPSPlayerControl::kTouchPad;
    for (bool on : {true, false})
        ui(w, "TouchPadSwipe", ui(w, on ? "SwipeOn" : "SwipeOff", pad, true), true)
            .add<engine::Button>()
            .bind(fire, "TouchPadSwipe", engine::Value{on});

    // ---- the room ----
    GameObject& room = w.create("PlayRoom");
    w.create("GameManager", &room).add<GameManager>();

    GameObject& items = w.create("Items", &room);
    const ItemSpec specs[] = {
        {"Mug", at(-1.0f, 0.15f, 3.0f), {0.3f, 0.3f, 0.3f}, true, true, false, false},
        {"Bottle", at(0.0f, 0.2f, 3.0f), {0.2f, 0.4f, 0.2f}, true, false, false, true},
        {"Vase", at(1.0f, 0.25f, 3.0f), {0.3f, 0.5f, 0.3f}, true, true, true, false},
        {"Lamp", at(2.0f, 0.25f, 3.0f), {0.3f, 0.5f, 0.3f}, true, false, true, true},
        {"Book", at(-2.0f, 0.05f, 3.0f), {0.3f, 0.1f, 0.4f}, false, false, false, false},
    };
    for (const ItemSpec& s : specs) throwable(w, items, s);

    GameObject& apple = box(w, "Apple", &room, at(-1.5f, 0.1f, 2.0f), {0.2f, 0.2f, 0.2f});
    apple.set_tag("Food");
    GameObject& bread = box(w, "Bread", &room, at(1.5f, 0.1f, 2.0f), {0.3f, 0.2f, 0.2f});
    bread.set_tag("Food");

    for (int i = 0; i < 3; ++i) {
        GameObject& gem = box(w, "Gem" + std::to_string(i), &room, at(-3.0f + 1.5f * i, 0.2f, 1.5f),
                              {0.25f, 0.25f, 0.25f}, true);
        gem.set_tag("Gem");
    }
    GameObject& key = box(w, "Key", &room, at(3.5f, 0.1f, 1.0f), {0.3f, 0.1f, 0.1f}, true);
    key.set_tag("Key");

    GameObject& chest = box(w, "Chest", &room, at(-3.5f, 0.4f, 5.0f), {1.0f, 0.8f, 0.6f}, true);
    chest.set_tag("ChestBox");
    w.create("ChestLid", &chest).add<engine::Animator>();

    GameObject& enemy = box(w, "Mordel", &room, at(0.0f, 1.0f, 6.0f), {1.0f, 2.0f, 1.0f});
    enemy.set_tag("Mordel");
    auto& health = enemy.add<engine::Health>();
    health.health = kEnemyHealth;
    health.maxHealth = kEnemyHealth;

    GameObject& balloons = box(w, "Baloons", &room, at(4.0f, 1.5f, 4.0f), {1.0f, 1.0f, 1.0f}, true);
    balloons.set_tag("Baloons");

    GameObject& crate = box(w, "DestructibleCrate", &room, at(-2.0f, 0.9f, 7.5f), {1.0f, 1.8f, 1.0f});
    crate.set_tag("Destructible");
}

}  // namespace game
