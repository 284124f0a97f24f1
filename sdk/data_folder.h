#pragma once
// Where the stand-ins read their settings and write their records: the
// game's data folder (the runner's --data-dir).  Empty: nothing is read from
// or written to disk.
#include <filesystem>

namespace engine {
class World;
}

namespace sdk {

struct DataFolder {
    explicit DataFolder(engine::World&) {}
    static DataFolder& of(engine::World& world);
    std::filesystem::path path;
};

}  // namespace sdk
