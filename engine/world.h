#pragma once
// The world: every scene object, the frame loop, time, delayed calls, timed
// sequences, scene loading and the platform services the game uses.
//
// One frame, in this order:
//   1. advance time (frame time = fixed step x time scale)
//   2. start calls for components not yet started
//   3. platform callbacks posted to the main-loop queue, one at a time, each
//      to completion (those posted meanwhile wait for the next frame)
//   4. physics step with trigger and contact events
//   5. frame steps, then tweens
//   6. due delayed calls and resumed timed sequences, in due order (ties in
//      scheduling order; those scheduled meanwhile wait for the next frame)
//   7. late frame steps
//   8. destruction of what was destroyed
//   9. a requested scene load (the last request of the frame wins)
//
// Where engines could differ, this one chooses:
//   - A copy's name is the original's name + " (Clone)" (World::clone_suffix);
//     its children keep their names.  A copy keeps the original's own active
//     flags and enabled flags; destroyed parts of the original are left out.
//     Weak handles copied with it that point into the copied tree point at
//     the copies; the others (and empty ones) are kept as they are.
//   - Creation of an object runs, per component in the order they were added,
//     awake then on_enable; parents before children.  An object made inside
//     build() or as a copy is created only when the whole build or copy
//     exists, so references set inside a build are in place for every awake.
//     Templates never get any life-cycle call.
//   - start runs at step 2 of the first frame that begins with the component
//     enabled on an active object; a component enabled during a frame starts
//     at the next one.  An object destroyed in the frame it was created (or
//     before its first frame), itself or through a parent, gets no start.
//   - Frame steps and late frame steps run in the order the components were
//     added to the world.  A component added during a frame step gets its
//     first frame step in the next frame (after its start).
//   - on_enable and on_disable always come in pairs: on_disable only follows
//     a delivered on_enable (disabling, hiding the object or destroying it).
//   - Destruction (step 8) of an object and its children: first on_disable
//     for every live component of the subtree, parents first, then on_destroy
//     for every component that was ever created, parents first; weak handles
//     into the subtree read empty once all of those calls have run.
//     Destruction that destroys more is handled in the same step.  A
//     component destroyed alone gets on_disable then on_destroy.
//     destroy(obj, s) is a due entry of step 6; the object goes at step 8.
//   - Game time is the sum of frame times, unscaled time the sum of fixed
//     steps; a time scale below 0 counts as 0.
//   - The main-loop queue is drained at step 3; a delayed call or a timed
//     sequence's wait scheduled by a posted callback runs in the next frame at
//     the earliest, even when due already.  post() may be called from any
//     thread.
//   - Delayed calls scheduled at steps 2, 4 and 5 (start calls, physics
//     events, frame steps) or between frames run at step 6 of the same frame
//     when already due; those scheduled at step 6 (by a due call or a
//     sequence) wait for the next frame.  A repeating call is rescheduled
//     before it runs, from its previous due time, so it may cancel itself; at
//     most one run of a repeating call per frame.  A delay below 0 counts as
//     0; a repeat interval below 0.00001 s counts as 0.00001 s.
//   - Delayed calls keep running while their component is disabled or its
//     object hidden; timed sequences end when their object stops being
//     active, but not when only their component is disabled.  Starting a
//     sequence on a hidden object runs nothing and returns 0.
//   - A requested scene load that names no scene writes an error line and
//     leaves an earlier valid request of the frame in place.  load_scene_now
//     called during a frame, a build or a load acts as load_scene (a request
//     for the end of the frame).  A load requested while a scene builds
//     happens at the end of the next frame.
//   - keep_across_loads keeps the object's whole root tree.
//   - Each scene has an arena: what is made while the scene is the active
//     one (its build, objects and copies made at run time) comes from it;
//     components come from their object's arena.  A load retires the arena
//     of the scene before, and a retired arena is released as a whole once
//     nothing made in it is left: at once when nothing was kept, otherwise
//     when the last kept object (and all else made in it) is destroyed.
//     Weak handles never point into an arena, so they outlive it.
//   - find_first / find_all see every live component on an active object,
//     disabled ones included, in object creation order.  The main camera is
//     the first enabled Camera (in the order added) on an active object
//     tagged "MainCamera".
//   - App pause/focus/quit calls reach enabled components of active objects,
//     in creation order; quitting then flushes the preference store.
//   - An exception escaping a component's hook, a by-name call, a timed
//     sequence, a posted callback, a tween's completion call or a scene
//     builder becomes one error line; the frame goes on.  For components the
//     line is "<object path>: <Component> failed in <hook>: <message>".
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/animation.h"
#include "engine/audio.h"
#include "engine/camera.h"
#include "engine/component.h"
#include "engine/device.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/render.h"
#include "engine/ui.h"

