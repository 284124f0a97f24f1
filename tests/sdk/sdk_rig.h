#pragma once
// A data folder of its own for each test of the stand-ins.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace sdk_rig {

inline std::filesystem::path fresh_dir(const std::string& name) {
    const char* tmp = std::getenv("HV_TEST_TMP");
    auto dir = std::filesystem::path(tmp ? tmp : "/tmp") / ("sdk_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace sdk_rig
