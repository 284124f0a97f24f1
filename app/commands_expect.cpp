// The expectations: what a script checks of the scene, the store and the log.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/runner.h"
#include "app/runner_text.h"
#include "engine/engine.h"

namespace app {

using engine::GameObject;

// ---- expectations ----

void Runner::cmd_expect_shown(const Command& c) {
    GameObject* o = object(c, 0);
    if (!o) return;
    if (o->active_in_scene()) return pass();
    std::string why = "saw hidden";
    if (o->active_self())
        for (const GameObject* p = o->parent(); p; p = p->parent())
            if (!p->active_self()) {
                why += " (" + p->path() + " is hidden)";
                break;
            }
    fail(c, why);
}

void Runner::cmd_expect_hidden(const Command& c) {
    GameObject* o = object(c, 0);
    if (!o) return;
    if (!o->active_in_scene()) return pass();
    fail(c, "saw shown");
}

void Runner::cmd_expect_text(const Command& c) {
    GameObject* o = object(c, 0);
    if (!o) return;
    auto* t = part<engine::Text>(c, *o, "text label");
    if (!t) return;
    if (t->text == c.args[1].text) return pass();
    fail(c, "saw " + quote(t->text));
}

void Runner::cmd_expect_pref(const Command& c) {
    const std::string& key = c.args[0].text;
    engine::PrefStore& prefs = world_->prefs();
    auto type = prefs.type_of(key);
    std::string seen = type == engine::PrefStore::Type::integer ? std::to_string(prefs.get_int(key))
                       : type == engine::PrefStore::Type::real  ? number_text(prefs.get_float(key))
                                                                : std::string("missing");
    bool want_missing = !c.args[1].quoted && c.args[1].text == "missing";
    bool held = false;
    if (want_missing)
        held = type == engine::PrefStore::Type::none;
    else if (type == engine::PrefStore::Type::integer)
        held = static_cast<double>(prefs.get_int(key)) == c.args[1].number;
    else if (type == engine::PrefStore::Type::real)
        held = near(prefs.get_float(key), c.args[1].number);
    if (held) return pass();
    fail(c, "saw " + seen);
}

void Runner::cmd_expect_field(const Command& c) {
    GameObject* o = object(c, 0);
    if (!o) return;
    engine::Component* comp = component(c, *o, 1);
    if (!comp) return;
    const engine::FieldInfo* f = field(c, *comp, 2);
    if (!f) return;
    auto want = engine::coerce(c.args[3].value, f->kind);
    if (!want)
        return script_error(c, f->name + " is " + a_kind(f->kind) + " field, not " +
                                   value_text(c.args[3].value));
    engine::Value seen = f->get(*comp);
    bool held = f->kind == engine::ValueKind::real ? near(std::get<float>(seen), std::get<float>(*want)) : seen == *want;
    if (held) return pass();
    fail(c, "saw " + value_text(seen));
}

void Runner::cmd_expect_scene(const Command& c) {
    if (world_->active_scene() == c.args[0].text) return pass();
    fail(c, "saw " + world_->active_scene());
}

void Runner::cmd_expect_timescale(const Command& c) { check_near(c, c.args[0].number, world_->time_scale()); }

void Runner::cmd_expect_volume(const Command& c) { check_near(c, c.args[0].number, world_->listener().volume); }

void Runner::cmd_expect_fill(const Command& c) {
    GameObject* o = object(c, 0);
    if (!o) return;
    if (auto* img = part<engine::Image>(c, *o, "image")) check_near(c, c.args[1].number, img->fill_amount());
}

void Runner::cmd_expect_color(const Command& c) {
    GameObject* o = object(c, 0);
    if (!o) return;
    auto* img = part<engine::Image>(c, *o, "image");
    if (!img) return;
    bool held = true;
    for (int i = 0; i < 4; ++i) held = held && near(img->color[i], c.args[1 + static_cast<std::size_t>(i)].number);
    if (held) return pass();
    fail(c, "saw " + number_text(img->color.r) + " " + number_text(img->color.g) + " " + number_text(img->color.b) +
                " " + number_text(img->color.a));
}

void Runner::cmd_expect_plays(const Command& c) {
    GameObject* o = object(c, 0);
    if (!o) return;
    auto* src = part<engine::AudioSource>(c, *o, "sound source");
    if (!src) return;
    if (static_cast<double>(src->plays()) == c.args[1].number) return pass();
    fail(c, "saw " + std::to_string(src->plays()));
}

void Runner::cmd_expect_animation(const Command& c) {
    GameObject* o = object(c, 0);
    if (!o) return;
    auto* anim = part<engine::Animator>(c, *o, "animation controller");
    if (!anim) return;
    if (anim->last() == c.args[1].text) return pass();
    fail(c, anim->last().empty() ? std::string("saw nothing played") : "saw " + quote(anim->last()));
}

void Runner::cmd_expect_log(const Command& c) {
    const std::string& text = c.args[0].text;
    const auto& lines = world_->logbook().lines();
    log_mark_ = std::min(log_mark_, lines.size());  // the game may have cleared the log
    for (std::size_t i = log_mark_; i < lines.size(); ++i)
        if (lines[i].text == text) {
            log_mark_ = i + 1;
            return pass();
        }
    std::string seen = log_mark_ == 0 ? "never written"
                                      : "not written after " + quote(lines[log_mark_ - 1].text) + " at " +
                                            stamp(lines[log_mark_ - 1].unscaled_time);
    for (std::size_t i = 0; i < log_mark_ && i < lines.size(); ++i)
        if (lines[i].text == text) {
            seen += " (only before it, at " + stamp(lines[i].unscaled_time) + ")";
            break;
        }
    fail(c, seen);
}

void Runner::cmd_expect_no_log(const Command& c) {
    const std::string& text = c.args[0].text;
    const auto& lines = world_->logbook().lines();
    log_mark_ = std::min(log_mark_, lines.size());
    for (std::size_t i = log_mark_; i < lines.size(); ++i)
        if (lines[i].text == text) return fail(c, "written at " + stamp(lines[i].unscaled_time));
    pass();
}

}  // namespace app
