/*
 * Tests engine::PrefStore, a store of named integers and floats that lives in memory and reaches
 * its JSON file through flush(). The first tests use a store without a file; the later ones set
 * values, flush, and then open a second store on the same path to see what really reached the
 * disk. What a store reports is captured in a Lines object, so the tests can check the wording and
 * number of reports as well as the values. On-disk tests share the PrefFiles fixture, which gives
 * each test its own folder. The last two groups kill a writing process in mid-work and feed the
 * store damaged files, checking that a complete state or an untouched copy of the bad bytes
 * remains.
 */
#include "engine/prefs.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <poll.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using engine::PrefStore;
using Type = PrefStore::Type;

// Collects what a store reports.
struct Lines {
    // Each entry is a reported line and its error flag, in the order they arrived.
    std::vector<std::pair<std::string, bool>> all;
    // The callback captures `this`, so the Lines object must stay where it is and outlive every
    // store that uses it. The tests get this by declaring the Lines before the store, which makes
    // the store go first at the end of the scope.
    PrefStore::Report sink() {
        return [this](const std::string& line, bool error) { all.emplace_back(line, error); };
    }
    // Used in failure messages, which may be built when nothing was reported, for instance when
    // flush() fails silently. front() on an empty vector would be undefined, hence the
    // placeholder.
    std::string first() const { return all.empty() ? std::string("(none)") : all.front().first; }
};

// Comparing bits is stricter than ==, which holds for -0.0f and 0.0f alike. Their patterns are
// 0x80000000 and 0, so a lost sign shows up here.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// Gives the system's own text for an errno value, so the tests need not spell out wording that
// differs between platforms.
std::string os_message(int err) { return std::error_code(err, std::generic_category()).message(); }

// Replaces whatever the file held. Binary mode keeps the bytes exact, and the stream closes on
// return, so a store opened next sees the full content.
void write_bytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A file that cannot be opened yields an empty string rather than an error.
std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Appends to the text of the path without a separator: "prefs.json" with ".corrupt-1" becomes
// "prefs.json.corrupt-1", a sibling of the file. Using / would name something inside it instead.
fs::path with_suffix(fs::path p, const std::string& suffix) {
    p += suffix;
    return p;
}

// Temporary files of a save left in `dir`.
std::vector<std::string> leftovers(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code, a folder that is missing or cannot be opened gives an empty range
    // instead of an exception. The failure tests need this, because there the file's parent folder
    // may never have been made.
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().filename().string().find(".tmp") != std::string::npos) names.push_back(e.path().filename());
    return names;
}

// ---------------------------------------------------------------- in memory

TEST(PrefTypes, MissingKeyReadsTheDefault) {
    Lines seen;
    PrefStore s;
    s.set_report(seen.sink());
    EXPECT_EQ(s.get_int("Coins"), 0);
    // A default other than zero shows that the caller's value comes back, not a built-in one.
    EXPECT_EQ(s.get_int("Coins", -7), -7);
    EXPECT_EQ(bits(s.get_float("Volume")), bits(0.0f));
    EXPECT_EQ(s.get_float("Volume", 0.5f), 0.5f);
    // Reading never creates a key.
    EXPECT_FALSE(s.has("Coins"));
    EXPECT_EQ(s.type_of("Volume"), Type::none);
    EXPECT_EQ(s.size(), 0u);
    EXPECT_TRUE(seen.all.empty()) << seen.first();
}

TEST(PrefTypes, WritesAreSeenAtOnceAndKeysAreListedSorted) {
    Lines seen;
    PrefStore s;
    s.set_report(seen.sink());
    s.set_int("Night", 3);
    s.set_float("Brightness", 0.8f);
    s.set_int("Coins", -12);
    s.set_int("Night", 4);  // same type: plain overwrite
    EXPECT_EQ(s.get_int("Night", 99), 4);
    EXPECT_EQ(s.get_int("Coins", 99), -12);
    EXPECT_EQ(s.get_float("Brightness", 9.0f), 0.8f);
    EXPECT_EQ(s.type_of("Night"), Type::integer);
    EXPECT_EQ(s.type_of("Brightness"), Type::real);
    EXPECT_TRUE(s.has("Coins"));
    EXPECT_EQ(s.size(), 3u);
    // The keys went in as Night, Brightness, Coins, so this order can only come from sorting. Four
    // writes leave three entries because Night was written twice.
    std::vector<std::pair<std::string, Type>> want{
        {"Brightness", Type::real}, {"Coins", Type::integer}, {"Night", Type::integer}};
    EXPECT_EQ(s.keys(), want);
    EXPECT_TRUE(seen.all.empty()) << seen.first();

    // A store without a file keeps nothing and does not fail.
    EXPECT_TRUE(s.file().empty());
    EXPECT_TRUE(s.flush());
    EXPECT_TRUE(seen.all.empty()) << seen.first();
}

