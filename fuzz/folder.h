#pragma once
// A scratch folder for a fuzz target's files: one for the whole run, in
// memory where the system has it, removed at exit.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "fuzz/check.h"

namespace fuzz {

inline const std::filesystem::path& folder() {
    namespace fs = std::filesystem;
    static const fs::path dir = [] {
        std::error_code ec;
        fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "hollow-visitor-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) broken("cannot make a folder under " + base.string());
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(folder(), ignored);
        });
        return fs::path(pattern);
    }();
    return dir;
}

}  // namespace fuzz
