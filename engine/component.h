#pragma once
// Components: the behaviour attached to scene objects.  Each class derives
// from Behaviour<Class, "Class"> (or Behaviour<Class, "Class", Base> for a
// component base of the engine such as Collider), overrides the life-cycle hooks it uses
// (as public members) and lists its by-name methods and value fields in a
// static describe(TypeBuilder<Class>&).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/arena.h"
#include "engine/ref.h"
#include "engine/sequence.h"
#include "engine/type_info.h"

namespace engine {

class GameObject;
class World;
class Collider;
struct Collision;
struct TimerKey;

// Ends a component and gives its memory back to its object's arena.
struct ComponentDelete {
    void operator()(Component* c) const noexcept;
};
using ComponentPtr = std::unique_ptr<Component, ComponentDelete>;

class Component {
public:
    Component() = default;
    // A copy carries the field values and the enabled flag, never identity.
    Component(const Component& o) : enabled_(o.enabled_) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    virtual const TypeInfo& type() const = 0;
    // A copy for `owner`, made in its arena (attach it to `owner` next).
    virtual ComponentPtr clone(GameObject& owner) const = 0;

    // Life-cycle hooks, called by the world.
    virtual void awake() {}          // once, when its object is first active in the scene
    virtual void on_enable() {}      // each time it becomes enabled on an active object
    virtual void start() {}          // once, at the start of the frame before its first frame step
    virtual void update() {}         // frame step
    virtual void late_update() {}    // late frame step, after all frame steps and due calls
    virtual void on_disable() {}     // disabled, its object hidden, or before destruction
    virtual void on_destroy() {}     // being destroyed (only if it was ever created)
    virtual void on_trigger_enter(Collider& /*other*/) {}
    virtual void on_trigger_exit(Collider& /*other*/) {}
    virtual void on_collision_enter(const Collision& /*contact*/) {}
    virtual void on_app_pause(bool /*paused*/) {}
    virtual void on_app_focus(bool /*focused*/) {}
    virtual void on_app_quit() {}

    GameObject& object() const { return *object_; }
    World& world() const;
    const std::string& name() const;
    bool enabled() const { return enabled_; }
    void set_enabled(bool on);
    bool active_and_enabled() const;
    bool destroyed() const { return destroyed_; }
    template <class T>
    T* get() const;

    // Delayed calls of this component's own by-name methods, in game seconds.
    // They keep running while the component is disabled or its object hidden,
    // and die with the component.  Scheduling the same name twice keeps both.
    bool invoke(const std::string& method, double delay);
    bool invoke_repeating(const std::string& method, double delay, double interval);
    void cancel_invoke(const std::string& method);
    void cancel_invoke();
    bool is_invoking(const std::string& method) const;
    bool is_invoking() const;

    // Timed sequences owned by this component.
    SequenceId start_sequence(Sequence seq);
    void stop_sequence(SequenceId id);
    void stop_all_sequences();

    // Calls a by-name method now (arguments already of the right kind or
    // coercible); false with an error line when there is no such method.
    bool call(const std::string& method, const Value& arg = {});

    void log(const std::string& line) const;
    void log_error(const std::string& line) const;

    // The weak-handle token, made the first time a handle is taken (empty
    // once destroyed).
    std::shared_ptr<Life> life() const;
    Ref<Component> ref() { return Ref<Component>(this); }

private:
    friend class World;
    friend class GameObject;
    friend class Scheduler;
    friend struct ComponentDelete;
    template <class D, FixedString Name, class Base>
    friend class Behaviour;

    void end_life();  // handles read empty from now on
    // Made in `owner`'s arena, to be attached to it.
    template <class T, class... Args>
    static ComponentPtr make_for(GameObject& owner, Args&&... args);

    GameObject* object_ = nullptr;
    mutable std::shared_ptr<Life> life_;
    std::uint8_t life_slot_ = 0;  // its token's place in the object's block, if below kSharedLives
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    // on_enable delivered and no on_disable since: enabled on an active
    // object.  Frame steps reach a component only while this holds.
    bool live_ = false;
    bool start_queued_ = false;  // in the world's list of start calls to make
    bool doomed_ = false;        // destroy() was called; goes at the end of the frame
    // This component's pending delayed calls (their places in the world's
    // queue), so that cancelling or asking by name looks at these alone, and
    // its running timed sequences.  Made the first time it schedules
    // something: most components never do, and a scene's walks over its
    // components read less memory without them.
    struct PendingCall {
        const MethodInfo* method;
        std::uint32_t slot;
        std::uint64_t seq;
    };
    struct Timers {
        std::vector<PendingCall> invokes;
        std::vector<SequenceId> sequences;
    };
    Timers& timers();
    std::unique_ptr<Timers> timers_;
};

template <class D, FixedString Name, class Base = Component>
class Behaviour : public Base {
public:
    static const TypeInfo& static_type() {
        static const TypeInfo info = [] {
            TypeInfo i;
            i.name = std::string(Name.view());
            i.size = sizeof(D);
            i.has_update = !std::is_same_v<decltype(&D::update), void (Component::*)()>;
            i.has_late_update = !std::is_same_v<decltype(&D::late_update), void (Component::*)()>;
            i.has_on_disable = !std::is_same_v<decltype(&D::on_disable), void (Component::*)()>;
            i.has_on_destroy = !std::is_same_v<decltype(&D::on_destroy), void (Component::*)()>;
            TypeBuilder<D> b(i);
            if constexpr (requires { D::describe(b); }) D::describe(b);
            return i;
        }();
        return info;
    }
    const TypeInfo& type() const override { return static_type(); }
    ComponentPtr clone(GameObject& owner) const override {
        return Component::make_for<D>(owner, static_cast<const D&>(*this));
    }
};

}  // namespace engine
