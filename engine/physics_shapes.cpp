// Shapes: a collider's box or sphere at its pose, its bounds, and the exact
// tests on shapes: containment, closest point, ray, and shape against shape
// (separating axes for box/box, closest point for spheres).
#include "engine/physics_impl.h"

#include <glm/gtx/norm.hpp>

#include "engine/object.h"

namespace engine {

namespace physics_detail {

namespace {

// Anything that cannot be normalised becomes the identity: a zero or tiny length, an infinite one,
// and NaN, which fails the first comparison.
glm::quat unit(const glm::quat& q) {
    float l = glm::length(q);
    return l > 1e-12f && std::isfinite(l) ? q / l : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

}  // namespace

Shape box_shape(const GameObject& o, const glm::vec3& center, const glm::vec3& size) {
    glm::vec3 s = o.lossy_scale();
    glm::quat r = unit(o.rotation());
    Shape sh;
    sh.kind = Shape::box;
    // The offset is scaled, then rotated, then moved. With scale 2 a centre of (1, 0, 0) lies 2
    // units along the object's own x axis.
    sh.center = o.position() + r * (s * center);
    sh.axes = glm::mat3_cast(r);
    // A mirrored scale must not give negative half extents, which would break the clamps and
    // comparisons below. Size 3 at scale -2 gives half 3.
    sh.half = glm::abs(size * s) * 0.5f;
    return sh;
}

Shape sphere_shape(const GameObject& o, const glm::vec3& center, float radius) {
    glm::vec3 s = o.lossy_scale();
    glm::vec3 a = glm::abs(s);
    Shape sh;
    sh.kind = Shape::sphere;
    sh.center = o.position() + unit(o.rotation()) * (s * center);
    // A sphere stays a sphere under uneven scale by taking the largest axis: radius 0.5 at scale
    // (1, -3, 2) becomes 1.5. A negative radius counts as zero.
    sh.radius = std::max(radius, 0.0f) * std::max({a.x, a.y, a.z});
    return sh;
}

// Sets only the centre and half extents. bounds takes its box branch for this kind and reads the
// axes too, so it depends on the ones a new Shape starts with.
Shape bounds_shape(const Aabb& b) {
    Shape sh;
    sh.kind = Shape::other;
    sh.center = (b.min + b.max) * 0.5f;
    sh.half = (b.max - b.min) * 0.5f;
    return sh;
}

// Classes derived from the box or sphere collider count as that kind. Physics::add stores the
// answer, so the dynamic casts need not be repeated for each shape.
Shape::Kind kind_of(const Collider& c) {
    if (dynamic_cast<const BoxCollider*>(&c)) return Shape::box;
    if (dynamic_cast<const SphereCollider*>(&c)) return Shape::sphere;
    return Shape::other;
}

// The kind must come from kind_of for this same collider, since the static casts below check
// nothing.
Shape shape_of(const Collider& c, Shape::Kind kind) {
    if (kind == Shape::box) {
        auto& b = static_cast<const BoxCollider&>(c);
        return box_shape(c.object(), b.center(), b.size());
    }
    if (kind == Shape::sphere) {
        auto& s = static_cast<const SphereCollider&>(c);
        return sphere_shape(c.object(), s.center(), s.radius());
    }
    return bounds_shape(c.world_bounds());
}

Shape translated(Shape s, const glm::vec3& by) {
    s.center += by;
    return s;
}

Aabb bounds(const Shape& s) {
    glm::vec3 e;
    if (s.kind == Shape::sphere) {
        e = glm::vec3(s.radius);
    } else {
        // Each world axis gathers the reach of all three box axes. A box of half extents 1 turned
        // 45 degrees about z reaches 0.707 + 0.707 = 1.414 in x and y, and 1 in z.
        for (int i = 0; i < 3; ++i)
            e[i] = std::fabs(s.axes[0][i]) * s.half.x + std::fabs(s.axes[1][i]) * s.half.y +
                   std::fabs(s.axes[2][i]) * s.half.z;
    }
    return {s.center - e, s.center + e};
}

// The transpose stands in for the inverse, which holds only while the axes are orthonormal.
// box_shape ensures that by building them from a unit quaternion.
glm::vec3 to_local(const Shape& s, const glm::vec3& p) { return glm::transpose(s.axes) * (p - s.center); }
glm::vec3 to_world(const Shape& s, const glm::vec3& local) { return s.center + s.axes * local; }

bool shape_contains(const Shape& s, const glm::vec3& p) {
    // Points exactly on the surface count as inside, here and for the box.
    if (s.kind == Shape::sphere) return glm::length2(p - s.center) <= s.radius * s.radius;
    glm::vec3 l = to_local(s, p);
    return std::fabs(l.x) <= s.half.x && std::fabs(l.y) <= s.half.y && std::fabs(l.z) <= s.half.z;
}

glm::vec3 shape_closest(const Shape& s, const glm::vec3& p) {
    if (s.kind == Shape::sphere) {
        glm::vec3 d = p - s.center;
        float l2 = glm::length2(d);
        // This also catches a point at the centre, so the division below never meets a zero
        // length.
        if (l2 <= s.radius * s.radius) return p;
        return s.center + d * (s.radius / std::sqrt(l2));
    }
    return to_world(s, glm::clamp(to_local(s, p), -s.half, s.half));
}

// The direction must be of unit length, since the sphere equation leaves out its square and the
// result is used as a distance; cast and cast_at both normalise first. A ray starting inside a
// shape does not hit it.
std::optional<ShapeHit> shape_raycast(const Shape& s, const glm::vec3& origin, const glm::vec3& dir, float max_distance) {
    if (s.kind == Shape::sphere) {
        if (s.radius <= 0.0f) return std::nullopt;
        glm::vec3 m = origin - s.center;
        float b = glm::dot(m, dir);
        float c = glm::dot(m, m) - s.radius * s.radius;
        if (c < 0.0f) return std::nullopt;  // starts inside
        if (b > 0.0f) return std::nullopt;  // outside and heading away
        // The hit solves t*t + 2*b*t + c = 0, and the nearer root is wanted. From 5 units away,
        // aimed at the centre of a sphere of radius 1: b = -5, c = 24, disc = 1 and t = 4.
        float disc = b * b - c;
        if (disc < 0.0f) return std::nullopt;
        // Rounding may put the root just below zero for a ray starting on the surface.
        float t = std::max(0.0f, -b - std::sqrt(disc));
        if (!(t <= max_distance)) return std::nullopt;
        glm::vec3 p = origin + dir * t;
        glm::vec3 n = p - s.center;
        float nl = glm::length(n);
        n = nl > 0.0f ? n / nl : -dir;
        return ShapeHit{t, p, n};
    }
    glm::vec3 lo = to_local(s, origin);
    glm::vec3 ld = glm::transpose(s.axes) * dir;
    // The ray is inside the box where its spans between the three pairs of faces overlap: tmin is
    // the latest entry, tmax the earliest exit. With half extents 1, a ray from (-3, 0, 0) along
    // +x gets 2 and 4, and hits at 2 with normal -x.
    float tmin = -kInf, tmax = kInf;
    int axis = -1;
    float sign = 1.0f;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to these faces never crosses them, so it is either outside for good or
        // unrestricted by this axis. Skipping it avoids dividing by zero.
        if (std::fabs(ld[i]) < 1e-12f) {
            if (std::fabs(lo[i]) > s.half[i]) return std::nullopt;
            continue;
        }
        float t1 = (-s.half[i] - lo[i]) / ld[i];
        float t2 = (s.half[i] - lo[i]) / ld[i];
        float near = std::min(t1, t2), far = std::max(t1, t2);
        if (near > tmin) {
            tmin = near;
            axis = i;
            // The face entered looks back against the ray.
            sign = ld[i] > 0.0f ? -1.0f : 1.0f;
        }
        tmax = std::min(tmax, far);
    }
    if (axis < 0 || tmin > tmax || tmin < 0.0f) return std::nullopt;  // inside, behind or missed
    if (!(tmin <= max_distance)) return std::nullopt;
    return ShapeHit{tmin, origin + dir * tmin, s.axes[axis] * sign};
}

// The normal points from b towards a, and a negative separation means overlap. Two unit spheres
// 1.5 apart give -0.5, with the point 0.75 from b's centre, halfway through the overlap.
Contact sphere_sphere(const Shape& a, const Shape& b) {
    glm::vec3 d = a.center - b.center;
    float dist = glm::length(d);
    // Centres that coincide give no direction, so up is used.
    glm::vec3 n = dist > 1e-6f ? d / dist : glm::vec3(0.0f, 1.0f, 0.0f);
    float sep = dist - a.radius - b.radius;
    return {sep, n, b.center + n * (b.radius + 0.5f * sep)};
}

// Sphere a against box b.
Contact sphere_box(const Shape& a, const Shape& b) {
    glm::vec3 p = to_local(b, a.center);
    glm::vec3 q = glm::clamp(p, -b.half, b.half);
    glm::vec3 d = p - q;
    float dist = glm::length(d);
    if (dist > 1e-6f) {
        glm::vec3 n = b.axes * (d / dist);
        return {dist - a.radius, n, to_world(b, q)};
    }
    // The centre is inside the box: out through the nearest face.
    int best = 0;
    float face = kInf;
    for (int i = 0; i < 3; ++i) {
        float f = b.half[i] - std::fabs(p[i]);
        if (f < face) {
            face = f;
            best = i;
        }
    }
    float sign = p[best] < 0.0f ? -1.0f : 1.0f;
    glm::vec3 on = p;
    on[best] = sign * b.half[best];
    // The sphere has to travel to the face and then its whole radius beyond. In a box of half
    // extents 1, a centre at x = 0.8 with radius 0.5 gives -(0.2 + 0.5) = -0.7.
    return {-(face + a.radius), b.axes[best] * sign, to_world(b, on)};
}

Contact box_box(const Shape& a, const Shape& b) {
    glm::vec3 d = a.center - b.center;
    float best = -kInf;
    glm::vec3 normal(0.0f, 1.0f, 0.0f);
    auto test = [&](glm::vec3 axis, float bias) {
        float l = glm::length(axis);
        // Parallel edges have a cross product near zero, which names no direction.
        if (l < 1e-6f) return;
        axis /= l;
        float ra = a.half.x * std::fabs(glm::dot(a.axes[0], axis)) + a.half.y * std::fabs(glm::dot(a.axes[1], axis)) +
                   a.half.z * std::fabs(glm::dot(a.axes[2], axis));
        float rb = b.half.x * std::fabs(glm::dot(b.axes[0], axis)) + b.half.y * std::fabs(glm::dot(b.axes[1], axis)) +
                   b.half.z * std::fabs(glm::dot(b.axes[2], axis));
        float dist = glm::dot(d, axis);
        float sep = std::fabs(dist) - ra - rb;
        // The axis with the greatest separation wins, which for overlapping boxes is the
        // shallowest way out. The bias makes a later axis win by a margin, so that near ties do
        // not flip the normal: after -0.1, a face of a at -0.099995 is not taken.
        if (sep > best + bias) {
            best = sep;
            normal = dist < 0.0f ? -axis : axis;
        }
    };
    for (int i = 0; i < 3; ++i) test(b.axes[i], 0.0f);
    for (int i = 0; i < 3; ++i) test(a.axes[i], 1e-5f);  // faces of the obstacle first on ties
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) test(glm::cross(a.axes[i], b.axes[j]), 1e-4f);
    // One point stands for the whole touching area: the spot on b nearest to a's centre, averaged
    // with the spot on a nearest to that.
    glm::vec3 on_b = shape_closest(b, a.center);
    glm::vec3 on_a = shape_closest(a, on_b);
    return {best, normal, (on_a + on_b) * 0.5f};
}

Contact contact(const Shape& a, const Shape& b) {
    bool sa = a.kind == Shape::sphere, sb = b.kind == Shape::sphere;
    if (sa && sb) return sphere_sphere(a, b);
    if (sa) return sphere_box(a, b);
    if (sb) {
        // sphere_box wants the sphere first, so the pair is swapped and the normal turned round to
        // point from b towards a again.
        Contact c = sphere_box(b, a);
        c.normal = -c.normal;
        return c;
    }
    return box_box(a, b);
}

}  // namespace physics_detail

