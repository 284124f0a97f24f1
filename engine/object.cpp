/*
 * Keeps a scene object's place in the hierarchy, its transform, its components and its weak-handle
 * tokens. Only the local pose is stored: world values are worked out on demand by walking up the
 * parents, and the world setters turn their argument back into local values. Pose and parent
 * changes go through note_moved, which enters the object once in the world's list. Activity
 * changes are passed to World::set_active_recursive, and attach registers new components with the
 * world.
 */
#include "engine/object.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/math.h"
#include "engine/world.h"

namespace engine {

namespace {
// One allocation for the tokens of an object and of its first components.
struct LifeBlock {
    Life object;
    std::array<Life, GameObject::kSharedLives> components;
};
}  // namespace

GameObject::GameObject(World& world, Arena& arena, std::string name)
    : world_(&world), arena_(&arena), components_(ArenaAllocator<ComponentPtr>(arena)), name_(std::move(name)) {
    components_.reserve(4);  // most objects carry a few
}

GameObject::~GameObject() {
    // Without this the world's list would still name an object that is gone.
    if (moved_) world_->forget_moved(moved_at_);
}

void GameObject::unnote_moved() {
    if (!moved_) return;
    world_->forget_moved(moved_at_);
    moved_ = false;
}

void GameObject::note_moved() {
    if (moved_) return;
    moved_ = true;
    // The returned place is kept because forget_moved needs it to take the entry out again.
    moved_at_ = static_cast<std::uint32_t>(world_->note_moved(*this));
}

void ObjectDelete::operator()(GameObject* o) const noexcept {
    // Read first: the object holds the pointer to its arena, and its members are gone after the
    // destructor call.
    Arena& arena = o->arena();
    o->~GameObject();
    arena.deallocate(o, sizeof(GameObject));
}

// The tokens are made only when a handle is first taken, outside the arena,
// so that a handle can outlive the object, its scene and the world.
std::shared_ptr<Life> GameObject::life() const {
    if (!life_ && !destroyed_) {
        auto block = std::make_shared<LifeBlock>();
        // Shares ownership of the whole block but points at its first token, so one remaining
        // handle keeps the block allocated.
        life_ = std::shared_ptr<Life>(block, &block->object);
        life_->object = const_cast<GameObject*>(this);
    }
    return life_;
}

std::shared_ptr<Life> GameObject::shared_life(std::uint8_t slot) const {
    std::shared_ptr<Life> own = life();
    auto* block = reinterpret_cast<LifeBlock*>(own.get());  // `object` is its first member
    return std::shared_ptr<Life>(own, &block->components[slot]);
}

void GameObject::end_life() {
    if (!life_) return;
    // Handles taken earlier share this token, so it must be emptied before the object lets go of
    // its own share.
    life_->clear();
    life_.reset();
}

void GameObject::set_active(bool on) {
    if (on == active_self_ || destroyed_) return;
    active_self_ = on;
    if (template_) return;
    bool parent_active = parent_ ? parent_->active_in_scene_ : true;
    world_->set_active_recursive(*this, parent_active);
}

void GameObject::set_parent(GameObject* parent, bool keep_world) {
    if (parent == parent_ || parent == this || destroyed_) return;
    for (GameObject* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // The world pose is read while the old parent is still linked; after the switch these calls
    // would answer for the new one.
    glm::vec3 pos = position();
    glm::quat rot = rotation();
    glm::vec3 scale = lossy_scale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    note_moved();
    if (keep_world) {
        // Scale first, then the pose: the new local values under the new parent.
        glm::vec3 ps = parent_ ? parent_->lossy_scale() : glm::vec3(1.0f);
        // A world scale of 2 under a parent scale of 4 becomes 0.5 locally. A zero parent scale
        // cannot be divided out, so the world value is stored as it is.
        for (int i = 0; i < 3; ++i) local_scale_[i] = ps[i] != 0.0f ? scale[i] / ps[i] : scale[i];
        set_position(pos);
        set_rotation(rot);
    }
    if (!template_ && !destroyed_ && !in_build_) {
        bool parent_active = parent_ ? parent_->active_in_scene_ : true;
        world_->set_active_recursive(*this, parent_active);
    }
}

// Takes one name per pass: "Arm/Hand" looks for Arm among the children, then for Hand among Arm's.
// The first living match is final, so a second Arm is not tried when the first has no Hand. An
// empty path gives null.
GameObject* GameObject::find_child(std::string_view path) const {
    const GameObject* at = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (GameObject* c : at->children_)
            if (!c->destroyed_ && c->name_ == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return at == this ? nullptr : const_cast<GameObject*>(at);
}

std::string GameObject::path() const { return parent_ ? parent_->path() + "/" + name_ : name_; }

glm::mat4 GameObject::local_to_world() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), local_position_) * glm::mat4_cast(local_rotation_) *
                  glm::scale(glm::mat4(1.0f), local_scale_);
    return parent_ ? parent_->local_to_world() * m : m;
}