TEST(PrefTypes, UsingAKeyWithTheOtherTypeIsRefused) {
    struct Case {
        const char* what;
        bool key_is_int;                 // Coins = 5 (int) or Volume = 0.75 (float)
        // A plain function pointer is enough because the lambdas in the table capture nothing. The
        // defaults of 42 differ from the stored 5 and 0.75, so a read that converted the held
        // value would be noticed.
        void (*misuse)(PrefStore& s);  // a refused read returns the caller's default
        const char* line;
    };
    const Case cases[] = {
        {"read int as float", true, [](PrefStore& s) { EXPECT_EQ(s.get_float("Coins", 42.0f), 42.0f); },
         R"(preferences: key "Coins" holds an integer, not a float)"},
        {"write float over int", true, [](PrefStore& s) { s.set_float("Coins", 2.5f); },
         R"(preferences: key "Coins" holds an integer, not a float)"},
        {"read float as int", false, [](PrefStore& s) { EXPECT_EQ(s.get_int("Volume", 42), 42); },
         R"(preferences: key "Volume" holds a float, not an integer)"},
        {"write int over float", false, [](PrefStore& s) { s.set_int("Volume", 9); },
         R"(preferences: key "Volume" holds a float, not an integer)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lines seen;
        PrefStore s;
        s.set_report(seen.sink());
        const std::string key = c.key_is_int ? "Coins" : "Volume";
        if (c.key_is_int) {
            s.set_int(key, 5);
        } else {
            s.set_float(key, 0.75f);
        }

        c.misuse(s);

        // One misuse gives exactly one report, flagged as an error and matching the expected line
        // in full.
        ASSERT_EQ(seen.all.size(), 1u);
        EXPECT_EQ(seen.all[0].first, c.line);
        EXPECT_TRUE(seen.all[0].second);
        // Nothing changed.
        EXPECT_EQ(s.size(), 1u);
        EXPECT_EQ(s.type_of(key), c.key_is_int ? Type::integer : Type::real);
        if (c.key_is_int) {
            EXPECT_EQ(s.get_int(key), 5);
        } else {
            EXPECT_EQ(s.get_float(key), 0.75f);
        }
        // The checks above read the key with its right type, so they must not have added a report.
        EXPECT_EQ(seen.all.size(), 1u);
    }
}

TEST(PrefTypes, WritesTheFileCouldNotHoldAreRefused) {
    // JSON cannot spell these; taking one would spoil the whole file on the next flush.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(bad);
        Lines seen;
        PrefStore s;
        s.set_report(seen.sink());
        s.set_float("Volume", 0.5f);
        s.set_float("Volume", bad);
        // Volume already exists and Fresh does not, so both paths are covered: a refused overwrite
        // keeps the old 0.5, and a refused first write creates no key. Each refusal is reported,
        // which makes two lines.
        s.set_float("Fresh", bad);
        ASSERT_EQ(seen.all.size(), 2u);
        EXPECT_NE(seen.all[0].first.find("\"Volume\""), std::string::npos) << seen.all[0].first;
        EXPECT_TRUE(seen.all[0].second);
        EXPECT_EQ(s.get_float("Volume"), 0.5f);
        EXPECT_FALSE(s.has("Fresh"));
    }
    // Keys are JSON strings, so they must be UTF-8.
    Lines seen;
    PrefStore s;
    s.set_report(seen.sink());
    // C3 A9 is a complete two-byte UTF-8 sequence. In the next two keys, FF can never occur in
    // UTF-8 and C3 lacks the byte that must follow it, so one key is kept and two reports arrive.
    s.set_int("Caf\xc3\xa9", 1);  // fine
    s.set_int("Bad\xff", 1);
    s.set_float("Half\xc3", 1.0f);
    EXPECT_EQ(s.size(), 1u);
    EXPECT_EQ(seen.all.size(), 2u);
}

