#include "engine/prefs.h"
#include "engine/files.h"
#include "engine/value.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace engine {

namespace {

constexpr int kFormat = 1;

const char* type_phrase(PrefStore::Type t) {
    switch (t) {
        case PrefStore::Type::integer: return "an integer";
        case PrefStore::Type::real: return "a float";
        case PrefStore::Type::none: break;
    }
    return "nothing";
}

// Keys go into the file as JSON strings, which must be valid UTF-8 (valid_utf8).

// The double whose shortest text is the float's shortest text ("0.45", not
// "0.44999998807907104"), so the file stays readable; falls back to the plain
// widened value in the rare case that one would not narrow back to the same float.
double widen(float f) {
    char buf[64];
    auto out = std::to_chars(buf, buf + sizeof buf, f);
    if (out.ec == std::errc()) {
        double d = 0.0;
        auto in = std::from_chars(buf, out.ptr, d);
        if (in.ec == std::errc() && std::bit_cast<std::uint32_t>(static_cast<float>(d)) == std::bit_cast<std::uint32_t>(f))
            return d;
    }
    return static_cast<double>(f);
}

// At most `n` bytes of `s`, cut between two UTF-8 characters, "..." marking a cut:
// a message never carries a whole bad value.
std::string clip(std::string s, std::size_t n) {
    if (s.size() <= n) return s;
    std::size_t cut = n - 3;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    s.resize(cut);
    return s + "...";
}

const char* json_kind(const nlohmann::json& j);

// A key for a message (a damaged file may hold one of any length).
std::string quoted(const std::string& key) { return "\"" + clip(key, 60) + "\""; }

// A value for a message: numbers and short texts as written, arrays and
// objects only by their kind (dumping them walks every level).
std::string short_dump(const nlohmann::json& j) {
    if (j.is_structured()) return json_kind(j);
    return clip(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), 40);
}

// Our file is three levels deep; deeper text is refused before it is parsed,
// so no step after the parse (a dump, a walk) runs out of stack.
constexpr int kMaxDepth = 32;

bool nested_too_deep(std::string_view text) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

const char* json_kind(const nlohmann::json& j) {
    if (j.is_number_float()) return "a fractional number";
    if (j.is_number()) return "an integer";
    if (j.is_string()) return "a string";
    if (j.is_boolean()) return "a boolean";
    if (j.is_null()) return "null";
    if (j.is_array()) return "an array";
    return "an object";
}

// "[json.exception.parse_error.101] parse error at line 1, column 18: ..." becomes
// "parse error at line 1, column 18 (byte 17): ...".
std::string parse_fault(const nlohmann::json::parse_error& e) {
    std::string what = e.what();
    if (auto close = what.find("] "); what.rfind("[json.exception", 0) == 0 && close != std::string::npos)
        what.erase(0, close + 2);
    if (auto colon = what.find(": "); colon != std::string::npos)
        what.insert(colon, " (byte " + std::to_string(e.byte) + ")");
    else
        what += " (byte " + std::to_string(e.byte) + ")";
    return what;
}

// Our file holds a few dozen keys; anything far larger is not ours to read whole.
constexpr std::size_t kMaxFileBytes = std::size_t{16} << 20;

}  // namespace

PrefStore::PrefStore() = default;

PrefStore::PrefStore(std::filesystem::path file, Report report) : file_(std::move(file)), report_(std::move(report)) {
    if (file_.empty()) return;
    try {
        load();
    } catch (const std::exception& e) {
        // Whatever went wrong, the file is kept for the player, not overwritten by the next save.
        keep_aside("could not be loaded (" + std::string(e.what()) + ")");
    }
}

void PrefStore::error(const std::string& line) const {
    if (!report_) return;
    try {
        report_(line, true);
    } catch (...) {
        // A failing sink must not take a settings write down with it.
    }
}

void PrefStore::set_report(Report report) { report_ = std::move(report); }

const std::filesystem::path& PrefStore::file() const { return file_; }

std::size_t PrefStore::size() const { return values_.size(); }

bool PrefStore::has(const std::string& key) const { return values_.find(key) != values_.end(); }

PrefStore::Type PrefStore::type_of(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? Type::none : it->second.type;
}

std::vector<std::pair<std::string, PrefStore::Type>> PrefStore::keys() const {
    std::vector<std::pair<std::string, Type>> out;
    out.reserve(values_.size());
    for (const auto& [key, entry] : values_) out.emplace_back(key, entry.type);
    return out;
}

void PrefStore::clash(const std::string& key, Type have, Type want) const {
    error("preferences: key " + quoted(key) + " holds " + type_phrase(have) + ", not " + type_phrase(want));
}

