// The commands that play the game: time, the player's hands and eyes, the
// scene's own moves, the phone, and the dump.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ostream>

#include "app/near_miss.h"
#include "app/readouts.h"
#include "app/runner.h"
#include "app/runner_text.h"
#include "engine/engine.h"

namespace app {

using engine::GameObject;

namespace {

// Turns the camera's object so that its forward (+z) points along `dir`,
// upright (no roll).
glm::quat facing(const glm::vec3& dir) {
    glm::vec3 d = glm::normalize(dir);
    // Yaw runs from +z towards +x: (0, 0, 1) gives 0 and (1, 0, 0) gives 90 degrees.
    float yaw = std::atan2(d.x, d.z);
    // A positive turn about +x tips +z downwards, hence the minus: d.y = 1 gives -90 degrees. The
    // clamp stops a value rounded to just above 1 from making asin return NaN.
    float pitch = -std::asin(std::clamp(d.y, -1.0f, 1.0f));
    // The right-hand turn acts first: the object tips about its x axis and then swings about the
    // upright one. The other order would bring in roll.
    return glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch, glm::vec3(1, 0, 0));
}

}  // namespace

// ---- time ----

void Runner::cmd_wait(const Command& c) {
    // Rounded to the nearest frame: at 60 frames a second 0.51 s is 30.6, so 31 frames, and 0.008
    // s is 0.48, so none.
    run_frames(static_cast<std::uint64_t>(std::llround(c.args[0].number * static_cast<double>(world_->fps()))));
}

void Runner::cmd_frames(const Command& c) { run_frames(static_cast<std::uint64_t>(c.args[0].number)); }

// Steps the world one frame at a time, so that the command ends on the very frame that writes the
// line. The same text already in the log when it starts does not count.
void Runner::cmd_wait_for_log(const Command& c) {
    const std::string& text = c.args[0].text;
    auto frames = static_cast<std::uint64_t>(std::llround(c.args[1].number * static_cast<double>(world_->fps())));
    const engine::Log& log = world_->logbook();
    // first() is the number of the oldest line still kept, so this is the number the next line
    // will get: 20 lines kept from number 100 on give 120. Such a number stays right when old
    // lines are dropped, where an index would not.
    std::size_t seen = log.first() + log.lines().size();  // counted from the first line ever
    for (std::uint64_t i = 0; i < frames && !world_->device().quit_requested; ++i) {
        world_->frame();
        // One frame can write several lines or none; `seen` carries over, so a line is compared
        // only once.
        for (; seen < log.first() + log.lines().size(); ++seen)
            if (log.lines()[seen - log.first()].text == text) {
                pass();
                return;
            }
        // Comes after the loop, when `seen` has passed the lines written so far, so none is
        // dropped unread.
        forget_old_lines();
    }
    fail(c, "not written within " + number_text(c.args[1].number) + " s");
}

// ---- acting as the player ----

void Runner::cmd_press(const Command& c) {
    GameObject* o = object(c, 0);
    if (!o) return;
    // The click needs an object that is shown, and a button that is both enabled and interactable.
    // The first of these not met is the one reported.
    if (!o->active_in_scene()) return fail(c, o->path() + " is hidden");
    auto* b = part<engine::Button>(c, *o, "button");
    if (!b) return;
    if (!b->enabled()) return fail(c, "its button is disabled");
    if (!b->interactable) return fail(c, "its button is not interactable");
    b->click();
    pass();
}

void Runner::cmd_slide(const Command& c) {
    GameObject* o = object(c, 0);
    if (!o) return;
    if (!o->active_in_scene()) return fail(c, o->path() + " is hidden");
    auto* s = part<engine::Slider>(c, *o, "slider");
    if (!s) return;
    if (!s->enabled()) return fail(c, "its slider is disabled");
    s->set_value(static_cast<float>(c.args[1].number));
    pass();
}

void Runner::cmd_touch(const Command& c) {
    if (c.args[1].text == "down")
        world_->touch().press(c.args[0].text);
    else
        world_->touch().release(c.args[0].text);
}

