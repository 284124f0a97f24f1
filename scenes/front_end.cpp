// The front end's three scenes: the launch screen, the main menu and the
// intro.
//
// Objects are named after the field that references them, buttons after the
// method they call, and the carrier of a class's one component after the
// class, so that scripts can name them.
#include <string>

#include "engine/engine.h"
#include "frontend/ads_consent_first_controller.h"
#include "frontend/cut_scene_manager.h"
#include "frontend/menu_manager.h"
#include "frontend/typing_effect.h"
#include "scenes/ad_panels.h"
#include "scenes/ads_object.h"
#include "scenes/scenes.h"

namespace game {

namespace {

using engine::GameObject;

GameObject& hidden(GameObject& o) {
    o.set_active(false);
    return o;
}

engine::Text& label(engine::World& w, const char* name, GameObject& parent, std::string text) {
    auto& t = w.create(name, &parent).add<engine::Text>();
    t.text = std::move(text);
    return t;
}

void button(engine::World& w, const char* method, GameObject& parent, engine::Component& target) {
    w.create(method, &parent).add<engine::Button>().bind(target, method);
}

// A slider from 0 to 1 whose every change calls `method`, which reads it.
engine::Slider& slider(engine::World& w, const char* name, GameObject& parent, engine::Component& target,
                       const char* method) {
    auto& s = w.create(name, &parent).add<engine::Slider>();
    s.on_value_changed.push_back(engine::Binding{engine::Ref<engine::Component>(&target), method, {}, false});
    return s;
}

// The consent panel and the splash.
void build_consent_screen(engine::World& w) {
    auto& controller = w.create("AdsConsentFirstController").add<AdsConsentFirstController>();
    controller.PrivacyLink = "https://hollowvisitor.example/privacy";

    GameObject& canvas = w.create("Canvas");
    GameObject& splash = hidden(w.create("userSplash", &canvas));
    label(w, "Title", splash, "Hollow Visitor");
    controller.userSplash = splash;

    GameObject& panel = hidden(w.create("consentadPanel", &canvas));
    label(w, "Message", panel,
          "We show ads to keep Hollow Visitor free. Tap OK to agree that our partners may use your device’s "
          "advertising ID to choose them.");
    button(w, "Okbutton", panel, controller);
    button(w, "PrivacyOpen", panel, controller);
    controller.consentadPanel = panel;
}

// An intro panel with its typed story line.
GameObject& story_panel(engine::World& w, const char* name, GameObject& canvas, std::string text, float speed) {
    GameObject& panel = w.create(name, &canvas);
    GameObject& box = w.create("textBox", &panel);
    auto& typing = box.add<TypingEffect>();
    typing.fullText = std::move(text);
    typing.typingSpeed = speed;
    typing.textBox = box.add<engine::Text>();
    auto& click = box.add<engine::AudioSource>();
    click.clip = engine::make_clip("typewriter");
    typing.audioSource = click;
    return panel;
}

}  // namespace

void build_launch(engine::World& w) {
    // The long-lived ads object with its remote switches starts here.
    build_ads_object(w);
    build_consent_screen(w);
}

void build_main_menu(engine::World& w) {
    auto& menu = w.create("MenuManager").add<MenuManager>();
    GameObject& canvas = w.create("Canvas");
    label(w, "Title", canvas, "Hollow Visitor");

    menu.musicSource = slider(w, "musicSource", canvas, menu, "SetMusicVolume");
    menu.sensitivitysource = slider(w, "sensitivitysource", canvas, menu, "SetSensitivity");
    menu.CoinsCounter = label(w, "CoinsCounter", canvas, "0");
    GameObject& burst = hidden(w.create("CoinsParticles", &canvas));
    burst.add<engine::ParticleSystem>();
    menu.CoinsParticles = burst;

    GameObject& bonus = hidden(w.create("signinbonus", &canvas));
    label(w, "Message", bonus, "Welcome! Here are 100 coins to start with.");
    button(w, "signinbonusbtn", bonus, menu);
    menu.signinbonus = bonus;

    button(w, "gotoscene", canvas, menu);
    button(w, "Exit", canvas, menu);
    place_menu_ad_panels(w, canvas);
}

void build_cut_scene(engine::World& w) {
    auto& intro = w.create("CutSceneManager").add<CutSceneManager>();
    GameObject& canvas = w.create("Canvas");
    // Only the first panel is up when the intro opens.
    intro.one = story_panel(w, "one", canvas,
                            "The house at the edge of the woods is yours now. Nobody said why it was so cheap.",
                            0.05f);
    intro.two = hidden(story_panel(w, "two", canvas, "On the first night, someone knocked. Three slow knocks…", 0.06f));
    intro.three = hidden(
        story_panel(w, "three", canvas, "The neighbours say the visitors look like people. Almost.", 0.05f));
    intro.four =
        hidden(story_panel(w, "four", canvas, "Check their eyes. Check their teeth. Check their hands.", 0.05f));
    intro.five = hidden(
        story_panel(w, "five", canvas, "Let the wrong one in, and you won’t see the morning.", 0.06f));
    intro.eight = hidden(story_panel(w, "eight", canvas, "Keep your strength up. Keep the door shut. Survive.", 0.05f));
    GameObject& loading = hidden(label(w, "Loading", canvas, "Loading…").object());
    intro.Loading = loading;
    place_intro_ad_panels(loading);
    button(w, "skipbtn", canvas, intro);
}

}  // namespace game
