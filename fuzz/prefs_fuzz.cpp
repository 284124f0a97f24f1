// Fuzz target: loading the preference store. Any bytes in the file give a
// store that holds them (and saves and loads back the same), or one error
// line, the file kept aside byte for byte and an empty store.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/prefs.h"
#include "fuzz/check.h"
#include "fuzz/folder.h"

namespace {

namespace fs = std::filesystem;
using engine::PrefStore;
using fuzz::check;
using fuzz::folder;

// A file that cannot be opened reads as an empty string.
std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs before each input, because a file kept aside by an earlier one would still hold the
// .corrupt-1 name that is looked for below.
void empty_folder() {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder(), ec)) fs::remove_all(e.path(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const fs::path file = folder() / "prefs.json";
    empty_folder();
    {
        // Closed at the end of the block, so the store finds the whole input.
        std::ofstream out(file, std::ios::binary);
        out << bytes;
    }

    // Declared before the store because the sink refers to it and must not outlive it.
    std::vector<std::pair<std::string, bool>> lines;
    auto sink = [&](const std::string& line, bool error) { lines.emplace_back(line, error); };
    PrefStore store(file, sink);

    if (lines.empty()) {
        // Compared before the flush, which may write the same content in another layout.
        check(read_bytes(file) == bytes, "a file that loaded was changed");
        // What loaded is saved and loads back the same.
        check(store.flush(), "a store that loaded could not be saved");
        // The second store gets its own list, so its complaints are not mixed with those of the
        // first load.
        std::vector<std::pair<std::string, bool>> again;
        PrefStore back(file, [&](const std::string& line, bool error) { again.emplace_back(line, error); });
        check(again.empty(), "a saved store does not load: " + (again.empty() ? "" : again.front().first));
        check(back.keys() == store.keys(), "a saved store loads other keys");
        // The keys were found equal with their types just above, so one getter fits both stores.
        for (const auto& [key, type] : store.keys()) {
            if (type == PrefStore::Type::integer)
                check(back.get_int(key) == store.get_int(key), "an integer changed in a save: " + key);
            else
                check(back.get_float(key) == store.get_float(key), "a float changed in a save: " + key);
        }
    } else {
        check(lines.size() == 1, "a bad file gave " + std::to_string(lines.size()) + " lines");
        const std::string& line = lines.front().first;
        check(lines.front().second, "a bad file reported below error level");
        // Leaves room for the path twice: with a 40-byte path the line must stay under 380 bytes.
        check(line.size() < 300 + 2 * file.string().size(), "a long line: " + line.substr(0, 200) + "...");
        check(store.size() == 0, "a bad file left values in the store");
        fs::path aside = file;
        // Appends to the file name itself, giving prefs.json.corrupt-1, where /= would name an
        // entry inside a folder.
        aside += ".corrupt-1";
        check(!fs::exists(file), "a bad file was not moved: " + line);
        check(read_bytes(aside) == bytes, "the file kept aside is not the file: " + line);
    }
    return 0;
}
