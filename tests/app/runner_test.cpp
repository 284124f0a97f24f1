// The runner playing scripts against a small room of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/runner.h"
#include "engine/engine.h"
#include "scenes/scenes.h"
#include "sdk/journal.h"

namespace {

using testing::HasSubstr;
using testing::Not;

// A component with something of every kind a script can reach.
class Counter : public engine::Behaviour<Counter, "Counter"> {
public:
    // The starting values of these four fields appear word for word in the dump test (count=0
    // speed=1 label="idle" on=false), so changing one means changing that text too.
    std::int32_t count = 0;
    float speed = 1.0f;
    std::string label = "idle";
    bool on = false;

    // Counts first and logs after, so the first press of okbtn writes "bumped 1".
    void bump() { log("bumped " + std::to_string(++count)); }
    void add(std::int32_t n) { count += n; }
    // Returns a value so that the `call` command has something to print after its arrow.
    std::int32_t total() { return count; }
    void say(std::string line) { log(line); }
    // The 2 s delay is what the wait-for-log test is timed around: a wait of 1 s ends too early,
    // and a further 1.5 s reaches it.
    void ring_later() { invoke("ring", 2.0); }
    void ring() { log("ding"); }
    // Stops game time but not the frames, which lets a test tell the two apart.
    void freeze() { world().set_time_scale(0.0f); }
    void set_speed(float v) { speed = v; }
    // Does nothing when the reference holds no object. The vase counts as gone for `expect gone`
    // right after this call, before the frame has ended.
    void smash() {
        if (engine::GameObject* v = vase.get()) world().destroy(*v);
    }
    // A script that reaches its end also quits in order, so this line turns up last in the console
    // and trace output of ordinary runs.
    void on_app_quit() override { log("quitting"); }
    // While on: a log line and a journal line every frame.
    void update() override {
        // Off at the start, so tests that compare the whole output are not flooded with ticks.
        if (!on) return;
        log("tick");
        sdk::Journal::of(world()).write("tock");
    }
    // Set by build_room once the vase exists. It is not registered below, so scripts cannot name
    // it as a field.
    engine::Ref<engine::GameObject> vase;

    // The names given here are the ones scripts use. The order of the fields shows in the error
    // text "(fields: count, speed, label, on)" and in the dump, so moving a field changes expected
    // output.
    static void describe(engine::TypeBuilder<Counter>& t) {
        t.method("bump", &Counter::bump)
            .method("add", &Counter::add)
            .method("total", &Counter::total)
            .method("say", &Counter::say)
            .method("ring_later", &Counter::ring_later)
            .method("ring", &Counter::ring)
            .method("freeze", &Counter::freeze)
            .method("set_speed", &Counter::set_speed)
            .method("smash", &Counter::smash)
            .field("count", &Counter::count)
            .field("speed", &Counter::speed)
            .field("label", &Counter::label)
            .field("on", &Counter::on);
    }
};

// Builds the start scene of most tests here. Objects are dumped in creation order and Counter must
// come first, since a test expects the dump to begin with it. New objects are best added without
// renaming or moving the present ones: names, paths and values are quoted in many expected
// messages.
void build_room(engine::World& w) {
    // Object and component share the name Counter, so `set Counter Counter count 7` names the
    // object first and the component second.
    auto& manager = w.create("Counter");
    auto& counter = manager.add<Counter>();

    auto& canvas = w.create("Canvas");
    auto& panel = w.create("Panel", &canvas);
    // Inactive from the start, which hides okbtn below it although the button itself is active. A
    // script must activate Panel before it can press the button.
    panel.set_active(false);
    w.create("okbtn", &panel).add<engine::Button>().bind(counter, "bump");
    w.create("Infos", &canvas).add<engine::Text>().text = "Hello";
    auto& meter = w.create("Meter", &canvas).add<engine::Image>();
    meter.set_fill_amount(0.25f);
    meter.color = glm::vec4(1.0f, 0.5f, 0.0f, 1.0f);
    auto& slider = w.create("Speed", &canvas).add<engine::Slider>();
    // The range has to include the 4.5 that a script slides to.
    slider.max_value = 10.0f;
    // The final true hands over the slider's current value instead of the empty fixed argument:
    // `slide Speed 4.5` ends with the counter's speed at 4.5.
    slider.on_value_changed.push_back({engine::Ref<engine::Component>(&counter), "set_speed", {}, true});

    // Two objects with one name, to make plain `Door` ambiguous while `Left/Door` and `Right/Door`
    // still work.
    w.create("Door", &w.create("Left"));
    w.create("Door", &w.create("Right"));
    // Played without a clip: the source counts one play, and its clip name reads as an empty text.
    w.create("Bell").add<engine::AudioSource>().play();
    w.create("Cat").add<engine::Animator>().play("Sleep");

    // A shelf turned a quarter about y, with a ball on it that has been
    // pushed and blown at, and a vase that can be smashed.
    auto& shelf = w.create("Shelf");
    shelf.set_local_position({10.0f, 0.0f, 0.0f});
    // The turn carries the local z axis onto x. The ball's local (0, 1, 2) becomes (2, 1, 0), and
    // with the shelf's 10 along x it stands at (12, 1, 0) in the world.
    shelf.set_local_rotation(engine::euler({0.0f, 90.0f, 0.0f}));
    auto& ball = w.create("Ball", &shelf);
    ball.set_local_position({0.0f, 1.0f, 2.0f});
    ball.set_tag("Item");
    ball.set_layer(w.layers().index("Ignore Raycast"));
    auto& rb = ball.add<engine::Rigidbody>();
    rb.set_is_kinematic(true);
    rb.set_velocity({0.0f, -2.5f, 0.0f});
    rb.set_constraints(engine::Constraints::freeze_position_y | engine::Constraints::freeze_rotation);
    // Two forces, so that the number of forces and the last one can be told apart: the fields read
    // forces=2 with force.x=0 and force.z=3, the second push alone. A sum would have 1 in x.
    rb.add_force({1.0f, 0.0f, 0.0f});
    rb.add_force({0.0f, 0.0f, 3.0f}, engine::ForceMode::impulse);
    // The arguments are read back as explosion.force 40, center (1, 2, 3), radius 5 and upwards
    // 0.5, each with its own value so that a mix-up would show.
    rb.add_explosion_force(40.0f, {1.0f, 2.0f, 3.0f}, 5.0f, 0.5f);
    ball.add<engine::AudioSource>().play_one_shot(engine::make_clip("bounce"));
    counter.vase = w.create("Vase", &shelf);

    // The camera is a child of the player, so `move` can place the parent while `look` turns the
    // view.
    auto& player = w.create("Player");
    player.set_tag("Player");
    auto& eye = w.create("Eye", &player);
    eye.set_tag("MainCamera");
    eye.add<engine::Camera>();
}

// A run that names no scene starts in Room, the one at index 0. Messages list the scenes in this
// order, as "(Room, Hall)".
engine::SceneRegistry room_scenes() {
    engine::SceneRegistry r;
    r.add(0, "Room", build_room);
    r.add(1, "Hall", [](engine::World& w) { w.create("Hall sign").add<engine::Text>().text = "Hall"; });
    return r;
}

// Deletes the folder and does not make it again. A test that needs a store to last over several
// runs must therefore call this once and keep the path.
std::filesystem::path test_dir(const std::string& name) {
    const char* base = std::getenv("HV_TEST_TMP");
    auto dir = std::filesystem::path(base && *base ? base : std::filesystem::temp_directory_path().string()) /
               ("runner_" + name);
    std::filesystem::remove_all(dir);
    return dir;
}

class RunnerTest : public testing::Test {
protected:
    app::RunnerOptions options() {
        app::RunnerOptions o;
        o.ads_object = false;  // the test scenes are not the game's: no ads object
        // Named after the running test, so tests do not share a store. Each call of options()
        // empties that folder again.
        o.data_dir = test_dir(testing::UnitTest::GetInstance()->current_test_info()->name());
        return o;
    }
    // Replaces the runner of an earlier play but leaves the new one in place afterwards, so a test
    // can look at its world, logbook and data folder once the script has ended.
    int play(const std::string& script, app::RunnerOptions o) {
        runner_ = std::make_unique<app::Runner>(std::move(o), room_scenes(), out_, err_);
        return runner_->run(script, "t.hvs");
    }
    // Takes fresh options and so starts on an empty store. To go on with the store of an earlier
    // play, pass the same options object to both.
    int play(const std::string& script) { return play(script, options()); }

