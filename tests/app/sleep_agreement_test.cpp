// Sleeping bodies are left out only of steps that would change nothing: every
// scenario script, and the bundled first session, plays the same with
// sleeping off, step by step (every body's position and velocity, every
// physics event, everything the runner printed).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/default_script.h"
#include "app/runner.h"
#include "engine/object.h"
#include "engine/physics.h"
#include "scenes/scenes.h"

namespace {

// What one run leaves behind to compare. play fills it through callbacks on the world's physics
// while the runner works, and expect_same sets a run with sleeping against one without.
struct Played {
    std::vector<glm::vec3> motion;    // for each step: (bodies, 0, 0), then each body's position and velocity
    std::vector<std::string> events;  // "step kind collider collider"
    std::string out, err;
    int code = -1;
    std::size_t asleep = 0;  // body steps left out
};

Played play(const std::string& text, const std::string& name, bool sleeping) {
    app::RunnerOptions o;
    o.fresh = true;
    o.quiet = true;
    // (The runner reads the script's own header: "# scene:", "# ads: none".)
    Played p;
    // The hook receives the world and sets the sleeping switch before it adds the watchers. The
    // callbacks write into p by reference, so p must outlive the runner.
    o.prepare = [&p, sleeping](engine::World& w) {
        w.physics().set_sleeping(sleeping);
        std::size_t step = 0;
        w.physics().watch({[&p, &w, step]() mutable {
                               ++step;
                               std::vector<engine::Rigidbody*> bodies = w.find_all<engine::Rigidbody>();
                               // The count goes in front of each step's bodies, so a step with 3
                               // bodies adds 7 entries. A body that appears or goes at a different
                               // step then shows as a difference instead of shifting the rest
                               // unnoticed.
                               p.motion.emplace_back(static_cast<float>(bodies.size()), 0.0f, 0.0f);
                               for (engine::Rigidbody* b : bodies) {
                                   p.motion.push_back(b->object().position());
                                   p.motion.push_back(b->velocity());
                               }
                               p.asleep += w.physics().asleep_count();
                           },
                           [&p, &w](const engine::Collider& a, const engine::Collider& b, const char* what) {
                               // The frame count is part of the text, so the same contact in
                               // another frame counts as a difference.
                               p.events.push_back(std::to_string(w.frame_count()) + " " + what + " " +
                                                  a.object().path() + " " + b.object().path());
                           }});
    };
    std::ostringstream out, err;
    {
        // The runner lives in a block of its own, so it is gone before the output is collected and
        // before p is handed back.
        app::Runner runner(o, game::all_scenes(), out, err);
        p.code = runner.run(text, name);
    }
    p.out = out.str();
    p.err = err.str();
    return p;
}

void expect_same(const std::string& text, const std::string& name) {
    SCOPED_TRACE(name);
    Played on = play(text, name, true);
    Played off = play(text, name, false);
    EXPECT_EQ(on.code, app::kAllHeld) << on.err;
    EXPECT_EQ(off.code, on.code) << off.err;
    EXPECT_EQ(off.out, on.out);
    EXPECT_EQ(off.err, on.err);
    EXPECT_EQ(off.events, on.events);
    // Shows that the switch took effect; otherwise two sleeping runs would be compared.
    EXPECT_EQ(off.asleep, 0u);
    // The loop below reads both lists with one index, so unequal lengths must stop the test here.
    ASSERT_EQ(off.motion.size(), on.motion.size());
    int reported = 0;
    // At most three entries are reported, since one early difference tends to spread to all later
    // steps.
    for (std::size_t i = 0; i < on.motion.size() && reported < 3; ++i) {
        glm::vec3 a = on.motion[i], b = off.motion[i];
        // The tolerance is relative above 1 and absolute below: 0.005 for a value of 50, 0.0001
        // for 0.2. The comparison is negated so that a NaN, for which it is false, fails.
        for (int k = 0; k < 3; ++k)
            if (!(std::fabs(a[k] - b[k]) <= 1e-4f * std::max(1.0f, std::fabs(b[k])))) {
                ADD_FAILURE() << "entry " << i << ": " << a[k] << " asleep, " << b[k] << " awake";
                ++reported;
                break;
            }
    }
}

std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SleepAgreement, EveryScenarioPlaysTheSameWithSleepingOff) {
    std::vector<std::filesystem::path> scripts;
    for (const auto& e : std::filesystem::directory_iterator(HV_SCENARIOS_DIR))
        if (e.path().extension() == ".hvs") scripts.push_back(e.path());
    // A directory is listed in no fixed order; sorting makes every run take the scripts in the
    // same one.
    std::sort(scripts.begin(), scripts.end());
    // Without this, an empty directory would pass with nothing compared.
    ASSERT_GT(scripts.size(), 30u);
    for (const auto& s : scripts) expect_same(read(s), s.filename().string());
}

TEST(SleepAgreement, TheFirstSessionPlaysTheSameWithSleepingOff) {
    // This extra run proves that bodies do sleep in the session. If none did, the comparison after
    // it would show nothing.
    Played on = play(std::string(app::default_script()), app::default_script_name, true);
    EXPECT_GT(on.asleep, 0u) << "some bodies slept";
    expect_same(std::string(app::default_script()), app::default_script_name);
}

}  // namespace
