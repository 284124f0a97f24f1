/*
 * Picks the first screen at launch from the stored ConsentAd value. Both routes end in
 * UserSplashScreen, whose delayed call loads the main menu. Okbutton stores the consent before it
 * takes that route, so a later start that reads the value back skips the panel. The link check
 * stands apart and guards only the privacy button.
 */
#include "frontend/ads_consent_first_controller.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "common/shown.h"
#include "common/store.h"

namespace game {

namespace {
constexpr double SplashSeconds = 12.0;
}  // namespace

bool web_address(const std::string& link) {
    if (!engine::valid_utf8(link)) return false;
    // The cast matters where char is signed: bytes of a multibyte character would be negative
    // there and count as blanks.
    if (std::any_of(link.begin(), link.end(), [](char c) {
            auto u = static_cast<unsigned char>(c);
            return u <= 0x20 || u == 0x7F;
        }))
        return false;
    // For a link that begins with HTTPS in capitals, sep is 5, the scheme folds to "https" and the
    // rest starts at offset 8.
    const auto sep = link.find("://");
    if (sep == std::string::npos) return false;
    std::string scheme = link.substr(0, sep);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "http" && scheme != "https") return false;
    const std::string_view rest = std::string_view(link).substr(sep + 3);
    // The host comes first: something before any path, query or fragment.
    return !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
}

void AdsConsentFirstController::start() {
    world().set_time_scale(1.0f);
    if (read(world(), keys::ConsentAd) != 0)
        UserSplashScreen();
    else
        LoadConsent();
}

void AdsConsentFirstController::LoadConsent() {
    set_shown(userSplash, false);
    set_shown(consentadPanel, true);
}

void AdsConsentFirstController::UserSplashScreen() {
    set_shown(userSplash, true);
    set_shown(consentadPanel, false);
    invoke("MainMenu", SplashSeconds);
}

void AdsConsentFirstController::MainMenu() { world().load_scene(scenes::MainMenu.build_index); }

void AdsConsentFirstController::Okbutton() {
    write(world(), keys::ConsentAd, 1);
    UserSplashScreen();
}

void AdsConsentFirstController::PrivacyOpen() {
    // Anything but a web address (a file, an app's own scheme) stays closed.
    if (web_address(PrivacyLink))
        world().open_link(PrivacyLink);
    else
        log_error("AdsConsentFirstController: PrivacyLink is not an http or https address; nothing opened");
}

}  // namespace game
