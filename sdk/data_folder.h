#pragma once
// Where the stand-ins read their settings and write their records: the
// game's data folder (the runner's --data-dir).  Empty: nothing is read from
// or written to disk.
#include <filesystem>

namespace engine {
class World;
}

namespace sdk {

// The stand-ins' files in the data folder.
inline constexpr const char* kSettingsFile = "ads.json";
inline constexpr const char* kAnalyticsFile = "analytics.jsonl";
inline constexpr const char* kAttributionFile = "attribution.jsonl";
inline constexpr const char* kDataFiles[] = {kSettingsFile, kAnalyticsFile, kAttributionFile};

struct DataFolder {
    explicit DataFolder(engine::World&) {}
    static DataFolder& of(engine::World& world);
    std::filesystem::path path;
};

}  // namespace sdk
