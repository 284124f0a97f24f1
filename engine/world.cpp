#include "engine/world.h"

#include <algorithm>

#include "engine/timers.h"
#include "engine/tween.h"

namespace engine {

// ---- class-wide resets ----

namespace {
std::vector<void (*)()>& resets() {
    static std::vector<void (*)()> r;
    return r;
}
}  // namespace

StaticReset::StaticReset(void (*fn)()) { resets().push_back(fn); }
void StaticReset::run_all() {
    for (auto fn : resets()) fn();
}

// ---- scene registry ----

void SceneRegistry::add(int index, std::string name, SceneBuilder build) {
    scenes_.push_back({index, std::move(name), std::move(build)});
}
const SceneEntry* SceneRegistry::by_name(std::string_view name) const {
    for (auto& s : scenes_)
        if (s.name == name) return &s;
    return nullptr;
}
const SceneEntry* SceneRegistry::by_index(int index) const {
    for (auto& s : scenes_)
        if (s.index == index) return &s;
    return nullptr;
}

// ---- world ----

World::World(WorldOptions options)
    : fps_(options.fps > 0 ? options.fps : 60.0f),
      step_(1.0f / fps_),
      scenes_(std::move(options.scenes)),
      random_(options.seed),
      tweens_(std::make_unique<Tweens>()),
      scheduler_(std::make_unique<Scheduler>(*this)) {
    StaticReset::run_all();
    arenas_.push_back(std::make_unique<Arena>(chunk_pool_));  // for what is made before the first load
    if (options.prefs_file.empty())
        prefs_ = std::make_unique<PrefStore>();
    else
        prefs_ = std::make_unique<PrefStore>(options.prefs_file, [this](const std::string& line, bool error) {
            if (error)
                log_error(line);
            else
                log(line);
        });
    physics_ = std::make_unique<Physics>(*this);
    tweens_->set_error_sink([this](const std::string& line) { log_error(line); });
}

World::~World() {
    // Tear down without life-cycle calls: the world itself is going away.
    scheduler_.reset();
    for (auto& o : objects_) {
        for (auto& c : o->components_) {
            c->destroyed_ = true;
            c->live_ = false;
        }
        o->destroyed_ = true;
    }
    updaters_.clear();
    late_updaters_.clear();
    pending_start_.clear();
    cameras_.clear();
    find_cache_.clear();
    objects_.clear();
    physics_.reset();
    arenas_.clear();
    chunk_pool_.trim();
}

template <class F>
void World::guarded_call(const char* what, F&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        log_error(std::string(what) + " threw: " + e.what());
    } catch (...) {
        log_error(std::string(what) + " threw an unknown exception");
    }
}

GameObject& World::make_object(std::string name, GameObject* parent, bool is_template) {
    Arena& a = arena();
    ObjectPtr made(a.make<GameObject>(*this, a, std::move(name)));
    objects_.push_back(std::move(made));
    GameObject& o = *objects_.back();
    o.serial_ = ++serial_;
    changed();
    o.template_ = is_template || (parent && parent->template_);
    if (parent) {
        o.parent_ = parent;
        parent->children_.push_back(&o);
    }
    if (building_ > 0 || (parent && parent->in_build_)) {
        // Created with the build (or the copy) it belongs to.
        o.in_build_ = true;
        if (building_ > 0) built_.push_back(&o);
    } else if (!o.template_) {
        o.active_in_scene_ = parent ? parent->active_in_scene_ : true;
    }
    return o;
}

GameObject& World::create(std::string name, GameObject* parent) { return make_object(std::move(name), parent, false); }
GameObject& World::create_template(std::string name, GameObject* parent) {
    return make_object(std::move(name), parent, true);
}

