/*
 * Takes an item through rest, the glide into the hand, flight and landing. PikBox starts tweens
 * whose end sets `ItemPicked`; ThrowBox sets `attack` and a target, and update then moves the item
 * until a contact handler calls end_flight. A contact counts as a landing only while both
 * `ItemPicked` and `attack` are true. `rb` is filled in start and emptied by DestroyItem, and
 * every use of it allows for its being empty.
 */
#include "player/item.h"

#include "common/shown.h"
#include "engine/math.h"
#include "nightcycle/game_manager.h"
#include "player/player_detection.h"

namespace game {

bool Item::ItemPicked = false;

namespace {
engine::StaticReset reset_picked{[] { Item::ItemPicked = false; }};

void set_layer(engine::GameObject& o, const char* name) {
    // A negative index leaves the object on its current layer.
    int layer = o.world().layers().index(name);
    if (layer >= 0) o.set_layer(layer);
}
}  // namespace

void Item::describe(engine::TypeBuilder<Item>& b) {
    b.method("RandomThrow", &Item::RandomThrow)
        .method("SpecialPartclesOn", &Item::SpecialPartclesOn)
        .method("HitItem", &Item::HitItem)
        .method("effectson", &Item::effectson)
        .method("effectsoff", &Item::effectsoff)
        .field("t", &Item::t)
        .property("ItemPicked", &Item::item_picked, &Item::set_item_picked)
        .field("attack", &Item::attack)
        .field("hit", &Item::hit)
        .field("rotate", &Item::rotate)
        .field("rotate_Angle", &Item::rotate_Angle)
        .field("isSpecial", &Item::isSpecial);
}

void Item::on_enable() {
    playerDetection = world().find_first<PlayerDetection>();
    gameManager = world().find_first<Game_Manager>();
    set_layer(object(), "GroundedItem");
}

void Item::start() {
    rb = get<engine::Rigidbody>();
    // Every item rests where the scene put it until something handles it.
    if (engine::Rigidbody* body = rb.get()) body->set_use_gravity(false);
}

void Item::update() {
    if (!attack) return;
    if (hit) {
        attack = false;
        return;
    }
    engine::GameObject& self = object();
    if (rotate) self.rotate_local({rotate_Angle, 0.0f, 0.0f});  // per frame, not per second
    // At 30 units per second a frame of 0.02 s moves the item at most 0.6 units. Reaching the
    // target does not clear `attack`; a contact or a new pick-up does.
    self.set_position(engine::move_towards(self.position(), target, speed * world().delta_time()));
}

void Item::PikBox(engine::GameObject& parent) {
    engine::GameObject& self = object();
    set_layer(self, "Item");
    if (isSpecial) set_shown(SpecialParticles, false);
    PlaySound(picksound);
    self.set_parent(&parent, true);
    if (engine::Rigidbody* body = rb.get()) {
        body->set_use_gravity(false);
        body->set_is_kinematic(false);
        body->set_constraints(engine::Constraints::freeze_all);
    }
    // Caught in aimed flight: the flight ends here.
    attack = false;
    engine::Tweens& tweens = world().tweens();
    // Earlier tweens on the item would pull against the new ones.
    tweens.kill(self);
    tweens.rotate_local(self, {0.0f, 0.0f, 0.0f}, t);
    // The item may be destroyed before the move ends, so the callback holds a reference it can
    // test instead of `this`.
    engine::Ref<Item> weak(this);
    tweens.move_local(self, {0.0f, 0.0f, 0.0f}, t, [weak] {
        if (Item* item = weak.get()) {
            item->hit = false;
            ItemPicked = true;
        }
    });
}

void Item::release() {
    engine::GameObject& self = object();
    world().tweens().kill(self);  // a pick-up move still running would drag it back
    self.set_parent(nullptr, true);
}

void Item::ThrowBox(glm::vec3 hitPoint) {
    invoke("SpecialPartclesOn", 2.0);
    release();
    // Lifts the freeze set by PikBox. Gravity stays off, so the item flies straight until
    // end_flight turns it on.
    if (engine::Rigidbody* body = rb.get()) body->set_constraints(engine::Constraints::none);
    // holding_mode leaves the zero vector when its ray hits nothing. With the camera at (0, 2, 0)
    // looking along +z, the target becomes (0, 2, 100).
    if (engine::approx_equal(hitPoint, glm::vec3(0.0f))) {
        // The look ray found nothing: straight ahead of the view.
        if (engine::Camera* cam = world().main_camera()) hitPoint = cam->position() + cam->forward() * 100.0f;
    }
    target = hitPoint;
    attack = true;
    hit = false;
}

// `attack` is not set here, so update does not steer the item and its contacts do not count as
// landings; gravity and one push along its own forward axis carry it.
void Item::RandomThrow() {
    invoke("SpecialPartclesOn", 2.0);
    release();
    if (engine::Rigidbody* body = rb.get()) {
        body->set_constraints(engine::Constraints::none);
        body->set_use_gravity(true);
        body->add_force(object().forward() * kThrowForce);
    }
    hit = false;
}

void Item::SpecialPartclesOn() {
    if (isSpecial) set_shown(SpecialParticles, true);
}

void Item::push_self() {
    if (engine::Rigidbody* body = rb.get()) body->add_explosion_force(kPushForce, object().position(), kPushRadius);
}

// An item with pieces breaks with its own sound. One without is unfrozen first, since a frozen
// body would not move under the push.
void Item::HitItem() {
    if (ItemPieces) {
        DestroyItem();
        return;
    }
    if (engine::Rigidbody* body = rb.get()) body->set_constraints(engine::Constraints::none);
    push_self();
    PlaySound(HitMordelFx);
}

void Item::effectson() {
    if (engine::Rigidbody* body = rb.get()) {
        body->set_is_kinematic(false);
        body->set_use_gravity(true);
    }
}

void Item::effectsoff() {
    if (engine::Rigidbody* body = rb.get()) {
        body->set_is_kinematic(true);
        body->set_use_gravity(false);
    }
}

void Item::DestroyItem() {
    engine::GameObject* pieces = ItemPieces.get();
    if (!pieces) return;  // without pieces an item never breaks
    engine::World& w = world();
    engine::GameObject& self = object();
    if (engine::Rigidbody* body = rb.get()) w.destroy(*body);
    // picked_item tests `rb`, so clearing it now keeps a broken item from being picked or thrown
    // within the same frame.
    rb.reset();  // gone for everyone from now on, though removed at the frame's end
    if (engine::GameObject* look = self.child(0)) look->set_active(false);
    // detection_mode looks for the tag "Item", so the remains are no longer offered for picking.
    self.set_tag("Untagged");
    pieces->set_active(true);
    set_enabled(false);
    PlaySound(BreakSound);
}

void Item::PlaySound(const engine::ClipRef& clip) {
    if (Game_Manager* gm = gameManager.get())
        if (engine::AudioSource* source = gm->ItemAudioSource.get()) source->play_one_shot(clip);
}

void Item::end_flight() {
    set_layer(object(), "GroundedItem");
    ItemPicked = false;
    if (engine::Rigidbody* body = rb.get()) body->set_use_gravity(true);
    // With `attack` off, a second contact in the same step skips the landing branch.
    attack = false;
    hit = true;
}

void Item::on_collision_enter(const engine::Collision& contact) {
    engine::GameObject* other = contact.object;
    if (ItemPicked && attack) {
        end_flight();
        log("Collision Occour");
        if (other && other->compare_tag("Mordel")) {
            log("Hit with mordel");
            // Has to come before DestroyItem, which empties `rb` and would leave nothing to push.
            push_self();
            PlaySound(HitMordelFx);
        } else {
            PlaySound(DropSoundFx);
        }
        DestroyItem();
        return;
    }
    if (other && other->compare_tag("Player"))
        if (PlayerDetection* pd = playerDetection.get(); pd && pd->isPunch) {
            // Gravity is set first because HitItem may break the item and empty `rb`.
            if (engine::Rigidbody* body = rb.get()) body->set_use_gravity(true);
            HitItem();
        }
}

void Item::on_trigger_enter(engine::Collider& other) {
    if (!(ItemPicked && attack)) return;
    end_flight();
    if (other.object().compare_tag("Baloons")) {
        push_self();
        log(other.object().name());
        return;  // pushed, but neither broken nor heard
    }
    PlaySound(DropSoundFx);
    push_self();
    DestroyItem();
}

}  // namespace game