namespace engine {

class Scheduler;
class Tweens;

// Class-wide values of the game that must start afresh in a new world (for
// tests in one process): register a reset at namespace scope,
//   static engine::StaticReset reset_flag{[] { Item::ItemPicked = false; }};
struct StaticReset {
    explicit StaticReset(void (*fn)());
    static void run_all();
};

using SceneBuilder = std::function<void(World&)>;

struct SceneEntry {
    int index;
    std::string name;
    SceneBuilder build;
};

class SceneRegistry {
public:
    void add(int index, std::string name, SceneBuilder build);
    const SceneEntry* by_name(std::string_view name) const;
    const SceneEntry* by_index(int index) const;
    const std::vector<SceneEntry>& all() const { return scenes_; }

private:
    std::vector<SceneEntry> scenes_;
};

struct WorldOptions {
    float fps = 60.0f;
    std::uint32_t seed = 0;
    std::filesystem::path prefs_file;  // empty: a store in memory only
    SceneRegistry scenes;
};

class World {
public:
    explicit World(WorldOptions options = {});
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World();

    // ---- objects ----
    // A new scene object (active), under `parent` if given.  Components added
    // to it are created and enabled at once, unless inside build().
    GameObject& create(std::string name, GameObject* parent = nullptr);
    // A template: kept with the scene but never active in it; only copied.
    GameObject& create_template(std::string name, GameObject* parent = nullptr);
    // Runs `fn`, which creates objects, then creates and enables all of them
    // together, in creation order (so that references set between them are in
    // place before any awake call).  Scene loads build this way.
    void build(const std::function<void()>& fn);
    // Copies of a template (or of any object) with their components and field
    // values; references inside the copied tree point at the copies.  The
    // copy's name is the original's name + " (Clone)".
    GameObject& instantiate(const GameObject& original, const glm::vec3& position, const glm::quat& rotation);
    GameObject& instantiate(const GameObject& original, GameObject* parent);  // keeps the local pose
    static constexpr const char* clone_suffix = " (Clone)";

    // Destroyed at the end of this frame (children with it), or after a delay
    // in game seconds.
    void destroy(GameObject& obj);
    void destroy(GameObject& obj, double delay);
    void destroy(Component& c);
    void keep_across_loads(GameObject& obj);

    // The first live component of a type on an active object, in creation
    // order; every one.  Results are kept between changes of the scene (an
    // object or component made, destroyed, shown or hidden), so asking every
    // frame costs nothing while the scene stays as it is.
    template <class T>
    T* find_first() const {
        const std::vector<void*>& hits = find_cached<T>();
        return hits.empty() ? nullptr : static_cast<T*>(hits.front());
    }
    template <class T>
    std::vector<T*> find_all() const {
        const std::vector<void*>& hits = find_cached<T>();
        std::vector<T*> out;
        out.reserve(hits.size());
        for (void* h : hits) out.push_back(static_cast<T*>(h));
        return out;
    }
    // Every scene object (not templates), in creation order.
    std::vector<GameObject*> objects() const;
    std::vector<GameObject*> roots() const;
    std::size_t object_count() const { return objects_.size(); }
    // The scene's arena and the retired ones that kept objects still hold.
    std::size_t arena_count() const { return arenas_.size(); }

    // ---- frames and time ----
    void frame();
    void run_frames(std::uint64_t n);
    void run_seconds(double seconds);  // round(seconds x fps) frames
    double time() const { return time_; }
    float delta_time() const { return delta_; }
    double unscaled_time() const { return unscaled_; }
    float time_scale() const { return time_scale_; }
    void set_time_scale(float s) { time_scale_ = s < 0.0f ? 0.0f : s; }
    float fixed_step() const { return step_; }
    float fps() const { return fps_; }
    std::uint64_t frame_count() const { return frame_; }
    // The main-loop queue on which platform services post their callbacks
    // (from any thread); drained at step 3 of the next frame.
    void post(std::function<void()> fn);
    // The same after `delay` seconds of unscaled time (main thread only): a
    // platform's answer that takes a while, and still arrives while the game
    // is paused.  Due callbacks join the queue at step 3 in due order (ties
    // in posting order); a delay of 0 or less means the next frame.
    void post_after(double delay, std::function<void()> fn);
    std::size_t posted_count() const;  // waiting callbacks, delayed ones included
    bool in_frame() const { return in_frame_; }