void World::build(const std::function<void()>& fn) {
    ++building_;
    try {
        fn();
    } catch (const std::exception& e) {
        log_error(std::string("building the scene threw: ") + e.what());
    } catch (...) {
        log_error("building the scene threw an unknown exception");
    }
    if (--building_ > 0) return;  // the outermost build creates everything
    // The lists are taken out while the awake calls run (which may build
    // again) and given back afterwards for their capacity.
    std::vector<GameObject*> made;
    made.swap(built_);  // the outermost build began with it empty
    if (made.empty()) return;
    // The roots of what was made: objects whose parent is not part of it.
    // Everything made since the build began is part of it, so a parent is
    // part of it when it is no older than the first object made.
    const std::uint64_t first_made = made.front()->serial_;
    std::vector<GameObject*> roots;
    roots.swap(build_roots_);
    for (GameObject* o : made) {
        if (!o->parent_ || o->parent_->serial_ < first_made) roots.push_back(o);
        o->in_build_ = false;
    }
    for (GameObject* o : roots) {
        if (o->destroyed_ || o->template_) continue;
        set_active_recursive(*o, o->parent_ ? o->parent_->active_in_scene_ : true);
    }
    made.clear();
    roots.clear();
    if (built_.empty()) built_.swap(made);
    if (build_roots_.empty()) build_roots_.swap(roots);
}

void World::register_component(Component& c) {
    changed();
    ++live_components_;
    const TypeInfo& t = c.type();
    if (t.has_update) updaters_.push_back(&c);
    if (t.has_late_update) late_updaters_.push_back(&c);
    if (&t == &Camera::static_type()) cameras_.push_back(static_cast<Camera*>(&c));
    GameObject& o = c.object();
    if (o.in_build_ || o.template_ || !o.active_in_scene_) return;
    if (!c.awoken_) {
        c.awoken_ = true;
        guarded(c, "awake", [&] { c.awake(); });
    }
    bring_up(c);
}

void World::queue_start(Component& c) {
    if (c.started_ || c.start_queued_) return;
    c.start_queued_ = true;
    pending_start_.push_back(&c);
}

void World::bring_up(Component& c) {
    if (c.live_ || c.destroyed_ || !c.enabled_ || !c.object_->active_in_scene_) return;
    c.live_ = true;
    queue_start(c);
    guarded(c, "on_enable", [&] { c.on_enable(); });
}

void World::bring_down(Component& c) {
    if (!c.live_) return;
    c.live_ = false;
    guarded(c, "on_disable", [&] { c.on_disable(); });
}

void World::set_active_recursive(GameObject& obj, bool parent_active) {
    if (obj.in_build_ || obj.template_ || obj.destroyed_) return;
    bool now = parent_active && obj.active_self_;
    if (now == obj.active_in_scene_) return;
    obj.active_in_scene_ = now;
    changed();
    if (now)
        activate(obj);
    else
        deactivate(obj);
}

// The calls below may add components (an index loop reaches them too; those
// added to an active object were created already) and re-parent children
// (a copy of the list is walked, each checked to still be a child).
void World::activate(GameObject& obj) {
    for (std::size_t i = 0; i < obj.components_.size(); ++i) {
        Component* c = obj.components_[i].get();
        if (c->destroyed_ || !obj.active_in_scene_) continue;
        if (!c->awoken_) {
            c->awoken_ = true;
            guarded(*c, "awake", [&] { c->awake(); });
        }
        bring_up(*c);
    }
    if (obj.children_.empty()) return;
    std::vector<GameObject*> kids = obj.children_;
    for (GameObject* k : kids)
        if (k->parent_ == &obj) set_active_recursive(*k, obj.active_in_scene_);
}

void World::deactivate(GameObject& obj) {
    for (std::size_t i = 0; i < obj.components_.size(); ++i) {
        Component* c = obj.components_[i].get();
        if (c->destroyed_) continue;
        bring_down(*c);
        scheduler_->stop_all(*c);
    }
    if (obj.children_.empty()) return;
    std::vector<GameObject*> kids = obj.children_;
    for (GameObject* k : kids)
        if (k->parent_ == &obj) set_active_recursive(*k, obj.active_in_scene_);
}

