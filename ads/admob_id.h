#pragma once
// The second ad network's ad unit identifiers, filled in by the scene (the
// ads object's builder reads them from the ad settings).
#include <string>

namespace game {

struct AdmobId {
    std::string ADMOB_BANNER_AD_ID;
    std::string ADMOB_INTERTITIAL_AD_ID;
    std::string ADMOB_AppOpen_AD_ID;
};

}  // namespace game
