// The mediation SDK key of the ad settings reaches the SDK stand-in and
// nothing a player, a script or a trace can read: not the log, the journal,
// the trace file or a dump.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/runner.h"
#include "scenes/scenes.h"
#include "sdk/max_sdk.h"

namespace {

TEST(SdkKey, NeverLoggedJournaledTracedOrDumped) {
    const char* base = std::getenv("HV_TEST_TMP");
    const auto dir = std::filesystem::path(base && *base ? base : "/tmp") / "sdk_key";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string key = "Secret0" + std::string(79, 'k');
    std::ofstream(dir / "ads.json") << R"({"sdk_key": ")" << key << R"("})";

    app::RunnerOptions options;
    options.data_dir = dir;
    options.scene = "HollowVisitor";
    options.trace = dir / "trace.jsonl";
    std::ostringstream out, err;
    {
        app::Runner runner(options, game::all_scenes(), out, err);
        EXPECT_EQ(runner.run("wait 2\n"
                             "expect sdk \"max: sdk key set\"\n"
                             "press pausebtn\n"
                             "press PausePanel/showrewardedcoins\n"
                             "wait 6\n"
                             "dump\n",
                             "t.hvs"),
                  app::kAllHeld)
            << err.str();
        EXPECT_TRUE(sdk::MaxSdk::of(*runner.world()).has_sdk_key());
        for (const auto& line : runner.world()->logbook().lines()) EXPECT_EQ(line.text.find("Secret0"), std::string::npos);
    }
    std::stringstream trace;
    trace << std::ifstream(dir / "trace.jsonl").rdbuf();
    EXPECT_NE(trace.str().find("\"kind\":\"sdk\""), std::string::npos);  // the journal is traced
    EXPECT_NE(out.str().find("Ads_Manager isShowBanner="), std::string::npos);  // the dump was printed
    for (const std::string& text : {out.str(), err.str(), trace.str()}) EXPECT_EQ(text.find("Secret0"), std::string::npos);
}

}  // namespace
