#pragma once
// The analytics and attribution stand-ins.  Each appends what it receives,
// one JSON object a line, to its own file in the data folder
// (analytics.jsonl, attribution.jsonl) and to the journal, as
//   analytics: {"event":"ad_impression","parameters":[{"ad_platform":"AppLovin"},...]}
//   attribution: {"monetization_network":"AppLovin","mediation_network":3,"revenue":0.0012,
//                 "currency":"USD","additional":[{"ad_unit":"..."},{"ad_type":"REWARDED"}]}
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {
class World;
}

namespace sdk {

// One record file of the data folder, with the kind of its records
// ("analytics"). A record is one line, appended whole or not at all; a
// folder, a FIFO or a device at the file's path is never opened. A failed
// append is one error line, not said again until an append succeeds.
class RecordFile {
public:
    RecordFile(const char* kind, const char* name) : kind_(kind), name_(name) {}
    // Writes "<kind>: <line>" to the journal and appends the line to the file.
    void append(engine::World& world, const std::string& line);

private:
    const char* kind_;
    const char* name_;
    std::string last_failure_;  // the last failure reported, until an append succeeds
};

struct AnalyticsParameter {
    std::string name;
    std::variant<std::string, double> value;
};

class Analytics {
public:
    explicit Analytics(engine::World& world);
    static Analytics& of(engine::World& world);
    void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters);

private:
    engine::World& world_;
    RecordFile file_;
};

enum class MediationNetwork : std::int32_t {
    Custom = 0,
    GoogleAdMob = 1,
    IronSource = 2,
    ApplovinMax = 3,
    Fyber = 4,
    Appodeal = 5,
    Admost = 6,
    Topon = 7,
    Tradplus = 8,
    Yandex = 9,
};

struct AdRevenue {
    std::string monetizationNetwork;
    MediationNetwork mediationNetwork = MediationNetwork::Custom;
    double revenue = 0.0;
    std::string currency;
    std::vector<std::pair<std::string, std::string>> additionalParameters;  // in order
};

class Attribution {
public:
    explicit Attribution(engine::World& world);
    static Attribution& of(engine::World& world);
    void LogAdRevenue(const AdRevenue& revenue);

private:
    engine::World& world_;
    RecordFile file_;
};

}  // namespace sdk