    // ---- scenes ----
    SceneRegistry& scenes() { return scenes_; }
    // Requests a load at the end of this frame; false and an error line when unknown.
    bool load_scene(std::string_view name);
    bool load_scene(int build_index);
    // Loads at once (the runner's first scene, tests); during a frame, a
    // build or a load, the same as load_scene.
    bool load_scene_now(std::string_view name);
    bool load_scene_now(int build_index);
    const std::string& active_scene() const { return scene_name_; }
    int active_scene_index() const { return scene_index_; }
    std::uint64_t scene_loads() const { return scene_loads_; }
    using SceneListener = std::function<void(const std::string& name)>;
    void on_scene_loaded(SceneListener l) { scene_listener_ = std::move(l); }

    // ---- app life-cycle ----
    void app_pause(bool paused);
    void app_focus(bool focused);
    // Quitting calls, then a flush of the preference store.
    void app_quit();

    // ---- services ----
    void log(std::string line);
    void log_error(std::string line);
    Log& logbook() { return log_; }
    PrefStore& prefs() { return *prefs_; }
    Physics& physics() { return *physics_; }
    // Objects whose pose or parent was written since the physics last took
    // them (each once; an object destroyed before is left as nullptr).
    std::size_t note_moved(GameObject& o) {
        moved_objects_.push_back(&o);
        return moved_objects_.size() - 1;
    }
    void forget_moved(std::size_t at) { moved_objects_[at] = nullptr; }
    // Swaps the list out for `into` (emptied first).
    void take_moved(std::vector<GameObject*>& into) {
        into.clear();
        into.swap(moved_objects_);
    }
    const Layers& layers() const { return layers_; }
    RenderSettings& render() { return render_; }
    Listener& listener() { return listener_; }
    Device& device() { return device_; }
    Random& random() { return random_; }
    TouchControls& touch() { return touch_; }
    Screen& screen() { return screen_; }
    Tweens& tweens() { return *tweens_; }
    Scheduler& scheduler() { return *scheduler_; }
    Camera* main_camera() const;
    // Opens nothing: the link is recorded on the device and logged.
    void open_link(const std::string& url);

    // One service of type T for this world, made on first use as T(World&)
    // (the platform stand-ins: ad SDKs, analytics and the like).  Services
    // outlive every scene object and go with the world.
    template <class T>
    T& service() {
        std::shared_ptr<void>& slot = services_[std::type_index(typeid(T))];
        if (!slot) slot = std::make_shared<T>(*this);
        return *static_cast<T*>(slot.get());
    }

    // Runs `fn` (an engine call into a component); an exception becomes an
    // error line naming the object, the component and the message.
    template <class F>
    void guarded(Component& c, const char* what, F&& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            report_exception(c, what, e.what());
        } catch (...) {
            report_exception(c, what, "unknown exception");
        }
    }
    void report_exception(Component& c, const char* what, const char* message);

private:
    friend class GameObject;
    friend class Component;
    friend class Scheduler;

    GameObject& make_object(std::string name, GameObject* parent, bool is_template);
    void register_component(Component& c);
    void activate(GameObject& obj);  // its subtree became active in the scene
    void deactivate(GameObject& obj);
    void enable_component(Component& c);
    void disable_component(Component& c);
    // on_enable / on_disable at the edges of "enabled on an active object".
    void bring_up(Component& c);
    void bring_down(Component& c);
    void queue_start(Component& c);
    void set_active_recursive(GameObject& obj, bool parent_active);
    void destroy_now(GameObject& obj);
    void end_object(GameObject& obj);  // marked destroyed, handles read empty, calls and sequences gone
    void end_component(Component& c);
    void end_object_only(GameObject& obj);  // its components wait in unended_
    void mark_ended(GameObject& obj);
    void end_unended();
    void unload_quietly();
    void clear_component_lists();
    void sweep_destroyed();
    Arena& arena() { return *arenas_.back(); }
    void release_spent_arenas();
    void destroy_component_now(Component& c);
    void run_starts();
    void run_destruction();
    void drain_posted();
    void perform_scene_load(const SceneEntry& scene);
    bool request_scene(const SceneEntry* s, const std::string& what);
    // What a token of the original stands for in the copy.
    struct CopyTarget {
        GameObject* object;
        Component* component;  // null: the object itself
    };
    using CopyMap = std::unordered_map<const Life*, CopyTarget>;
    GameObject& copy_tree(const GameObject& src, GameObject* parent, CloneContext& ctx, CopyMap& map);
    GameObject& copy_of(const GameObject& original, GameObject* parent);
    void finish_copy(GameObject& root);
    template <class F>
    void guarded_call(const char* what, F&& fn);
    void changed() { ++version_; }  // the answers of find_first / find_all may differ now