const PrefStore::Entry* PrefStore::usable(const std::string& key, Type want) const {
    auto it = values_.find(key);
    if (it == values_.end()) return nullptr;
    if (it->second.type != want) {
        clash(key, it->second.type, want);
        return nullptr;
    }
    return &it->second;
}

std::int32_t PrefStore::get_int(const std::string& key, std::int32_t def) const {
    const Entry* e = usable(key, Type::integer);
    return e ? e->i : def;
}

float PrefStore::get_float(const std::string& key, float def) const {
    const Entry* e = usable(key, Type::real);
    return e ? e->f : def;
}

void PrefStore::set_int(const std::string& key, std::int32_t value) {
    if (auto it = values_.find(key); it != values_.end()) {
        if (it->second.type == Type::integer)
            it->second.i = value;
        else
            clash(key, it->second.type, Type::integer);
        return;
    }
    if (!valid_utf8(key)) {
        error("preferences: key " + quoted(key) + " is not valid UTF-8; the write is ignored");
        return;
    }
    values_.emplace(key, Entry{Type::integer, value, 0.0f});
}

void PrefStore::set_float(const std::string& key, float value) {
    if (!std::isfinite(value)) {
        // JSON has no spelling for these; storing one would spoil the whole file.
        error("preferences: key " + quoted(key) + " cannot hold " + (std::isnan(value) ? "NaN" : "infinity") +
              "; the write is ignored");
        return;
    }
    if (auto it = values_.find(key); it != values_.end()) {
        if (it->second.type == Type::real)
            it->second.f = value;
        else
            clash(key, it->second.type, Type::real);
        return;
    }
    if (!valid_utf8(key)) {
        error("preferences: key " + quoted(key) + " is not valid UTF-8; the write is ignored");
        return;
    }
    values_.emplace(key, Entry{Type::real, 0, value});
}

void PrefStore::load() {
    std::string text;
    FileFault fault;
    switch (read_whole(file_, kMaxFileBytes, text, fault)) {
        case FileResult::missing: return;
        case FileResult::not_a_file:
            // Never move a folder (or a device) out of the way, nor write over it: it is not ours.
            held_ = file_.string() + " is " + fault.kind + ", not a regular file";
            error("preferences: " + file_.string() + " cannot be read (it is " + fault.kind +
                  ", not a regular file); starting empty");
            return;
        case FileResult::failed: keep_aside("cannot be read (" + os_message(fault.err) + ")"); return;
        case FileResult::too_large:
            corrupt("larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB");
            return;
        case FileResult::ok: break;
    }

    if (nested_too_deep(text)) {
        corrupt("nested more than " + std::to_string(kMaxDepth) + " levels deep");
        return;
    }
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        corrupt(parse_fault(e));
        return;
    } catch (const nlohmann::json::exception& e) {
        // Such as a number beyond the range of a double (1e400).
        corrupt(e.what());
        return;
    }

    if (!doc.is_object()) {
        corrupt(std::string("the top level is ") + json_kind(doc) + ", not an object");
        return;
    }
    auto format = doc.find("format");
    if (format == doc.end()) {
        corrupt("no format number");
        return;
    }
    if (!format->is_number_integer() || format->get<std::int64_t>() != kFormat) {
        corrupt("unknown format " + short_dump(*format));
        return;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (it.key() != "format" && it.key() != "ints" && it.key() != "floats") {
            corrupt("unexpected member " + quoted(it.key()));
            return;
        }
    }

    std::map<std::string, Entry, std::less<>> loaded;
    if (auto ints = doc.find("ints"); ints != doc.end()) {
        if (!ints->is_object()) {
            corrupt(std::string("\"ints\" is ") + json_kind(*ints) + ", not an object");
            return;
        }
        for (auto it = ints->begin(); it != ints->end(); ++it) {
            const auto& v = it.value();
            std::string where = quoted(it.key()) + " in \"ints\"";
            if (!v.is_number_integer()) {
                corrupt(where + " is " + json_kind(v) + ", not an integer");
                return;
            }
            bool in_range = v.is_number_unsigned()
                                ? v.get<std::uint64_t>() <= std::uint64_t{std::numeric_limits<std::int32_t>::max()}
                                : (v.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                                   v.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max());
            if (!in_range) {
                corrupt(where + " is " + short_dump(v) + ", out of 32-bit range");
                return;
            }
            loaded.emplace(it.key(), Entry{Type::integer, static_cast<std::int32_t>(v.get<std::int64_t>()), 0.0f});
        }
    }
    if (auto floats = doc.find("floats"); floats != doc.end()) {
        if (!floats->is_object()) {
            corrupt(std::string("\"floats\" is ") + json_kind(*floats) + ", not an object");
            return;
        }
        for (auto it = floats->begin(); it != floats->end(); ++it) {
            const auto& v = it.value();
            std::string where = quoted(it.key()) + " in \"floats\"";
            if (!v.is_number()) {
                corrupt(where + " is " + json_kind(v) + ", not a number");
                return;
            }
            // Narrowing rounds to nearest: text a little above the largest float
            // (such as "3.4028235e+38") still lands on it; only overflow is refused.
            const double d = v.get<double>();
            const float f = std::isfinite(d) ? static_cast<float>(d) : 0.0f;
            if (!std::isfinite(d) || !std::isfinite(f)) {
                corrupt(where + " is " + short_dump(v) + ", out of float range");
                return;
            }
            if (loaded.count(it.key()) != 0) {
                corrupt(quoted(it.key()) + " is in both \"ints\" and \"floats\"");
                return;
            }
            loaded.emplace(it.key(), Entry{Type::real, 0, f});
        }
    }
    values_ = std::move(loaded);
}

