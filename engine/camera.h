#pragma once
// Cameras.  The main camera is the first enabled camera on an active object
// tagged "MainCamera"; it looks along its object's forward (+z) axis.
#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
};

struct Screen {
    int width = 1920;
    int height = 1080;
};

class Camera : public Behaviour<Camera, "Camera"> {
public:
    float field_of_view = 60.0f;  // vertical, degrees
    glm::vec3 position() const;
    glm::vec3 forward() const;
    // The ray from the camera through a pixel (0,0 bottom left) of the screen.
    Ray screen_point_to_ray(float x, float y) const;
    static void describe(TypeBuilder<Camera>& t) { t.field("fieldOfView", &Camera::field_of_view); }
};

}  // namespace engine
