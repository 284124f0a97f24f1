// The projectile effect: its travelling and muzzle copies at the start, and
// the impact, the destroyed target, the lingering trails and its own end.
#include <gtest/gtest.h>

#include "engine/math.h"
#include "rig.h"

namespace {

using engine::GameObject;
using game::SciFiProjectileScript;

// Runs the projectile script in a small world without the player. The constructor wires three
// effect templates to a ball and runs a frame, after which the script's travelling and muzzle
// fields refer to its own copies. Tests then end the ball by calling its contact handlers directly
// or by letting it fly, and run further frames to see what disappears and when. Lifetimes are
// checked just before and just after their limit, so the order of the timed runs matters.
struct Shot {
    engine::World w;
    GameObject* glow = nullptr;
    GameObject* flash = nullptr;
    GameObject* burst = nullptr;
    GameObject* ball = nullptr;
    SciFiProjectileScript* fx = nullptr;

    explicit Shot(glm::vec3 normal = {0, 1, 0}, bool muzzle = true) {
        GameObject& templates = w.create_template("Effects");
        glow = &w.create("Glow", &templates);
        w.create("Trail", glow);
        w.create("Sparks", glow);
        flash = &w.create("Flash", &templates);
        burst = &w.create("Burst", &templates);
        ball = &w.create("Ball");
        ball->set_local_position({1, 2, 3});
        ball->set_local_rotation(engine::euler({0, 90, 0}));
        auto& rb = ball->add<engine::Rigidbody>();
        // Without gravity the ball stays at (1, 2, 3) until a test moves it, and the impact's
        // expected position relies on that.
        rb.set_use_gravity(false);
        ball->add<engine::SphereCollider>().set_radius(0.2f);
        fx = &ball->add<SciFiProjectileScript>();
        fx->projectileParticle = glow;
        fx->muzzleParticle = muzzle ? flash : nullptr;
        fx->impactParticle = burst;
        for (GameObject* t : glow->children()) fx->trailParticles.emplace_back(t);
        fx->trailParticles.emplace_back(&w.create("Smoke", &templates));  // names no child: skipped
        fx->impactNormal = normal;
        // The copies are made in this first frame, so the fields must be wired before it.
        w.frame();
    }
    // Finds a live object by its exact name, or null. Templates are not among the listed objects,
    // so "Trail" can come back as null although the Glow template still has a child of that name.
    GameObject* named(const std::string& n) {
        for (GameObject* o : w.objects())
            if (o->name() == n) return o;
        return nullptr;
    }
    // Hands the contact straight to the script. The target stands at the origin, away from the
    // ball, so no contact from the physics is mixed in.
    void touch(GameObject& other) { fx->on_collision_enter(engine::Collision{other.get<engine::Collider>(), &other}); }
    GameObject& target(const std::string& tag) {
        GameObject& o = w.create("Target");
        o.set_tag(tag);
        o.add<engine::BoxCollider>();
        return o;
    }
};

// A quaternion and its negative describe the same rotation, so the sign of the dot product is
// dropped before it is compared with one.
bool same_rotation(const glm::quat& a, const glm::quat& b) { return std::abs(glm::dot(a, b)) > 1.0f - 1e-5f; }

TEST(Projectile, StartsWithItsEffectAttachedAndAMuzzleFacingBack) {
    Shot s;
    GameObject* travelling = s.fx->projectileParticle.get();
    ASSERT_NE(travelling, nullptr);
    EXPECT_EQ(travelling->name(), "Glow (Clone)");
    EXPECT_EQ(travelling->parent(), s.ball);
    EXPECT_NEAR(glm::length(travelling->position() - s.ball->position()), 0.0f, 1e-5f);

    GameObject* muzzle = s.fx->muzzleParticle.get();
    ASSERT_NE(muzzle, nullptr);
    EXPECT_EQ(muzzle->name(), "Flash (Clone)");
    EXPECT_EQ(muzzle->parent(), nullptr);
    // The ball is turned 90 degrees about y, so it faces +x. A further half turn about its own x
    // axis flips that to -x, which sends the flash back the way the ball came from.
    EXPECT_TRUE(same_rotation(muzzle->rotation(), s.ball->rotation() * engine::euler({180, 0, 0})));
    // The flash is still there after 1.45 s and gone by 1.55 s, which brackets its life of about a
    // second and a half.
    s.w.run_seconds(1.45);
    EXPECT_NE(s.named("Flash (Clone)"), nullptr);
    s.w.run_seconds(0.1);
    EXPECT_EQ(s.named("Flash (Clone)"), nullptr);
}

TEST(Projectile, WithoutAMuzzleTemplateOnlyTheMuzzleIsMissing) {
    Shot s({0, 1, 0}, false);
    EXPECT_EQ(s.fx->muzzleParticle.get(), nullptr);
    EXPECT_NE(s.named("Glow (Clone)"), nullptr);
}

TEST(Projectile, ACollisionDestroysOnlyWhatIsDestructibleAndTheProjectileAlways) {
    for (const char* tag : {"Destructible", "Untagged", "Mordel"}) {
        SCOPED_TRACE(tag);
        Shot s;
        GameObject& t = s.target(tag);
        // Both contacts arrive before the frame that removes the ball, so the script itself has to
        // ignore the second one. Otherwise two bursts would be counted below.
        s.touch(t);
        s.touch(t);  // a second contact does nothing
        s.w.frame();
        EXPECT_EQ(s.named("Ball"), nullptr);
        EXPECT_EQ(s.named("Target") != nullptr, std::string(tag) != "Destructible");
        int impacts = 0;
        for (GameObject* o : s.w.objects()) impacts += o->name() == "Burst (Clone)";
        EXPECT_EQ(impacts, 1);
    }
}

TEST(Projectile, OnlyTheEnemyEnteringItsTriggerEndsItAndTheEnemyStays) {
    Shot s;
    GameObject& wall = s.target("Untagged");
    // A wall with this tag ends the ball through a collision, but entering the ball as a trigger
    // it is passed over. On that path just the enemy's tag counts.
    s.fx->on_trigger_enter(*wall.get<engine::Collider>());
    s.w.frame();
    ASSERT_NE(s.named("Ball"), nullptr);
    GameObject& enemy = s.target("Mordel");
    s.fx->on_trigger_enter(*enemy.get<engine::Collider>());
    s.w.frame();
    EXPECT_EQ(s.named("Ball"), nullptr);
    EXPECT_TRUE(enemy.active_self());
    EXPECT_NE(s.named("Burst (Clone)"), nullptr);
}

TEST(Projectile, TheImpactTurnsItsUpAxisOntoTheNormal) {
    struct Case {
        glm::vec3 normal;
        glm::vec3 up;
    };
    // For the normal (-1, 0, 0) the burst's up axis must point along -x. Only that axis is
    // compared, so a turn about the normal itself is left open.
    for (const Case& c : {Case{{0, 1, 0}, {0, 1, 0}}, Case{{0, 0, 1}, {0, 0, 1}}, Case{{-1, 0, 0}, {-1, 0, 0}}}) {
        Shot s(c.normal);
        s.touch(s.target("Untagged"));
        GameObject* impact = s.fx->impactParticle.get();
        ASSERT_NE(impact, nullptr);
        EXPECT_NEAR(glm::length(impact->up() - c.up), 0.0f, 1e-5f);
        EXPECT_NEAR(glm::length(impact->position() - glm::vec3(1, 2, 3)), 0.0f, 1e-5f);
    }
}

TEST(Projectile, TrailsLingerThreeSecondsWhereTheyWereAndTheImpactFive) {
    Shot s;
    // The ball is moved after its start, so a trail found at (5, 5, 5) shows that the effect
    // travelled with it and was let go at the place of impact.
    s.ball->set_position({5, 5, 5});
    s.touch(s.target("Untagged"));
    s.w.frame();
    GameObject* trail = s.named("Trail");
    ASSERT_NE(trail, nullptr);
    // The trail is cut loose from the travelling effect. Had it kept its parent, it would have
    // gone with the ball.
    EXPECT_EQ(trail->parent(), nullptr);
    EXPECT_NEAR(glm::length(trail->position() - glm::vec3(5, 5, 5)), 0.0f, 1e-5f);
    EXPECT_NE(s.named("Sparks"), nullptr);
    EXPECT_EQ(s.named("Glow (Clone)"), nullptr);  // went with the projectile
    s.w.run_seconds(2.9);
    EXPECT_NE(s.named("Trail"), nullptr);
    // The runs add up: 2.9 s with the trails still there, 3.1 s with them gone and the burst left,
    // and 5.1 s with the burst gone too.
    s.w.run_seconds(0.2);
    EXPECT_EQ(s.named("Trail"), nullptr);
    EXPECT_EQ(s.named("Sparks"), nullptr);
    EXPECT_NE(s.named("Burst (Clone)"), nullptr);
    s.w.run_seconds(2.0);
    EXPECT_EQ(s.named("Burst (Clone)"), nullptr);
}

TEST(Projectile, ABallFliesIntoTheEnemyAndEndsThere) {
    Shot s;
    // At 10 units a second the ball covers the three units from z = 3 to z = 6 in at most 0.3 s,
    // well within the second that is run. Here the physics reports the contact, not a direct call.
    s.ball->get<engine::Rigidbody>()->set_velocity({0, 0, 10});
    GameObject& enemy = s.target("Mordel");
    enemy.set_local_position({1, 2, 6});
    s.w.run_seconds(1.0);
    EXPECT_EQ(s.named("Ball"), nullptr);
    EXPECT_NE(s.named("Target"), nullptr);
}

}  // namespace