void PrefStore::keep_aside(const std::string& problem) {
    values_.clear();
    std::string head = "preferences: " + file_.string() + " " + clip(problem, 160) + "; ";
    // Left where it is, the file must not be replaced by a save either.
    auto stuck = [&](const std::string& why) {
        held_ = file_.string() + " could not be kept aside";
        error(head + "could not keep it aside " + why + "; starting empty, and it will not be written over");
    };

    // A fresh name each time: an earlier kept-aside file is never replaced.
    std::filesystem::path aside;
    for (int n = 1;; ++n) {
        aside = file_;
        aside += ".corrupt-" + std::to_string(n);
        struct stat st {};
        if (::lstat(aside.c_str(), &st) == 0) {
            if (n == 100000) return stuck("(no free name)");
            continue;
        }
        int err = errno;
        if (err == ENOENT) break;
        return stuck("as " + aside.string() + " (" + os_message(err) + ")");
    }
    if (::rename(file_.c_str(), aside.c_str()) != 0) {
        int err = errno;
        return stuck("as " + aside.string() + " (" + os_message(err) + ")");
    }
    error(head + "kept aside as " + aside.string() + "; starting empty");
}

std::string PrefStore::serialise() const {
    nlohmann::ordered_json doc;
    doc["format"] = kFormat;
    nlohmann::ordered_json ints = nlohmann::ordered_json::object();
    nlohmann::ordered_json floats = nlohmann::ordered_json::object();
    for (const auto& [key, entry] : values_) {
        if (entry.type == Type::integer)
            ints[key] = entry.i;
        else
            floats[key] = widen(entry.f);
    }
    doc["ints"] = std::move(ints);
    doc["floats"] = std::move(floats);
    return doc.dump(2) + "\n";
}

bool PrefStore::flush() {
    if (file_.empty()) return true;

    // One line for a failure, however often the same failure repeats (the game
    // saves and then the quit saves once more).
    auto report = [this](const std::string& why) {
        std::string line = "preferences: could not write " + file_.string() + " (" + why + "); the values are kept in memory";
        if (line != last_failure_) error(line);
        last_failure_ = std::move(line);
        return false;
    };
    auto fail = [&](const std::string& what, int err) { return report(what + ": " + os_message(err)); };
    if (!held_.empty()) return report(held_);

    std::string text;
    try {
        text = serialise();
    } catch (const std::exception& e) {
        return report(e.what());
    }

    std::filesystem::path dir = file_.parent_path();
    if (dir.empty()) dir = ".";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return fail("cannot create folder " + dir.string(), ec.value());

    // A new file of a name of its own: nothing already there (a file, a link)
    // is followed or reused.
    std::string tmp_name = file_.string() + ".tmp-XXXXXX";
    {
        Fd out(::mkostemp(tmp_name.data(), O_CLOEXEC));
        if (out.fd < 0) return fail("cannot create a temporary file", errno);
        int err = 0;
        const char* step = nullptr;
        if (!write_all(out.fd, text, err)) {
            step = "write";
        } else if (::fsync(out.fd) != 0) {
            step = "fsync";
            err = errno;
        } else if (out.close_now() != 0) {
            step = "close";
            err = errno;
        }
        if (step) {
            ::unlink(tmp_name.c_str());
            return fail(std::string(step) + " of the temporary file", err);
        }
    }
    if (::rename(tmp_name.c_str(), file_.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp_name.c_str());
        return fail("rename of the temporary file", err);
    }
    // The rename itself is only durable once the folder is synced.
    Fd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0) return fail("open folder " + dir.string(), errno);
    if (::fsync(folder.fd) != 0) return fail("fsync folder " + dir.string(), errno);
    last_failure_.clear();
    return true;
}

}  // namespace engine