void World::enable_component(Component& c) {
    if (!c.awoken_) {
        c.awoken_ = true;
        guarded(c, "awake", [&] { c.awake(); });
    }
    bring_up(c);
}

void World::disable_component(Component& c) { bring_down(c); }

// ---- copies ----

GameObject& World::copy_tree(const GameObject& src, GameObject* parent, CloneContext& ctx, CopyMap& map) {
    GameObject& dst = make_object(src.name_, parent, false);
    dst.in_build_ = true;  // created when the whole copy exists
    dst.active_in_scene_ = false;
    dst.tag_ = src.tag_;
    dst.layer_ = src.layer_;
    dst.active_self_ = src.active_self_;
    dst.set_local_position(src.local_position());
    dst.set_local_rotation(src.local_rotation());
    dst.set_local_scale(src.local_scale());
    // Only what has a token can be the target of a handle.
    if (src.life_) map[src.life_.get()] = {&dst, nullptr};
    for (auto& c : src.components_) {
        if (c->destroyed_) continue;
        CloneContext* outer = CloneContext::current();
        CloneContext::current() = &ctx;
        ComponentPtr copy = c->clone(dst);
        CloneContext::current() = outer;
        Component& ref = *copy;
        dst.attach(std::move(copy));
        if (c->life_) map[c->life_.get()] = {&dst, &ref};
    }
    for (GameObject* child : std::vector<GameObject*>(src.children_))
        if (!child->destroyed_) copy_tree(*child, &dst, ctx, map);
    return dst;
}

GameObject& World::copy_of(const GameObject& original, GameObject* parent) {
    CloneContext ctx;
    CopyMap map;
    GameObject& root = copy_tree(original, parent, ctx, map);
    root.name_ += clone_suffix;
    // References into the copied tree now point at the copies; the others
    // (and those to things already gone) stay as they are.
    for (RefBase* r : ctx.refs)
        if (r->alive())
            if (auto it = map.find(r->raw_life()); it != map.end()) {
                const CopyTarget& t = it->second;
                r->retarget(t.component ? t.component->life() : t.object->life());
            }
    return root;
}

void World::finish_copy(GameObject& root) {
    // Inside a build, the copy is part of what the build made and is created
    // with the rest when the outermost build ends.
    if (building_ > 0) return;
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->in_build_ = false;
        for (GameObject* k : o->children_) stack.push_back(k);
    }
    if (root.template_) return;
    set_active_recursive(root, root.parent_ ? root.parent_->active_in_scene_ : true);
}

GameObject& World::instantiate(const GameObject& original, GameObject* parent) {
    GameObject& root = copy_of(original, parent);
    finish_copy(root);
    return root;
}

GameObject& World::instantiate(const GameObject& original, const glm::vec3& position, const glm::quat& rotation) {
    GameObject& root = copy_of(original, nullptr);
    root.set_local_position(position);
    root.set_local_rotation(rotation);
    finish_copy(root);
    return root;
}

// ---- destruction ----

void World::destroy(GameObject& obj) {
    if (obj.destroyed_ || obj.doomed_) return;
    obj.doomed_ = true;
    doomed_.push_back(&obj);
    destroy_pending_ = true;
}

void World::destroy(GameObject& obj, double delay) {
    if (delay <= 0.0)
        destroy(obj);
    else
        scheduler_->destroy_later(obj, delay);
}

void World::destroy(Component& c) {
    if (c.destroyed_ || c.doomed_) return;
    c.doomed_ = true;
    pending_destroy_components_.push_back(&c);
    destroy_pending_ = true;
}

void World::keep_across_loads(GameObject& obj) {
    GameObject* root = &obj;
    while (root->parent_) root = root->parent_;
    if (root->kept_ || root->destroyed_) return;
    root->kept_ = true;
    ++kept_objects_;
}

