/*
 * Carries out the scene's shared actions, with other components reaching them through the static
 * instance. Delayed steps are started by method name with invoke, or run as a sequence for the
 * day's end. Visitors take turns through count, and a due knock looks at the stored Night flag
 * before it shows anyone. The purse lives in the store: a change is written there first and then
 * read back into coins and the label.
 */
#include "nightcycle/game_manager.h"

#include <limits>
#include <string>

#include "ads/ads_manager.h"
#include "ads/remote_configuration_setting.h"
#include "common/store.h"
#include "nightcycle/scene_refs.h"

namespace game {

engine::Ref<Game_Manager> Game_Manager::instance;

namespace {
engine::StaticReset reset_instance{[] { Game_Manager::instance.reset(); }};

// The knocks go round the first four visitors.
constexpr std::int32_t KnockingVisitors = 4;

// The purse stays within the 32-bit range instead of wrapping round.
std::int32_t saturating_add(std::int32_t a, std::int32_t b) {
    // Two 32-bit values cannot overflow a 64-bit sum. 2147483647 + 5 gives 2147483652, which is
    // cut back to 2147483647.
    std::int64_t sum = std::int64_t{a} + std::int64_t{b};
    if (sum > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (sum < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(sum);
}
}  // namespace

void Game_Manager::awake() {
    // A manager of an unloaded scene reads as empty.
    if (!instance) instance = this;
}

void Game_Manager::start() {
    // The arrows show until FridgeTrigger has set the key to 1.
    set_shown(*this, arrows, "arrows", read(world(), keys::startarrows) == 0);
    set_shown(*this, eyesopen, "eyesopen", true);
}

// ---- visitors ----

void Game_Manager::letscomevisitors() { invoke("knockknock", 50.0); }

void Game_Manager::letsthemcome(std::int32_t num) { invoke("knockknock", num); }

// One call brings at most one visitor and schedules no further knock; the next needs a new
// request.
void Game_Manager::knockknock() {
    // A knock that falls due by day is dropped; the same visitor is due next.
    if (read(world(), keys::Night) != 1) return;
    set_shown(*this, people, "people", true);

    const std::int32_t i = count;
    const auto at = static_cast<std::size_t>(i);
    // The sign is tested before the index is used, because a negative count becomes a huge size_t
    // in the cast above.
    engine::GameObject* visitor = i >= 0 && at < People.size() ? People[at].get() : nullptr;
    if (visitor) {
        visitor->set_active(true);
        if (auto* knock = visitor->get<engine::AudioSource>())
            knock->set_enabled(true);
        else
            log_error("Game_Manager: People[" + std::to_string(i) + "] has no sound source");
    } else {
        report_unset(*this, "People[" + std::to_string(i) + "]");
    }

    // The text shows and the turn moves on even when the entry was empty, so a gap in the list
    // does not block later visitors. After index 3 the turn returns to 0.
    set_shown(*this, knockknocktext, "knockknocktext", true);
    // (A count set from outside the four comes back to the first.)
    count = i >= KnockingVisitors - 1 || i < 0 ? 0 : i + 1;
}

// Hides the visitors one by one; their group object and the turn in count stay as they are.
void Game_Manager::peopleoff() {
    for (auto& visitor : People)
        if (engine::GameObject* v = visitor.get()) v->set_active(false);
}

// ---- the day's end ----

void Game_Manager::sleeptime() {
    set_shown(*this, sleeptimemsg, "sleeptimemsg", true);
    // The method returns at once; the sequence closes the eyes after 3 s and reloads the scene 1 s
    // later.
    start_sequence(dayend());
}

engine::Sequence Game_Manager::dayend() {
    co_await engine::wait(3.0);
    set_shown(*this, eyesclosed, "eyesclosed", true);
    co_await engine::wait(1.0);
    restartbtn();
}

// ---- coins ----

void Game_Manager::AddCoins(std::int32_t coin) {
    // The sum starts from the stored purse, not from coins, which is a copy for display.
    write(world(), keys::Coins, saturating_add(read(world(), keys::Coins), coin));
    UpdateCoins();
    ShowGemsParticles();
}

void Game_Manager::UpdateCoins() {
    coins = read(world(), keys::Coins);
    if (engine::Text* label = need(*this, CoinsCounter, "CoinsCounter")) label->text = std::to_string(coins);
}

void Game_Manager::ShowGemsParticles() {
    engine::GameObject* burst = need(*this, CoinsParticles, "CoinsParticles");
    if (!burst) return;
    // Hidden first, so that a running burst starts over.
    if (burst->active_in_scene()) burst->set_active(false);
    // Shown before the end is scheduled; DisableGemParticle hides it again.
    burst->set_active(true);
    // An earlier pending end is kept: overlapping bursts end 3 s after the first.
    invoke("DisableGemParticle", 3.0);
}

void Game_Manager::DisableGemParticle() {
    set_shown(*this, CoinsParticles, "CoinsParticles", false);
    // Clears a pending end too when the method is called directly.
    cancel_invoke("DisableGemParticle");
}

void Game_Manager::showrewardedcoins(std::int32_t value) {
    // Set before the ad is shown, because getreward takes no argument and reads the amount from
    // here.
    rewardedcount = value;
    if (Ads_Manager* ads = Ads_Manager::instance.get())
        ads->ShowRewardedVideo(reward_for(*this, &Game_Manager::getreward));
}

void Game_Manager::getreward() { AddCoins(rewardedcount); }

// The ad needs both the remote setting's InGameAd and a live ads manager; lacking either, the call
// does nothing.
void Game_Manager::ShowInterMsg() {
    RemoteConfigurationSetting* remote = RemoteConfigurationSetting::instance.get();
    if (!remote || !remote->InGameAd) return;
    if (Ads_Manager* ads = Ads_Manager::instance.get()) ads->ShowInterstitial();
}

// ---- panels and buttons ----

void Game_Manager::Game_Fail() { set_shown(*this, FailPanel, "FailPanel", true); }

void Game_Manager::failpanelon() {
    set_shown(*this, FailPanel, "FailPanel", true);
    cancel_invoke("failpanelon");
}

// Stops game time. The resume, menu and restart buttons each set the scale back to 1.
void Game_Manager::pausebtn() {
    set_shown(*this, PausePanel, "PausePanel", true);
    world().set_time_scale(0.0f);
}

void Game_Manager::resumebtn() {
    set_shown(*this, PausePanel, "PausePanel", false);
    world().set_time_scale(1.0f);
}

void Game_Manager::menubtn() {
    set_shown(*this, PausePanel, "PausePanel", false);
    world().set_time_scale(1.0f);
    set_shown(*this, Loading, "Loading", true);
    // Leaves the loading screen up for 0.75 s before the menu scene is loaded.
    invoke("gotomainmenu", 0.75);
}

void Game_Manager::gotomainmenu() {
    // Drops a pending call, so that going to the menu directly does not load it a second time.
    cancel_invoke("gotomainmenu");
    load(world(), scenes::MainMenu);
}

// Serves the button and also the last step of dayend.
void Game_Manager::restartbtn() {
    world().set_time_scale(1.0f);
    load(world(), scenes::HollowVisitor);
}

}  // namespace game
