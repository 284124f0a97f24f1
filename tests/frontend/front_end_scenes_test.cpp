// The front end's scenes as the game builds them: the objects scripts name,
// what each button and slider calls, and what is up when each scene opens.
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "front_rig.h"
#include "frontend/ads_consent_first_controller.h"
#include "frontend/cut_scene_manager.h"
#include "frontend/menu_manager.h"
#include "frontend/typing_effect.h"

namespace {

using namespace frontrig;
using testing::IsEmpty;

// One expected wiring: the object to look up, by name or path ending, and the method name that its
// single binding must carry.
struct Control {
    const char* object;
    const char* method;
};

// The one binding of the button or slider on `object`.
const engine::Binding* binding(World& w, const char* object) {
    // A name that is not in the scene is reported by obj itself, which then hands back a newly
    // created object, so the search goes on without a null check here.
    GameObject& o = obj(w, object);
    const std::vector<engine::Binding>* list = nullptr;
    if (auto* b = o.get<engine::Button>()) list = &b->on_click;
    if (auto* s = o.get<engine::Slider>()) list = &s->on_value_changed;
    // None or two bindings both give null, so a control wired twice fails just as an unwired one
    // does. The pointer leads into the component's own list and holds as long as that list is
    // unchanged.
    return list && list->size() == 1 ? &list->front() : nullptr;
}

void expect_controls(World& w, const engine::Component& target, std::initializer_list<Control> controls) {
    for (const Control& c : controls) {
        SCOPED_TRACE(c.object);
        const engine::Binding* b = binding(w, c.object);
        // A fatal assertion in a helper leaves the helper, not the test: the remaining controls
        // are skipped while the caller carries on with its own checks.
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->target.get(), &target);
        EXPECT_EQ(b->method, c.method);
        // The binding holds its method as a name, so a matching name is not enough. The target's
        // type must also have a method registered under it.
        EXPECT_NE(target.type().method(c.method), nullptr);
    }
}

TEST(FrontEndScenes, TheLaunchScreen) {
    // No frame runs in this test, so it sees the scene as loaded, before any first-frame work.
    auto w = open(game::scenes::Launch);
    EXPECT_EQ(w->active_scene_index(), 0);
    auto& c = the<game::AdsConsentFirstController>(*w);
    EXPECT_EQ(c.object().name(), "AdsConsentFirstController");
    EXPECT_EQ(c.userSplash.get(), &obj(*w, "userSplash"));
    EXPECT_EQ(c.consentadPanel.get(), &obj(*w, "consentadPanel"));
    EXPECT_TRUE(game::web_address(c.PrivacyLink));
    // Both buttons are children of the panel, so hiding the panel takes them off the screen too.
    EXPECT_EQ(obj(*w, "Okbutton").parent(), c.consentadPanel.get());
    EXPECT_EQ(obj(*w, "PrivacyOpen").parent(), c.consentadPanel.get());
    expect_controls(*w, c, {{"Okbutton", "Okbutton"}, {"PrivacyOpen", "PrivacyOpen"}});
    EXPECT_THAT(errors(*w), IsEmpty());
}

TEST(FrontEndScenes, TheMainMenu) {
    auto w = open(game::scenes::MainMenu);
    EXPECT_EQ(w->active_scene_index(), 1);
    auto& m = the<game::MenuManager>(*w);
    EXPECT_EQ(m.object().name(), "MenuManager");
    EXPECT_EQ(&m.musicSource->object(), &obj(*w, "musicSource"));
    EXPECT_EQ(&m.sensitivitysource->object(), &obj(*w, "sensitivitysource"));
    EXPECT_EQ(&m.CoinsCounter->object(), &obj(*w, "CoinsCounter"));
    EXPECT_EQ(m.CoinsParticles.get(), &obj(*w, "CoinsParticles"));
    EXPECT_EQ(m.signinbonus.get(), &obj(*w, "signinbonus"));
    // The bonus panel has to start hidden: showing it is the job of the menu's first frame, and
    // that happens on a first visit alone.
    EXPECT_FALSE(shown(*w, "signinbonus"));
    EXPECT_FALSE(shown(*w, "CoinsParticles"));
    EXPECT_EQ(obj(*w, "signinbonusbtn").parent(), m.signinbonus.get());
    expect_controls(*w, m,
                    {{"musicSource", "SetMusicVolume"},
                     {"sensitivitysource", "SetSensitivity"},
                     {"signinbonusbtn", "signinbonusbtn"},
                     {"gotoscene", "gotoscene"},
                     {"Exit", "Exit"}});
    EXPECT_THAT(errors(*w), IsEmpty());
}

TEST(FrontEndScenes, TheIntroOpensOnItsFirstPanelWithAStoryOnEach) {
    auto w = open(game::scenes::CutScene);
    EXPECT_EQ(w->active_scene_index(), 2);
    auto& c = the<game::CutSceneManager>(*w);
    EXPECT_EQ(c.object().name(), "CutSceneManager");
    // Each name is paired with a pointer to the field that should refer to it, so one loop can
    // check both the reference and the object.
    const std::pair<const char*, engine::Ref<GameObject> game::CutSceneManager::*> panels[] = {
        {"one", &game::CutSceneManager::one},   {"two", &game::CutSceneManager::two},
        {"three", &game::CutSceneManager::three}, {"four", &game::CutSceneManager::four},
        {"five", &game::CutSceneManager::five}, {"eight", &game::CutSceneManager::eight}};
    for (const auto& [name, field] : panels) {
        SCOPED_TRACE(name);
        EXPECT_EQ((c.*field).get(), &obj(*w, name));
        // The right side is true for "one" alone, so this line asks for the first panel to be up
        // and the other five to be hidden.
        EXPECT_EQ(shown(*w, name), std::string(name) == "one");
        // The panels each have a child called textBox. The bare name would match several objects
        // and be reported by obj, so the panel's name goes in front.
        auto* typing = obj(*w, std::string(name) + "/textBox").get<game::TypingEffect>();
        ASSERT_NE(typing, nullptr);
        EXPECT_FALSE(typing->fullText.empty());
        EXPECT_TRUE(typing->textBox);
        EXPECT_TRUE(typing->audioSource);
    }
    EXPECT_EQ(c.Loading.get(), &obj(*w, "Loading"));
    EXPECT_FALSE(shown(*w, "Loading"));
    expect_controls(*w, c, {{"skipbtn", "skipbtn"}});
    EXPECT_THAT(errors(*w), IsEmpty());
}

}  // namespace
