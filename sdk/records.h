#pragma once
// The analytics and attribution stand-ins.  Each appends what it receives,
// one JSON object a line, to its own file in the data folder
// (analytics.jsonl, attribution.jsonl) and to the journal, as
//   analytics: {"event":"ad_impression","parameters":[{"ad_platform":"AppLovin"},...]}
//   attribution: {"monetization_network":"AppLovin","mediation_network":3,"revenue":0.0012,
//                 "currency":"USD","additional":[{"ad_unit":"..."},{"ad_type":"REWARDED"}]}
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {
class World;
}

namespace sdk {

// Appends one line to a file of the data folder and "<kind>: <line>" to the journal.
void record(engine::World& world, const char* kind, const std::filesystem::path& file, const std::string& line);

struct AnalyticsParameter {
    std::string name;
    std::variant<std::string, double> value;
};

class Analytics {
public:
    explicit Analytics(engine::World& world) : world_(world) {}
    static Analytics& of(engine::World& world);
    void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters);

private:
    engine::World& world_;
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
    explicit Attribution(engine::World& world) : world_(world) {}
    static Attribution& of(engine::World& world);
    void LogAdRevenue(const AdRevenue& revenue);

private:
    engine::World& world_;
};

}  // namespace sdk