void World::destroy_now(GameObject& obj) {
    if (obj.destroyed_) return;
    std::vector<GameObject*> order;  // parents first, children in order
    order.swap(subtree_);
    bool calls = false;
    auto subtree = [&] {
        order.assign(1, &obj);
        calls = false;
        for (std::size_t i = 0; i < order.size(); ++i) {
            calls = calls || order[i]->teardown_calls_;
            for (GameObject* k : order[i]->children_) order.push_back(k);
        }
    };
    subtree();
    changed();
    if (calls) {
        end_unended();  // the calls could look at them
        const std::uint64_t made_before = serial_;
        // Index loops: the calls may add components, which go with the rest.
        // Objects whose components have nothing to hear are left to the last pass.
        for (GameObject* o : order) {
            o->active_in_scene_ = false;
            if (!o->teardown_calls_) continue;
            for (std::size_t i = 0; i < o->components_.size(); ++i) {
                Component* c = o->components_[i].get();
                if (c->destroyed_) continue;
                bring_down(*c);
                scheduler_->stop_all(*c);
            }
        }
        for (GameObject* o : order) {
            if (!o->teardown_calls_) continue;
            for (std::size_t i = 0; i < o->components_.size(); ++i) {
                Component* c = o->components_[i].get();
                if (!c->destroyed_ && c->awoken_) guarded(*c, "on_destroy", [&] { c->on_destroy(); });
            }
        }
        // Whatever those calls made under the subtree goes with it.
        if (serial_ != made_before) subtree();
    }
    // Objects whose components hear nothing of their end end now, their
    // components at the sweep, in the pass that frees them (or before any
    // later call that could look at them).
    for (GameObject* o : order) {
        if (o->teardown_calls_)
            end_object(*o);
        else
            end_object_only(*o);
    }
    if (obj.parent_) {
        auto& sib = obj.parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &obj), sib.end());
        obj.parent_ = nullptr;
    }
    order.clear();
    subtree_.swap(order);
    dead_ = true;
    changed();
}

void World::end_object(GameObject& o) {
    for (auto& c : o.components_) {
        if (c->destroyed_) continue;
        end_component(*c);
        --live_components_;
    }
    mark_ended(o);
}

void World::mark_ended(GameObject& o) {
    o.active_in_scene_ = false;
    o.destroyed_ = true;
    if (o.teardown_calls_) --teardown_objects_;
    if (o.kept_) --kept_objects_;
    o.end_life();
}

void World::end_component(Component& c) {
    c.live_ = false;
    scheduler_->forget(c);
    c.destroyed_ = true;
    c.end_life();
}

void World::end_object_only(GameObject& o) {
    std::size_t live = o.components_.size();
    if (o.trim_)
        live = static_cast<std::size_t>(
            std::count_if(o.components_.begin(), o.components_.end(), [](auto& c) { return !c->destroyed_; }));
    if (live > 0) {
        live_components_ -= live;
        o.components_unended_ = true;
        unended_.push_back(&o);
    }
    mark_ended(o);
}

void World::end_unended() {
    for (GameObject* o : unended_) {
        for (auto& c : o->components_)
            if (!c->destroyed_) end_component(*c);
        o->components_unended_ = false;
    }
    unended_.clear();
}

// The unload of a scene in which nothing hears its end (no live object has
// a component that overrides on_disable or on_destroy): what destroying
// every root that is not kept would do, in fewer passes.  With nothing kept,
// the objects end and are freed in one pass, in creation order; otherwise
// those not kept end in one pass and the sweep that follows frees them.
void World::unload_quietly() {
    changed();
    if (kept_objects_ == 0) {
        clear_component_lists();
        for (auto& o : objects_) {
            for (auto& c : o->components_)
                if (!c->destroyed_) end_component(*c);
            if (!o->destroyed_) mark_ended(*o);
            o.reset();
        }
        objects_.clear();
        unended_.clear();
        live_components_ = 0;
        return;
    }
    for (auto& o : objects_) {
        if (o->destroyed_) continue;
        const GameObject* root = o.get();
        while (root->parent_) root = root->parent_;
        if (!root->kept_) end_object_only(*o);
    }
    dead_ = true;
}

