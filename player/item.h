#pragma once
// A loose object the player can pick up, carry, throw and break.
//
// PlayerDetection finds it under the look ray by its tag "Item" and calls
// PikBox (glide into the hand), ThrowBox (aimed flight to a point) or
// RandomThrow (let go with a push).  The item flies itself each frame,
// reacts to the first contact of an aimed flight (the enemy, anything else,
// or a "Baloons" trigger), breaks into its pieces when it has them, and is
// knocked or broken when it touches the player during the punch window.
// Every sound plays once on the manager's shared item sound source.
#include <glm/glm.hpp>

#include "engine/engine.h"

namespace game {

class Game_Manager;
class PlayerDetection;

class Item : public engine::Behaviour<Item, "Item"> {
public:
    // One flag for all items: set when a pick-up move ends, cleared by the
    // first contact of an item in aimed flight.  It outlives scene loads.
    static bool ItemPicked;

    engine::Ref<PlayerDetection> playerDetection;
    engine::Ref<Game_Manager> gameManager;
    engine::Ref<engine::Rigidbody> rb;
    float t = 0.0f;  // seconds of the pick-up move
    const float speed = 30.0f;  // units per second of the aimed flight
    bool attack = false;        // in aimed flight
    bool hit = false;           // the contact that ends the flight has come
    glm::vec3 target{0.0f};
    engine::ClipRef HitMordelFx;
    engine::ClipRef DropSoundFx;
    engine::ClipRef BreakSound;
    engine::ClipRef picksound;
    engine::Ref<engine::GameObject> ItemPieces;  // hidden until the item breaks; none: it never breaks
    bool rotate = false;
    float rotate_Angle = 0.0f;  // degrees per frame of aimed flight, about the own x axis
    bool isSpecial = false;
    engine::Ref<engine::GameObject> SpecialParticles;

    // Explosion pushes of contacts and punches.
    static constexpr float kPushForce = 200.0f;
    static constexpr float kPushRadius = 5.0f;
    static constexpr float kThrowForce = 400.0f;

    void on_enable() override;
    void start() override;
    void update() override;
    void on_collision_enter(const engine::Collision& contact) override;
    void on_trigger_enter(engine::Collider& other) override;

    void PikBox(engine::GameObject& parent);
    void ThrowBox(glm::vec3 hitPoint);
    void RandomThrow();
    void SpecialPartclesOn();
    void HitItem();
    void effectson();
    void effectsoff();

    static void describe(engine::TypeBuilder<Item>& t);

private:
    void DestroyItem();
    void PlaySound(const engine::ClipRef& clip);
    // Detaches from the hand and stops a pick-up move still under way.
    void release();
    // The explosion push centred on the item itself.
    void push_self();
    // The first contact of an aimed flight: lands on the ground layer, with gravity.
    void end_flight();

    bool item_picked() const { return ItemPicked; }
    void set_item_picked(bool v) { ItemPicked = v; }
};

}  // namespace game