    // Both streams gather the output of all plays in a test until it is swapped out. The runner
    // writes to them, so they are declared before it and outlive it: members are destroyed in
    // reverse order.
    std::ostringstream out_, err_;
    std::unique_ptr<app::Runner> runner_;
};

// ---- script errors ----

TEST_F(RunnerTest, StaticErrorsStopTheScriptBeforeAnythingRuns) {
    // The unknown command sits on the last line, yet the good lines before it do not run either:
    // the script is read as a whole before a world is built, so world() is still null.
    EXPECT_EQ(play("call Counter say \"hello\"\nwait 1\nfly away\n"), app::kBadScript);
    EXPECT_EQ(runner_->world(), nullptr);
    EXPECT_EQ(err_.str(), "t.hvs:3: unknown command \"fly\"\n");
    EXPECT_THAT(out_.str(), Not(HasSubstr("hello")));
}

TEST_F(RunnerTest, AnAmbiguousNameIsAScriptErrorThatEndsTheRun) {
    EXPECT_EQ(play("activate Left/Door\nactivate Door\ncall Counter say \"after\"\n"), app::kBadScript);
    EXPECT_EQ(err_.str(),
              "t.hvs:2: activate Door: ambiguous: 2 objects named Door (use a path: Left/Door, Right/Door)\n");
    EXPECT_FALSE(runner_->world()->logbook().contains("after"));
}

// A command and the reason it is refused. The expected output repeats the command between the line
// number and the reason.
struct RuntimeError {
    std::string line;
    std::string error;
};
void PrintTo(const RuntimeError& c, std::ostream* os) {
    for (unsigned char ch : c.line) *os << (std::isalnum(ch) || ch == ' ' ? char(ch) : '_');
}

// Uses WithParamInterface because RunnerTest is already a testing::Test; TestWithParam would bring
// in a second Test base.
class RunnerScriptError : public RunnerTest, public testing::WithParamInterface<RuntimeError> {};

TEST_P(RunnerScriptError, NamesTheLineAndWhatIsWrong) {
    EXPECT_EQ(play("wait 0.1\n" + GetParam().line + "\n"), app::kBadScript);
    EXPECT_EQ(err_.str(), "t.hvs:2: " + GetParam().line + ": " + GetParam().error + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Names, RunnerScriptError,
    testing::Values(
        RuntimeError{"press Nobody", "no object named Nobody"},
        RuntimeError{"press Canvas/Door", "no object named Canvas/Door"},
        RuntimeError{"call Counter fly", "no component of Counter has a method fly (it has: Counter)"},
        RuntimeError{"call Counter add", "Counter.add takes an int"},
        RuntimeError{"call Counter add \"two\"", "Counter.add takes an int, not \"two\""},
        RuntimeError{"call Counter bump 1", "Counter.bump takes no argument"},
        RuntimeError{"set Counter Counter label 3", "label is a text field, not 3"},
        RuntimeError{"set Counter Counter colour 3", "Counter has no value field colour (fields: count, speed, label, on)"},
        RuntimeError{"disable Infos Button", "Canvas/Infos has no component Button (it has: Text)"},
        RuntimeError{"expect field Counter Counter count true", "count is an int field, not true"},
        RuntimeError{"expect field Ball Transform scale.x 1",
                     "Transform has no value field scale.x (fields: position.x, position.y, position.z, rotation.x, "
                     "rotation.y, rotation.z, localPosition.x, localPosition.y, localPosition.z, localRotation.x, "
                     "localRotation.y, localRotation.z)"},
        RuntimeError{"set Ball Rigidbody velocity.y 1", "Rigidbody.velocity.y can be read, not set"},
        RuntimeError{"expect enabled Ball Camera", "Shelf/Ball has no component Camera (it has: Rigidbody, AudioSource)"},
        RuntimeError{"expect position Nobody 0 0 0", "no object named Nobody"},
        RuntimeError{"expect clip Door x", "ambiguous: 2 objects named Door (use a path: Left/Door, Right/Door)"}));

// A name that is not there is answered with the closest names that are.
INSTANTIATE_TEST_SUITE_P(
    NearMisses, RunnerScriptError,
    testing::Values(
        RuntimeError{"press okbt", "no object named okbt; did you mean `okbtn`?"},
        RuntimeError{"press OKBTN", "no object named OKBTN; did you mean `okbtn`?"},
        RuntimeError{"press Panel/okbtm", "no object named Panel/okbtm; did you mean `Panel/okbtn`?"},
        RuntimeError{"press Dor", "no object named Dor; did you mean `Door`?"},
        RuntimeError{"call Counter bmup", "no component of Counter has a method bmup (it has: Counter); did you mean `bump`?"},
        RuntimeError{"disable Infos text", "Canvas/Infos has no component text (it has: Text); did you mean `Text`?"},
        RuntimeError{"set Counter Counter cuont 3",
                     "Counter has no value field cuont (fields: count, speed, label, on); did you mean `count`?"},
        RuntimeError{"expect field Ball Rigidbody velocity.w 0",
                     "Rigidbody has no value field velocity.w (fields: mass, useGravity, isKinematic, constraints, "
                     "velocity.x, velocity.y, velocity.z, forces, force.x, force.y, force.z, explosions, "
                     "explosion.force, explosion.center.x, explosion.center.y, explosion.center.z, "
                     "explosion.radius, explosion.upwards); did you mean `velocity.x`, `velocity.y` or `velocity.z`?"},
        RuntimeError{"expect field Ball Transform Position.x 1",
                     "Transform has no value field Position.x (fields: position.x, position.y, position.z, rotation.x, "
                     "rotation.y, rotation.z, localPosition.x, localPosition.y, localPosition.z, localRotation.x, "
                     "localRotation.y, localRotation.z); did you mean `position.x`?"}));

TEST_F(RunnerTest, AnUnknownSceneIsNamedWithItsNearMisses) {
    EXPECT_EQ(play("expect scene Hal\nexpect scene Hall\n"), app::kFailed);
    EXPECT_EQ(err_.str(), "t.hvs:1: expect scene Hal: saw Room (the build has no scene Hal); did you mean `Hall`?\n"
                          "t.hvs:2: expect scene Hall: saw Room\n");
    auto o = options();
    // Scene names are matched with their case, so "hall" is not found, though Hall is offered as
    // the near miss.
    o.scene = "hall";
    // Swapping with an empty temporary clears the text of the first play, so the next comparison
    // sees just the new output.
    std::ostringstream().swap(err_);
    EXPECT_EQ(play("wait 0\n", o), app::kBadScript);
    EXPECT_EQ(err_.str(), "hollow-visitor: no scene named \"hall\" in the build (Room, Hall); did you mean `Hall`?\n");
}

TEST_F(RunnerTest, ARunThatStopsOnAnErrorEndsWithItsSummaryAndLine) {
    EXPECT_EQ(play("expect scene Room\nexpect scene Hall\nwait 0.5\npress Nobody\nexpect scene Room\n"), app::kBadScript);
    EXPECT_EQ(out_.str(), "1 passed, 1 failed (the run stopped at t.hvs:4)\n");
    EXPECT_EQ(err_.str(), "t.hvs:2: expect scene Hall: saw Room\nt.hvs:4: press Nobody: no object named Nobody\n");

    // Quiet runs print only the failures and the error, which names the line.
    auto o = options();
    o.quiet = true;
    std::ostringstream().swap(out_);
    EXPECT_EQ(play("press Nobody\n", o), app::kBadScript);
    EXPECT_EQ(out_.str(), "");
}

TEST_F(RunnerTest, TheNewExpectationsAreCheckedWhenTheScriptIsRead) {
    EXPECT_EQ(play("wait 1\nexpect layer Ball Water Deep\nexpect layer Ball Lava\nexpect position Ball 1 2\n"
                   "expect gone\nexpect rotation Ball 0 0 zero\n"),
              app::kBadScript);
    EXPECT_EQ(runner_->world(), nullptr);
    const std::string err = err_.str();
    for (const char* line : {"t.hvs:2: ", "t.hvs:4: ", "t.hvs:5: ", "t.hvs:6: "}) EXPECT_THAT(err, HasSubstr(line));
    EXPECT_THAT(err, HasSubstr("t.hvs:3: expect layer: no layer named \"Lava\" (layers: \"Default\", "
                               "\"TransparentFX\", \"Ignore Raycast\", \"Water\", \"UI\", \"Item\", "
                               "\"GroundedItem\")\n"));
}

// ---- playing ----

TEST_F(RunnerTest, PressingAHiddenButtonFailsAndTheRunGoesOn) {
    // A press counts as a check, while activating does not. The two presses at the start fail; the
    // one after Panel is activated and the field check pass, which makes 2 and 2.
    EXPECT_EQ(play("press okbtn\npress Infos\nactivate Panel\npress okbtn\nexpect field Counter Counter count 1\n"),
              app::kFailed);
    EXPECT_EQ(err_.str(),
              "t.hvs:1: press okbtn: Canvas/Panel/okbtn is hidden\n"
              "t.hvs:2: press Infos: Canvas/Infos has no button\n");
    EXPECT_THAT(out_.str(), HasSubstr("] bumped 1\n"));
    EXPECT_THAT(out_.str(), HasSubstr("2 passed, 2 failed\n"));
}

TEST_F(RunnerTest, SetAndExpectFieldCoverEveryKind) {
    EXPECT_EQ(play("set Counter Counter count 7\n"
                   "set Counter Counter speed 2\n"  // an integer where a float goes
                   "set Counter Counter label \"busy now\"\n"
                   "set Counter Counter on 1\n"
                   "expect field Counter Counter count 7\n"
                   "expect field Counter Counter speed 2.0000001\n"
                   "expect field Counter Counter label \"busy now\"\n"
                   "expect field Counter Counter on true\n"
                   "expect field Counter Counter count 8\n"
                   "slide Speed 4.5\n"
                   "expect field Counter Counter speed 4.5\n"),
              app::kFailed);
    EXPECT_EQ(err_.str(), "t.hvs:9: expect field Counter Counter count 8: saw 7\n");
}

TEST_F(RunnerTest, CallPrintsWhatTheMethodReturns) {
    EXPECT_EQ(play("call Counter add 2.0\ncall Counter total\n"), app::kAllHeld);
    EXPECT_THAT(out_.str(), HasSubstr("t.hvs:2: call Counter total -> 2\n"));
}

TEST_F(RunnerTest, ExpectationsOfTheSceneReportWhatTheySaw) {
    // The first ten lines hold and the last ten fail, so both the comparison and the wording of
    // each failure are covered. Inserting a line shifts the line numbers expected below.
    EXPECT_EQ(play("expect scene Room\n"
                   "expect text Infos \"Hello\"\n"
                   "expect fill Meter 0.25\n"
                   "expect color Meter 1 0.5 0 1\n"
                   "expect plays Bell 1\n"
                   "expect animation Cat Sleep\n"
                   "expect timescale 1\n"
                   "expect volume 1\n"
                   "expect shown Infos\n"
                   "expect hidden okbtn\n"
                   // and each of them failing
                   "expect scene Hall\n"
                   "expect text Infos \"Hello!\"\n"
                   "expect fill Meter 0.5\n"
                   "expect color Meter 1 1 1 1\n"
                   "expect plays Bell 2\n"
                   "expect animation Cat Wake\n"
                   "expect timescale 0\n"
                   "expect shown okbtn\n"
                   "expect hidden Infos\n"
                   "expect text Meter \"x\"\n"),
              app::kFailed);
    // A hidden object is explained by the parent that hides it, here Canvas/Panel. Asking for the
    // text of an object that has none is a failed check, not a script error, so it counts in the
    // summary.
    EXPECT_EQ(err_.str(),
              "t.hvs:11: expect scene Hall: saw Room\n"
              "t.hvs:12: expect text Infos \"Hello!\": saw \"Hello\"\n"
              "t.hvs:13: expect fill Meter 0.5: saw 0.25\n"
              "t.hvs:14: expect color Meter 1 1 1 1: saw 1 0.5 0 1\n"
              "t.hvs:15: expect plays Bell 2: saw 1\n"
              "t.hvs:16: expect animation Cat Wake: saw \"Sleep\"\n"
              "t.hvs:17: expect timescale 0: saw 1\n"
              "t.hvs:18: expect shown okbtn: saw hidden (Canvas/Panel is hidden)\n"
              "t.hvs:19: expect hidden Infos: saw shown\n"
              "t.hvs:20: expect text Meter \"x\": Canvas/Meter has no text label\n");
    EXPECT_THAT(out_.str(), HasSubstr("10 passed, 10 failed\n"));
}

TEST_F(RunnerTest, WhereThingsAreAndWhatTheyAre) {
    // The ball stands at (2, 1, 0) from the shelf's (10, 0, 0) turned a quarter.
    EXPECT_EQ(play("expect position Ball 12 1 0\n"
                   "expect position Ball 12.00005 1 0\n"
                   "expect local-position Ball 0 1 2\n"
                   "expect rotation Ball 0 90 0\n"
                   "expect rotation Ball 180 270.0005 180\n"  // the same rotation written otherwise
                   "expect local-rotation Ball 0 0 0\n"
                   "expect tag Ball Item\n"
                   "expect layer Ball \"Ignore Raycast\"\n"
                   "expect enabled Ball Rigidbody\n"
                   "disable Ball AudioSource\n"
                   "expect disabled Ball AudioSource\n"
                   "expect clip Ball bounce\n"
                   // and each of them failing
                   "expect position Vase 10 0.001 0\n"
                   "expect local-position Ball 0 1 2.5\n"
                   "expect rotation Ball 0 90.01 0\n"
                   "expect local-rotation Ball 0 0 45\n"
                   "expect tag Ball Untagged\n"
                   "expect layer Ball Default\n"
                   "expect enabled Ball AudioSource\n"
                   "expect disabled Ball Rigidbody\n"
                   "expect clip Ball thud\n"
                   "expect clip Bell chime\n"
                   "expect clip Infos chime\n"),
              app::kFailed);
    // Float noise of the turned shelf aside, each line says what was seen.
    const char* lines[] = {
        "t.hvs:13: expect position Vase 10 0.001 0: saw 10 0 0 (off by 0.001)",
        "t.hvs:14: expect local-position Ball 0 1 2.5: saw 0 1 2 (off by 0.5)",
        "t.hvs:15: expect rotation Ball 0 90.01 0: saw 0 90 0 (off by 0.01",
        "t.hvs:16: expect local-rotation Ball 0 0 45: saw 0 0 0 (off by 45 degrees)",
        "t.hvs:17: expect tag Ball Untagged: saw \"Item\"",
        "t.hvs:18: expect layer Ball Default: saw \"Ignore Raycast\"",
        "t.hvs:19: expect enabled Ball AudioSource: saw disabled",
        "t.hvs:20: expect disabled Ball Rigidbody: saw enabled",
        "t.hvs:21: expect clip Ball thud: saw \"bounce\"",
        "t.hvs:22: expect clip Bell chime: saw \"\"",
        "t.hvs:23: expect clip Infos chime: Canvas/Infos has no sound source",
    };
    // Each output line is compared only as far as the expected text goes. That is why "(off by
    // 0.01" is left open: digits of float noise may follow it.
    std::istringstream err(err_.str());
    std::string line;
    for (const char* want : lines) {
        ASSERT_TRUE(std::getline(err, line)) << want;
        EXPECT_EQ(line.substr(0, std::string(want).size()), want);
    }
    // Nothing may be left over, or a line meant to hold has failed as well.
    EXPECT_FALSE(std::getline(err, line)) << line;
}

TEST_F(RunnerTest, ExpectGoneAndExistsNameObjectsThatComeAndGo) {
    // `exists` is content with one match, while `gone` needs there to be none, so the two Doors
    // satisfy the first and fail the second. A name that was never in the scene counts as gone,
    // and a missing one makes `exists` fail without stopping the run.
    EXPECT_EQ(play("expect exists Vase\n"
                   "expect exists Shelf/Vase\n"
                   "expect exists Door\n"  // two of them: at least one
                   "expect gone Vase\n"
                   "call Counter smash\n"
                   "expect gone Vase\n"  // told to go: gone at the end of the frame
                   "frames 1\n"
                   "expect gone Vase\n"
                   "expect gone Shelf/Vase\n"
                   "expect exists Vase\n"
                   "expect gone Door\n"
                   "expect gone Nothing\n"),
              app::kFailed);
    EXPECT_EQ(err_.str(),
              "t.hvs:4: expect gone Vase: saw Shelf/Vase\n"
              "t.hvs:10: expect exists Vase: saw none\n"
              "t.hvs:11: expect gone Door: saw Left/Door and 1 more\n");
}

TEST_F(RunnerTest, ExpectFieldReadsTheTransformAndARigidBodysMotion) {
    // The constraints read as one text joined by "|", with the three rotation axes together as
    // FreezeRotation. The force fields tell about the last force added, and the forces field
    // counts them.
    EXPECT_EQ(play("expect field Ball Transform position.x 12\n"
                   "expect field Ball Transform rotation.y 90\n"
                   "expect field Ball Transform localPosition.z 2\n"
                   "expect field Ball Rigidbody constraints \"FreezePositionY|FreezeRotation\"\n"
                   "expect field Ball Rigidbody velocity.y -2.5\n"
                   "expect field Ball Rigidbody forces 2\n"
                   "expect field Ball Rigidbody force.z 3\n"
                   "expect field Ball Rigidbody explosions 1\n"
                   "expect field Ball Rigidbody explosion.force 40\n"
                   "expect field Ball Rigidbody explosion.center.z 3\n"
                   "expect field Ball Rigidbody explosion.radius 5\n"
                   "expect field Ball Rigidbody explosion.upwards 0.5\n"
                   "expect field Ball Rigidbody isKinematic true\n"
                   "expect field Ball Rigidbody forces 3\n"
                   "expect field Ball Rigidbody constraints \"None\"\n"),
              app::kFailed);
    EXPECT_EQ(err_.str(),
              "t.hvs:14: expect field Ball Rigidbody forces 3: saw 2\n"
              "t.hvs:15: expect field Ball Rigidbody constraints \"None\": saw \"FreezePositionY|FreezeRotation\"\n");
}

TEST_F(RunnerTest, ExpectLogChecksOrder) {
    // Each `expect log` that holds moves a cursor past the line it found. After "one" and "two"
    // the cursor stands behind both, so `no-log "one"` passes and the last `expect log "one"`
    // fails, although the line is in the log.
    EXPECT_EQ(play("call Counter say \"one\"\n"
                   "call Counter say \"two\"\n"
                   "expect log \"one\"\n"
                   "expect log \"two\"\n"
                   "expect no-log \"one\"\n"  // only before the point
                   "expect log \"one\"\n"),
              app::kFailed);
    // Both times are 0.000 because no frame has run between the calls; order in the log decides,
    // not the time.
    EXPECT_EQ(err_.str(), "t.hvs:6: expect log \"one\": not written after \"two\" at [   0.000] (only before it, at [   0.000])\n");

    std::ostringstream().swap(err_);
    // Now "one" comes second, and finding it moves the cursor over "two" as well, so "two" counts
    // as not written from there on.
    EXPECT_EQ(play("call Counter say \"two\"\ncall Counter say \"one\"\nexpect log \"one\"\nexpect no-log \"two\"\n"),
              app::kAllHeld);
    EXPECT_EQ(err_.str(), "");
}

TEST_F(RunnerTest, WaitForLogSeesOnlyLinesWrittenDuringTheWait) {
    // The waits start where the last one left off. The first covers 0 to 1 s and misses the line
    // due at 2 s, the second reaches it, and the third looks only at lines newer than its own
    // start.
    EXPECT_EQ(play("call Counter ring_later\n"
                   "wait-for-log \"ding\" 1\n"   // due at 2 s: not yet
                   "wait-for-log \"ding\" 1.5\n" // written at 2 s
                   "wait-for-log \"ding\" 1\n"), // already written before this wait
              app::kFailed);
    EXPECT_EQ(err_.str(),
              "t.hvs:2: wait-for-log \"ding\" 1: not written within 1 s\n"
              "t.hvs:4: wait-for-log \"ding\" 1: not written within 1 s\n");
    EXPECT_THAT(out_.str(), HasSubstr("] ding\n"));
}

TEST_F(RunnerTest, WaitRunsFrameStepsWhateverTheTimeScale) {
    auto o = options();
    // At 30 frames a second, 2 s make 60 frames, and 5 more give the 65 counted below. Game time
    // stays at exactly 0 because the freeze comes before the first frame.
    o.fps = 30.0f;
    EXPECT_EQ(play("call Counter freeze\nwait 2\nframes 5\nexpect timescale 0\n", o), app::kAllHeld);
    EXPECT_EQ(runner_->world()->frame_count(), 65u);
    EXPECT_EQ(runner_->world()->time(), 0.0);
}

TEST_F(RunnerTest, LookAndMoveTurnTheCameraAndPlaceThePlayer) {
    EXPECT_EQ(play("move 1 2 3\nlook 0 0 -1\n"), app::kAllHeld);
    engine::World& w = *runner_->world();
    // The room has one camera, on Eye, so its parent is the player that `move` has placed.
    engine::GameObject* player = w.find_first<engine::Camera>()->object().parent();
    EXPECT_TRUE(engine::approx_equal(player->position(), glm::vec3(1, 2, 3)));
    glm::vec3 fwd = w.main_camera()->forward();
    EXPECT_NEAR(fwd.z, -1.0f, 1e-5f);

    // Bell stands at the origin, so from (0, 5, 0) the camera has to look straight down and its
    // forward y is -1. This is the awkward case for a look direction, as it runs along the up
    // axis.
    EXPECT_EQ(play("move 0 0 0\ngo-to Bell\nmove 0 5 0\nlook-at Bell\n"), app::kAllHeld);
    fwd = runner_->world()->main_camera()->forward();
    EXPECT_NEAR(fwd.y, -1.0f, 1e-5f);
}

// ---- the store ----

TEST_F(RunnerTest, SetPrefAndExpectPrefCompareByTheStoredType) {
    // A stored int is not rounded to fit: 40.5 does not match 40. A stored float has to match the
    // written 0.45 although it cannot hold it exactly. A missing key matches only `missing`, not
    // 0.
    EXPECT_EQ(play("set-pref Coins int 40\n"
                   "set-pref Volume float 0.45\n"
                   "expect pref Coins 40\n"
                   "expect pref Volume 0.45\n"
                   "expect pref Night missing\n"
                   "expect pref Coins 40.5\n"
                   "expect pref Volume 0.46\n"
                   "expect pref Coins missing\n"
                   "expect pref Night 0\n"),
              app::kFailed);
    EXPECT_EQ(err_.str(),
              "t.hvs:6: expect pref Coins 40.5: saw 40\n"
              "t.hvs:7: expect pref Volume 0.46: saw 0.45\n"
              "t.hvs:8: expect pref Coins missing: saw 40\n"
              "t.hvs:9: expect pref Night 0: saw missing\n");
}

TEST_F(RunnerTest, AppQuitRunsTheQuittingCallsFlushesAndEndsTheRun) {
    auto o = options();
    auto file = o.data_dir / "prefs.json";
    // A script without checks still counts as all held. The call after `app quit` is not played,
    // as the logbook shows.
    EXPECT_EQ(play("set-pref Coins int 12\napp quit\ncall Counter say \"too late\"\n", o), app::kAllHeld);
    EXPECT_TRUE(runner_->world()->logbook().contains("quitting"));
    EXPECT_FALSE(runner_->world()->logbook().contains("too late"));
    // The end of a script quits too, but after an explicit quit the quitting calls must not run a
    // second time.
    EXPECT_EQ(runner_->world()->logbook().count("quitting"), 1u);
    EXPECT_THAT(out_.str(), HasSubstr("0 passed, 0 failed\n"));

    // A separate store opened on the same file shows that the value reached the disk and not just
    // the runner's memory.
    engine::PrefStore reopened(file, {});
    EXPECT_EQ(reopened.get_int("Coins"), 12);
}

TEST_F(RunnerTest, TheStoreOfOneRunIsThereForTheNext) {
    auto o = options();
    EXPECT_EQ(play("set-pref Coins int 3\n", o), app::kAllHeld);  // the end of a script quits in order
    // Passing the same options keeps the folder; play(script) alone would ask for new ones and
    // empty it.
    EXPECT_EQ(play("expect pref Coins 3\n", o), app::kAllHeld);
}

TEST_F(RunnerTest, FreshStartsFromAnEmptyFolder) {
    auto o = options();
    EXPECT_EQ(play("set-pref Coins int 3\n", o), app::kAllHeld);
    o.fresh = true;
    // The earlier store with its 3 coins is still in o.data_dir, so `missing` proves that the
    // fresh run did not look there.
    EXPECT_EQ(play("expect pref Coins missing\n", o), app::kAllHeld);
    EXPECT_NE(runner_->data_dir(), o.data_dir);
    EXPECT_THAT(out_.str(), HasSubstr("fresh data folder: " + runner_->data_dir().string() + "\n"));
    // A run that is not quiet prints the path and leaves its fresh folder in place, so the test
    // removes it.
    std::filesystem::remove_all(runner_->data_dir());
}

TEST_F(RunnerTest, AQuietFreshFolderGoesUnlessSomethingFailed) {
    auto o = options();
    o.fresh = true;
    o.quiet = true;
    // When nothing failed, a quiet run deletes its fresh folder by the end of the run. data_dir()
    // still gives the path afterwards, so the test can check that it is gone.
    EXPECT_EQ(play("set-pref Coins int 3\n", o), app::kAllHeld);
    EXPECT_FALSE(std::filesystem::exists(runner_->data_dir()));

    // The failed check keeps the folder, with the store inside for a look at what went wrong, and
    // its path is printed on the error stream even in a quiet run.
    EXPECT_EQ(play("set-pref Coins int 3\nexpect pref Coins 4\n", o), app::kFailed);
    EXPECT_TRUE(std::filesystem::exists(runner_->data_dir() / "prefs.json"));
    EXPECT_THAT(err_.str(), HasSubstr("the fresh data folder is kept: " + runner_->data_dir().string() + "\n"));
    std::filesystem::remove_all(runner_->data_dir());
}

// ---- printing ----

TEST_F(RunnerTest, QuietPrintsOnlyFailuresErrorLinesAndDumps) {
    auto o = options();
    o.quiet = true;
    // Neither the log line, the result of `total` nor the summary appears, so the output stream
    // stays empty; the failure goes to the error stream.
    EXPECT_EQ(play("call Counter say \"chatter\"\ncall Counter total\nexpect scene Hall\n", o), app::kFailed);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(), "t.hvs:3: expect scene Hall: saw Room\n");

    // A dump is asked for: it prints, and nothing else does.
    std::ostringstream().swap(out_);
    EXPECT_EQ(play("call Counter say \"chatter\"\ndump\n", o), app::kAllHeld);
    EXPECT_THAT(out_.str(), testing::StartsWith("scene Room\nCounter  tag=Untagged layer=Default shown\n"));
    EXPECT_THAT(out_.str(), Not(HasSubstr("chatter")));
    EXPECT_THAT(out_.str(), Not(HasSubstr("passed")));
}

TEST_F(RunnerTest, ErrorLinesCarryTheirMark) {
    EXPECT_EQ(play("call Counter say \"plain\"\n"), app::kAllHeld);
    EXPECT_THAT(out_.str(), HasSubstr("[   0.000] plain\n"));
    // The runner still listens to its world's log after the script has ended. Errors go to the
    // error stream with their mark, plain lines to the other one.
    runner_->world()->log_error("broken");
    EXPECT_THAT(err_.str(), HasSubstr("[   0.000] ERROR: broken\n"));
}

TEST_F(RunnerTest, DumpListsEveryObjectWithItsComponentsAndFields) {
    // Each level of the tree indents by two spaces, and the components of an object stand one step
    // further in, with Transform last. The pieces below include that indentation.
    EXPECT_EQ(play("dump\n"), app::kAllHeld);
    const std::string dump = out_.str();
    EXPECT_THAT(dump, HasSubstr("scene Room\n"));
    EXPECT_THAT(dump, HasSubstr("Counter  tag=Untagged layer=Default shown\n"
                                "  - Counter count=0 speed=1 label=\"idle\" on=false\n"));
    // Shown or hidden is the state in the scene, not the object's own switch: okbtn reads hidden
    // because Panel is.
    EXPECT_THAT(dump, HasSubstr("  Canvas/Panel  tag=Untagged layer=Default hidden\n"
                                "    - Transform position.x=0 position.y=0 position.z=0 rotation.x=0 rotation.y=0 "
                                "rotation.z=0 localPosition.x=0 localPosition.y=0 localPosition.z=0 "
                                "localRotation.x=0 localRotation.y=0 localRotation.z=0\n"
                                "    Canvas/Panel/okbtn  tag=Untagged layer=Default hidden\n"
                                "      - Button interactable=true\n"));
    // The text ends at "position.z=" because the turned shelf leaves float noise in that number,
    // which should be 0.
    EXPECT_THAT(dump, HasSubstr("  Shelf/Ball  tag=Item layer=Ignore Raycast shown\n"
                                "    - Rigidbody mass=1 useGravity=true isKinematic=true "
                                "constraints=\"FreezePositionY|FreezeRotation\" velocity.x=0 velocity.y=-2.5 "
                                "velocity.z=0 forces=2 force.x=0 force.y=0 force.z=3 explosions=1 explosion.force=40 "
                                "explosion.center.x=1 explosion.center.y=2 explosion.center.z=3 explosion.radius=5 "
                                "explosion.upwards=0.5\n"
                                "    - AudioSource playOnEnable=false volume=1 plays=1\n"
                                "    - Transform position.x=12 position.y=1 position.z="));
    EXPECT_THAT(dump, HasSubstr("  Player/Eye  tag=MainCamera layer=Default shown\n"));
    EXPECT_LT(dump.find("Canvas/Infos"), dump.find("Canvas/Meter"));  // creation order
}

TEST_F(RunnerTest, DumpSceneBuildsTheStartSceneAndPrintsIt) {
    auto o = options();
    o.scene = "Hall";
    o.quiet = true;
    // Makes the runner by hand because dump_scene plays no script, which play would need. The dump
    // is printed although the run is quiet.
    runner_ = std::make_unique<app::Runner>(o, room_scenes(), out_, err_);
    EXPECT_EQ(runner_->dump_scene(), app::kAllHeld);
    EXPECT_EQ(out_.str(),
              "scene Hall\n"
              "Hall sign  tag=Untagged layer=Default shown\n"
              "  - Text text=\"Hall\"\n"
              "  - Transform position.x=0 position.y=0 position.z=0 rotation.x=0 rotation.y=0 rotation.z=0 "
              "localPosition.x=0 localPosition.y=0 localPosition.z=0 localRotation.x=0 localRotation.y=0 "
              "localRotation.z=0\n");
}

TEST_F(RunnerTest, AnUnknownStartSceneIsABadCommandLine) {
    auto o = options();
    o.scene = "Attic";
    // No scene name is close to Attic, so the message ends without a suggestion.
    EXPECT_EQ(play("wait 1\n", o), app::kBadScript);
    EXPECT_EQ(err_.str(), "hollow-visitor: no scene named \"Attic\" in the build (Room, Hall)\n");
}

TEST_F(RunnerTest, AFrameRateOutsideItsRangeIsABadCommandLine) {
    // Values just outside both ends, one close to zero, infinity and NaN. NaN is a case of its
    // own: it compares false with everything, so a test for "below 1 or above 1000" would let it
    // pass.
    for (float fps : {1e-7f, 0.5f, 1000.5f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        auto o = options();
        o.fps = fps;
        std::ostringstream().swap(err_);
        EXPECT_EQ(play("wait 0\n", o), app::kBadScript) << fps;
        EXPECT_THAT(err_.str(), HasSubstr("hollow-visitor: the frame rate must be from 1 to 1000 frames a second"));
        // The rate is checked before a world is built, so no frame runs with a bad step.
        EXPECT_EQ(runner_->world(), nullptr);
    }
}

TEST_F(RunnerTest, TheClockStopsWhereItsCountWouldRunOut) {
    // Each jump is 1,000,000,000 s, close to 32 years. Five of them fit before the limit and the
    // sixth would cross it. The jump is then refused rather than cut short, and the run stops
    // before the last line.
    EXPECT_EQ(play("clock +1000000000\nclock +1000000000\nclock +1000000000\nclock +1000000000\nclock +1000000000\n"
                   "clock +1000000000\ncall Counter say \"after\"\n"),
              app::kBadScript);
    EXPECT_EQ(err_.str(), "t.hvs:6: clock +1000000000: the phone's clock cannot go past 2200-01-01\n");
    EXPECT_FALSE(runner_->world()->logbook().contains("after"));
}

TEST_F(RunnerTest, ControlCharactersOfAScriptAreEscapedInWhatIsPrinted) {
    // Both hex escapes end where they should because a backslash and "[" are not hex digits.
    // Printed raw, the second sequence would clear a terminal; in messages and log lines alike the
    // characters appear as <U+001B> and <U+0007>.
    EXPECT_EQ(play("call Counter say \"ring\x07\"\npress \"Do\x1b[2Jor\"\n"), app::kBadScript);
    EXPECT_EQ(err_.str(), "t.hvs:2: press \"Do<U+001B>[2Jor\": no object named Do<U+001B>[2Jor\n");
    EXPECT_THAT(out_.str(), HasSubstr("] ring<U+0007>\n"));
}

TEST_F(RunnerTest, ATraceOverTheStoreIsRefusedBeforeTheStoreIsRead) {
    auto o = options();
    // Puts 40 into the store. Each refused run below tries to set 1, so the last play can tell
    // whether one of them got through.
    EXPECT_EQ(play("set-pref Coins int 40\n", o), app::kAllHeld);
    // The store's own file, a name it would give to a damaged copy, which does not exist yet, and
    // the same file with its path written differently.
    for (const char* name : {"prefs.json", "prefs.json.corrupt-1", "./prefs.json"}) {
        SCOPED_TRACE(name);
        auto traced = o;
        traced.trace = o.data_dir / name;
        std::ostringstream().swap(err_);
        EXPECT_EQ(play("set-pref Coins int 1\n", traced), app::kBadScript);
        EXPECT_THAT(err_.str(), HasSubstr("would write over the store's own files in " + o.data_dir.string()));
    }
    // Another name for the store (a link) is the store too.
    auto linked = o;
    linked.trace = o.data_dir.string() + "-link.json";
    // test_dir empties only the folder, and this link lies beside it. One left by an earlier run
    // must go first, because create_hard_link fails on an existing name.
    std::filesystem::remove(linked.trace);
    std::filesystem::create_hard_link(o.data_dir / "prefs.json", linked.trace);
    EXPECT_EQ(play("set-pref Coins int 1\n", linked), app::kBadScript);
    std::filesystem::remove(linked.trace);
    EXPECT_EQ(play("expect pref Coins 40\n", o), app::kAllHeld);
    // The refused runs must neither have written a trace under this name nor left a store that was
    // found damaged later.
    EXPECT_FALSE(std::filesystem::exists(o.data_dir / "prefs.json.corrupt-1"));
}

// The ad settings and the records are read before a trace is written: a trace
// over one would lose them (the SDK key, the old records).
TEST_F(RunnerTest, ATraceOverTheStandInsFilesIsRefused) {
    auto o = options();
    std::filesystem::create_directories(o.data_dir);
    // All three files get the same text, so one comparison at the end shows whether any of them
    // was touched.
    const std::string kept = R"({"remote": {"someKey": "kept"}})";
    for (const char* name : {"ads.json", "analytics.jsonl", "attribution.jsonl"}) std::ofstream(o.data_dir / name) << kept;
    std::filesystem::create_hard_link(o.data_dir / "ads.json", o.data_dir.string() + "-ads-link.json");
    // The last two names reach the folder by other spellings: "./" and a path that leaves the
    // folder and comes back in. Comparing the plain text of the paths would miss both.
    for (const std::string& name : {std::string("ads.json"), std::string("analytics.jsonl"),
                                    std::string("attribution.jsonl"), std::string("./ads.json"),
                                    "../" + o.data_dir.filename().string() + "/attribution.jsonl"}) {
        SCOPED_TRACE(name);
        auto traced = o;
        traced.trace = o.data_dir / name;
        std::ostringstream().swap(err_);
        EXPECT_EQ(play("wait 0\n", traced), app::kBadScript);
        EXPECT_THAT(err_.str(), HasSubstr(" would write over " + traced.trace.filename().string() + " in " +
                                          o.data_dir.string()));
    }
    auto linked = o;
    linked.trace = o.data_dir.string() + "-ads-link.json";
    std::ostringstream().swap(err_);
    EXPECT_EQ(play("wait 0\n", linked), app::kBadScript);
    // For a link the message names the file it stands for, ads.json, and not the name that was
    // given for the trace.
    EXPECT_THAT(err_.str(), HasSubstr(" would write over ads.json in " + o.data_dir.string()));
    std::filesystem::remove(linked.trace);
    for (const char* name : {"ads.json", "analytics.jsonl", "attribution.jsonl"}) {
        std::ifstream in(o.data_dir / name);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, kept) << name;
    }
}

TEST_F(RunnerTest, ATraceThatCannotBeWrittenEndsTheRunWithTwo) {
    auto o = options();
    // On Linux /dev/full can be opened but every write fails as on a full disk. The failure
    // therefore shows up when the trace is written, not when it is opened, and it decides the
    // result although the script itself held.
    o.trace = "/dev/full";
    EXPECT_EQ(play("call Counter say \"hello\"\n", o), app::kBadScript);
    EXPECT_THAT(err_.str(), HasSubstr("hollow-visitor: could not write the trace file /dev/full\n"));
}

TEST_F(RunnerTest, AFreshFolderGoesWhenTheSetUpFails) {
    auto tmp = test_dir("fresh_setup_tmp");
    std::filesystem::create_directories(tmp);
    const char* old = std::getenv("TMPDIR");
    // Copied at once, because setenv may overwrite or free the text that getenv pointed to.
    std::string saved = old ? old : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);
    // Made after TMPDIR is changed, so the fresh folders are created inside tmp, where the last
    // check can find any that were left behind.
    auto o = options();
    o.fresh = true;
    o.quiet = true;
    o.scene = "Nope";
    // Two set-ups that fail at different points: first an unknown start scene, then a trace file
    // in a folder that does not exist. Each has to remove its fresh folder.
    EXPECT_EQ(play("wait 0\n", o), app::kBadScript);
    o.scene.clear();
    o.trace = "/nonexistent/folder/trace.json";
    EXPECT_EQ(play("wait 0\n", o), app::kBadScript);
    // The variable is put back before the final checks so that later tests in this process are not
    // affected. One that was unset is unset again rather than left empty.
    if (old)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
    std::filesystem::remove_all(tmp);
}