glm::vec3 GameObject::position() const {
    if (!parent_) return local_position_;
    return glm::vec3(parent_->local_to_world() * glm::vec4(local_position_, 1.0f));
}

glm::quat GameObject::rotation() const {
    return parent_ ? parent_->rotation() * local_rotation_ : local_rotation_;
}

// Multiplies axis by axis up the chain, so the skew of a turned child under an unevenly scaled
// parent does not show in it.
glm::vec3 GameObject::lossy_scale() const { return parent_ ? parent_->lossy_scale() * local_scale_ : local_scale_; }

void GameObject::set_position(const glm::vec3& p) {
    note_moved();
    if (!parent_) {
        local_position_ = p;
        return;
    }
    glm::mat4 m = parent_->local_to_world();
    // A determinant this close to zero means the parent's matrix has no usable inverse.
    if (std::fabs(glm::determinant(glm::mat3(m))) > 1e-12f) {
        local_position_ = glm::vec3(glm::inverse(m) * glm::vec4(p, 1.0f));
        return;
    }
    // A parent squashed flat on some axis: nothing to undo along it.
    glm::vec3 s = parent_->lossy_scale();
    glm::vec3 local = glm::inverse(parent_->rotation()) * (p - parent_->position());
    // An offset of 6 along an axis of scale 2 is stored as 3; along an axis of scale 0 it is
    // stored as 0.
    for (int i = 0; i < 3; ++i) local[i] = s[i] != 0.0f ? local[i] / s[i] : 0.0f;
    local_position_ = local;
}

void GameObject::set_rotation(const glm::quat& r) {
    note_moved();
    // World rotation is parent times local, so the parent's inverse goes on the left.
    local_rotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * r) : r;
}

glm::vec3 GameObject::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 GameObject::up() const { return rotation() * glm::vec3(0, 1, 0); }
glm::vec3 GameObject::right() const { return rotation() * glm::vec3(1, 0, 0); }

void GameObject::rotate_local(const glm::vec3& euler_degrees) {
    note_moved();
    // The new turn goes on the right to act about the object's own axes; on the left it would act
    // about the parent's.
    local_rotation_ = glm::normalize(local_rotation_ * euler(euler_degrees));
}

Component* GameObject::get_by_type_name(std::string_view type_name) const {
    for (auto& c : components_)
        if (!c->destroyed() && c->type().name == type_name) return c.get();
    return nullptr;
}

void GameObject::attach(ComponentPtr c) {
    c->object_ = this;
    // The first four components get slots 0 to 3 in the shared token block; later ones get 4,
    // which is no place in it.
    c->life_slot_ = static_cast<std::uint8_t>(lives_used_ < kSharedLives ? lives_used_++ : kSharedLives);
    // Taken before the move below empties c; it stays valid because the list holds pointers, not
    // the components themselves.
    Component& ref = *c;
    // The flag makes the world count the object once, however many of its components have such
    // calls.
    if (!teardown_calls_ && (ref.type().has_on_disable || ref.type().has_on_destroy)) {
        teardown_calls_ = true;
        ++world_->teardown_objects_;
    }
    components_.push_back(std::move(c));
    world_->register_component(ref);
}

}  // namespace engine