void World::destroy_component_now(Component& c) {
    if (c.destroyed_) return;
    bring_down(c);
    if (c.awoken_ && !c.destroyed_) guarded(c, "on_destroy", [&] { c.on_destroy(); });
    if (c.destroyed_) return;
    c.live_ = false;
    scheduler_->forget(c);
    c.destroyed_ = true;
    c.end_life();
    --live_components_;
    c.object_->trim_ = true;
    dead_ = true;
    changed();
}

void World::run_destruction() {
    // Destruction may destroy more (an on_destroy that destroys): repeat.
    while (destroy_pending_) {
        destroy_pending_ = false;
        std::vector<Component*> comps;
        comps.swap(pending_destroy_components_);
        if (!comps.empty()) end_unended();  // the calls could look at them
        for (Component* c : comps) destroy_component_now(*c);
        std::vector<GameObject*> doomed;
        doomed.swap(doomed_);
        for (GameObject* o : doomed) destroy_now(*o);
        doomed.clear();
        if (doomed_.empty()) doomed_.swap(doomed);  // kept for its capacity
    }
    if (!dead_) return;
    dead_ = false;
    changed();
    sweep_destroyed();
    if (loading_ == 0) release_spent_arenas();  // a load releases them once its scene is built
}

void World::clear_component_lists() {
    updaters_.clear();
    late_updaters_.clear();
    pending_start_.clear();
    cameras_.clear();
}

void World::sweep_destroyed() {
    // The lists first: they are read while what they point at still exists.
    // When no component is left (a scene unloaded whole), they are dropped
    // without a look.
    auto dead = [](Component* c) { return c->destroyed_; };
    if (live_components_ == 0) {
        clear_component_lists();
    } else {
        end_unended();
        std::erase_if(updaters_, dead);
        std::erase_if(late_updaters_, dead);
        std::erase_if(pending_start_, dead);
        std::erase_if(cameras_, [](Camera* c) { return c->destroyed(); });
    }
    // Then one pass over the objects: the destroyed ones end (their
    // components with them) and the others close up, dropping components
    // destroyed alone.
    std::size_t at = 0;
    for (auto& o : objects_) {
        if (o->destroyed_) {
            if (o->components_unended_)
                for (auto& c : o->components_)
                    if (!c->destroyed_) end_component(*c);
            o.reset();
            continue;
        }
        if (o->trim_) {
            std::erase_if(o->components_, [](auto& c) { return c->destroyed_; });
            o->trim_ = false;
        }
        objects_[at++] = std::move(o);
    }
    objects_.resize(at);
    unended_.clear();
}

void World::release_spent_arenas() {
    const std::size_t before = arenas_.size();
    std::erase_if(arenas_, [](auto& a) { return a->retired() && a->live() == 0; });
    // Only a load keeps the chunks, for the load after it; an arena released
    // between loads (the last thing kept from it gone) returns them.
    if (arenas_.size() != before && loading_ == 0) chunk_pool_.trim();
}

std::vector<GameObject*> World::objects() const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->destroyed_ && !o->template_) out.push_back(o.get());
    return out;
}

std::vector<GameObject*> World::roots() const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->destroyed_ && !o->template_ && !o->parent_) out.push_back(o.get());
    return out;
}

// ---- frames ----

namespace {
// Destroyed this frame, itself or through a parent.
bool doomed_with_parents(const GameObject& o) {
    for (const GameObject* p = &o; p; p = p->parent())
        if (p->doomed()) return true;
    return false;
}
}  // namespace

