// Scene arenas: blocks in address order, reuse within a scene, release of a
// scene's memory as a whole, kept objects holding theirs, and handles that
// outlive both.
#include <cstddef>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "probe.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// True when the build uses the address sanitizer. It decides what the first test expects of a
// block given back.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

namespace {

using enginetest::Probe;

// Follows three blocks through one arena, first while blocks given back are reused, then after it
// is retired. The order matters, as each address is judged against the earlier ones.
TEST(Arena, HandsOutBlocksInAddressOrderAndReusesThoseGivenBackUntilRetired) {
    engine::ChunkPool pool;
    engine::Arena a(pool);
    // The results are cast to bytes so that the distances below count in bytes. The 24 bytes of
    // the second block take up 32.
    auto* first = static_cast<std::byte*>(a.allocate(40));
    auto* second = static_cast<std::byte*>(a.allocate(24));
    auto* third = static_cast<std::byte*>(a.allocate(40));
    EXPECT_EQ(second, first + 48) << "40 bytes round up to 48";
    EXPECT_EQ(third, second + 32);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % engine::Arena::kAlign, 0u);
    EXPECT_EQ(a.live(), 3u);

    // The next request asks for the same 40 bytes, so the block just given back fits it exactly.
    a.deallocate(first, 40);
    // Under the sanitizer a block given back is never handed out again, so
    // that a stale pointer into it stays an error.
    EXPECT_EQ(a.allocate(40) == first, !kSanitized);

    // Retiring ends reuse but not allocation. The count goes from 3 to 2 when the third block is
    // given back and returns to 3 with the new one.
    a.retire();
    a.deallocate(third, 40);
    EXPECT_NE(a.allocate(40), third) << "a retired arena keeps nothing given back";
    EXPECT_EQ(a.live(), 3u);
}

TEST(Arena, AnArenaMadeAfterAnotherWentTakesItsChunksFromThePool) {
    engine::ChunkPool pool;
    void* before = nullptr;
    {
        // The inner block ends this arena before the next is made, which is when its chunk returns
        // to the pool. The pool is declared first because both arenas draw on it.
        engine::Arena a(pool);
        before = a.allocate(64);
        a.deallocate(before, 64);
    }
    engine::Arena b(pool);
    // Only the address is compared; nothing is read through the old pointer. Unlike reuse within
    // an arena, this holds with the sanitizer as well.
    EXPECT_EQ(b.allocate(64), before) << "the same chunk, from its start";
    pool.trim();
}

// A world with three scenes, each of which makes one root, such as "ARoot", with a Probe labelled
// by the scene's letter.
struct SceneArenas : ::testing::Test {
    // Held by pointer so that a test can end the world while its handles are still there.
    std::unique_ptr<engine::World> w = make();

    static std::unique_ptr<engine::World> make() {
        engine::WorldOptions o;
        // Each builder keeps a string of its own, because it runs when its scene is loaded, long
        // after this loop has ended.
        for (auto [index, name] : {std::pair{0, "A"}, std::pair{1, "B"}, std::pair{2, "C"}})
            o.scenes.add(index, name, [n = std::string(name)](engine::World& w) {
                w.create(n + "Root").add<Probe>(nullptr, n);
            });
        return std::make_unique<engine::World>(std::move(o));
    }
    // The last root is taken because an object kept from an earlier scene can stand in front of
    // the one just loaded.
    engine::GameObject& scene_root() { return *w->roots().back(); }
};

TEST_F(SceneArenas, HandlesReadEmptyAfterALoadAndAfterTheWorldGoes) {
    w->load_scene_now("A");
    engine::Ref<engine::GameObject> object = w->roots().front();
    engine::Ref<Probe> component = w->find_first<Probe>();
    ASSERT_TRUE(object && component);
    w->load_scene_now("B");
    EXPECT_FALSE(object);
    EXPECT_FALSE(component);
    EXPECT_EQ(component.get(), nullptr);

    engine::Ref<engine::GameObject> last = w->roots().front();
    engine::Ref<Probe> last_component = w->find_first<Probe>();
    // The handles are read after the world is gone, so their answer cannot depend on anything the
    // world owned.
    w.reset();
    EXPECT_FALSE(last);
    EXPECT_FALSE(last_component);
}

TEST_F(SceneArenas, AKeptObjectHoldsItsArenaUntilItGoes) {
    w->load_scene_now("A");
    engine::GameObject& kept = w->create("Kept");
    auto& probe = kept.add<Probe>(nullptr, "kept");
    w->keep_across_loads(kept);
    // A plain pointer is enough here, since the kept object holds the arena until the end of the
    // test.
    engine::Arena* arena_of_a = &kept.arena();
    EXPECT_EQ(w->arena_count(), 1u);

    w->load_scene_now("B");
    w->load_scene_now("C");
    // A's arena stays for the kept object alone; B's went with its scene.
    EXPECT_EQ(w->arena_count(), 2u);
    EXPECT_NE(&scene_root().arena(), arena_of_a);
    EXPECT_TRUE(arena_of_a->retired());
    EXPECT_EQ(kept.name(), "Kept");
    EXPECT_EQ(probe.label, "kept");
    probe.label = "still here";  // under the sanitizer, a write into a released block would be reported
    EXPECT_EQ(kept.get<Probe>()->label, "still here");

    w->destroy(kept);
    // The count is read after a frame has run, so that the destroyed object has been removed.
    w->frame();
    EXPECT_EQ(w->arena_count(), 1u) << "the last thing kept from A went, and A's arena with it";
}

TEST_F(SceneArenas, CopiesMadeAtRunTimeLandInTheCurrentScenesArena) {
    w->load_scene_now("A");
    engine::GameObject& pattern = w->create_template("Pattern");
    pattern.add<Probe>(nullptr, "pattern");
    w->keep_across_loads(pattern);
    w->load_scene_now("B");
    engine::Arena& arena_of_b = scene_root().arena();
    // If the template shared B's arena, the checks below could not tell where a copy lands.
    ASSERT_NE(&pattern.arena(), &arena_of_b);

    engine::GameObject& copy = w->instantiate(pattern, nullptr);
    EXPECT_EQ(&copy.arena(), &arena_of_b);
    EXPECT_EQ(&w->instantiate(scene_root(), nullptr).arena(), &arena_of_b);
    EXPECT_EQ(copy.get<Probe>()->label, "pattern");

    w->load_scene_now("C");
    EXPECT_EQ(w->arena_count(), 2u) << "the copies went with B; A's arena holds the kept template";
}

#if defined(__SANITIZE_ADDRESS__)
TEST_F(SceneArenas, AStalePointerIntoAReleasedSceneIsReported) {
    // In this style the child process runs the test again from its start instead of going on from
    // a fork, which suits a program with threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    w->load_scene_now("A");
    // A plain pointer is needed: a Ref would read as empty after the load and never touch the
    // released block.
    Probe* stale = w->find_first<Probe>();
    w->load_scene_now("B");  // A's arena released, its chunks poisoned in the pool
    EXPECT_TRUE(__asan_address_is_poisoned(&stale->label));
    // The volatile variable keeps the compiler from dropping the read, and the report ends only
    // the child process.
    EXPECT_DEATH(
        {
            volatile std::int32_t updates = stale->updates;
            (void)updates;
        },
        "AddressSanitizer");
}
#endif

}  // namespace
