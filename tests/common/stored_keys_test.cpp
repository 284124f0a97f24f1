#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include <unistd.h>

#include "common/scene_names.h"
#include "common/store.h"
#include "common/stored_keys.h"

namespace {

using namespace game;

// A first run: nothing stored yet.  Every reader gets its default: the night
// counter starts at 1, the purse is empty, the consent panel, the menu's
// first visit, the intro, the guide arrows and the throw hint are all due,
// and no chest key is there.
TEST(StoredKeys, FirstRunReadsTheDefaults) {
    engine::World w;
    EXPECT_EQ(read(w, keys::CurrentNight), 1);
    for (const keys::IntKey& k : keys::all_int_keys) {
        EXPECT_FALSE(w.prefs().has(k.name)) << k.name;
        if (std::string(k.name) != "CurrentNight") {
            EXPECT_EQ(read(w, k), 0) << k.name;
        }
    }
    for (const keys::FloatKey& k : keys::all_float_keys) EXPECT_EQ(read(w, k), 0.0f) << k.name;
}

TEST(StoredKeys, EveryKeyHasOneNameAndOneType) {
    std::set<std::string> names;
    for (const keys::IntKey& k : keys::all_int_keys) EXPECT_TRUE(names.insert(k.name).second) << k.name;
    for (const keys::FloatKey& k : keys::all_float_keys) EXPECT_TRUE(names.insert(k.name).second) << k.name;
    EXPECT_EQ(names.size(), 15u);
}

TEST(StoredKeys, WritesAreSeenAtOnceAndLastPastAFlush) {
    auto dir = std::filesystem::path(std::getenv("HV_TEST_TMP") ? std::getenv("HV_TEST_TMP")
                                                                 : std::filesystem::temp_directory_path().string()) /
               ("stored-keys-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto file = dir / "prefs.json";
    {
        engine::WorldOptions o;
        o.prefs_file = file;
        engine::World w(std::move(o));
        write(w, keys::CurrentNight, 2);
        write(w, keys::Volume, 0.45f);
        EXPECT_EQ(read(w, keys::CurrentNight), 2);
        flush_store(w);
        write(w, keys::Coins, 7);  // never flushed
    }
    engine::WorldOptions o;
    o.prefs_file = file;
    engine::World w(std::move(o));
    EXPECT_EQ(read(w, keys::CurrentNight), 2);
    EXPECT_EQ(read(w, keys::Volume), 0.45f);
    EXPECT_FALSE(w.prefs().has(keys::Coins.name));
    std::filesystem::remove_all(dir);
}

TEST(SceneNames, BuildIndicesAreFixed) {
    EXPECT_EQ(scenes::Launch.build_index, 0);
    EXPECT_STREQ(scenes::MainMenu.name, "MainMenu");
    EXPECT_EQ(scenes::MainMenu.build_index, 1);
    EXPECT_STREQ(scenes::CutScene.name, "CutScene");
    EXPECT_EQ(scenes::CutScene.build_index, 2);
    EXPECT_STREQ(scenes::HollowVisitor.name, "HollowVisitor");
    EXPECT_EQ(scenes::HollowVisitor.build_index, 3);
}

}  // namespace
