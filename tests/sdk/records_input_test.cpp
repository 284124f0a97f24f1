// The analytics and attribution records when their files cannot take them:
// what is at the path is never opened if it is not a file, a record lands
// whole or not at all, and a failure is said once until an append succeeds.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include "engine/world.h"
#include "sdk/data_folder.h"
#include "sdk/records.h"
#include "sdk_rig.h"

namespace {

namespace fs = std::filesystem;
using sdk_rig::fresh_dir;
using testing::ElementsAre;

std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> error_lines(engine::World& w) {
    std::vector<std::string> out;
    for (const auto& line : w.logbook().lines())
        if (line.error) out.push_back(line.text);
    return out;
}

void impression(engine::World& w) { sdk::Analytics::of(w).LogEvent("ad_impression", {{"value", 0.5}}); }
void revenue(engine::World& w) {
    sdk::Attribution::of(w).LogAdRevenue({"net", sdk::MediationNetwork::ApplovinMax, 0.5, "USD", {}});
}
const std::string kImpression = R"({"event":"ad_impression","parameters":[{"value":0.5}]})";

struct NotAFile {
    const char* name;
    std::function<void(const fs::path& file)> make;
    const char* kind;
};

TEST(RecordsInput, AnythingButAFileAtTheirPathIsSaidAndNeverOpened) {
    const NotAFile cases[] = {
        {"FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "a FIFO"},
        {"folder", [](const fs::path& f) { fs::create_directory(f); }, "a folder"},
        {"full device", [](const fs::path& f) { fs::create_symlink("/dev/full", f); }, "a character device"},
    };
    for (const NotAFile& c : cases) {
        SCOPED_TRACE(c.name);
        auto dir = fresh_dir("records_kinds");
        c.make(dir / "analytics.jsonl");
        c.make(dir / "attribution.jsonl");
        engine::World w;
        sdk::DataFolder::of(w).path = dir;
        impression(w);
        revenue(w);
        const std::string is = std::string(" (it is ") + c.kind + ", not a regular file); the record is lost";
        EXPECT_THAT(error_lines(w),
                    ElementsAre("analytics: cannot append to " + (dir / "analytics.jsonl").string() + is,
                                "attribution: cannot append to " + (dir / "attribution.jsonl").string() + is));
    }
}

TEST(RecordsInput, AFailureIsSaidOnceUntilAnAppendSucceeds) {
    auto dir = fresh_dir("records_once");
    const fs::path file = dir / "analytics.jsonl";
    fs::create_directory(file);
    engine::World w;
    sdk::DataFolder::of(w).path = dir;
    for (int i = 0; i < 3; ++i) impression(w);
    EXPECT_EQ(error_lines(w).size(), 1u);
    fs::remove(file);
    impression(w);
    EXPECT_EQ(read_bytes(file), kImpression + "\n");
    fs::remove(file);
    fs::create_directory(file);
    impression(w);
    impression(w);
    EXPECT_EQ(error_lines(w).size(), 2u);  // said again after the append that worked
}

// A disk that takes part of a record: the part is cut off again, and the file
// holds whole lines only.
TEST(RecordsInput, ARecordLandsWholeOrNotAtAll) {
    auto dir = fresh_dir("records_short");
    const fs::path file = dir / "analytics.jsonl";
    engine::World w;
    sdk::DataFolder::of(w).path = dir;
    impression(w);
    const std::string one = kImpression + "\n";
    ASSERT_EQ(read_bytes(file), one);

    // A file size limit a few bytes on: the next write is cut short.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit tight = old;
    tight.rlim_cur = one.size() + 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    impression(w);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_THAT(error_lines(w), ElementsAre("analytics: cannot append to " + file.string() + " (only 10 of " +
                                            std::to_string(one.size()) + " bytes written, cut off again); the record is lost"));
    EXPECT_EQ(read_bytes(file), one);
    impression(w);
    EXPECT_EQ(read_bytes(file), one + one);
}

// A line left unended (a power cut in an older run) keeps to itself: the next
// record goes on a line of its own.
TEST(RecordsInput, ARecordNeverJoinsALeftFragment) {
    auto dir = fresh_dir("records_fragment");
    std::ofstream(dir / "attribution.jsonl") << R"({"monetization_network":"ne)";
    engine::World w;
    sdk::DataFolder::of(w).path = dir;
    revenue(w);
    std::ifstream in(dir / "attribution.jsonl");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], R"({"monetization_network":"ne)");
    EXPECT_EQ(lines[1].substr(0, 30), R"({"monetization_network":"net",)");
    EXPECT_TRUE(error_lines(w).empty());
}

}  // namespace
