#pragma once
// The player's look-and-act component, one per gameplay scene, on the player.
//
// Late in each frame it casts a ray along the camera's view and, by the mode
// it is in, picks out items and food (detection), aims a held item (holding)
// or an armed punch (punch aim) at the enemy, or lands a pending gun shot; it
// colours the crosshair to match.  Its public operations are the player's
// actions behind the on-screen buttons: pick up, throw, punch, fire the
// special-attack gun and switch the gun mode.
//
// The same component keeps the hunger meter (a tick once a second that ends
// the game when the meter is empty), collects food, asks the ads object for a
// rewarded drink or energy refill, collects gems, keys and chests the player
// walks into, and grants the special attacks.
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/engine.h"

namespace game {

class Game_Manager;
class SetOutline;
class Item;

// What the last look ray met: its collider (empty once that is gone) and where.
struct LookHit {
    engine::Ref<engine::Collider> collider;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
};

class PlayerDetection : public engine::Behaviour<PlayerDetection, "PlayerDetection"> {
public:
    static engine::Ref<PlayerDetection> instance;

    engine::Ref<Game_Manager> gameManager;
    engine::Ray ray;
    LookHit hit;
    engine::Ref<engine::Camera> cam;
    float detectRange = 0.0f;  // set by the scene; 0 finds nothing
    engine::Ref<engine::GameObject> ItemPikPos;
    engine::Ref<engine::GameObject> ItemPiked;
    glm::vec3 hitPoint{0.0f};
    bool isPunch = false;
    engine::Ref<engine::GameObject> ItemPikBtn;
    engine::Ref<engine::GameObject> ItemThrowBtn;
    engine::Ref<engine::GameObject> SpecialPikBtn;
    engine::Ref<engine::GameObject> Attack_Hand;
    engine::Ref<engine::Image> Crosshair;
    bool isdetect = false;
    bool ispikItem = false;
    engine::Ref<engine::GameObject> Fire_gun;
    engine::Ref<engine::GameObject> GunBtn;
    engine::Ref<engine::GameObject> blueBall;
    engine::Ref<engine::GameObject> greenBall;
    engine::Ref<engine::GameObject> yellowBall;
    engine::Ref<engine::GameObject> fireball;
    engine::Ref<engine::GameObject> spawnPoint;
    bool isGetPunch = false;
    bool ishitMordel = false;
    engine::Ref<engine::GameObject> punch;
    engine::Ref<SetOutline> setOutline;
    bool isGun = false;
    engine::Ref<engine::GameObject> gun;
    engine::Ref<engine::GameObject> gunbtn;
    bool shoot = false;
    bool isgundetect = false;

    // Hunger, food and rewards.
    engine::Ref<engine::Image> hungerSlider;
    float hungerDecreaseRate = 0.1f;  // taken off the meter at each tick
    engine::Ref<engine::GameObject> hunger_Alarm;
    engine::Ref<engine::GameObject> FoodCollectBtn;
    engine::Ref<engine::GameObject> detectedFood;
    float hungerIncreaseAmount = 20.0f;  // what a drink adds to a meter at or below half
    engine::Ref<engine::GameObject> drinkanim;
    engine::Ref<engine::GameObject> particles_;

    // Crosshair colours.
    static inline const glm::vec4 green{0.0f, 1.0f, 0.0f, 1.0f};
    static inline const glm::vec4 white{1.0f, 1.0f, 1.0f, 1.0f};
    static inline const glm::vec4 red{1.0f, 0.0f, 0.0f, 1.0f};

    void awake() override;
    void start() override;
    void late_update() override;
    void on_trigger_enter(engine::Collider& other) override;

    // Actions.
    void PikBox();
    void ThrowBox();
    void ThrowItemRandom();
    void GetPunch();
    void AttackPunchBtn();
    void FireGun();
    void HideGun();
    void gunmanager();
    void AttackCat();
    void ItemPikBtnStatus(bool en);
    void ItemThrowBtnStatus(bool en);
    void AttackHandAnim();
    void GrabHandAnim();
    void PunchHandAnim();
    void DieCat() {}
    void CatWalk(bool) {}
    void CatJump(bool) {}
    void PikSpecialItem() {}

    // Hunger, food, rewards and special attacks.
    void CollectFood();
    void showrewardeddrink();
    void rewardeddrink();
    void showrewardedenergy();
    void getenergy();
    void GrantReward(std::int32_t skill);

    float hunger() const { return currentHunger; }

    static void describe(engine::TypeBuilder<PlayerDetection>& t);

private:
    void ResetPunch();
    void DecreaseHunger();

    // Casts the look ray afresh into `ray` and `hit`; false when it meets nothing.
    bool cast_look_ray();
    engine::GameObject* hit_object() const;
    void detection_mode();
    void holding_mode();
    void punch_aim_mode();
    // Switches the current outline off (writing its object's name first
    // when `say` is set) and forgets it.
    void drop_outline(bool say);
    void set_crosshair(const glm::vec4& c);
    // The detected or held item's Item, when it and its rigid body are alive.
    Item* picked_item() const;
    // The first throw of any kind hides the hint for good.
    void first_throw_done();
    void open_chest(engine::GameObject& chest);

    float currentHunger = 1.0f;
};

}  // namespace game
