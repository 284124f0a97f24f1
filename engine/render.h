#pragma once
// Render state as data: materials with named properties, the active sky,
// the ambient mode and a count of environment-lighting refreshes.
#include <map>
#include <memory>
#include <string>

#include <glm/glm.hpp>

namespace engine {

// A material's properties; a float property is kept in x.
struct Material {
    std::string name;
    std::map<std::string, glm::vec4> properties;

    // Sets this material's properties, in place, to the interpolation of `a`
    // and `b` at t (clamped to [0, 1]).  Properties that only one of them has
    // are left alone.  `a` or `b` may be this material itself.
    void blend(const Material& a, const Material& b, float t);
    glm::vec4 get(const std::string& property) const;
};

using MaterialRef = std::shared_ptr<Material>;

enum class AmbientMode { sky, three_colour };

struct RenderSettings {
    MaterialRef sky;
    AmbientMode ambient = AmbientMode::sky;
    int environment_refreshes = 0;
    void refresh_environment() { ++environment_refreshes; }
};

}  // namespace engine