void World::run_starts() {
    // Starts made now are for the components queued before this step; those
    // queued meanwhile (enabled by a start call) start at the next frame.
    starting_.swap(pending_start_);
    for (std::size_t i = 0; i < starting_.size(); ++i) {
        Component* c = starting_[i];
        c->start_queued_ = false;
        if (c->destroyed_ || c->started_) continue;
        // A component hidden or disabled again before its start is queued
        // anew by bring_up when it comes back.
        if (c->live_ && !c->doomed_ && !doomed_with_parents(c->object())) {
            c->started_ = true;
            guarded(*c, "start", [&] { c->start(); });
        }
    }
    starting_.clear();
}

namespace {
// Earliest due first, then posting order.
bool later(const auto& a, const auto& b) { return a.due != b.due ? a.due > b.due : a.order > b.order; }
}  // namespace

void World::drain_posted() {
    {
        std::lock_guard<std::mutex> lock(posted_mutex_);
        while (!delayed_posts_.empty() && delayed_posts_.front().due <= unscaled_) {
            std::pop_heap(delayed_posts_.begin(), delayed_posts_.end(), later<Delayed, Delayed>);
            posted_.push_back(std::move(delayed_posts_.back().fn));
            delayed_posts_.pop_back();
        }
        if (posted_.empty()) return;
        draining_.swap(posted_);
    }
    for (auto& fn : draining_) guarded_call("main-loop callback", fn);
    draining_.clear();
}

void World::frame() {
    in_frame_ = true;
    delta_ = step_ * time_scale_;
    time_ += static_cast<double>(delta_);
    unscaled_ += static_cast<double>(step_);
    ++frame_;

    run_starts();

    scheduler_->begin_drain();
    drain_posted();
    scheduler_->end_drain();

    physics_->step(delta_);

    for (std::size_t i = 0, n = updaters_.size(); i < n; ++i) {
        Component* c = updaters_[i];
        if (c->live_ && c->started_) guarded(*c, "update", [c] { c->update(); });
    }
    tweens_->step(delta_);

    scheduler_->run_due(time_);

    for (std::size_t i = 0, n = late_updaters_.size(); i < n; ++i) {
        Component* c = late_updaters_[i];
        if (c->live_ && c->started_) guarded(*c, "late_update", [c] { c->late_update(); });
    }
    touch_.end_frame();

    run_destruction();

    if (requested_scene_) {
        std::size_t at = *requested_scene_;
        requested_scene_.reset();
        if (at < scenes_.all().size()) perform_scene_load(scenes_.all()[at]);
    }
    in_frame_ = false;
}

void World::run_frames(std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) frame();
}

void World::run_seconds(double seconds) {
    auto n = static_cast<std::uint64_t>(std::llround(seconds * static_cast<double>(fps_)));
    run_frames(n);
}

void World::post(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(posted_mutex_);
    posted_.push_back(std::move(fn));
}

void World::post_after(double delay, std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(posted_mutex_);
    // Due in the frame whose unscaled time first reaches now + delay; a small
    // slack keeps sums of fixed steps from missing their frame.
    double due = unscaled_ + (delay > 0.0 ? delay : 0.0) - 1e-9;
    delayed_posts_.push_back({due, delayed_order_++, std::move(fn)});
    std::push_heap(delayed_posts_.begin(), delayed_posts_.end(), later<Delayed, Delayed>);
}

std::size_t World::posted_count() const {
    std::lock_guard<std::mutex> lock(posted_mutex_);
    return posted_.size() + delayed_posts_.size();
}

// ---- scenes ----

bool World::request_scene(const SceneEntry* s, const std::string& what) {
    if (!s) {
        log_error(what + "; nothing loaded");
        return false;
    }
    requested_scene_ = static_cast<std::size_t>(s - scenes_.all().data());
    return true;
}

bool World::load_scene(std::string_view name) {
    return request_scene(scenes_.by_name(name), "scene \"" + std::string(name) + "\" is not in the build");
}