TEST_F(RunnerTest, TraceWritesEveryLogLineAndSceneLoadAsJson) {
    auto o = options();
    // Lies beside the data folder, not in it, so test_dir does not clear it away and the test
    // removes it at the end.
    o.trace = o.data_dir.string() + "-trace.jsonl";
    EXPECT_EQ(play("wait 1\ncall Counter say \"a \\\"quoted\\\" line\"\n", o), app::kAllHeld);

    std::ifstream in(o.trace);
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);) {
        // With exceptions off, a line that is not JSON comes back as discarded, and the assertion
        // can then print it.
        auto j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << line;
        lines.push_back(j);
    }
    ASSERT_EQ(lines.size(), 3u);  // the scene, the line, the quitting call's line
    EXPECT_EQ(lines[0]["kind"], "scene");
    EXPECT_EQ(lines[0]["scene"], "Room");
    EXPECT_EQ(lines[1]["kind"], "log");
    EXPECT_EQ(lines[1]["text"], "a \"quoted\" line");
    // One second at the default rate makes 60 frames. The clock of the run and the game's clock
    // agree here because the time scale is 1; both are compared loosely, as they are added up
    // frame by frame.
    EXPECT_EQ(lines[1]["frame"], 60);
    EXPECT_NEAR(lines[1]["t"].get<double>(), 1.0, 1e-5);
    EXPECT_NEAR(lines[1]["game"].get<double>(), 1.0, 1e-5);
    EXPECT_EQ(lines[2]["text"], "quitting");
    std::filesystem::remove(o.trace);
}