namespace {

// A collider's own ray cast against its live shape.
std::optional<RaycastHit> cast_at(const Collider& c, const Shape& shape, const Ray& ray, float max_distance) {
    float len = glm::length(ray.direction);
    if (!(len > 1e-12f) || !std::isfinite(len)) return std::nullopt;
    auto h = shape_raycast(shape, ray.origin, ray.direction / len, max_distance);
    if (!h) return std::nullopt;
    return RaycastHit{const_cast<Collider*>(&c), &c.object(), h->point, h->normal, h->distance};
}

}  // namespace

// These methods build the shape from the object's present pose on every call, whereas
// Physics::raycast tests the shapes cached in the entries.
Aabb BoxCollider::world_bounds() const { return bounds(box_shape(object(), center_, size_)); }
std::optional<RaycastHit> BoxCollider::raycast(const Ray& ray, float max_distance) const {
    return cast_at(*this, box_shape(object(), center_, size_), ray, max_distance);
}
bool BoxCollider::contains(const glm::vec3& p) const { return shape_contains(box_shape(object(), center_, size_), p); }
glm::vec3 BoxCollider::closest_point(const glm::vec3& p) const {
    return shape_closest(box_shape(object(), center_, size_), p);
}

Aabb SphereCollider::world_bounds() const { return bounds(sphere_shape(object(), center_, radius_)); }
std::optional<RaycastHit> SphereCollider::raycast(const Ray& ray, float max_distance) const {
    return cast_at(*this, sphere_shape(object(), center_, radius_), ray, max_distance);
}
bool SphereCollider::contains(const glm::vec3& p) const {
    return shape_contains(sphere_shape(object(), center_, radius_), p);
}
glm::vec3 SphereCollider::closest_point(const glm::vec3& p) const {
    return shape_closest(sphere_shape(object(), center_, radius_), p);
}

}  // namespace engine
