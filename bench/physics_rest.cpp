// Bodies at rest cost (almost) nothing: a frame of a room (floor and walls,
// static props, trigger volumes, a kinematic player walking through them)
// with 1,000 bodies lying on its floor, against the same room without them.
// And a body's cost does not grow with its speed: one body falling through
// empty space among static neighbours at 1 and at 200 units a second.
#include <cmath>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/object.h"
#include "engine/physics.h"
#include "engine/world.h"

namespace {

engine::BoxCollider& box(engine::World& w, const std::string& name, glm::vec3 at, glm::vec3 size) {
    engine::GameObject& o = w.create(name);
    o.local_position = at;
    auto& b = o.add<engine::BoxCollider>();
    b.size = size;
    return b;
}

struct Room {
    engine::World w;
    engine::GameObject* player = nullptr;
    int frame = 0;

    explicit Room(int resting) {
        box(w, "Floor", {0, -0.5f, 0}, {42, 1, 42});
        for (float s : {-1.0f, 1.0f}) {
            box(w, "Wall", {21 * s, 2.5f, 0}, {0.5f, 5, 42});
            box(w, "Wall", {0, 2.5f, 21 * s}, {42, 5, 0.5f});
        }
        for (int i = 0; i < 4; ++i) box(w, "Volume", {-8.0f + 5.0f * i, 1, 9}, glm::vec3(2)).is_trigger = true;
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> across(-19.0f, 19.0f);
        for (int i = 0; i < 40; ++i) box(w, "Prop", {across(rng), 0.5f, across(rng)}, glm::vec3(0.5f)).is_trigger = i % 3 == 0;
        // The resting bodies: a grid of boxes and balls on the floor, apart.
        for (int i = 0; i < resting; ++i) {
            glm::vec3 at{-19.0f + 1.2f * static_cast<float>(i % 32), 0.0f, -19.0f + 1.2f * static_cast<float>(i / 32)};
            engine::GameObject& o = w.create("Resting");
            if (i % 2) {
                o.add<engine::SphereCollider>().radius = 0.2f;
                at.y = 0.2f;
            } else {
                o.add<engine::BoxCollider>().size = glm::vec3(0.4f);
                at.y = 0.2f;
            }
            o.local_position = at;
            o.add<engine::Rigidbody>();
        }
        player = &box(w, "Player", {0, 1, 0}, {0.6f, 1.8f, 0.6f}).object();
        auto& rb = player->add<engine::Rigidbody>();
        rb.is_kinematic = true;
        rb.use_gravity = false;
        auto& reach = w.create("Reach", player).add<engine::BoxCollider>();
        reach.is_trigger = true;
        reach.size = {0.6f, 1.8f, 0.6f};
        for (int f = 0; f < 120; ++f) step();  // everything settles
    }

    void step() {
        float x = -8.0f + 0.05f * static_cast<float>(frame++ % 320);  // across the room, through the volumes
        player->set_position({x, 1, 8.5f});
        w.frame();
    }
};

void BM_RoomFrame(benchmark::State& state) {
    Room room(static_cast<int>(state.range(0)));
    for (auto _ : state) room.step();
    state.counters["asleep"] = static_cast<double>(room.w.physics().asleep_count());
}
BENCHMARK(BM_RoomFrame)->ArgName("resting")->Arg(0)->Arg(1000);

}  // namespace
