#pragma once
// What scripts read of an object beyond the value fields its components
// describe: its transform, as the pseudo-component "Transform" that every
// object has, and a rigid body's motion, read alongside the fields of
// "Rigidbody".  Readouts are value fields that `dump` prints and
// `expect field` checks; scripts cannot set them.  Vectors are read an axis
// at a time: `position.x`, `velocity.y`.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"
#include "engine/value.h"

namespace app {

inline constexpr std::string_view kTransform = "Transform";

struct Readout {
    std::string name;
    engine::ValueKind kind;
    // `c` is the component read (nullptr for the transform).
    std::function<engine::Value(const engine::GameObject& o, const engine::Component* c)> get;
};

// position.x/y/z and rotation.x/y/z (world; Euler degrees), then the same of
// the local pose: localPosition.*, localRotation.*.
const std::vector<Readout>& transform_readouts();
// The readouts added to the fields of c's class; empty for most classes.
const std::vector<Readout>& readouts_of(const engine::Component& c);
const Readout* find_readout(const std::vector<Readout>& list, std::string_view name);

}  // namespace app
