/*
 * Checks that each world has one journal of its own: lines written through repeated lookups land
 * in one ordered list and reach its listener, while a second world's journal stays empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/world.h"
#include "sdk/journal.h"

namespace {

TEST(Journal, OnePerWorldInOrderAndTold) {
    engine::World world;
    std::vector<std::string> told;
    sdk::Journal::of(world).set_listener([&](const std::string& l) { told.push_back(l); });
    sdk::Journal::of(world).write("a");
    sdk::Journal::of(world).write("b");
    EXPECT_EQ(sdk::Journal::of(world).lines(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(told, (std::vector<std::string>{"a", "b"}));

    engine::World other;
    EXPECT_TRUE(sdk::Journal::of(other).lines().empty());
}

}  // namespace
