// Labels, images, sliders and buttons.
#include <cmath>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "probe.h"

namespace {

using enginetest::Journal;
using enginetest::Probe;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A listener that keeps each value it is told, so a test can check both the values and how many
// events there were.
class Volume : public engine::Behaviour<Volume, "Volume"> {
public:
    std::vector<float> heard;
    void changed(float v) { heard.push_back(v); }
    static void describe(engine::TypeBuilder<Volume>& t) { t.method("changed", &Volume::changed); }
};

struct Ui : ::testing::Test {
    engine::World w;
    Journal j;
    engine::GameObject& canvas = w.create("Canvas");
    // The button sits below this panel, so hiding the panel must also stop its clicks.
    engine::GameObject& panel = w.create("PausePanel", &canvas);
    Probe& target = enginetest::probe(w, j, "Game_Manager");
    engine::Button& button = w.create("resumebtn", &panel).add<engine::Button>();
};

TEST_F(Ui, ButtonRunsItsBindingsInOrder) {
    // The second binding carries a fixed argument that is passed on at each click.
    button.bind(target, "ping").bind(target, "say", engine::Value{std::string("resumed")});
    EXPECT_TRUE(button.click());
    EXPECT_THAT(j, ElementsAre("Game_Manager.ping", "Game_Manager.say resumed"));
}

TEST_F(Ui, ButtonClicksOnlyWhileActiveEnabledAndInteractable) {
    button.bind(target, "ping");
    struct Case {
        const char* what;
        // Each case blocks the button in one way and then undoes it, so the next case starts from
        // a button that can be clicked and tests its own condition alone.
        std::function<void()> set, undo;
    };
    const Case cases[] = {
        {"its panel hidden", [&] { panel.set_active(false); }, [&] { panel.set_active(true); }},
        {"its object hidden", [&] { button.object().set_active(false); }, [&] { button.object().set_active(true); }},
        {"the button disabled", [&] { button.set_enabled(false); }, [&] { button.set_enabled(true); }},
        {"not interactable", [&] { button.interactable = false; }, [&] { button.interactable = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set();
        EXPECT_FALSE(button.click());
        EXPECT_THAT(j, IsEmpty());
        c.undo();
    }
    // Succeeds only if each undo really restored the button, so the refusals above came from the
    // blocks themselves.
    EXPECT_TRUE(button.click());
    EXPECT_THAT(j, ElementsAre("Game_Manager.ping"));
}

TEST_F(Ui, ButtonSkipsADestroyedTargetAndReportsAMissingMethod) {
    Probe& other = enginetest::probe(w, j, "other");
    button.bind(other, "ping").bind(target, "nosuch").bind(target, "ping");
    w.destroy(other.object());
    // Destruction takes effect at the end of a frame. The lines this frame writes are cleared so
    // that only the click's remain.
    w.frame();
    j.clear();
    // The click counts as done although two of its three bindings cannot run. The destroyed target
    // is passed over without an error, the missing method is logged, and the last binding still
    // runs.
    EXPECT_TRUE(button.click());
    EXPECT_THAT(j, ElementsAre("Game_Manager.ping"));
    EXPECT_THAT(enginetest::errors(w), ElementsAre("Game_Manager: Probe has no method \"nosuch\""));
}

TEST_F(Ui, SliderClampsAndTellsListenersOfChangesOnly) {
    auto& slider = w.create("VolumeSlider", &panel).add<engine::Slider>();
    auto& vol = w.create("Audio").add<Volume>();
    slider.min_value = 0.0f;
    slider.max_value = 1.0f;
    slider.bind(vol, "changed");
    slider.set_value(0.25f);
    slider.set_value(0.25f);  // no change, no event
    // Listeners hear the clamped value, not the one asked for: 7 arrives as 1 and -1 as 0. The
    // silent set that follows changes the value to 0.5 without an event.
    slider.set_value(7.0f);
    slider.set_value(-1.0f);
    slider.set_value_silently(0.5f);
    EXPECT_THAT(vol.heard, ElementsAre(0.25f, 1.0f, 0.0f));
    EXPECT_EQ(slider.value(), 0.5f);
    slider.min_value = 1.0f;
    slider.max_value = 0.0f;  // ends the wrong way round still make a range
    // The range is still 0 to 1, so 3 clamps to 1. That is a change from 0.5 and gives the fourth
    // event.
    slider.set_value(3.0f);
    EXPECT_EQ(slider.value(), 1.0f);
    // Scripts set the value through the field table, silently.
    slider.type().field("value")->set(slider, engine::Value{0.75f});
    EXPECT_EQ(slider.value(), 0.75f);
    // Three events from the first range and one from the reversed one. The write through the field
    // table added none.
    EXPECT_EQ(vol.heard.size(), 4u);
}

TEST_F(Ui, ImageFillIsClampedToZeroOne) {
    auto& image = w.create("HungerBar").add<engine::Image>();
    // A new image starts full.
    EXPECT_EQ(image.fill_amount(), 1.0f);
    // Infinity clamps like any large number, but NaN needs its own answer, 0, because comparisons
    // with it are false and an ordinary clamp would let it through.
    const std::pair<float, float> cases[] = {{0.3f, 0.3f},
                                             {-0.5f, 0.0f},
                                             {1.5f, 1.0f},
                                             {0.0f, 0.0f},
                                             {1.0f, 1.0f},
                                             {std::numeric_limits<float>::infinity(), 1.0f},
                                             {std::nanf(""), 0.0f}};
    for (auto [in, want] : cases) {
        image.set_fill_amount(in);
        EXPECT_EQ(image.fill_amount(), want) << in;
    }
    // Writing through the field table clamps as the setter does, so 2 is stored as 1.
    image.type().field("fillAmount")->set(image, engine::Value{2.0f});
    EXPECT_EQ(image.fill_amount(), 1.0f);
    image.color = {1, 0, 0, 0.5f};
    EXPECT_EQ(image.color.a, 0.5f);
}

TEST_F(Ui, TextHoldsItsLabel) {
    auto& text = w.create("CoinsCounter").add<engine::Text>();
    text.text = "12";
    EXPECT_EQ(text.type().field("text")->get(text), engine::Value{std::string("12")});
}

}  // namespace