// ---- the script's header ----

TEST_F(RunnerTest, TheHeaderSaysWhereTheScriptStartsAndTheCommandLineWins) {
    const std::string script = "# Starts in the hall.\n\n# scene: Hall\nexpect scene Hall\n";
    EXPECT_EQ(play(script), app::kAllHeld) << err_.str();
    auto o = options();
    o.scene = "Room";
    EXPECT_EQ(play(script, o), app::kFailed);
    EXPECT_THAT(err_.str(), HasSubstr("t.hvs:4: expect scene Hall: saw Room\n"));

    // A header scene the build does not have is named with its line.
    std::ostringstream().swap(err_);
    // The scene came from the script, so the message carries "t.hvs:1"; a bad scene in the options
    // is reported without a line.
    EXPECT_EQ(play("# scene: Hal\nwait 0\n"), app::kBadScript);
    EXPECT_EQ(err_.str(), "hollow-visitor: t.hvs:1: no scene named \"Hal\" in the build (Room, Hall); did you mean `Hall`?\n");
}

// The game's own scenes: `# ads: none` leaves the launch scene's ads object out.
TEST_F(RunnerTest, TheAdsHeaderLeavesTheAdsObjectOut) {
    for (bool with_ads : {true, false}) {
        auto o = options();
        o.ads_object = true;
        o.quiet = true;
        // Builds the runner directly because play always uses the small test scenes. The run
        // starts in MainMenu, not in the launch scene, and AdsManager must be there all the same
        // unless the header says none.
        runner_ = std::make_unique<app::Runner>(o, game::all_scenes(), out_, err_);
        std::string header = "# scene: MainMenu\n" + std::string(with_ads ? "" : "# ads: none\n");
        EXPECT_EQ(runner_->run(header + "frames 1\nexpect scene MainMenu\n" + (with_ads ? "expect exists AdsManager\n" : "expect gone AdsManager\n"),
                               "t.hvs"),
                  app::kAllHeld)
            << err_.str();
    }
}

