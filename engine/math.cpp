#include "engine/math.h"

#include <cmath>

#include <glm/gtx/norm.hpp>

namespace engine {

glm::vec3 move_towards(const glm::vec3& from, const glm::vec3& to, float max_delta) {
    glm::vec3 d = to - from;
    float dist = glm::length(d);
    if (dist <= max_delta || dist == 0.0f) return to;
    return from + d / dist * max_delta;
}

glm::quat from_to_rotation(const glm::vec3& from, const glm::vec3& to) {
    float lf = glm::length(from), lt = glm::length(to);
    if (lf < 1e-12f || lt < 1e-12f) return glm::quat(1, 0, 0, 0);
    glm::vec3 a = from / lf, b = to / lt;
    float d = glm::dot(a, b);
    if (d >= 1.0f - 1e-7f) return glm::quat(1, 0, 0, 0);
    if (d <= -1.0f + 1e-7f) {
        glm::vec3 axis = glm::cross(glm::vec3(1, 0, 0), a);
        if (glm::length2(axis) < 1e-12f) axis = glm::cross(glm::vec3(0, 0, 1), a);
        return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
    }
    glm::vec3 c = glm::cross(a, b);
    return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}

glm::quat euler(const glm::vec3& deg) {
    // In double, so that euler_angles() reads back the same angles.
    glm::dvec3 r = glm::radians(glm::dvec3(deg));
    glm::dquat qx = glm::angleAxis(r.x, glm::dvec3(1, 0, 0));
    glm::dquat qy = glm::angleAxis(r.y, glm::dvec3(0, 1, 0));
    glm::dquat qz = glm::angleAxis(r.z, glm::dvec3(0, 0, 1));
    return glm::quat(glm::normalize(qy * qx * qz));
}

glm::vec3 euler_angles(const glm::quat& qf) {
    // Inverse of euler(): R = Ry * Rx * Rz, so that
    //   R[1][2] = -sin x,  R[0][2] = sin y cos x,  R[2][2] = cos y cos x,
    //   R[1][0] = sin z cos x,  R[1][1] = cos z cos x   (row, column).
    glm::dquat q = glm::normalize(glm::dquat(qf));
    glm::dmat3 m = glm::mat3_cast(q);  // m[column][row]
    double sx = -m[2][1];
    double cx = std::hypot(m[0][1], m[1][1]);
    double x = std::atan2(sx, cx), y, z;
    if (cx > 1e-6) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: only y - z (or y + z) is defined; z = 0.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0;
    }
    glm::dvec3 d = glm::degrees(glm::dvec3(x, y, z));
    glm::vec3 out;
    for (int i = 0; i < 3; ++i) {
        double a = std::fmod(d[i], 360.0);
        if (a < 0.0) a += 360.0;
        float f = static_cast<float>(a);
        out[i] = f >= 360.0f ? 0.0f : f;  // in [0, 360)
    }
    return out;
}

bool approx_equal(const glm::vec3& a, const glm::vec3& b) { return glm::length2(a - b) < 9.99999944e-11f; }

}  // namespace engine
