/*
 * Runs the player's look, hand, gun and hunger logic. Each late_update first handles a pending gun
 * shot, then, unless gun mode is on, runs one of three modes: detection, holding or punch aiming,
 * picked by `isdetect`, `ispikItem` and `isGetPunch` in that order. The modes share one ray and
 * leave their results in `ItemPiked`, `detectedFood`, `hitPoint` and `ishitMordel`; the button
 * methods act on these later and set the flags for the next mode. Hunger runs apart from this, on
 * a one-second repeating call.
 */
#include "player/player_detection.h"

#include <algorithm>

#include "ads/ads_manager.h"
#include "common/shown.h"
#include "common/store.h"
#include "nightcycle/game_manager.h"
#include "player/gun_enable.h"
#include "player/item.h"
#include "player/punching.h"
#include "player/set_outline.h"

namespace game {

engine::Ref<PlayerDetection> PlayerDetection::instance;

namespace {
engine::StaticReset reset_instance{[] { PlayerDetection::instance.reset(); }};

constexpr double kHungerTick = 1.0;
constexpr double kHideGunDelay = 1.5;
constexpr double kPunchWindow = 0.5;
constexpr float kGunDamage = -25.0f;
}  // namespace

void PlayerDetection::describe(engine::TypeBuilder<PlayerDetection>& t) {
    t.method("PikBox", &PlayerDetection::PikBox)
        .method("ThrowBox", &PlayerDetection::ThrowBox)
        .method("ThrowItemRandom", &PlayerDetection::ThrowItemRandom)
        .method("GetPunch", &PlayerDetection::GetPunch)
        .method("AttackPunchBtn", &PlayerDetection::AttackPunchBtn)
        .method("FireGun", &PlayerDetection::FireGun)
        .method("HideGun", &PlayerDetection::HideGun)
        .method("gunmanager", &PlayerDetection::gunmanager)
        .method("AttackCat", &PlayerDetection::AttackCat)
        .method("ResetPunch", &PlayerDetection::ResetPunch)
        .method("ItemPikBtnStatus", &PlayerDetection::ItemPikBtnStatus)
        .method("ItemThrowBtnStatus", &PlayerDetection::ItemThrowBtnStatus)
        .method("AttackHandAnim", &PlayerDetection::AttackHandAnim)
        .method("GrabHandAnim", &PlayerDetection::GrabHandAnim)
        .method("PunchHandAnim", &PlayerDetection::PunchHandAnim)
        .method("DieCat", &PlayerDetection::DieCat)
        .method("CatWalk", &PlayerDetection::CatWalk)
        .method("CatJump", &PlayerDetection::CatJump)
        .method("PikSpecialItem", &PlayerDetection::PikSpecialItem)
        .method("DecreaseHunger", &PlayerDetection::DecreaseHunger)
        .method("CollectFood", &PlayerDetection::CollectFood)
        .method("showrewardeddrink", &PlayerDetection::showrewardeddrink)
        .method("rewardeddrink", &PlayerDetection::rewardeddrink)
        .method("showrewardedenergy", &PlayerDetection::showrewardedenergy)
        .method("getenergy", &PlayerDetection::getenergy)
        .method("GrantReward", &PlayerDetection::GrantReward)
        .field("detectRange", &PlayerDetection::detectRange)
        .field("isPunch", &PlayerDetection::isPunch)
        .field("isdetect", &PlayerDetection::isdetect)
        .field("ispikItem", &PlayerDetection::ispikItem)
        .field("isGetPunch", &PlayerDetection::isGetPunch)
        .field("ishitMordel", &PlayerDetection::ishitMordel)
        .field("isGun", &PlayerDetection::isGun)
        .field("shoot", &PlayerDetection::shoot)
        .field("isgundetect", &PlayerDetection::isgundetect)
        .field("hungerDecreaseRate", &PlayerDetection::hungerDecreaseRate)
        .field("currentHunger", &PlayerDetection::currentHunger)
        .field("hungerIncreaseAmount", &PlayerDetection::hungerIncreaseAmount);
}

// ---- life-cycle ----

void PlayerDetection::awake() {
    if (!instance) instance = this;
}

void PlayerDetection::start() {
    gameManager = world().find_first<Game_Manager>();
    cam = world().main_camera();
    isdetect = true;
    invoke_repeating("DecreaseHunger", kHungerTick, kHungerTick);
}

// ---- the look ray ----

bool PlayerDetection::cast_look_ray() {
    // Cleared before any return, so after a miss hit_object gives nullptr rather than the last
    // target.
    hit = LookHit{};
    engine::Camera* c = cam.get();
    if (!c) return false;
    ray.origin = c->position();
    ray.direction = c->forward();
    auto h = world().physics().raycast(ray, detectRange);
    if (!h) return false;
    hit.collider = h->collider;
    hit.point = h->point;
    hit.normal = h->normal;
    hit.distance = h->distance;
    return true;
}

engine::GameObject* PlayerDetection::hit_object() const {
    engine::Collider* c = hit.collider.get();
    return c ? &c->object() : nullptr;
}

// When no GunEnable exists, `isgundetect` keeps its last value.
void PlayerDetection::late_update() {
    // While the gun mode's switch is on, only the gun part runs.
    if (GunEnable* g = GunEnable::Instance.get()) isgundetect = g->isgun;

    // `shoot` is a flag, not a count: it is cleared when the ray hits, so it brings one change of
    // -25 however many GunFire calls set it since. Health is looked for on the hit object itself.
    if (isGun && cast_look_ray() && shoot) {
        shoot = false;
        if (engine::GameObject* target = hit_object()) {
            log(target->name());
            if (auto* health = target->get<engine::Health>()) {
                log(target->name() + " Health");
                health->ChangeHealth(kGunDamage);
            }
        }
    }
    if (isgundetect) return;

    if (isdetect)
        detection_mode();
    else if (ispikItem)
        holding_mode();
    else if (isGetPunch)
        punch_aim_mode();
}

void PlayerDetection::detection_mode() {
    if (!cast_look_ray()) return;  // nothing in range: everything keeps its state
    engine::GameObject* target = hit_object();
    if (!target) return;

    if (target->compare_tag("Item")) {
        if (SetOutline* outline = target->get<SetOutline>()) {
            if (setOutline.get() != outline) {
                // The old outline goes off before the reference moves on, or nothing here could
                // turn it off later.
                if (SetOutline* old = setOutline.get()) old->OutlineDisable();
                setOutline = outline;
            }
            outline->OutlineEnable();
        }
        // Set before the button call, because ItemPikBtnStatus reads the item to choose between
        // the special and the plain button.
        ItemPiked = target;
        ItemPikBtnStatus(true);
        set_crosshair(green);
    } else {
        drop_outline(false);
        // With no item set, ItemPikBtnStatus(false) hides both buttons, whichever was up.
        ItemPiked.reset();
        ItemPikBtnStatus(false);
        set_crosshair(white);
    }

    // Comes after the item test so that food can turn the crosshair green again after the branch
    // above made it white.
    if (target->compare_tag("Food")) {
        detectedFood = target;
        set_shown(FoodCollectBtn, true);
        set_crosshair(green);
    } else {
        detectedFood.reset();
        set_shown(FoodCollectBtn, false);
    }
}

void PlayerDetection::holding_mode() {
    drop_outline(true);
    // Item::ThrowBox takes the zero vector as no hit and aims 100 units ahead of the camera.
    hitPoint = glm::vec3(0.0f);
    if (!cast_look_ray()) return;
    hitPoint = hit.point;
    engine::GameObject* target = hit_object();
    if (target && target->compare_tag("Mordel")) {
        set_crosshair(red);
    } else {
        ItemPikBtnStatus(false);
        set_crosshair(green);
    }
}

void PlayerDetection::punch_aim_mode() {
    drop_outline(true);
    hitPoint = glm::vec3(0.0f);
    if (!cast_look_ray()) return;  // the last aim and colour stand
    hitPoint = hit.point;
    engine::GameObject* target = hit_object();
    // AttackPunchBtn hands this on to Punching, so the last ray that hit something decides.
    ishitMordel = target && target->compare_tag("Mordel");
    set_crosshair(ishitMordel ? red : white);
}

void PlayerDetection::drop_outline(bool say) {
    SetOutline* outline = setOutline.get();
    if (!outline) return;
    if (say) log(outline->object().name());
    outline->OutlineDisable();
    // Clearing the reference makes later calls return early, so the modes that call this every
    // frame log the name once.
    setOutline.reset();
}

void PlayerDetection::set_crosshair(const glm::vec4& c) {
    if (engine::Image* img = Crosshair.get()) img->color = c;
}

// ---- buttons ----

Item* PlayerDetection::picked_item() const {
    engine::GameObject* o = ItemPiked.get();
    if (!o) return nullptr;
    Item* item = o->get<Item>();
    // DestroyItem empties `rb`, so a broken item counts as none even though its object is still
    // referenced.
    return item && item->rb ? item : nullptr;
}

void PlayerDetection::ItemPikBtnStatus(bool en) {
    engine::GameObject* o = ItemPiked.get();
    if (Item* item = o ? o->get<Item>() : nullptr) {
        set_shown(item->isSpecial ? SpecialPikBtn : ItemPikBtn, en);
    } else {
        set_shown(SpecialPikBtn, false);
        set_shown(ItemPikBtn, false);
    }
    if (en) GrabHandAnim();
}

void PlayerDetection::ItemThrowBtnStatus(bool en) {
    set_shown(ItemThrowBtn, en);
    if (en) AttackHandAnim();
}

void PlayerDetection::AttackHandAnim() {
    // Shown while `FirtsAttack` is 0; first_throw_done writes 1 and hides it, so later pick-ups do
    // not bring it back.
    if (read(world(), keys::FirtsAttack) == 0) set_shown(Attack_Hand, true);
}

void PlayerDetection::GrabHandAnim() { (void)read(world(), keys::FirtsGrab); }
void PlayerDetection::PunchHandAnim() { (void)read(world(), keys::FirtsPunch); }

void PlayerDetection::first_throw_done() {
    if (read(world(), keys::FirtsAttack) == 0) {
        write(world(), keys::FirtsAttack, 1);
        set_shown(Attack_Hand, false);
    }
}

// ---- pick and throw ----

void PlayerDetection::PikBox() {
    Item* item = picked_item();
    engine::GameObject* hand = ItemPikPos.get();
    if (!item || !hand) return;  // the detected item is gone or broken
    // The mode changes only after both tests, so a failed pick leaves detection running.
    isdetect = false;
    ispikItem = true;
    item->PikBox(*hand);
    ItemPikBtnStatus(false);
    if (read(world(), keys::FirtsGrab) == 0) write(world(), keys::FirtsGrab, 1);
    ItemThrowBtnStatus(true);
}

// Aims at `hitPoint`, which holding_mode refreshes each frame it runs. Detection resumes even when
// the held item is gone, so the player is not stuck in holding mode with nothing to throw.
void PlayerDetection::ThrowBox() {
    if (!ispikItem) return;
    ispikItem = false;
    set_shown(ItemThrowBtn, false);
    first_throw_done();
    if (Item* item = picked_item()) item->ThrowBox(hitPoint);
    isdetect = true;
}

// Drops the item but leaves `ispikItem` and `isdetect` alone, so holding_mode goes on; after
// GrantReward shows the gun, FireGun returns to detection.
void PlayerDetection::ThrowItemRandom() {
    if (!ispikItem) return;
    set_shown(ItemThrowBtn, false);
    first_throw_done();
    if (Item* item = picked_item()) item->RandomThrow();
}

// ---- punch ----

void PlayerDetection::GetPunch() {
    // late_update tests `isdetect` and `ispikItem` before `isGetPunch`, so both must be false for
    // punch aiming to run.
    isdetect = false;
    if (ispikItem) {
        set_shown(ItemThrowBtn, false);
        first_throw_done();
        if (Item* item = picked_item()) item->RandomThrow();
        ispikItem = false;
    }
    isGetPunch = true;
    set_shown(punch, true);
    PunchHandAnim();
}

void PlayerDetection::AttackPunchBtn() {
    // Each GetPunch allows one punch: a second press finds the flag cleared and does nothing.
    if (!isGetPunch) return;
    isGetPunch = false;
    isdetect = true;
    ispikItem = false;
    if (read(world(), keys::FirtsPunch) == 0) write(world(), keys::FirtsPunch, 1);
    if (engine::GameObject* p = punch.get())
        if (Punching* punching = p->get<Punching>()) punching->Attack(ishitMordel);
}

void PlayerDetection::AttackCat() {
    // A new punch restarts the window: with punches at 0 and 0.3 s it closes at 0.8 s, where the
    // old timer would have closed it at 0.5 s.
    if (isPunch) cancel_invoke("ResetPunch");
    isPunch = true;
    invoke("ResetPunch", kPunchWindow);
}

void PlayerDetection::ResetPunch() { isPunch = false; }

// ---- guns ----

void PlayerDetection::FireGun() {
    // The button goes at once, while the gun itself stays up for 1.5 s until HideGun.
    set_shown(GunBtn, false);
    isdetect = true;
    ispikItem = false;
    invoke("HideGun", kHideGunDelay);
}

void PlayerDetection::HideGun() { set_shown(Fire_gun, false); }

void PlayerDetection::gunmanager() {
    // `isGun` lets late_update act on shots; it is separate from `isgundetect`, which stops the
    // three modes.
    isGun = !isGun;
    set_shown(gun, isGun);
    set_shown(gunbtn, isGun);
}

// ---- hunger ----

void PlayerDetection::DecreaseHunger() {
    currentHunger -= hungerDecreaseRate;  // in single precision, tick by tick
    if (engine::Image* bar = hungerSlider.get()) bar->set_fill_amount(currentHunger);
    // As a double, 0.2f is about 0.200000003, so hunger of exactly 0.2f leaves the alarm off and
    // the next lower float switches it on.
    set_shown(hunger_Alarm, static_cast<double>(currentHunger) <= 0.2);
    if (currentHunger <= 0.0f) {
        log("Starving! Health will now decrease.");
        if (Game_Manager* gm = Game_Manager::instance.get()) gm->Game_Fail();
        world().set_time_scale(0.0f);
    }
}

// Does not raise `currentHunger` directly: that is left to the reward callback, rewardeddrink. The
// food and its button are hidden whether or not a reward follows.
void PlayerDetection::CollectFood() {
    if (!detectedFood) return;
    if (engine::Image* bar = hungerSlider.get()) bar->set_fill_amount(currentHunger);
    set_shown(detectedFood, false);
    set_shown(FoodCollectBtn, false);
    showrewardeddrink();
    log("Food collected! Hunger: " + engine::to_text(engine::Value{currentHunger}));
}

void PlayerDetection::showrewardeddrink() {
    if (Ads_Manager* ads = Ads_Manager::instance.get())
        ads->ShowRewardedVideo(reward_for(*this, &PlayerDetection::rewardeddrink));
}

void PlayerDetection::showrewardedenergy() {
    if (Ads_Manager* ads = Ads_Manager::instance.get())
        ads->ShowRewardedVideo(reward_for(*this, &PlayerDetection::getenergy));
}

void PlayerDetection::rewardeddrink() {
    set_shown(particles_, true);
    // With an increase of 0.3, a hunger of 0.4 becomes 0.7 and one of 0.6 becomes 1. The bar is
    // not redrawn here; the next DecreaseHunger tick does that.
    if (currentHunger > 0.5f)
        currentHunger = 1.0f;
    else
        currentHunger += hungerIncreaseAmount;  // may go beyond full; the bar shows full meanwhile
    set_shown(drinkanim, true);
}

void PlayerDetection::getenergy() {
    set_shown(particles_, true);
    currentHunger = 1.0f;
}

// ---- gems, keys and chests ----

void PlayerDetection::on_trigger_enter(engine::Collider& other) {
    engine::GameObject& o = other.object();
    if (o.compare_tag("Gem")) {
        Game_Manager* gm = gameManager.get();
        // Tested before the gem is hidden, so a gem that cannot be counted stays in the scene.
        if (!gm) return;
        o.set_active(false);
        gm->AddCoins(1);
    } else if (o.compare_tag("Key")) {
        o.set_active(false);
    } else if (o.compare_tag("ChestBox")) {
        open_chest(o);
    }
}

void PlayerDetection::open_chest(engine::GameObject& chest) {
    if (read(world(), keys::CatKeys) < 1) return;
    Game_Manager* gm = gameManager.get();
    engine::GameObject* lid = chest.child(0);
    engine::Animator* anim = lid ? lid->get<engine::Animator>() : nullptr;
    if (!gm || !anim) return;  // a key is spent only on a chest that can open
    write(world(), keys::CatKeys, read(world(), keys::CatKeys) - 1);
    // on_trigger_enter looks for "ChestBox", so with the old tag the same chest would take another
    // key at the next touch. Opening one with 3 keys leaves 2 and adds 10 coins.
    chest.set_tag("Untagged");
    anim->set_trigger("openChest");
    gm->AddCoins(10);
}

// ---- special attacks ----

void PlayerDetection::GrantReward(std::int32_t skill) {
    // Skills 0 to 2 bring up the gun, drop whatever is held and then place a ball; 3 starts a
    // punch, and higher numbers do nothing.
    if (skill <= 2) {
        set_shown(Fire_gun, true);
        set_shown(GunBtn, true);
        ThrowItemRandom();
    }
    const engine::Ref<engine::GameObject>* ball = nullptr;
    switch (skill) {
        case 0: ball = &yellowBall; break;
        case 1: ball = &greenBall; break;
        case 2: ball = &blueBall; break;
        case 3: GetPunch(); return;
        default: return;
    }
    engine::GameObject* tmpl = ball->get();
    engine::GameObject* at = spawnPoint.get();
    if (!tmpl || !at) return;
    engine::GameObject& copy = world().instantiate(*tmpl, at);
    // The copy gets no offset and no turn relative to its parent, whatever the template carried.
    copy.set_local_position(glm::vec3(0.0f));
    copy.set_local_rotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    fireball = &copy;
}

}  // namespace game