bool World::load_scene(int build_index) {
    return request_scene(scenes_.by_index(build_index), "no scene has build index " + std::to_string(build_index));
}

bool World::load_scene_now(std::string_view name) {
    if (in_frame_ || building_ > 0 || loading_ > 0) return load_scene(name);
    const SceneEntry* s = scenes_.by_name(name);
    if (!s) return request_scene(nullptr, "scene \"" + std::string(name) + "\" is not in the build");
    perform_scene_load(*s);
    return true;
}

bool World::load_scene_now(int build_index) {
    if (in_frame_ || building_ > 0 || loading_ > 0) return load_scene(build_index);
    const SceneEntry* s = scenes_.by_index(build_index);
    if (!s) return request_scene(nullptr, "no scene has build index " + std::to_string(build_index));
    perform_scene_load(*s);
    return true;
}

void World::perform_scene_load(const SceneEntry& entry) {
    SceneEntry scene = entry;  // the registry may grow while the scene builds
    ++loading_;
    // From here on, what is made belongs to the new scene, in an arena of its
    // own made from the spare chunks of an earlier one.  The arena before
    // goes as a whole once the new scene exists (so that no object of the
    // new scene takes the place of one of the scene just gone), or when the
    // last thing kept from it goes.
    arenas_.back()->retire();
    arenas_.push_back(std::make_unique<Arena>(chunk_pool_));
    if (teardown_objects_ == 0 && !destroy_pending_)
        unload_quietly();
    else
        for (auto& o : objects_)
            if (!o->parent_ && !o->kept_ && !o->destroyed_) destroy(*o);
    run_destruction();
    scene_name_ = scene.name;
    scene_index_ = scene.index;
    ++scene_loads_;
    build([&] { scene.build(*this); });
    chunk_pool_.trim();  // what the new scene did not take
    release_spent_arenas();  // its chunks wait in the pool for the next load
    if (scene_listener_) guarded_call("the scene-loaded listener", [&] { scene_listener_(scene_name_); });
    --loading_;
}

// ---- app life-cycle ----

namespace {
template <class F>
void for_live_components(World& w, const std::vector<GameObject*>& objs, const char* what, F&& f) {
    std::vector<Component*> comps;
    for (GameObject* o : objs)
        if (o->active_in_scene())
            for (auto& c : o->components())
                if (!c->destroyed() && c->enabled()) comps.push_back(c.get());
    for (Component* c : comps)
        if (!c->destroyed()) w.guarded(*c, what, [&] { f(*c); });
}
}  // namespace

void World::app_pause(bool paused) {
    for_live_components(*this, objects(), "on_app_pause", [&](Component& c) { c.on_app_pause(paused); });
}

void World::app_focus(bool focused) {
    for_live_components(*this, objects(), "on_app_focus", [&](Component& c) { c.on_app_focus(focused); });
}

void World::app_quit() {
    for_live_components(*this, objects(), "on_app_quit", [&](Component& c) { c.on_app_quit(); });
    prefs_->flush();
    device_.quit_requested = true;
}

// ---- services ----

void World::log(std::string line) { log_.write(std::move(line), false, unscaled_, time_, frame_); }
void World::log_error(std::string line) { log_.write(std::move(line), true, unscaled_, time_, frame_); }

void World::report_exception(Component& c, const char* what, const char* message) {
    log_error(c.object().path() + ": " + c.type().name + " failed in " + what + ": " + message);
}

Camera* World::main_camera() const {
    // Cameras are few: the world keeps them in the order they were added.
    for (Camera* cam : cameras_)
        if (cam->enabled() && !cam->destroyed() && cam->object().active_in_scene() && !cam->object().is_template() &&
            cam->object().compare_tag("MainCamera"))
            return cam;
    return nullptr;
}

void World::open_link(const std::string& url) {
    device_.open_link(url);
    log("open link " + url);
}

}  // namespace engine
