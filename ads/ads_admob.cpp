// The second ad network's side of the ads object: its start-up, the
// adapter-ready step and the loads and shows of its banner, interstitial and
// app-open ad.  Until its stand-in is in place every operation does nothing.
#include "ads/ads_manager.h"

namespace game {

void Ads_Manager::InitializeAdmob() {}

void Ads_Manager::MediationAdapterConsent(std::string /*AdapterClassname*/) {}

void Ads_Manager::ChooseAdmobBannerSize() {}
void Ads_Manager::SetBannerPos(BannerPos /*Pos*/) {}

void Ads_Manager::LoadAdmobSmallBanner() {}
void Ads_Manager::LoadAdmobBannerAd(std::string /*ID*/) {}
void Ads_Manager::ShowAdmobSmallBanner(BannerPos /*position*/) {}
void Ads_Manager::ShowAdmobSmallBanner() {}
void Ads_Manager::HideAdmobSmallBanner() {}
void Ads_Manager::DestroyBannerAd() {}
void Ads_Manager::LoadAdmobInterstitial() {}
void Ads_Manager::LoadInterAd(std::string /*ID*/) {}
void Ads_Manager::ShowAdmobInterstitial() {}
void Ads_Manager::DestroyInterstitialAd() {}
void Ads_Manager::LoadAdmobAppOpenAd() {}
void Ads_Manager::LoadAdmobOpenAd(std::string /*ID*/) {}
bool Ads_Manager::IsAppOpenAdAvailable() const { return false; }
void Ads_Manager::ShowAdmobAppOpenAd() {}
void Ads_Manager::DestroyAppOpenAd() {}

}  // namespace game
