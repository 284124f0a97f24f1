#include "sdk/records.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/world.h"
#include "sdk/data_folder.h"
#include "sdk/journal.h"

namespace sdk {

namespace {
using Json = nlohmann::ordered_json;

std::string one_line(const Json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// {"name": value}
template <class V>
Json pair(const std::string& name, const V& value) {
    Json j = Json::object();
    j[name] = value;
    return j;
}
}  // namespace

void record(engine::World& world, const char* kind, const std::filesystem::path& file, const std::string& line) {
    Journal::of(world).write(std::string(kind) + ": " + line);
    const std::filesystem::path& dir = DataFolder::of(world).path;
    if (dir.empty()) return;
    std::ofstream out(dir / file, std::ios::app);
    out << line << '\n';
    if (!out) world.log_error(std::string(kind) + ": cannot append to " + (dir / file).string());
}

Analytics& Analytics::of(engine::World& world) { return world.service<Analytics>(); }

void Analytics::LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) {
    Json params = Json::array();
    for (const AnalyticsParameter& p : parameters)
        std::visit([&](const auto& v) { params.push_back(pair(p.name, v)); }, p.value);
    Json j = pair("event", name);
    j["parameters"] = params;
    record(world_, "analytics", "analytics.jsonl", one_line(j));
}

Attribution& Attribution::of(engine::World& world) { return world.service<Attribution>(); }

void Attribution::LogAdRevenue(const AdRevenue& r) {
    Json extra = Json::array();
    for (const auto& [k, v] : r.additionalParameters) extra.push_back(pair(k, v));
    Json j = Json::object();
    j["monetization_network"] = r.monetizationNetwork;
    j["mediation_network"] = static_cast<std::int32_t>(r.mediationNetwork);
    j["revenue"] = r.revenue;
    j["currency"] = r.currency;
    j["additional"] = extra;
    record(world_, "attribution", "attribution.jsonl", one_line(j));
}

}  // namespace sdk
