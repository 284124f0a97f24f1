#pragma once
// Weak handles to scene objects and components.
//
// Every object and component owns a Life token; a Ref holds the token weakly,
// so a reference to something that has been destroyed reads as empty instead
// of dangling. Class-wide `instance` statics of the game are Refs.
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class GameObject;
class Component;

// Cleared when its owner is destroyed.  An object's token and those of its
// first few components share one allocation (see GameObject).
struct Life {
    GameObject* object = nullptr;
    Component* component = nullptr;
    void clear() { object = nullptr; component = nullptr; }
};

class RefBase;

// While a template object is copied, every Ref that is copy-constructed
// registers here, so that references into the copied tree can be pointed at
// the copies once the whole tree exists.
struct CloneContext {
    std::vector<RefBase*> refs;
    static CloneContext*& current() {
        static thread_local CloneContext* ctx = nullptr;
        return ctx;
    }
};

class RefBase {
public:
    RefBase() = default;
    RefBase(const RefBase& o) : life_(o.life_), raw_(o.raw_) { track(); }
    RefBase(RefBase&& o) noexcept : life_(std::move(o.life_)), raw_(o.raw_) { track_move(&o); }
    RefBase& operator=(const RefBase& o) {
        life_ = o.life_;
        raw_ = o.raw_;
        track_assign();
        return *this;
    }
    RefBase& operator=(RefBase&& o) noexcept {
        life_ = std::move(o.life_);
        raw_ = o.raw_;
        track_assign();
        return *this;
    }
    ~RefBase() {
        if (auto* ctx = CloneContext::current()) std::erase(ctx->refs, this);
    }

    bool alive() const { return raw_ != nullptr && !life_.expired() && raw_->object != nullptr; }
    explicit operator bool() const { return alive(); }
    void reset() { life_.reset(); raw_ = nullptr; }
    Life* raw_life() const { return raw_; }
    void retarget(const std::shared_ptr<Life>& life) { life_ = life; raw_ = life.get(); }

protected:
    explicit RefBase(const std::shared_ptr<Life>& life) : life_(life), raw_(life.get()) {}
    Life* live() const { return alive() ? raw_ : nullptr; }

private:
    void track() {
        if (auto* ctx = CloneContext::current(); ctx && raw_) ctx->refs.push_back(this);
    }
    // A copy that moves its handles about while being made (a vector that
    // grows): the new place replaces the old one in the list.
    void track_move(RefBase* from) {
        auto* ctx = CloneContext::current();
        if (!ctx || !raw_) return;
        for (auto it = ctx->refs.rbegin(); it != ctx->refs.rend(); ++it)
            if (*it == from) {
                *it = this;
                return;
            }
        ctx->refs.push_back(this);
    }
    void track_assign() {
        auto* ctx = CloneContext::current();
        if (!ctx || !raw_) return;
        for (RefBase* r : ctx->refs)
            if (r == this) return;
        ctx->refs.push_back(this);
    }
    std::weak_ptr<Life> life_;
    Life* raw_ = nullptr;
};

template <class T>
class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : RefBase(target ? life_of(target) : std::shared_ptr<Life>{}) {}
    Ref(T& target) : Ref(&target) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
    Ref(const Ref<U>& o) : RefBase(o) {}

    T* get() const {
        Life* l = live();
        if (!l) return nullptr;
        if constexpr (std::is_same_v<T, GameObject>) {
            return l->object;
        } else {
            return static_cast<T*>(l->component);
        }
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(const Ref& o) const { return get() == o.get(); }

private:
    static std::shared_ptr<Life> life_of(T* target) { return target->life(); }
};

}  // namespace engine
