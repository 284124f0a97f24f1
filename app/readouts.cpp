/*
 * Builds tables of named values that can be read from an object or a component beside the fields
 * of its type. Each entry pairs a name and a kind with a function that works the value out when
 * called, so a table holds nothing of the scene and is built only once. transform_readouts and
 * readouts_of hand out the tables, and find_readout picks an entry by name. The transform's
 * entries read the object they are given, the rigid body's read the component.
 */
#include "app/readouts.h"

#include <algorithm>
#include <cstdint>

#include "engine/math.h"
#include "engine/physics.h"

namespace app {

using engine::Component;
using engine::GameObject;
using engine::Value;
using engine::ValueKind;

namespace {

constexpr const char* kAxes[] = {"x", "y", "z"};

// One float readout per axis of a vector: "<name>.x", "<name>.y", "<name>.z"
// (a negative zero reads 0).
template <class Vec>
void per_axis(std::vector<Readout>& out, const std::string& name, Vec vec) {
    // Adding 0.0f turns -0 into 0 and changes no other number. `vec` and `i` are captured by value
    // because the readout outlives this call.
    for (int i = 0; i < 3; ++i)
        out.push_back({name + "." + kAxes[i], ValueKind::real,
                       [vec, i](const GameObject& o, const Component* c) { return Value{vec(o, c)[i] + 0.0f}; }});
}

// The cast is unchecked: `c` must be a Rigidbody, which readouts_of makes sure of before it gives
// out the list.
const engine::Rigidbody& body(const Component* c) { return static_cast<const engine::Rigidbody&>(*c); }

// "None", "FreezeAll", or the frozen parts joined by "|", positions first:
// "FreezePositionY|FreezeRotation".
std::string constraints_text(unsigned flags) {
    using engine::Constraints;
    // Tested first, or a fully frozen body would read "FreezePosition|FreezeRotation".
    if ((flags & Constraints::freeze_all) == Constraints::freeze_all) return "FreezeAll";
    std::string out;
    auto add = [&](const char* part) { out += (out.empty() ? "" : "|") + std::string(part); };
    struct Group {
        unsigned all;
        const char* whole;
        unsigned axis[3];
        const char* axis_name[3];
    };
    const Group groups[] = {
        {Constraints::freeze_position,
         "FreezePosition",
         {Constraints::freeze_position_x, Constraints::freeze_position_y, Constraints::freeze_position_z},
         {"FreezePositionX", "FreezePositionY", "FreezePositionZ"}},
        {Constraints::freeze_rotation,
         "FreezeRotation",
         {Constraints::freeze_rotation_x, Constraints::freeze_rotation_y, Constraints::freeze_rotation_z},
         {"FreezeRotationX", "FreezeRotationY", "FreezeRotationZ"}},
    };
    for (const Group& g : groups) {
        // The group's name takes the place of its axis names. Position x and z alone give
        // "FreezePositionX|FreezePositionZ".
        if ((flags & g.all) == g.all) {
            add(g.whole);
            continue;
        }
        for (int i = 0; i < 3; ++i)
            if (flags & g.axis[i]) add(g.axis_name[i]);
    }
    return out.empty() ? "None" : out;
}

std::vector<Readout> make_transform_readouts() {
    std::vector<Readout> out;
    per_axis(out, "position", [](const GameObject& o, const Component*) { return o.position(); });
    per_axis(out, "rotation", [](const GameObject& o, const Component*) { return engine::euler_angles(o.rotation()); });
    per_axis(out, "localPosition", [](const GameObject& o, const Component*) { return o.local_position(); });
    per_axis(out, "localRotation",
             [](const GameObject& o, const Component*) { return engine::euler_angles(o.local_rotation()); });
    return out;
}

// A rigid body's motion: its constraints, its velocity, how many forces and
// explosions it has received and the last of each (zero before the first).
std::vector<Readout> make_rigidbody_readouts() {
    using Explosion = engine::Rigidbody::Explosion;
    // Returned by value, as the zero explosion is a temporary and a reference to it would dangle.
    auto last_explosion = [](const Component* c) {
        const auto& all = body(c).explosions();
        return all.empty() ? Explosion{0.0f, glm::vec3(0.0f), 0.0f, 0.0f} : all.back();
    };
    // Capped at INT32_MAX, so that the narrowing cannot turn a large count negative.
    auto count = [](std::size_t n) { return Value{static_cast<std::int32_t>(std::min<std::size_t>(n, INT32_MAX))}; };

    // The order of the entries is the order in which a dump prints them.
    std::vector<Readout> out;
    out.push_back({"constraints", ValueKind::text,
                   [](const GameObject&, const Component* c) { return Value{constraints_text(body(c).constraints())}; }});
    per_axis(out, "velocity", [](const GameObject&, const Component* c) { return body(c).velocity(); });
    out.push_back({"forces", ValueKind::integer,
                   [count](const GameObject&, const Component* c) { return count(body(c).forces().size()); }});
    per_axis(out, "force", [](const GameObject&, const Component* c) {
        const auto& all = body(c).forces();
        return all.empty() ? glm::vec3(0.0f) : all.back();
    });
    out.push_back({"explosions", ValueKind::integer,
                   [count](const GameObject&, const Component* c) { return count(body(c).explosions().size()); }});
    out.push_back({"explosion.force", ValueKind::real, [last_explosion](const GameObject&, const Component* c) {
                       return Value{last_explosion(c).force};
                   }});
    per_axis(out, "explosion.center", [last_explosion](const GameObject&, const Component* c) { return last_explosion(c).center; });
    out.push_back({"explosion.radius", ValueKind::real, [last_explosion](const GameObject&, const Component* c) {
                       return Value{last_explosion(c).radius};
                   }});
    out.push_back({"explosion.upwards", ValueKind::real, [last_explosion](const GameObject&, const Component* c) {
                       return Value{last_explosion(c).upwards};
                   }});
    return out;
}

}  // namespace

const std::vector<Readout>& transform_readouts() {
    // Built on the first call and kept to the end of the program, so a pointer that find_readout
    // returns into it stays valid.
    static const std::vector<Readout> list = make_transform_readouts();
    return list;
}

const std::vector<Readout>& readouts_of(const engine::Component& c) {
    static const std::vector<Readout> none;
    static const std::vector<Readout> rigidbody = make_rigidbody_readouts();
    // The dynamic_cast takes in types derived from Rigidbody too. Any other component gets the
    // empty list, which is not an error.
    return dynamic_cast<const engine::Rigidbody*>(&c) ? rigidbody : none;
}

// The name must match exactly, case included; null means there is no such entry. The pointer leads
// into `list`, which must outlive its use.
const Readout* find_readout(const std::vector<Readout>& list, std::string_view name) {
    auto it = std::find_if(list.begin(), list.end(), [&](const Readout& r) { return r.name == name; });
    return it == list.end() ? nullptr : &*it;
}

}  // namespace app