// ---------------------------------------------------------------- on disk

// A fresh folder per test, removed afterwards.
class PrefFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const char* env = std::getenv("HV_TEST_TMP");
        // HV_TEST_TMP picks the parent folder when it is set and not empty; otherwise the system's
        // temporary folder is used.
        fs::path base = (env && *env) ? fs::path(env) : fs::temp_directory_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // Names of parameterized tests contain slashes, which would turn one folder name into
        // several nested ones.
        for (char& ch : name)
            if (ch == '/') ch = '_';
        // The process id keeps test runs going on at the same time out of each other's folders. An
        // earlier run that ended without TearDown may have had the same id, so the folder is
        // emptied before use.
        dir_ = base / ("prefs-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // The error code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

using PrefFlush = PrefFiles;

TEST_F(PrefFlush, MissingFileIsAFreshStartAndCreatesNothing) {
    Lines seen;
    fs::path file = dir_ / "prefs.json";
    PrefStore s(file, seen.sink());
    EXPECT_EQ(s.file(), file);
    EXPECT_EQ(s.size(), 0u);
    EXPECT_TRUE(seen.all.empty()) << seen.first();
    // Opening alone must not touch the disk, not even with an empty file.
    EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(PrefFlush, ValuesSurviveAReopenBitForBit) {
    const std::pair<const char*, std::int32_t> ints[] = {
        {"Zero", 0},
        {"MinusOne", -1},
        {"Coins", 5},
        {"Lowest", std::numeric_limits<std::int32_t>::min()},
        {"Highest", std::numeric_limits<std::int32_t>::max()},
    };
    // Values where a careless conversion to text and back would show: subnormals, the sign of
    // zero, fractions without an exact binary form, and the limits. 16777215 is 2^24 - 1, which
    // uses all 24 bits of a float's significand.
    const std::pair<const char*, float> floats[] = {
        {"Volume", 0.45f},
        {"Tiny", 1e-38f},  // below the smallest normal float
        {"Denorm", std::numeric_limits<float>::denorm_min()},
        {"NegZero", -0.0f},
        {"Tenth", 0.1f},
        {"Third", 1.0f / 3.0f},
        {"Big", std::numeric_limits<float>::max()},
        {"NegSmall", -std::numeric_limits<float>::min()},
        {"Odd", 16777215.0f},
    };
    // The folder does not exist yet: flush makes it.
    fs::path file = dir_ / "saves" / "player" / "prefs.json";
    {
        Lines seen;
        PrefStore s(file, seen.sink());
        for (auto [k, v] : ints) s.set_int(k, v);
        for (auto [k, v] : floats) s.set_float(k, v);
        ASSERT_TRUE(s.flush()) << seen.first();
        EXPECT_TRUE(seen.all.empty()) << seen.first();
    }
    EXPECT_TRUE(leftovers(file.parent_path()).empty());

    Lines seen;
    PrefStore back(file, seen.sink());
    EXPECT_TRUE(seen.all.empty()) << seen.first();
    // ints and floats share one set of keys, so the size is the sum of both tables.
    EXPECT_EQ(back.size(), std::size(ints) + std::size(floats));
    for (auto [k, v] : ints) {
        EXPECT_EQ(back.type_of(k), Type::integer) << k;
        // 1234 is not among the stored values, so a missing key cannot pass for a correct one.
        EXPECT_EQ(back.get_int(k, 1234), v) << k;
    }
    for (auto [k, v] : floats) {
        EXPECT_EQ(back.type_of(k), Type::real) << k;
        EXPECT_EQ(bits(back.get_float(k, 1234.0f)), bits(v)) << k << " read back as " << back.get_float(k);
    }

    // The file is plain JSON a person can read and edit.
    std::string text = read_bytes(file);
    // With exceptions turned off, bad JSON gives a discarded value, which is_object() rejects on
    // the next line.
    auto doc = nlohmann::json::parse(text, nullptr, false);
    ASSERT_TRUE(doc.is_object()) << text;
    EXPECT_EQ(doc["format"], 1);
    EXPECT_EQ(doc["ints"]["Coins"], 5);
    // 0.45f widened to double is about 0.449999988, so the text holds "0.45" only if the float was
    // written in its short form.
    EXPECT_NE(text.find("0.45"), std::string::npos) << text;
}

TEST_F(PrefFlush, AFolderWhereTheFileShouldBeIsLeftAlone) {
    fs::path file = dir_ / "prefs.json";
    fs::create_directories(file);
    write_bytes(file / "keep", "mine");
    Lines seen;
    PrefStore s(file, seen.sink());
    ASSERT_EQ(seen.all.size(), 1u);
    // "cannot be read" is a different outcome from "is corrupt": the folder is not renamed to
    // .corrupt-1, and its content stays where it was.
    EXPECT_NE(seen.all[0].first.find(file.string() + " cannot be read"), std::string::npos) << seen.all[0].first;
    EXPECT_EQ(read_bytes(file / "keep"), "mine");
    EXPECT_FALSE(fs::exists(with_suffix(file, ".corrupt-1")));
    EXPECT_EQ(s.size(), 0u);
}

TEST_F(PrefFlush, HandWrittenFileLoads) {
    // Integers in the float table are fine for a person editing the file.
    fs::path file = dir_ / "prefs.json";
    write_bytes(file, R"({"format": 1, "ints": {"Coins": 5}, "floats": {"Volume": 1, "Gamma": 2.2}})");
    Lines seen;
    PrefStore s(file, seen.sink());
    EXPECT_TRUE(seen.all.empty()) << seen.first();
    EXPECT_EQ(s.get_int("Coins"), 5);
    // The table decides the type, not the spelling of the number: Volume is written as 1 but loads
    // as a float.
    EXPECT_EQ(s.type_of("Volume"), Type::real);
    EXPECT_EQ(s.get_float("Volume"), 1.0f);
    EXPECT_EQ(s.get_float("Gamma"), 2.2f);
}

TEST_F(PrefFlush, UnflushedWritesAreNotInTheFile) {
    fs::path file = dir_ / "prefs.json";
    {
        // A null report is accepted, for callers that do not want the lines.
        PrefStore s(file, nullptr);
        s.set_int("Coins", 1);
        s.set_float("Volume", 0.5f);
        ASSERT_TRUE(s.flush());
        s.set_int("Coins", 2);
        s.set_float("Volume", 0.25f);
        s.set_int("Night", 3);
    }  // no flush on the way out
    Lines seen;
    PrefStore back(file, seen.sink());
    EXPECT_TRUE(seen.all.empty()) << seen.first();
    // The values of the first flush are back, not the later 2 and 0.25, and Night is missing
    // because it was set only after that flush.
    EXPECT_EQ(back.get_int("Coins"), 1);
    EXPECT_EQ(back.get_float("Volume"), 0.5f);
    EXPECT_FALSE(back.has("Night"));

    // A store that never flushed writes no file at all.
    fs::path other = dir_ / "never.json";
    {
        PrefStore s(other, nullptr);
        s.set_int("Coins", 7);
    }
    EXPECT_FALSE(fs::exists(other));
}

TEST_F(PrefFlush, FailureIsReportedOnceAndKeepsTheValues) {
    struct Case {
        const char* what;
        const char* file;      // under the test folder
        // Creating the obstacle only after the store has opened keeps the opening quiet, so the
        // single report expected below must come from flush().
        void (*obstacle)(const fs::path& dir);  // made after the store opened
        // The errno whose message the report must contain. ENOTDIR arises because "blocker" is a
        // regular file and cannot hold "sub"; EISDIR because a file cannot take the place of a
        // folder.
        int err;
    };
    const Case cases[] = {
        {"folder under a regular file", "blocker/sub/prefs.json",
         [](const fs::path& d) { write_bytes(d / "blocker", "not a folder"); }, ENOTDIR},
        {"a folder where the file goes", "taken/prefs.json",
         [](const fs::path& d) {
             fs::create_directories(d / "taken" / "prefs.json");
             write_bytes(d / "taken" / "prefs.json" / "keep", "x");
         },
         EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path file = dir_ / c.file;
        Lines seen;
        PrefStore s(file, seen.sink());
        c.obstacle(dir_);
        s.set_int("Coins", 5);
        s.set_float("Volume", 0.25f);

        EXPECT_FALSE(s.flush());
        // The same failure once more (the game saves, then the quit saves) is not told twice.
        EXPECT_FALSE(s.flush());
        ASSERT_EQ(seen.all.size(), 1u);
        const std::string& line = seen.all[0].first;
        EXPECT_TRUE(seen.all[0].second);
        EXPECT_NE(line.find(file.string()), std::string::npos) << line;
        EXPECT_NE(line.find(os_message(c.err)), std::string::npos) << line;
        EXPECT_EQ(s.get_int("Coins"), 5);
        EXPECT_EQ(s.get_float("Volume"), 0.25f);
        // A failed save must clean up after itself. In the first case the parent folder does not
        // exist, which also counts as no leftovers.
        EXPECT_TRUE(leftovers(file.parent_path()).empty());
    }
}

TEST_F(PrefFlush, AFailureAfterASuccessIsToldAgain) {
    fs::path file = dir_ / "prefs.json";
    Lines seen;
    PrefStore s(file, seen.sink());
    s.set_int("Coins", 5);
    // Made after the store opened, so opening reports nothing and both counted reports come from
    // flush().
    fs::create_directories(file);  // in the way
    EXPECT_FALSE(s.flush());
    fs::remove(file);
    EXPECT_TRUE(s.flush());
    fs::remove(file);
    fs::create_directories(file);
    EXPECT_FALSE(s.flush());
    // The three flushes fail, succeed and fail. The success in between ends the silence about
    // repeats, so the same obstacle is reported a second time.
    EXPECT_EQ(seen.all.size(), 2u);
}

TEST_F(PrefFlush, TheTemporaryFileNeverFollowsOrReusesWhatIsThere) {
    fs::path file = dir_ / "prefs.json";
    fs::path victim = dir_ / "victim";
    // The link made below points here. A save that simply opened "prefs.json.tmp" for writing
    // would follow it and destroy this text.
    write_bytes(victim, "not yours");
    // Whatever a save's temporary file might be called, something is already there.
    fs::create_symlink(victim, with_suffix(file, ".tmp"));
    write_bytes(with_suffix(file, ".tmp-old"), "left from a crash");
    Lines seen;
    PrefStore s(file, seen.sink());
    s.set_int("Coins", 5);
    ASSERT_TRUE(s.flush()) << seen.first();
    EXPECT_EQ(read_bytes(victim), "not yours");
    EXPECT_TRUE(fs::is_symlink(with_suffix(file, ".tmp")));
    EXPECT_EQ(read_bytes(with_suffix(file, ".tmp-old")), "left from a crash");
    // Had the planted link been renamed into place as the finished file, the path would now be a
    // symlink to the victim.
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(PrefStore(file, nullptr).get_int("Coins"), 5);
    EXPECT_EQ(leftovers(dir_).size(), 2u);  // only the two that were there
}

TEST_F(PrefFlush, AFifoAtThePathIsReportedAndNeitherReadNorWrittenOver) {
    fs::path file = dir_ / "prefs.json";
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    Lines seen;
    // Opening a FIFO for reading normally blocks until a writer appears. Building the store on
    // another thread lets the test give up after ten seconds instead of hanging.
    auto opened = std::async(std::launch::async, [&] { return std::make_unique<PrefStore>(file, seen.sink()); });
    // The future from std::async waits for its task when destroyed, so leaving the test while the
    // open is blocked would hang as well. Opening the write end releases the reader, and closing
    // it gives the reader end of file. O_NONBLOCK makes the open fail at once if no reader is
    // there.
    if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Let the blocked open go on so that the test can end.
        int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        FAIL() << "opening the store waited on the FIFO";
    }
    auto s = opened.get();
    ASSERT_EQ(seen.all.size(), 1u);
    EXPECT_EQ(seen.all[0].first,
              "preferences: " + file.string() + " cannot be read (it is a FIFO, not a regular file); starting empty");
    s->set_int("Coins", 5);
    // The save must also fail, since replacing the path with a new file would remove the FIFO.
    // That failure is the second report.
    EXPECT_FALSE(s->flush());
    EXPECT_TRUE(fs::is_fifo(file));
    EXPECT_EQ(seen.all.size(), 2u);
}

TEST_F(PrefFlush, AFileFarLargerThanAStoreIsKeptAsideUnread) {
    fs::path file = dir_ / "prefs.json";
    write_bytes(file, "{\"format\": 1, \"ints\": {\"Coins\": 5}}");
    // The file starts with valid JSON and ends up at 16777217 bytes, one more than 16 MiB, so its
    // size alone is what must get it set aside.
    fs::resize_file(file, (std::uintmax_t{16} << 20) + 1);  // zeros after it, without the disk space
    Lines seen;
    PrefStore s(file, seen.sink());
    ASSERT_EQ(seen.all.size(), 1u);
    EXPECT_NE(seen.all[0].first.find(" is corrupt (larger than 16 MiB); kept aside as "), std::string::npos)
        << seen.all[0].first;
    EXPECT_EQ(s.size(), 0u);
    EXPECT_EQ(fs::file_size(with_suffix(file, ".corrupt-1")), (std::uintmax_t{16} << 20) + 1);
}

TEST_F(PrefFlush, AFileThatCannotBeKeptAsideIsToldAtOnceAndNotWrittenOver) {
    // Room for the file's name, none for ".corrupt-1" after it.
    fs::path file = dir_ / std::string(250, 'p');
    // Cut off in the middle, so the store must treat it as corrupt and try to move it. The suffix
    // adds 10 characters to the 250 of the name, and 260 is more than the 255 that common file
    // systems allow.
    const std::string bytes = "{\"format\": 1, \"ints\": {\"Coins\": 500";
    write_bytes(file, bytes);
    Lines seen;
    PrefStore s(file, seen.sink());
    ASSERT_EQ(seen.all.size(), 1u);
    const std::string& line = seen.all[0].first;
    EXPECT_NE(line.find("could not keep it aside as " + file.string() + ".corrupt-1 (" + os_message(ENAMETOOLONG) + ")"),
              std::string::npos)
        << line;
    EXPECT_EQ(s.size(), 0u);
    s.set_int("Coins", 1);
    // The damaged bytes are still at the path and have no copy elsewhere, so saving over them
    // would lose them for good. The flush is refused, and the file must be unchanged.
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(read_bytes(file), bytes);
}

// ---------------------------------------------------------------- kill during flush

constexpr int kKillKeys = 20;

// Pads the number to two digits: k = 7 gives "107", and dropping the first character leaves
// "Counter07". This holds for k from 0 to 99.
std::string counter_key(int k) { return "Counter" + std::to_string(100 + k).substr(1); }

// The child: carries on from the file's last index, writing it into every key
// and flushing, forever. Tells the parent (one byte on `ready`) after each flush.
[[noreturn]] void count_and_flush(const fs::path& file, int ready, pid_t parent) {
    // Exit codes tell the parent why the child stopped: 3 if opening the store reported anything,
    // 4 if the parent is gone, 2 if a flush failed. _exit skips the exit handlers and stream
    // flushing inherited from the test process through fork().
    bool complained = false;
    PrefStore s(file, [&](const std::string&, bool) { complained = true; });
    if (complained) ::_exit(3);
    // Without a file the default -1 makes the first index 0. Later children start one past the
    // index they find.
    std::int32_t i = s.get_int(counter_key(0), -1) + 1;
    for (;; ++i) {
        // If the test process dies, the child gets a new parent. Without this check it would go on
        // writing forever.
        if (::getppid() != parent) ::_exit(4);
        // All keys get the same index, so a file that mixes two saves would show two different
        // numbers.
        for (int k = 0; k < kKillKeys; ++k) s.set_int(counter_key(k), i);
        if (!s.flush()) ::_exit(2);
        char one = 1;
        (void)!::write(ready, &one, 1);
    }
}

using PrefKill = PrefFiles;

TEST_F(PrefKill, DuringFlushLeavesOneCompleteState) {
    const fs::path file = dir_ / "prefs.json";
    // A fixed seed gives the same delays in each run, though where the kill lands still depends on
    // scheduling.
    std::mt19937 rng(0x5eed);
    std::uniform_int_distribution<int> delay_us(0, 3000);
    std::int32_t last = -1;

    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t parent = ::getpid();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            count_and_flush(file, fds[1], parent);
        }
        ::close(fds[1]);
        // Let it finish one flush of its own, then kill it somewhere in the next ones.
        pollfd p{fds[0], POLLIN, 0};
        // The parent has closed its copy of the write end, so if the child dies before its first
        // byte, poll() returns at once with a hangup and no POLLIN, and `flushed` is false. The
        // byte is never read; its arrival is enough.
        const bool flushed = ::poll(&p, 1, 10000) == 1 && (p.revents & POLLIN);
        if (flushed) std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        // Reaping the child before the file is opened makes sure nothing is still writing to it.
        // The checks on `flushed` and the exit status come after the kill, so a failing round
        // leaves no child running.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the child stopped by itself, exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        ASSERT_TRUE(flushed) << "the child never completed a flush";

        Lines seen;
        PrefStore s(file, seen.sink());
        // A file cut short by the kill would be reported as corrupt on opening, so silence here is
        // part of the proof.
        ASSERT_TRUE(seen.all.empty()) << seen.first();
        ASSERT_EQ(s.size(), static_cast<std::size_t>(kKillKeys));
        const std::int32_t index = s.get_int(counter_key(0), -1);
        for (int k = 1; k < kKillKeys; ++k) ASSERT_EQ(s.get_int(counter_key(k), -1), index) << counter_key(k);
        // Each child carried on from the last state and flushed at least once.
        ASSERT_GT(index, last);
        // If this round read 7, the next child starts at 8 and is killed only after flushing it,
        // so the next index must be at least 8.
        last = index;
    }
}

