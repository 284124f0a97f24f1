#pragma once
// The launch screen: lets the game run, shows the consent panel until the
// player has accepted it once, then the splash for 12 seconds, then the main
// menu.  The privacy button opens the privacy policy in the browser.
#include <string>

#include "engine/engine.h"

namespace game {

class AdsConsentFirstController
    : public engine::Behaviour<AdsConsentFirstController, "AdsConsentFirstController"> {
public:
    engine::Ref<engine::GameObject> userSplash;
    engine::Ref<engine::GameObject> consentadPanel;  // its buttons: Okbutton, PrivacyOpen
    std::string PrivacyLink;

    void start() override;

    // The consent panel's buttons.
    void Okbutton();
    void PrivacyOpen();

    static void describe(engine::TypeBuilder<AdsConsentFirstController>& t) {
        t.method("Okbutton", &AdsConsentFirstController::Okbutton)
            .method("PrivacyOpen", &AdsConsentFirstController::PrivacyOpen)
            .method("MainMenu", &AdsConsentFirstController::MainMenu)
            .field("PrivacyLink", &AdsConsentFirstController::PrivacyLink);
    }

private:
    void LoadConsent();
    void UserSplashScreen();
    void MainMenu();  // the splash's delayed end
};

// True for an address the browser may be handed: http or https (in any
// case), "://", a host, and no blanks or control characters.
bool web_address(const std::string& link);

}  // namespace game
