// The expectations: what a script checks of the scene, the store and the log.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/near_miss.h"
#include "app/readouts.h"
#include "app/runner.h"
#include "app/runner_text.h"
#include "engine/engine.h"
#include "engine/math.h"

namespace app {

using engine::GameObject;

// ---- expectations ----

void Runner::cmd_expect_shown(const Command& c) {
    GameObject* o = object(c, 0);
    // Without an object the command stops here and records no pass or fail of its own. The checks
    // below treat a missing object or component in the same way.
    if (!o) return;
    if (o->active_in_scene()) return pass();
    std::string why = "saw hidden";
    // If the object's own switch is on, something above it must be off, and the walk names the
    // nearest such parent. With a hidden Canvas over a Panel and a Label that are both on,
    // checking the Label names the Canvas. If the object itself is off, "saw hidden" says enough.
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
    // Being hidden by a parent counts as hidden too, so the object's own switch may still be on.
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
    // Only the bare word asks for an absent key; in quotes it loses that meaning.
    bool want_missing = !c.args[1].quoted && c.args[1].text == "missing";
    // Stays false when a number is wanted but the key is absent, so a missing preference does not
    // pass as 0. Integers must match exactly, reals only within the tolerance of near().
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

// Looks a value up in up to three places: the transform's readouts, the component's readouts, then
// the component's registered fields. `kind` is written only when a value is returned, so callers
// must test the result before they use it.
std::optional<engine::Value> Runner::field_value(const Command& cmd, GameObject& obj, std::size_t arg,
                                                 engine::ValueKind& kind) {
    const std::string& type = cmd.args[arg].text;
    const std::string& name = cmd.args[arg + 1].text;
    const Readout* r = nullptr;
    engine::Component* comp = nullptr;
    if (type == kTransform) {
        r = find_readout(transform_readouts(), name);
        if (!r) {
            std::vector<std::string> fields;
            for (const Readout& t : transform_readouts()) fields.push_back(t.name);
            script_error(cmd, no_field("Transform", name, fields));
            return std::nullopt;
        }
    } else {
        comp = component(cmd, obj, arg);
        if (!comp) return std::nullopt;
        // Readouts are tried first, so one with the same name as a registered field hides that
        // field.
        r = find_readout(readouts_of(*comp), name);
        if (!r) {
            const engine::FieldInfo* f = field(cmd, *comp, arg + 1);
            if (!f) return std::nullopt;
            kind = f->kind;
            return f->get(*comp);
        }
    }
    kind = r->kind;
    // For a transform readout `comp` is still null, so those readouts have to work from the object
    // alone.
    return r->get(obj, comp);
}

void Runner::cmd_expect_field(const Command& c) {
    GameObject* o = object(c, 0);
    if (!o) return;
    engine::ValueKind kind{};
    std::optional<engine::Value> seen = field_value(c, *o, 1, kind);
    if (!seen) return;
    // The script's value is converted to the field's own kind before comparing. If that cannot be
    // done, the script is at fault and not the game, so it is reported as a script error instead
    // of a failed expectation.
    auto want = engine::coerce(c.args[3].value, kind);
    if (!want)
        return script_error(c, c.args[2].text + " is " + a_kind(kind) + " field, not " + value_text(c.args[3].value));
    // Reals get a tolerance, all other kinds must be equal. std::get throws if a value does not
    // hold a float, so the reported kind must match what the getter returns.
    bool held = kind == engine::ValueKind::real ? near(std::get<float>(*seen), std::get<float>(*want)) : *seen == *want;
    if (held) return pass();
    fail(c, "saw " + value_text(*seen));
}

void Runner::cmd_expect_scene(const Command& c) {
    const std::string& name = c.args[0].text;
    if (world_->active_scene() == name) return pass();
    std::string seen = "saw " + world_->active_scene();
    // A name the build does not have could never become the active scene, so the message says so
    // and may suggest a similar name.
    if (!scenes_.by_name(name)) seen = with_near_miss(seen + " (the build has no scene " + name + ")", name, scene_names());
    fail(c, seen);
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
    // Arguments 1 to 4 are matched with red, green, blue and alpha in turn. Comparing stops at the
    // first mismatch, but the failure text lists all four.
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
    // Script numbers are doubles, so the count is widened rather than the argument cut: an
    // expected 2.5 fails instead of matching 2.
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

// Lines before the log's first() were forgotten (by the runner, or the game
// cleared its log): the cursor starts no earlier than the first line kept.
void Runner::cmd_expect_log(const Command& c) {
    const std::string& text = c.args[0].text;
    const engine::Log& log = world_->logbook();
    const auto& lines = log.lines();
    // The mark counts lines from the log's very beginning, forgotten ones included, and `from`
    // turns it into an index. With first() at 100 and 50 lines kept, a mark of 90 becomes 100 and
    // index 0, while 120 gives index 20. The upper limit, 150, means that nothing new has been
    // written.
    log_mark_ = std::clamp(log_mark_, log.first(), log.first() + lines.size());
    const std::size_t from = log_mark_ - log.first();
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].text == text) {
            // The mark moves just past the match, so successive expectations have to be met in
            // order, and expecting the same text twice needs two lines. A failed search does not
            // move it past any line.
            log_mark_ = log.first() + i + 1;
            last_log_ = lines[i];
            return pass();
        }
    std::string seen = !last_log_ ? "never written"
                                  : "not written after " + quote(last_log_->text) + " at " +
                                        stamp(last_log_->unscaled_time);
    // This second search serves only the message: it tells a line written too early from one not
    // found at all. It cannot turn the failure into a pass.
    for (std::size_t i = 0; i < from; ++i)
        if (lines[i].text == text) {
            seen += " (only before it, at " + stamp(lines[i].unscaled_time) + ")";
            break;
        }
    fail(c, seen);
}

void Runner::cmd_expect_no_log(const Command& c) {
    const std::string& text = c.args[0].text;
    const engine::Log& log = world_->logbook();
    const auto& lines = log.lines();
    // Covers only the lines since the last matched one, up to now. Passing does not advance the
    // mark, so a later expect-log still searches the same lines.
    log_mark_ = std::clamp(log_mark_, log.first(), log.first() + lines.size());
    for (std::size_t i = log_mark_ - log.first(); i < lines.size(); ++i)
        if (lines[i].text == text) return fail(c, "written at " + stamp(lines[i].unscaled_time));
    pass();
}

// ---- where things are ----

namespace {

std::string xyz_text(const glm::vec3& v) {
    return number_text(v.x + 0.0f) + " " + number_text(v.y + 0.0f) + " " + number_text(v.z + 0.0f);  // no -0
}

glm::vec3 xyz_args(const Command& c) {
    // Argument 0 names the object, so the three coordinates start at 1.
    return {static_cast<float>(c.args[1].number), static_cast<float>(c.args[2].number),
            static_cast<float>(c.args[3].number)};
}

// The angle between two rotations, in degrees (in double: small angles stay exact).
double degrees_between(const glm::quat& a, const glm::quat& b) {
    // For unit quaternions the conjugate is the inverse, so `d` is the turn that leads from a to
    // b. Both inputs must be normalised for the angle to be right.
    glm::dquat d = glm::conjugate(glm::dquat(a)) * glm::dquat(b);
    double v = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The vector length is the sine of half the angle and w its cosine. For a quarter turn both
    // are about 0.7071, atan2 gives 45 degrees, and doubling gives 90. A quaternion and its
    // negative are the same rotation, so the sign of w is dropped; otherwise that turn could also
    // read as 270.
    return glm::degrees(2.0 * std::atan2(v, std::fabs(d.w)));
}

}  // namespace

// Within 1e-4 on each axis (relative beyond 1).
void Runner::check_position(const Command& c, const glm::vec3& seen) {
    const glm::vec3 want = xyz_args(c);
    bool held = true;
    for (int i = 0; i < 3; ++i) held = held && near(seen[i], c.args[1 + static_cast<std::size_t>(i)].number, 1e-4);
    if (held) return pass();
    // The distance shown is the straight line between the points, whereas the test goes axis by
    // axis: 0.3 off on x and 0.4 on y reads as off by 0.5.
    fail(c, "saw " + xyz_text(seen) + " (off by " + number_text(glm::length(seen - want)) + ")");
}

// The same rotation within 1e-3 degrees, however its Euler angles are written.
void Runner::check_rotation(const Command& c, const glm::quat& seen) {
    // Comparing rotations instead of angles lets 0 270 0 match 0 -90 0.
    double off = degrees_between(engine::euler(xyz_args(c)), seen);
    if (off <= 1e-3) return pass();
    fail(c, "saw " + xyz_text(engine::euler_angles(seen)) + " (off by " + number_text(off) + " degrees)");
}

void Runner::cmd_expect_position(const Command& c) {
    if (GameObject* o = object(c, 0)) check_position(c, o->position());
}

void Runner::cmd_expect_rotation(const Command& c) {
    if (GameObject* o = object(c, 0)) check_rotation(c, o->rotation());
}

void Runner::cmd_expect_local_position(const Command& c) {
    if (GameObject* o = object(c, 0)) check_position(c, o->local_position());
}

void Runner::cmd_expect_local_rotation(const Command& c) {
    if (GameObject* o = object(c, 0)) check_rotation(c, o->local_rotation());
}

// ---- what things are ----

void Runner::cmd_expect_tag(const Command& c) {
    GameObject* o = object(c, 0);
    if (!o) return;
    if (o->compare_tag(c.args[1].text)) return pass();
    fail(c, "saw " + quote(o->tag()));
}

void Runner::cmd_expect_layer(const Command& c) {
    GameObject* o = object(c, 0);
    if (!o) return;
    const std::string& seen = world_->layers().name(o->layer());
    if (seen == c.args[1].text) return pass();
    // A layer without a name is reported by its number, such as "saw layer 9", since an empty
    // quoted name would tell the reader nothing.
    fail(c, "saw " + (seen.empty() ? "layer " + std::to_string(o->layer()) : quote(seen)));
}

void Runner::cmd_expect_enabled(const Command& c) {
    GameObject* o = object(c, 0);
    if (!o) return;
    engine::Component* comp = component(c, *o, 1);
    if (!comp) return;
    if (comp->enabled()) return pass();
    fail(c, "saw disabled");
}

void Runner::cmd_expect_disabled(const Command& c) {
    GameObject* o = object(c, 0);
    if (!o) return;
    engine::Component* comp = component(c, *o, 1);
    if (!comp) return;
    if (!comp->enabled()) return pass();
    fail(c, "saw enabled");
}

// ---- what became of them ----

namespace {

// Objects already told to go (at the end of this frame) count as gone.
std::vector<GameObject*> live(std::vector<GameObject*> found) {
    // The list was taken by value, so erasing from it leaves the caller's copy untouched.
    std::erase_if(found, [](const GameObject* o) { return o->doomed(); });
    return found;
}

}  // namespace

void Runner::cmd_expect_gone(const Command& c) {
    std::vector<GameObject*> found = live(objects_named(c.args[0].text));
    // Every object of that name must be gone, not just one. If three are left, the message gives
    // the path of the first "and 2 more".
    if (found.empty()) return pass();
    fail(c, "saw " + found.front()->path() + (found.size() > 1 ? " and " + std::to_string(found.size() - 1) + " more" : ""));
}

void Runner::cmd_expect_exists(const Command& c) {
    // One live object is enough, however many share the name.
    if (!live(objects_named(c.args[0].text)).empty()) return pass();
    fail(c, "saw none");
}

void Runner::cmd_expect_clip(const Command& c) {
    GameObject* o = object(c, 0);
    if (!o) return;
    auto* src = part<engine::AudioSource>(c, *o, "sound source");
    if (!src) return;
    // The play count is tested as well, so a source that has never played cannot pass, whatever
    // last_clip() returns for it.
    if (src->plays() > 0 && src->last_clip() == c.args[1].text) return pass();
    fail(c, src->plays() == 0 ? std::string("saw nothing played") : "saw " + quote(src->last_clip()));
}

}  // namespace app
