// A body's cost does not grow with its speed: one body falling through
// empty space, down a clear shaft in a lattice of 1,000 static boxes, at 1
// and at 200 units a second (turned back at the lattice's ends).  One
// physics step each.
#include <string>

#include <benchmark/benchmark.h>

#include "engine/object.h"
#include "engine/physics.h"
#include "engine/world.h"

namespace {

void BM_FallingBody(benchmark::State& state) {
    engine::World w;
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y)
            for (int z = 0; z < 10; ++z) {
                engine::GameObject& o = w.create("Box");
                o.set_local_position(glm::vec3(2.0f * static_cast<float>(x), 2.0f * static_cast<float>(y),
                                             2.0f * static_cast<float>(z)));
                o.add<engine::BoxCollider>().set_size(glm::vec3(0.5f));
            }
    engine::GameObject& ball = w.create("Ball");
    ball.set_local_position({9, 18, 9});  // between the columns
    ball.add<engine::SphereCollider>().set_radius(0.25f);
    auto& body = ball.add<engine::Rigidbody>();
    body.set_use_gravity(false);
    const float speed = static_cast<float>(state.range(0));
    body.set_velocity({0, -speed, 0});
    for (auto _ : state) {
        const float y = ball.position().y;
        glm::vec3 v = body.velocity();
        if (y < 0.0f) v.y = speed;
        if (y > 18.0f) v.y = -speed;
        if (v != body.velocity()) body.set_velocity(v);
        w.physics().step(1.0f / 60.0f);
    }
    if (body.velocity().x != 0.0f || body.velocity().z != 0.0f) state.SkipWithError("the ball met a box");
}
BENCHMARK(BM_FallingBody)->ArgName("speed")->Arg(1)->Arg(200);

}  // namespace