// ---- the console ----

TEST_F(RunnerTest, ALineRepeatedFrameAfterFrameIsFoldedOnTheConsoleOnly) {
    auto o = options();
    o.trace = o.data_dir.string() + "-trace.jsonl";
    // At 60 frames a second, frames 1 to 5 tick, frame 6 is silent, "done" follows at 0.100, and
    // frames 7 and 8 tick again: 7 ticks in all. The checks at the end find each of them in turn,
    // so folding does not touch the log that scripts look at.
    const std::string script = "set Counter Counter on true\nframes 5\nset Counter Counter on false\nframes 1\n"
                               "call Counter say \"done\"\nset Counter Counter on true\nframes 2\n"
                               "set Counter Counter on false\nframes 1\n"
                               "expect log \"tick\"\nexpect log \"tick\"\nexpect log \"tick\"\nexpect log \"tick\"\n"
                               "expect log \"tick\"\nexpect log \"done\"\nexpect log \"tick\"\nexpect log \"tick\"\n";
    EXPECT_EQ(play(script, o), app::kAllHeld) << err_.str();
    // The first tick is printed at once and the four after it become one line, stamped with the
    // last of them: 5 / 60 = 0.083. A single repeat is printed in full.
    EXPECT_EQ(out_.str(),
              "[   0.017] tick\n"
              "[   0.083] (repeated 4 more times, once a frame, until here)\n"
              "[   0.100] done\n"
              "[   0.117] tick\n"
              "[   0.133] tick\n"  // once more is printed as it is
              "[   0.150] quitting\n"
              "8 passed, 0 failed\n");

    // The trace has every line.
    std::ifstream in(o.trace);
    int ticks = 0;
    // A scene line has no "text"; indexing the temporary then yields null, which is not equal to
    // "tick" and adds 0.
    for (std::string line; std::getline(in, line);) ticks += nlohmann::json::parse(line)["text"] == "tick";
    EXPECT_EQ(ticks, 7);
    std::filesystem::remove(o.trace);

    // --all-lines prints each as it comes.
    o.trace.clear();
    o.all_lines = true;
    std::ostringstream().swap(out_);
    EXPECT_EQ(play(script, o), app::kAllHeld);
    const std::string all = out_.str();
    // Seven ticks, "done", "quitting" and the summary make ten lines.
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 10);
    EXPECT_THAT(all, HasSubstr("[   0.067] tick\n"));
}

