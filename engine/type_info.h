#pragma once
// One table per component class: its name, the methods that delayed calls,
// buttons, animation events and scripts call by name, and its value fields.
#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/value.h"

namespace engine {

class Component;

struct MethodInfo {
    std::string name;
    ValueKind arg = ValueKind::none;     // the one optional argument's kind
    ValueKind result = ValueKind::none;
    std::function<Value(Component&, const Value&)> call;  // arg already of kind `arg`
};

struct FieldInfo {
    std::string name;
    ValueKind kind = ValueKind::none;
    std::function<Value(const Component&)> get;
    std::function<void(Component&, const Value&)> set;  // value already of kind `kind`
};

struct TypeInfo {
    std::string name;
    std::size_t size = 0;  // of the class, for the arena it lives in
    bool has_update = false;
    bool has_late_update = false;
    bool has_on_disable = false;  // overrides on_disable or on_destroy: destruction
    bool has_on_destroy = false;  // has something to tell it
    std::unordered_map<std::string, MethodInfo> methods;
    std::vector<FieldInfo> fields;  // in declaration order

    const MethodInfo* method(const std::string& n) const {
        auto it = methods.find(n);
        return it == methods.end() ? nullptr : &it->second;
    }
    const FieldInfo* field(std::string_view n) const {
        auto it = std::find_if(fields.begin(), fields.end(), [&](const FieldInfo& f) { return f.name == n; });
        return it == fields.end() ? nullptr : &*it;
    }
};

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class R, class C>
    TypeBuilder& method(std::string name, R (C::*fn)()) {
        static_assert(std::is_base_of_v<C, T>);
        MethodInfo m{name, ValueKind::none, kind_for<R>(), {}};
        m.call = [fn](Component& c, const Value&) -> Value {
            if constexpr (std::is_void_v<R>) {
                (static_cast<T&>(c).*fn)();
                return {};
            } else {
                return Value{(static_cast<T&>(c).*fn)()};
            }
        };
        info_.methods[name] = std::move(m);
        return *this;
    }

    template <class R, class C, class A>
    TypeBuilder& method(std::string name, R (C::*fn)(A)) {
        static_assert(std::is_base_of_v<C, T>);
        using Arg = std::remove_cvref_t<A>;
        MethodInfo m{name, kind_for<Arg>(), kind_for<R>(), {}};
        m.call = [fn](Component& c, const Value& v) -> Value {
            if constexpr (std::is_void_v<R>) {
                (static_cast<T&>(c).*fn)(std::get<Arg>(v));
                return {};
            } else {
                return Value{(static_cast<T&>(c).*fn)(std::get<Arg>(v))};
            }
        };
        info_.methods[name] = std::move(m);
        return *this;
    }

    template <class F, class C>
    TypeBuilder& field(std::string name, F C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f{std::move(name), kind_for<F>(), {}, {}};
        f.get = [member](const Component& c) { return Value{static_cast<const T&>(c).*member}; };
        f.set = [member](Component& c, const Value& v) { static_cast<T&>(c).*member = std::get<F>(v); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A value field reached through accessors (clamped or derived values).
    template <class F>
    TypeBuilder& property(std::string name, F (T::*getter)() const, void (T::*setter)(F)) {
        FieldInfo f{std::move(name), kind_for<F>(), {}, {}};
        f.get = [getter](const Component& c) { return Value{(static_cast<const T&>(c).*getter)()}; };
        f.set = [setter](Component& c, const Value& v) { (static_cast<T&>(c).*setter)(std::get<F>(v)); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

private:
    TypeInfo& info_;
};

// A string literal usable as a template argument: Behaviour<X, "X">.
template <std::size_t N>
struct FixedString {
    char text[N]{};
    constexpr FixedString(const char (&s)[N]) { std::copy_n(s, N, text); }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

}  // namespace engine
