// Bad input in the ad settings file: whatever its text holds and whatever is
// at its path, the game starts with one error line naming the file and the
// key, and the bundled values.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/world.h"
#include "sdk/ad_settings.h"
#include "sdk/data_folder.h"
#include "sdk_rig.h"

namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;
using sdk_rig::fresh_dir;

// Reads the settings of `dir` and checks that they are the bundled values and
// that one error line says why; returns what it says between the file's name
// and "; using the bundled values".
std::string why_bundled(const fs::path& dir) {
    engine::World w;
    sdk::DataFolder::of(w).path = dir;
    const auto& s = sdk::AdSettings::of(w);
    engine::World plain;
    const auto& bundled = sdk::AdSettings::of(plain);
    EXPECT_EQ(s.sdk_key(), bundled.sdk_key());
    EXPECT_EQ(s.mediation.rewarded, bundled.mediation.rewarded);
    EXPECT_EQ(s.admob.banner, bundled.admob.banner);
    EXPECT_EQ(s.remote, bundled.remote);
    const auto& lines = w.logbook().lines();
    if (lines.size() != 1) {
        ADD_FAILURE() << lines.size() << " lines logged";
        return {};
    }
    EXPECT_TRUE(lines[0].error);
    const std::string head = "ad settings " + (dir / "ads.json").string() + ": ";
    const std::string tail = "; using the bundled values";
    const std::string& line = lines[0].text;
    if (line.rfind(head, 0) != 0 || line.size() < head.size() + tail.size() ||
        line.compare(line.size() - tail.size(), tail.size(), tail) != 0) {
        ADD_FAILURE() << "not the settings' error line: " << line;
        return {};
    }
    return line.substr(head.size(), line.size() - head.size() - tail.size());
}

struct BadText {
    const char* name;
    std::string text;
    std::string why;
};

TEST(AdSettingsInput, EveryFaultOfTheTextIsOneLineNamingTheKey) {
    const std::string long_key(100000, 'k');
    const BadText cases[] = {
        // Numbers beyond a double end the reader's parse with another kind of fault.
        {"beyond", R"({"remote": {"x": 1e400}})", R"("remote.x" holds a number beyond the range of a double)"},
        {"just beyond", R"({"remote": {"x": 1e309}})", R"("remote.x" holds a number beyond the range of a double)"},
        {"below", R"({"mediation": {"banner": -1e309}})",
         R"("mediation.banner" holds a number beyond the range of a double)"},
        {"in an array", R"({"remote": {"x": [1, 2e999]}})", R"("remote.x" holds a number beyond the range of a double)"},
        {"after a section", R"({"admob": {"banner": "b"}, "remote": 1e400})",
         R"("remote" holds a number beyond the range of a double)"},
        {"the whole file", "1e400", "the file holds a number beyond the range of a double"},
        // A bad text names the key it was in.
        {"unended", R"({"mediation": {"banner": "x")", R"(is not valid JSON (at byte 29, in "mediation.banner"))"},
        {"before any key", "{,}", "is not valid JSON (at byte 2)"},
        // A key's control characters are shown, and a long key is cut.
        {"escaped NUL in a key", R"({"remote": {"a\u0000b": 1}})",
         R"("remote.a<U+0000>b" must be true, false or a text)"},
        {"escape in a key", R"({"remote": {"\u001b[2J": 1}})", R"("remote.<U+001B>[2J" must be true, false or a text)"},
        {"long key", R"({"remote": {")" + long_key + R"(": 1}})",
         "\"remote." + std::string(70, 'k') + "...\" must be true, false or a text"},
        // The file is JSON to its last byte.
        {"bytes after a NUL", "{\"remote\": {}}\0{{{ not json"s, "is not valid JSON (at byte 15)"},
        {"NUL at the end", "{}\0"s, "is not valid JSON (at byte 3)"},
        {"raw NUL in a key", "{\"remote\": {\"a\0b\": 1}}"s, R"(is not valid JSON (at byte 15, in "remote"))"},
        // Far deeper than the file ever is.
        {"deep", std::string(40, '['), "the file nests more than 32 levels deep"},
        {"deep in a key", R"({"remote": {"x": )" + std::string(40, '['), R"("remote.x" nests more than 32 levels deep)"},
    };
    for (const BadText& c : cases) {
        SCOPED_TRACE(c.name);
        auto dir = fresh_dir("settings_text");
        std::ofstream(dir / "ads.json", std::ios::binary) << c.text;
        EXPECT_EQ(why_bundled(dir), c.why);
    }
}

struct AtThePath {
    const char* name;
    std::function<void(const fs::path& file)> make;
    std::string why;
};

// Nothing at the path is opened in a way that could wait, and nothing but
// "no such file" is passed over in silence.
TEST(AdSettingsInput, WhatIsAtThePathIsSaidAndNeverWaitedOn) {
    const AtThePath cases[] = {
        {"FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
         "cannot be read (it is a FIFO, not a regular file)"},
        {"device", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
         "cannot be read (it is a character device, not a regular file)"},
        {"link loop",
         [](const fs::path& f) {
             fs::create_symlink("loop", f);
             fs::create_symlink(f.filename(), f.parent_path() / "loop");
         },
         "cannot be read (Too many levels of symbolic links)"},
        {"over 1 MiB", [](const fs::path& f) { std::ofstream(f) << "{}" << std::string(1 << 20, ' '); },
         "is larger than 1 MiB and is not read"},
    };
    for (const AtThePath& c : cases) {
        SCOPED_TRACE(c.name);
        auto dir = fresh_dir("settings_path");
        c.make(dir / "ads.json");
        EXPECT_EQ(why_bundled(dir), c.why);
    }
}

TEST(AdSettingsInput, OnlyNoSuchFileIsSilent) {
    auto dir = fresh_dir("settings_missing");
    fs::create_symlink("nowhere.json", dir / "ads.json");  // a link to nothing is no file either
    for (const fs::path& folder : {dir, dir / "not-made"}) {
        engine::World w;
        sdk::DataFolder::of(w).path = folder;
        sdk::AdSettings::of(w);
        EXPECT_TRUE(w.logbook().lines().empty()) << folder;
    }
    // The limit itself is read.
    std::ofstream(dir / "ads.json") << "{}" << std::string((1 << 20) - 2, ' ');
    engine::World w;
    sdk::DataFolder::of(w).path = dir;
    sdk::AdSettings::of(w);
    EXPECT_TRUE(w.logbook().lines().empty());
}

TEST(AdSettingsInput, AFolderThatCannotBeSearchedIsSaid) {
    if (::geteuid() == 0) GTEST_SKIP() << "every folder can be searched by root";
    auto dir = fresh_dir("settings_locked");
    fs::create_directories(dir / "data");
    std::ofstream(dir / "data" / "ads.json") << "{}";
    fs::permissions(dir / "data", fs::perms::none);
    std::string why = why_bundled(dir / "data");
    fs::permissions(dir / "data", fs::perms::owner_all);
    EXPECT_EQ(why, "cannot be read (Permission denied)");
}

}  // namespace