void Runner::cmd_look_at(const Command& c) {
    GameObject* o = object(c, 0);
    if (!o) return;
    engine::Camera* cam = world_->main_camera();
    if (!cam) return fail(c, "there is no main camera");
    glm::vec3 dir = o->position() - cam->object().position();
    // A squared length of 1e-12 is a distance of 0.000001; closer than that there is no direction
    // worth the name for facing() to normalise.
    if (glm::dot(dir, dir) < 1e-12f) return fail(c, o->path() + " is where the camera is");
    cam->object().set_rotation(facing(dir));
}

void Runner::cmd_look(const Command& c) {
    engine::Camera* cam = world_->main_camera();
    if (!cam) return fail(c, "there is no main camera");
    glm::vec3 dir(c.args[0].number, c.args[1].number, c.args[2].number);
    cam->object().set_rotation(facing(dir));
}

void Runner::cmd_go_to(const Command& c) {
    GameObject* o = object(c, 0);
    if (!o) return;
    if (GameObject* p = player(c)) p->set_position(o->position());
}

void Runner::cmd_move(const Command& c) {
    if (GameObject* p = player(c)) p->set_position(glm::vec3(c.args[0].number, c.args[1].number, c.args[2].number));
}

// ---- acting as the scene ----

void Runner::cmd_call(const Command& c) {
    GameObject* o = object(c, 0);
    if (!o) return;
    const std::string& method = c.args[1].text;
    engine::Component* target = nullptr;
    const engine::MethodInfo* m = nullptr;
    // The first live component whose type has the method gets the call, in the order of
    // components(). If a later one has a method of the same name, it is not reached.
    for (auto& comp : o->components())
        if (!comp->destroyed() && (m = comp->type().method(method))) {
            target = comp.get();
            break;
        }
    if (!target) {
        // near_misses keeps equally close names in the order given, so the sort below also settles
        // which are offered. It drops repeats itself, so two components may share a name here.
        std::vector<std::string> methods;
        for (auto& comp : o->components())
            if (!comp->destroyed())
                for (auto& entry : comp->type().methods) methods.push_back(entry.first);
        std::sort(methods.begin(), methods.end());  // the table has no order of its own
        return script_error(c, with_near_miss("no component of " + o->path() + " has a method " + method +
                                                  " (it has: " + names_of_components(*o) + ")",
                                              method, methods));
    }
    bool given = c.args.size() > 2;
    engine::Value arg;
    if (m->arg == engine::ValueKind::none) {
        if (given) return script_error(c, target->type().name + "." + method + " takes no argument");
    } else {
        if (!given) return script_error(c, target->type().name + "." + method + " takes " + a_kind(m->arg));
        auto v = engine::coerce(c.args[2].value, m->arg);
        if (!v)
            return script_error(c, target->type().name + "." + method + " takes " + a_kind(m->arg) +
                                       ", not " + value_text(c.args[2].value));
        arg = std::move(*v);
    }
    engine::Value result;
    // `result` is filled from inside the guarded call, so it keeps its default value if the method
    // does not return one.
    world_->guarded(*target, method.c_str(), [&] { result = m->call(*target, arg); });
    // end_fold() comes first so that this line is not caught up in a run of folded log lines.
    if (m->result != engine::ValueKind::none && !options_.quiet) {
        end_fold();
        out_ << script_->file << ':' << c.line << ": " << c.source << " -> " << value_text(result) << '\n';
    }
}

void Runner::cmd_set(const Command& c) {
    GameObject* o = object(c, 0);
    if (!o) return;
    engine::Component* comp = component(c, *o, 1);
    if (!comp) return;
    const engine::FieldInfo* f = field(c, *comp, 2);
    if (!f) return;
    auto v = engine::coerce(c.args[3].value, f->kind);
    if (!v)
        return script_error(c, f->name + " is " + a_kind(f->kind) + " field, not " +
                                   value_text(c.args[3].value));
    world_->guarded(*comp, "set", [&] { f->set(*comp, *v); });
}

void Runner::cmd_activate(const Command& c) {
    if (GameObject* o = object(c, 0)) o->set_active(true);
}