TEST_F(RunnerTest, AFoldEndsBeforeAFailureOrADumpIsPrinted) {
    // Ticks 1 to 3 are one fold, closed by the failed check even though the failure goes to the
    // other stream. Counting then starts afresh: ticks 4 and 5 are a single repeat, so both are
    // printed before the dump, and tick 6 comes after it.
    EXPECT_EQ(play("set Counter Counter on true\nframes 3\nexpect scene Hall\nframes 2\ndump\nframes 1\n"), app::kFailed);
    EXPECT_THAT(out_.str(), testing::StartsWith("[   0.017] tick\n"
                                                "[   0.050] (repeated 2 more times, once a frame, until here)\n"
                                                "[   0.067] tick\n"
                                                "[   0.083] tick\n"
                                                "scene Room\n"));
    EXPECT_THAT(out_.str(), HasSubstr("\n[   0.100] tick\n[   0.100] quitting\n"));
}

// ---- long runs ----

// Lines no later command can look at are let go; the cursors of the log and
// the journal still match in order.
TEST_F(RunnerTest, LongRunsKeepOnlyTheLinesLaterChecksCanSee) {
    std::string script = "set Counter Counter on true\n";
    for (int i = 1; i <= 12; ++i) {
        std::string n = std::to_string(i);
        // The mark is written before the extra frame, so its order with the next tick is known:
        // finding the mark, then a tick, leaves the cursor past the mark and `no-log` holds.
        // `expect sdk` moves through the journal, which fills at the same pace.
        script += "frames 600\ncall Counter say \"mark " + n + "\"\nframes 1\nexpect log \"mark " + n +
                  "\"\nexpect log \"tick\"\nexpect no-log \"mark " + n + "\"\nexpect sdk \"tock\"\n";
    }
    // Mark 3 was passed long ago, so this check must fail, and it must do so even when its line is
    // no longer kept. The 5000 frames after it test that old lines are also let go during long
    // stretches with few checks.
    script += "expect log \"mark 3\"\nframes 2000\nexpect log \"tick\"\nframes 3000\n";
    EXPECT_EQ(play(script), app::kFailed);
    // Four checks in each of the 12 rounds, and the tick found near the end.
    EXPECT_EQ(runner_->passed(), 12 * 4 + 1);
    EXPECT_EQ(err_.str(), "t.hvs:86: expect log \"mark 3\": not written after \"tick\" at [ 120.200]\n");

    // 12 * 601 + 5000 frames wrote a tick each: about 12,200 lines, of which a
    // few thousand at most are kept.
    const engine::Log& log = runner_->world()->logbook();
    // first() tells how far the start of the kept lines has moved, so it grows as old lines go.
    // Together the two limits show that lines were dropped and that what remains stays small.
    EXPECT_GT(log.first(), 8000u);
    EXPECT_LT(log.lines().size(), 4000u);
    const sdk::Journal& journal = sdk::Journal::of(*runner_->world());
    EXPECT_GT(journal.first(), 8000u);
    EXPECT_LT(journal.lines().size(), 4000u);
}

TEST(DataFolder, ARelativeXdgDataHomeIsIgnored) {
    // Returns a copy, because a later setenv may invalidate the text getenv points to. An unset
    // variable becomes nullopt, so restore can tell it from an empty one.
    auto saved = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v)
            ::setenv(name, v->c_str(), 1);
        else
            ::unsetenv(name);
    };
    // Both must be saved before the first setenv. The checks below do not leave the test when they
    // fail, so restore is always reached.
    const auto xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
    ::setenv("HOME", "/home/tester", 1);
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(app::default_data_dir(), std::filesystem::path("/data/home/hollow-visitor"));
    ::setenv("XDG_DATA_HOME", "relative/home", 1);
    // The relative path is passed over as if the variable were unset, and the folder under HOME is
    // used. Following it would tie the store to the directory the program was started from.
    EXPECT_EQ(app::default_data_dir(), std::filesystem::path("/home/tester/.local/share/hollow-visitor"));
    restore("XDG_DATA_HOME", xdg);
    restore("HOME", home);
}

}  // namespace
