// The mediation SDK's ad revenue, passed on to analytics and attribution
// exactly as the SDK gives it.
#include "ads/ads_manager.h"
#include "sdk/records.h"

namespace game {

// Reports one paid impression to two receivers, analytics and attribution, which name the same
// facts differently. Every format's revenue event arrives here, so a change affects them all.
void Ads_Manager::OnAdRevenuePaidEvent(const std::string&, const sdk::MaxAdInfo& impressionData) {
    const double revenue = impressionData.Revenue;
    // The SDK states revenue in US dollars, so the currency is fixed text. It is written again in
    // the attribution record below, and the two must stay alike.
    sdk::Analytics::of(world()).LogEvent("ad_impression", {
                                                              {"ad_platform", std::string("AppLovin")},
                                                              {"ad_source", impressionData.NetworkName},
                                                              {"ad_unit_name", impressionData.AdUnitIdentifier},
                                                              {"ad_format", impressionData.AdFormat},
                                                              {"value", revenue},
                                                              {"currency", std::string("USD")},
                                                          });
    sdk::AdRevenue record;
    record.monetizationNetwork = impressionData.NetworkName;
    record.mediationNetwork = sdk::MediationNetwork::ApplovinMax;
    record.revenue = impressionData.Revenue;
    record.currency = "USD";
    // The ad unit and format travel as extra parameters, beside the network, amount and currency
    // set in the record's own fields.
    record.additionalParameters = {{"ad_unit", impressionData.AdUnitIdentifier},
                                   {"ad_type", impressionData.AdFormat}};
    sdk::Attribution::of(world()).LogAdRevenue(record);
}

}  // namespace game