void Runner::cmd_deactivate(const Command& c) {
    if (GameObject* o = object(c, 0)) o->set_active(false);
}

void Runner::cmd_enable(const Command& c) {
    if (GameObject* o = object(c, 0))
        if (engine::Component* comp = component(c, *o, 1)) comp->set_enabled(true);
}

void Runner::cmd_disable(const Command& c) {
    if (GameObject* o = object(c, 0))
        if (engine::Component* comp = component(c, *o, 1)) comp->set_enabled(false);
}

// ---- the phone ----

void Runner::cmd_app(const Command& c) {
    const std::string& e = c.args[0].text;
    if (e == "pause" || e == "resume") {
        world_->app_pause(e == "pause");
    } else if (e == "focus" || e == "blur") {
        world_->app_focus(e == "focus");
    } else {
        world_->app_quit();
        stop_ = true;
    }
}

void Runner::cmd_net(const Command& c) {
    const std::string& r = c.args[0].text;
    world_->device().reachability = r == "none"      ? engine::Reachability::none
                                    : r == "carrier" ? engine::Reachability::carrier
                                                     : engine::Reachability::lan;
}

void Runner::cmd_clock(const Command& c) {
    // The clocks count nanoseconds in 64 bits: far enough for any night, not for ever.
    constexpr double kLast = 7258118400.0;  // 2200-01-01 00:00 UTC
    engine::Device& d = world_->device();
    double now = std::chrono::duration<double>(d.utc.time_since_epoch()).count();
    // Tested before the clock moves, so a refused step leaves it where it was. A signed 64-bit
    // count of nanoseconds from 1970 reaches into 2262, so the limit leaves some 62 years to
    // spare.
    if (now + c.args[0].number > kLast) return script_error(c, "the phone's clock cannot go past 2200-01-01");
    d.advance_clock(std::chrono::duration<double>(c.args[0].number));
}

void Runner::cmd_set_pref(const Command& c) {
    // As an int the number loses its fraction: 2.7 is stored as 2. Any other word stores a float.
    if (c.args[1].text == "int")
        world_->prefs().set_int(c.args[0].text, static_cast<std::int32_t>(c.args[2].number));
    else
        world_->prefs().set_float(c.args[0].text, static_cast<float>(c.args[2].number));
}

// ---- dump ----

// Asked for by the script: printed under --quiet too.
void Runner::cmd_dump(const Command&) {
    end_fold();
    print_dump();
}

// Walks the scene depth first: an object's line, its live components, its transform, then its live
// children two spaces further in.
void Runner::print_dump() {
    out_ << "scene " << world_->active_scene() << '\n';
    // A lambda cannot name itself, so it is handed to itself as `self` to recurse.
    auto show = [&](auto& self, const GameObject& o, int indent) -> void {
        std::string pad(static_cast<std::size_t>(indent) * 2, ' ');
        out_ << pad << o.path() << "  tag=" << o.tag() << " layer=" << world_->layers().name(o.layer()) << ' '
             << (o.active_in_scene() ? "shown" : "hidden") << '\n';
        for (auto& comp : o.components()) {
            if (comp->destroyed()) continue;
            out_ << pad << "  - " << comp->type().name << (comp->enabled() ? "" : " (disabled)");
            for (auto& f : comp->type().fields) out_ << ' ' << f.name << '=' << value_text(f.get(*comp));
            for (auto& r : readouts_of(*comp)) out_ << ' ' << r.name << '=' << value_text(r.get(o, comp.get()));
            out_ << '\n';
        }
        // The transform has no Component to hand over. Its readouts use the object alone, so they
        // can take null.
        out_ << pad << "  - " << kTransform;
        for (auto& r : transform_readouts()) out_ << ' ' << r.name << '=' << value_text(r.get(o, nullptr));
        out_ << '\n';
        for (const GameObject* k : o.children())
            if (!k->destroyed()) self(self, *k, indent + 1);
    };
    for (const GameObject* root : world_->roots()) show(show, *root, 0);
}

}  // namespace app
