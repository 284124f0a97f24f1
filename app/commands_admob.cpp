// The second ad network's stand-in, driven by the script: the adapters of the
// next initialise, the outcome of the next load of a format, what the next
// shown ad does, and a tap on the banner.
#include <string>

#include "app/runner.h"
#include "sdk/mobile_ads.h"

namespace app {

namespace ma = sdk::mobileads;

namespace {

ma::Format format_named(const std::string& w) {
    // A word that is neither of the first two gives app_open, with no error, so spelling has to be
    // checked before this is called.
    return w == "banner" ? ma::Format::banner : w == "interstitial" ? ma::Format::interstitial : ma::Format::app_open;
}

}  // namespace

// `admob-load FORMAT filled|error|empty [MESSAGE]`: an error needs its message.
std::string Runner::check_admob_load(const std::vector<Arg>& a) {
    // Reads the second argument without a count check, so the caller must pass at least FORMAT and
    // outcome. An empty result means the command is well formed; other text is the complaint.
    bool error = a[1].text == "error";
    if (error && a.size() < 3) return "error needs a MESSAGE";
    if (!error && a.size() > 2) return a[1].text + " takes no MESSAGE";
    return {};
}

// `admob-show closed|clicked`, `admob-show failed MESSAGE`, `admob-show paid AMOUNT CURRENCY`.
std::string Runner::check_admob_show(const std::vector<Arg>& a) {
    const std::string& what = a[0].text;
    // The number of words after the outcome. The list must not be empty, or this unsigned
    // subtraction would wrap round.
    std::size_t extra = a.size() - 1;
    if (what == "failed") return extra == 1 ? std::string() : "failed takes one MESSAGE";
    if (what == "paid") {
        if (extra != 2) return "paid takes an AMOUNT and a CURRENCY";
        const std::string& amount = a[1].text;
        // Eighteen nines still fit a signed 64-bit integer, so std::stoll in cmd_admob_show cannot
        // overflow. Allowing digits only also refuses "-5" and "1.5".
        bool digits = !amount.empty() && amount.size() <= 18 &&
                      amount.find_first_not_of("0123456789") == std::string::npos;
        if (!digits) return "the AMOUNT must be a whole number of at most 18 digits, got " + amount;
        const std::string& cur = a[2].text;
        if (cur.size() != 3 || cur.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos)
            return "the CURRENCY must be three capital letters, got " + cur;
        return {};
    }
    return extra == 0 ? std::string() : what + " takes nothing more";
}

void Runner::cmd_admob_adapter(const Command& c) {
    bool ready = c.args[1].text == "ready";
    // A third argument wins; without one the text follows the state, "Ready" or "Not ready".
    std::string description = c.args.size() > 2 ? c.args[2].text : ready ? "Ready" : "Not ready";
    ma::MobileAds::of(*world_).add_next_adapter(
        c.args[0].text, {ready ? ma::AdapterState::ready : ma::AdapterState::not_ready, description});
}

void Runner::cmd_admob_load(const Command& c) {
    const std::string& how = c.args[1].text;
    ma::LoadOutcome o;
    o.kind = how == "filled" ? ma::LoadOutcome::Kind::filled
             : how == "error" ? ma::LoadOutcome::Kind::error
                              : ma::LoadOutcome::Kind::empty;
    // check_admob_load lets a third argument through only for an error, so a filled or empty
    // outcome keeps its default message.
    if (c.args.size() > 2) o.message = c.args[2].text;
    ma::MobileAds::of(*world_).queue_load(format_named(c.args[0].text), o);
}

void Runner::cmd_admob_show(const Command& c) {
    const std::string& what = c.args[0].text;
    // "closed" and "paid" match neither branch that sets a kind, so both keep the default one;
    // "paid" only adds the amount.
    ma::ShowOutcome o;
    if (what == "clicked") o.kind = ma::ShowOutcome::Kind::clicked;
    if (what == "failed") {
        o.kind = ma::ShowOutcome::Kind::failed;
        o.message = c.args[1].text;
    }
    // `paid 1500000 USD` is stored as the pair 1500000 and "USD". The conversion relies on
    // check_admob_show having passed the arguments first.
    if (what == "paid") o.paid = {std::stoll(c.args[1].text), c.args[2].text};
    ma::MobileAds::of(*world_).queue_show(o);
}

void Runner::cmd_admob_tap(const Command& c) {
    if (ma::MobileAds::of(*world_).tap_banner()) return pass();
    fail(c, "no banner of the second network has loaded and is on screen");
}

}  // namespace app