    struct FindCache {
        std::uint64_t version = ~std::uint64_t{0};
        std::vector<void*> hits;  // each a T* of the query's T
    };
    template <class T>
    const std::vector<void*>& find_cached() const {
        FindCache& fc = find_cache_[std::type_index(typeid(T))];
        if (fc.version != version_) {
            fc.hits.clear();
            for (auto& o : objects_)
                if (o->active_in_scene_ && !o->destroyed_)
                    for (auto& c : o->components_)
                        if (!c->destroyed_)
                            if (T* t = dynamic_cast<T*>(c.get())) fc.hits.push_back(t);
            fc.version = version_;
        }
        return fc.hits;
    }

    float fps_;
    float step_;
    float time_scale_ = 1.0f;
    float delta_ = 0.0f;
    double time_ = 0.0;
    double unscaled_ = 0.0;
    std::uint64_t frame_ = 0;
    std::uint64_t serial_ = 0;
    bool in_frame_ = false;
    int loading_ = 0;
    std::uint64_t version_ = 0;
    mutable std::unordered_map<std::type_index, FindCache> find_cache_;

    // Declared before the objects so that they go after them.
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;

    // The scene's arena is the last; before it, retired ones that still hold
    // something (kept objects).  Declared before the objects they hold.
    ChunkPool chunk_pool_;
    std::vector<std::unique_ptr<Arena>> arenas_;
    std::vector<GameObject*> moved_objects_;  // see note_moved
    std::vector<ObjectPtr> objects_;  // creation order
    std::vector<Component*> updaters_;
    std::vector<Component*> late_updaters_;
    std::vector<Component*> pending_start_;
    std::vector<Component*> starting_;  // the list being started (kept for its buffer)
    std::vector<Component*> pending_destroy_components_;
    std::vector<GameObject*> doomed_;
    std::vector<Camera*> cameras_;
    bool destroy_pending_ = false;
    bool dead_ = false;  // something was destroyed: sweep the lists
    std::vector<GameObject*> subtree_;  // destroy_now's buffer, kept for its capacity
    std::size_t live_components_ = 0;   // registered, not destroyed and not waiting in unended_
    std::size_t teardown_objects_ = 0;  // objects not destroyed whose components hear their end
    std::size_t kept_objects_ = 0;      // roots kept across loads, not destroyed
    std::vector<GameObject*> unended_;  // destroyed objects whose components end at the sweep
    int building_ = 0;
    std::vector<GameObject*> built_;
    std::vector<GameObject*> build_roots_;  // build()'s buffer, kept for its capacity
    mutable std::mutex posted_mutex_;
    std::vector<std::function<void()>> posted_;
    std::vector<std::function<void()>> draining_;
    struct Delayed {
        double due;
        std::uint64_t order;
        std::function<void()> fn;
    };
    std::vector<Delayed> delayed_posts_;  // a heap on (due, order)
    std::uint64_t delayed_order_ = 0;

    SceneRegistry scenes_;
    std::optional<std::size_t> requested_scene_;  // position in scenes_.all()
    std::string scene_name_;
    int scene_index_ = -1;
    std::uint64_t scene_loads_ = 0;
    SceneListener scene_listener_;

    Log log_;
    std::unique_ptr<PrefStore> prefs_;
    Layers layers_;
    std::unique_ptr<Physics> physics_;
    RenderSettings render_;
    Listener listener_;
    Device device_;
    Random random_;
    TouchControls touch_;
    Screen screen_;
    std::unique_ptr<Tweens> tweens_;
    std::unique_ptr<Scheduler> scheduler_;
};

}  // namespace engine