// ---------------------------------------------------------------- damaged files

struct CorruptCase {
    const char* name;
    // A std::string and not a C string, because one case has a NUL byte in the middle.
    std::string bytes;
    const char* fault;  // part of the reported line
};

// GoogleTest calls this to print a parameter. Some cases hold more than 100000 bytes, so only the
// name is shown.
void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }

class PrefCorrupt : public PrefFiles, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(PrefCorrupt, IsKeptAsideOnceAndTheStoreStartsEmpty) {
    const CorruptCase& c = GetParam();
    const fs::path file = dir_ / "prefs.json";
    const fs::path aside1 = with_suffix(file, ".corrupt-1");
    const fs::path aside2 = with_suffix(file, ".corrupt-2");
    write_bytes(file, c.bytes);
    {
        Lines seen;
        PrefStore s(file, seen.sink());
        ASSERT_EQ(seen.all.size(), 1u);
        const std::string& line = seen.all[0].first;
        EXPECT_TRUE(seen.all[0].second);
        EXPECT_NE(line.find(file.string() + " is corrupt"), std::string::npos) << line;
        EXPECT_NE(line.find(c.fault), std::string::npos) << line;
        EXPECT_NE(line.find("kept aside as " + aside1.string()), std::string::npos) << line;
        // The line names both the file and its copy, hence twice the path length. The remaining
        // 300 characters leave no room for the 5000-character key or number of the long cases.
        EXPECT_LT(line.size(), 300 + 2 * file.string().size()) << "the whole bad value is in the line";
        EXPECT_EQ(s.size(), 0u);
        EXPECT_EQ(s.get_int("Coins", -1), -1);
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(read_bytes(aside1), c.bytes);
    }

