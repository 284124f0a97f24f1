#pragma once
// Vector and rotation helpers over GLM.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

// Moves `from` towards `to` by at most `max_delta`; never past the target.
glm::vec3 move_towards(const glm::vec3& from, const glm::vec3& to, float max_delta);
// The rotation that turns direction `from` onto direction `to`.  Opposite
// directions: a half turn about an axis perpendicular to `from` (x, or z when
// `from` is along x).  A zero vector on either side: no rotation.
glm::quat from_to_rotation(const glm::vec3& from, const glm::vec3& to);
// Rotation from Euler angles in degrees, applied z, then x, then y (the
// usual order of game engines); and back.
glm::quat euler(const glm::vec3& degrees);
glm::vec3 euler_angles(const glm::quat& q);
// The engine's vector equality: squared distance below 1e-10.
bool approx_equal(const glm::vec3& a, const glm::vec3& b);

}  // namespace engine
