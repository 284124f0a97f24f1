/*
 * Turns analytics events and ad revenue reports into single-line JSON records. Both logging
 * classes build an ordered JSON object, flatten it to text and pass it to their own RecordFile,
 * which writes the journal first and then the file. Each append opens and closes the file afresh;
 * the only state kept between calls is the last failure reported.
 */
#include "sdk/records.h"

#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/files.h"
#include "engine/world.h"
#include "sdk/data_folder.h"
#include "sdk/journal.h"

namespace sdk {

namespace {
using Json = nlohmann::ordered_json;

// An indent of -1 gives the compact form, and line breaks inside strings are escaped, so a record
// can't spill onto a second line. Invalid UTF-8 is replaced, where the default handler would
// throw.
std::string one_line(const Json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// {"name": value}
template <class V>
Json pair(const std::string& name, const V& value) {
    Json j = Json::object();
    j[name] = value;
    return j;
}

// Appends `line` and its end to `file`; what went wrong, or nothing.
std::string append_line(const std::filesystem::path& file, const std::string& line) {
    engine::Fd f;
    engine::FileFault fault;
    // Reading is needed as well as appending, because the file's last byte is inspected below.
    switch (engine::open_regular(file, O_RDWR | O_APPEND | O_CREAT, f, fault)) {
        case engine::FileResult::ok: break;
        case engine::FileResult::not_a_file: return std::string("it is ") + fault.kind + ", not a regular file";
        default: return engine::os_message(fault.err);
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) return engine::os_message(errno);
    const off_t start = st.st_size;
    std::string text = line + '\n';
    // A line left unended (by a power cut) is ended first: this one stays a line of its own.
    char last = '\n';
    if (start > 0 && ::pread(f.fd, &last, 1, start - 1) == 1 && last != '\n') text.insert(0, 1, '\n');
    // One write, so that a record is in the file whole or not at all.
    ssize_t n = 0;
    // An interrupted write that returns -1 has written nothing, so repeating it can't duplicate
    // the record.
    do {
        n = ::write(f.fd, text.data(), text.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) return engine::os_message(errno);
    // A short write is undone by cutting the file back to its earlier size. With 120 bytes before
    // and 30 of 80 written, the file goes from 150 back to 120, which also removes a line end put
    // in front.
    if (static_cast<std::size_t>(n) < text.size()) {
        std::string why = "only " + std::to_string(n) + " of " + std::to_string(text.size()) + " bytes written";
        if (::ftruncate(f.fd, start) != 0)
            return why + ", and the part could not be cut off (" + engine::os_message(errno) + ")";
        return why + ", cut off again";
    }
    // Closing can report a write error that the write itself did not, so it counts as a failed
    // append.
    if (f.close_now() != 0) return engine::os_message(errno);
    return {};
}

}  // namespace

void RecordFile::append(engine::World& world, const std::string& line) {
    Journal::of(world).write(std::string(kind_) + ": " + line);
    const std::filesystem::path& dir = DataFolder::of(world).path;
    // With no data folder the record lives in the journal alone, and that is not an error.
    if (dir.empty()) return;
    const std::filesystem::path file = dir / name_;
    std::string why = append_line(file, line);
    if (why.empty()) {
        last_failure_.clear();
        return;
    }
    std::string report = std::string(kind_) + ": cannot append to " + file.string() + " (" + why + "); the record is lost";
    // Only an identical report is held back: a different reason is logged at once, and so is the
    // same one after a success has cleared it.
    if (report != last_failure_) world.log_error(report);
    last_failure_ = std::move(report);
}

Analytics::Analytics(engine::World& world) : world_(world), file_("analytics", kAnalyticsFile) {}

Analytics& Analytics::of(engine::World& world) { return world.service<Analytics>(); }

void Analytics::LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) {
    Json params = Json::array();
    // An array of one-key objects keeps the caller's order and repeated names. Text stays a JSON
    // string and a double a number, or null if it isn't finite.
    for (const AnalyticsParameter& p : parameters)
        std::visit([&](const auto& v) { params.push_back(pair(p.name, v)); }, p.value);
    Json j = pair("event", name);
    j["parameters"] = params;
    file_.append(world_, one_line(j));
}

Attribution::Attribution(engine::World& world) : world_(world), file_("attribution", kAttributionFile) {}

Attribution& Attribution::of(engine::World& world) { return world.service<Attribution>(); }

void Attribution::LogAdRevenue(const AdRevenue& r) {
    Json extra = Json::array();
    for (const auto& [k, v] : r.additionalParameters) extra.push_back(pair(k, v));
    Json j = Json::object();
    j["monetization_network"] = r.monetizationNetwork;
    // Written as its number, so ApplovinMax gives 3; renumbering the enum would change the meaning
    // of the records.
    j["mediation_network"] = static_cast<std::int32_t>(r.mediationNetwork);
    j["revenue"] = r.revenue;
    j["currency"] = r.currency;
    j["additional"] = extra;
    file_.append(world_, one_line(j));
}

}  // namespace sdk