    // Damaged again: the first copy stays as it was.
    const std::string again = "{\"format\": 1, \"ints\": ";
    // The store moved the first file away, so this creates a new one. It is damaged differently
    // from the first, so the copies can be told apart, and it must get the next free number.
    write_bytes(file, again);
    Lines seen;
    PrefStore s(file, seen.sink());
    ASSERT_EQ(seen.all.size(), 1u);
    EXPECT_NE(seen.all[0].first.find(aside2.string()), std::string::npos) << seen.all[0].first;
    EXPECT_EQ(read_bytes(aside1), c.bytes);
    EXPECT_EQ(read_bytes(aside2), again);

    // And the store writes a good file from here on.
    s.set_int("Coins", 9);
    ASSERT_TRUE(s.flush());
    Lines after;
    PrefStore back(file, after.sink());
    EXPECT_TRUE(after.all.empty()) << after.first();
    EXPECT_EQ(back.get_int("Coins"), 9);
}

// Several cases sit just past a limit: 2147483648 and -2147483649 are one beyond the 32-bit range,
// while 1e39 fits a double but not a float, whose maximum is about 3.4e38. 1e400 is too large even
// for a double, so the parser itself refuses it. Byte positions count from 1: the truncated text
// has 33 bytes and the error is at 34, and the NUL follows 35 bytes of valid JSON. The names
// become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    PrefFiles, PrefCorrupt,
    ::testing::Values(
        CorruptCase{"truncated", R"({"format": 1, "ints": {"Coins": 5)", "parse error at line 1, column 34 (byte 34)"},
        CorruptCase{"empty", "", "parse error"},
        CorruptCase{"not_json", "Coins=5\nVolume=1.0\n", "parse error at line 1"},
        CorruptCase{"top_level_array", "[1, 2, 3]", "not an object"},
        CorruptCase{"string_value", R"({"format": 1, "ints": {"Coins": "five"}, "floats": {}})",
                    R"("Coins" in "ints" is a string, not an integer)"},
        CorruptCase{"fraction_in_ints", R"({"format": 1, "ints": {"Coins": 5.5}, "floats": {}})",
                    R"("Coins" in "ints" is a fractional number, not an integer)"},
        CorruptCase{"int_too_big", R"({"format": 1, "ints": {"Coins": 2147483648}, "floats": {}})",
                    "out of 32-bit range"},
        CorruptCase{"int_too_small", R"({"format": 1, "ints": {"Coins": -2147483649}, "floats": {}})",
                    "out of 32-bit range"},
        CorruptCase{"float_too_big", R"({"format": 1, "ints": {}, "floats": {"Volume": 1e39}})",
                    "out of float range"},
        CorruptCase{"key_in_both_tables", R"({"format": 1, "ints": {"Coins": 5}, "floats": {"Coins": 5.0}})",
                    R"("Coins" is in both)"},
        CorruptCase{"unknown_format", R"({"format": 2, "ints": {}, "floats": {}})", "unknown format 2"},
        CorruptCase{"no_format", R"({"ints": {"Coins": 5}, "floats": {}})", "no format number"},
        CorruptCase{"number_beyond_a_double", R"({"format": 1, "ints": {}, "floats": {"Coins": 1e400}})",
                    "number overflow parsing '1e400'"},
        CorruptCase{"bytes_after_a_nul", std::string(R"({"format": 1, "ints": {"Coins": 5}})") + '\0' + "{{{ not json",
                    "a NUL byte at byte 36"},
        CorruptCase{"format_nested_deep", "{\"format\": " + std::string(58000, '[') + std::string(58000, ']') + "}",
                    "nested more than 32 levels deep"},
        CorruptCase{"member_nested_deep", "{\"format\": 1, \"ints\": " + std::string(58000, '[') + "}",
                    "nested more than 32 levels deep"},
        CorruptCase{"format_an_array", R"({"format": [1, [2, [3]]], "ints": {}})", "unknown format an array"},
        CorruptCase{"long_key", "{\"format\": 1, \"ints\": {\"" + std::string(5000, 'k') + "\": true}}",
                    "kkk...\" in \"ints\" is a boolean, not an integer"},
        CorruptCase{"long_bad_token", "{\"format\": 1, \"ints\": {\"Coins\": " + std::string(5000, '7') + "}}",
                    "number overflow parsing '777"}),
    [](const ::testing::TestParamInfo<CorruptCase>& info) { return std::string(info.param.name); });

}  // namespace
