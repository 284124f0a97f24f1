#pragma once
// Scene objects: name, tag, layer, an active flag of their own, a parent and
// children, a transform and an ordered list of components.  An object is
// active in the scene only while it and all its parents are active.  An
// object and its components live in the arena of the scene it was made in.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/arena.h"
#include "engine/component.h"
#include "engine/ref.h"

namespace engine {

class World;
class GameObject;

// Ends an object and gives its memory back to its arena.
struct ObjectDelete {
    void operator()(GameObject* o) const noexcept;
};
using ObjectPtr = std::unique_ptr<GameObject, ObjectDelete>;

class GameObject {
public:
    using ComponentPtr = engine::ComponentPtr;
    using ComponentList = std::vector<ComponentPtr, ArenaAllocator<ComponentPtr>>;

    GameObject(World& world, Arena& arena, std::string name);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    World& world() const { return *world_; }
    const std::string& name() const { return name_; }
    void set_name(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string t) { tag_ = std::move(t); }
    bool compare_tag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void set_layer(int l) { layer_ = l; }

    bool active_self() const { return active_self_; }
    bool active_in_scene() const { return active_in_scene_; }
    void set_active(bool on);
    bool is_template() const { return template_; }
    bool destroyed() const { return destroyed_; }
    // destroy() was called on it; it goes at the end of the frame.
    bool doomed() const { return doomed_; }

    // Hierarchy.
    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    GameObject* child(std::size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    // Re-parents (nullptr detaches); keep_world keeps the world pose, otherwise the local pose.
    void set_parent(GameObject* parent, bool keep_world = true);
    // Finds a descendant by a "/"-joined path of names, from the children down.
    GameObject* find_child(std::string_view path) const;
    std::string path() const;  // "Root/Child/Leaf"

    // Transform.  Rotations are unit quaternions; Euler angles are degrees.
    // Every write goes through a setter, which tells the world that the
    // object moved (once a frame however often it is written): the physics
    // looks again only at what was written.
    const glm::vec3& local_position() const { return local_position_; }
    const glm::quat& local_rotation() const { return local_rotation_; }
    const glm::vec3& local_scale() const { return local_scale_; }
    void set_local_position(const glm::vec3& p) {
        local_position_ = p;
        note_moved();
    }
    void set_local_rotation(const glm::quat& r) {
        local_rotation_ = r;
        note_moved();
    }
    void set_local_scale(const glm::vec3& s) {
        local_scale_ = s;
        note_moved();
    }
    // Written since the physics last looked; cleared by it.
    bool moved() const { return moved_; }
    void clear_moved() { moved_ = false; }
    // Out of the world's list again (the physics moved it and has seen to it).
    void unnote_moved();
    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 lossy_scale() const;
    void set_position(const glm::vec3& world_pos);
    void set_rotation(const glm::quat& world_rot);
    glm::vec3 forward() const;  // +z
    glm::vec3 up() const;       // +y
    glm::vec3 right() const;    // +x
    // Turns by Euler angles (degrees) about the object's own axes.
    void rotate_local(const glm::vec3& euler_degrees);
    glm::mat4 local_to_world() const;

    // Components.
    template <class T, class... Args>
    T& add(Args&&... args) {
        ComponentPtr c = Component::make_for<T>(*this, std::forward<Args>(args)...);
        T& ref = static_cast<T&>(*c);
        attach(std::move(c));
        return ref;
    }
    template <class T>
    T* get() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> get_all() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed()) out.push_back(t);
        return out;
    }
    Component* get_by_type_name(std::string_view type_name) const;
    const ComponentList& components() const { return components_; }

    // The arena it and its components live in: that of the scene that was
    // the active one when it was made.
    Arena& arena() const { return *arena_; }

    // The weak-handle token, made the first time a handle is taken (empty
    // once destroyed).
    std::shared_ptr<Life> life() const;
    Ref<GameObject> ref() { return Ref<GameObject>(this); }
    // The weak-handle tokens of the object and of its first this many
    // components live in one allocation.
    static constexpr std::size_t kSharedLives = 4;

private:
    friend class World;
    friend class Component;
    void attach(ComponentPtr c);
    std::shared_ptr<Life> shared_life(std::uint8_t slot) const;  // a component's token in the block
    void end_life();  // handles read empty from now on
    void note_moved();  // a pose or parent written: the world's list of moved objects gets it once

    // What the world's passes over a scene read comes first, so that it
    // shares as few cache lines as it can.
    World* world_;
    Arena* arena_;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    ComponentList components_;
    mutable std::shared_ptr<Life> life_;
    std::uint64_t serial_ = 0;   // creation order
    bool active_self_ = true;
    bool active_in_scene_ = false;
    bool template_ = false;
    bool destroyed_ = false;     // marked; removed at the end of the frame
    bool kept_ = false;          // survives scene loads
    bool in_build_ = false;      // made inside build() or a copy; created when it ends
    bool doomed_ = false;        // destroy() was called; goes at the end of the frame
    bool teardown_calls_ = false;  // some component overrides on_disable or on_destroy
    bool trim_ = false;            // a component was destroyed alone: drop it at the sweep
    bool components_unended_ = false;  // destroyed; its components end at the sweep
    bool moved_ = false;           // in the world's list of moved objects, at moved_at_
    std::uint32_t moved_at_ = 0;
    std::uint8_t lives_used_ = 0;  // component places given out in the object's token block
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    glm::vec3 local_position_{0.0f};
    glm::quat local_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 local_scale_{1.0f};
};

template <class T>
T* Component::get() const {
    return object_->get<T>();
}

template <class T, class... Args>
ComponentPtr Component::make_for(GameObject& owner, Args&&... args) {
    T* c = owner.arena().make<T>(std::forward<Args>(args)...);
    c->object_ = &owner;  // so that its deleter finds the arena
    return ComponentPtr(c);
}

}  // namespace engine
