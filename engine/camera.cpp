/*
 * Derives the camera's pose from its object and turns screen pixels into world rays.
 */
#include "engine/camera.h"

#include <cmath>

#include "engine/object.h"
#include "engine/world.h"

namespace engine {

glm::vec3 Camera::position() const { return object().position(); }
glm::vec3 Camera::forward() const { return object().forward(); }

Ray Camera::screen_point_to_ray(float x, float y) const {
    const Screen& s = world().screen();
    float aspect = s.height > 0 ? static_cast<float>(s.width) / static_cast<float>(s.height) : 1.0f;
    float tan_half = std::tan(glm::radians(field_of_view) * 0.5f);
    float nx = s.width > 0 ? (x / static_cast<float>(s.width)) * 2.0f - 1.0f : 0.0f;
    float ny = s.height > 0 ? (y / static_cast<float>(s.height)) * 2.0f - 1.0f : 0.0f;
    // At 60 degrees on 1920x1080, pixel (1920, 540) gives nx 1 and ny 0, so local is about (1.03,
    // 0, 1) before rotation.
    glm::vec3 local(nx * tan_half * aspect, ny * tan_half, 1.0f);
    Ray r;
    r.origin = position();
    r.direction = glm::normalize(object().rotation() * local);
    return r;
}

}  // namespace engine
