#pragma once
// The preference store: small integers and floats (coins, volume, unlocked
// nights...) under text keys, kept in one JSON file next to the game's data.
//
// Writes land in memory at once; flush() puts everything written so far on
// disk atomically (a crash during a flush leaves either the old file or the
// new one, never a mix). A damaged file is kept aside to be looked at and the
// game starts with empty preferences rather than refusing to start.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// Integers and floats under text keys, kept in one file. Writes are seen at once;
// flush() makes everything written so far durable.
class PrefStore {
public:
    enum class Type { none, integer, real };
    // Receives one line per problem; `error` is true for error-level lines.
    using Report = std::function<void(const std::string& line, bool error)>;

    PrefStore();                                           // in memory only: flush() keeps nothing, returns true
    PrefStore(std::filesystem::path file, Report report);  // loads `file` if it exists
    std::int32_t get_int(const std::string& key, std::int32_t def = 0) const;
    float get_float(const std::string& key, float def = 0.0f) const;
    void set_int(const std::string& key, std::int32_t value);
    void set_float(const std::string& key, float value);
    Type type_of(const std::string& key) const;  // none when never written
    bool has(const std::string& key) const;
    bool flush();  // false (and one error line) when the file could not be written
    const std::filesystem::path& file() const;
    std::size_t size() const;
    // every key with its type, sorted by key (for dumps)
    std::vector<std::pair<std::string, Type>> keys() const;
    void set_report(Report report);

private:
    struct Entry {
        Type type = Type::none;
        std::int32_t i = 0;
        float f = 0.0f;
    };

    void load();
    // Moves a bad file out of the way (reported as "<file> <problem>; kept aside
    // as ...") and starts empty.
    void keep_aside(const std::string& problem);
    void corrupt(const std::string& fault) { keep_aside("is corrupt (" + fault + ")"); }
    void error(const std::string& line) const;
    void clash(const std::string& key, Type have, Type want) const;
    // The entry for `key` when it may be used as `want`; null when missing or
    // when it holds the other type (that case is reported).
    const Entry* usable(const std::string& key, Type want) const;
    std::string serialise() const;

    std::filesystem::path file_;
    Report report_;
    std::map<std::string, Entry, std::less<>> values_;
    std::string held_;          // why flush() must not write the file (empty: it may)
    std::string last_failure_;  // the last flush failure reported, until a flush succeeds
};

}  // namespace engine
