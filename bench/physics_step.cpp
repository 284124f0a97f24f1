// One physics step of a room like the gameplay scene's: static walls, props
// and trigger volumes, items resting with their bodies, and a kinematic
// player, either standing or walking.  A larger room adds static props only:
// a step must cost about the same however many of them there are.
//
// And bodies at rest cost (almost) nothing: a whole frame of the room with
// its player walking, with 1,000 bodies lying on its floor under gravity
// (asleep), against the same room without them.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/object.h"
#include "engine/physics.h"
#include "engine/world.h"

namespace {

engine::BoxCollider& box(engine::World& w, const std::string& name, glm::vec3 at, glm::vec3 size) {
    engine::GameObject& o = w.create(name);
    o.set_local_position(at);
    auto& b = o.add<engine::BoxCollider>();
    b.set_size(size);
    return b;
}

struct Room {
    engine::World w;
    engine::GameObject* player = nullptr;

    explicit Room(int props, int resting = 0) {
        box(w, "Floor", {0, -0.1f, 0}, {20, 0.2f, 20});
        for (int i = 0; i < 4; ++i) box(w, "Volume", {-8.0f + 5.0f * i, 1, 9}, glm::vec3(2)).set_is_trigger(true);
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> across(-9.0f, 9.0f);
        float side = 20.0f * std::sqrt(static_cast<float>(std::max(props, 1)) / 10.0f);
        std::uniform_real_distribution<float> far(-side, side);
        std::vector<engine::Aabb> taken;  // what the resting bodies keep clear of
        for (int i = 0; i < props; ++i) {
            glm::vec3 at = i < 10 ? glm::vec3(across(rng), 0.5f, across(rng)) : glm::vec3(far(rng), 0.5f, far(rng));
            auto& prop = box(w, "Prop", at, glm::vec3(0.5f));
            prop.set_is_trigger(i % 3 == 0);
            taken.push_back(prop.world_bounds());
        }
        for (int i = 0; i < 5; ++i) {
            auto& item = box(w, "Item", {-2.0f + i, 0.25f, 3}, glm::vec3(0.3f));
            taken.push_back(item.world_bounds());
            auto& rb = item.object().add<engine::Rigidbody>();
            rb.set_is_kinematic(true);
            rb.set_use_gravity(false);
        }
        // Boxes and balls 0.4 across, 0.55 apart, lying on the floor short of
        // the player's walk; places under or against a prop or an item are
        // skipped (a body wedged under a prop is not lying at rest).
        for (int i = 0, place = 0; i < resting; ++place) {
            glm::vec3 at{-9.5f + 0.55f * static_cast<float>(place % 35), 0.2f,
                         -9.5f + 0.55f * static_cast<float>(place / 35)};
            const engine::Aabb around{at - glm::vec3(0.3f), at + glm::vec3(0.3f)};
            if (std::any_of(taken.begin(), taken.end(), [&](const engine::Aabb& t) {
                    return around.min.x <= t.max.x && t.min.x <= around.max.x && around.min.y <= t.max.y &&
                           t.min.y <= around.max.y && around.min.z <= t.max.z && t.min.z <= around.max.z;
                }))
                continue;
            engine::GameObject& o = w.create("Resting");
            o.set_local_position(at);
            if (i++ % 2)
                o.add<engine::SphereCollider>().set_radius(0.2f);
            else
                o.add<engine::BoxCollider>().set_size(glm::vec3(0.4f));
            o.add<engine::Rigidbody>();
        }
        // Where its walk starts, clear of the bodies.
        player = &box(w, "Player", {-8.0f, 1, 8.5f}, {0.6f, 1.8f, 0.6f}).object();
        auto& rb = player->add<engine::Rigidbody>();
        rb.set_is_kinematic(true);
        rb.set_use_gravity(false);
        w.create("Body", player).add<engine::BoxCollider>().set_size({0.5f, 1.6f, 0.5f});
        auto& reach = w.create("Reach", player).add<engine::BoxCollider>();
        reach.set_is_trigger(true);
        reach.set_size({0.6f, 1.8f, 0.6f});
        w.physics().step(1.0f / 60.0f);
    }

    void walk(int f) {
        float x = -8.0f + 0.05f * static_cast<float>(f % 320);  // across the room, through the volumes
        player->set_position({x, 1, 8.5f});
    }
};

void BM_StepAtRest(benchmark::State& state) {
    Room room(static_cast<int>(state.range(0)));
    for (auto _ : state) room.w.physics().step(1.0f / 60.0f);
}
BENCHMARK(BM_StepAtRest)->Arg(20)->Arg(1000);

void BM_StepPlayerWalking(benchmark::State& state) {
    Room room(static_cast<int>(state.range(0)));
    int f = 0;
    for (auto _ : state) {
        room.walk(f++);
        room.w.physics().step(1.0f / 60.0f);
    }
}
BENCHMARK(BM_StepPlayerWalking)->Arg(20)->Arg(1000);

void BM_FrameRestingBodies(benchmark::State& state) {
    Room room(20, static_cast<int>(state.range(0)));
    int f = 0;
    for (; f < 180; ++f) {  // everything settles
        room.walk(f);
        room.w.frame();
    }
    for (auto _ : state) {
        room.walk(f++);
        room.w.frame();
    }
    state.counters["asleep"] = static_cast<double>(room.w.physics().asleep_count());
}
BENCHMARK(BM_FrameRestingBodies)->ArgName("resting")->Arg(0)->Arg(1000);

}  // namespace
