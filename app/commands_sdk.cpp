// The commands that steer the platform stand-ins (the mediation SDK and the
// remote configuration service) and check their journal.
#include <algorithm>

#include "app/runner.h"
#include "app/runner_text.h"
#include "sdk/ad_settings.h"
#include "sdk/journal.h"
#include "sdk/max_sdk.h"
#include "sdk/remote_config.h"

namespace app {

namespace {

// Any word not listed, `watched` among them, falls through to watched.
sdk::MaxSdk::Show show_named(const std::string& s) {
    using Show = sdk::MaxSdk::Show;
    if (s == "hidden-first") return Show::hidden_first;
    if (s == "closed") return Show::closed;
    if (s == "clicked") return Show::clicked;
    if (s == "display-failed") return Show::display_failed;
    if (s == "two-rewards") return Show::two_rewards;
    return Show::watched;
}

}  // namespace

// `max-load FORMAT fill|CODE [S]`
std::string Runner::check_max_load(const std::vector<Arg>& a) {
    // An empty answer means no problem. cmd_max_load dereferences this same lookup without a test,
    // so a code unknown here must not get that far.
    if (a[1].text == "fill" || sdk::error_code_named(a[1].text)) return {};
    return "the outcome must be fill or an error code (" + sdk::error_code_names() + "), got " + a[1].text;
}

// `max-show HOW [CODE]`
std::string Runner::check_max_show(const std::vector<Arg>& a) {
    // Without a code any HOW is accepted here. With one, HOW is tested before the code, so
    // `closed` with an unknown code is refused for having a code at all.
    if (a.size() < 2) return {};
    if (a[0].text != "display-failed") return "only display-failed takes an error code";
    if (sdk::error_code_named(a[1].text)) return {};
    return "unknown error code " + a[1].text + " (" + sdk::error_code_names() + ")";
}

// `remote-set KEY true|false|"TEXT"`: a switch true or false, "someKey" a text.
std::string Runner::check_remote_set(const std::vector<Arg>& a) {
    const engine::Value& v = a[1].value;
    // The overload for the value's type says whether this key takes it. Its answer is a sentence
    // without a subject, so the key goes in front and the value after.
    if (const bool* b = std::get_if<bool>(&v)) {
        std::string problem = sdk::remote_value_problem(a[0].text, *b);
        return problem.empty() ? problem : a[0].text + " " + problem + ", got " + a[1].text;
    }
    if (const std::string* s = std::get_if<std::string>(&v)) {
        std::string problem = sdk::remote_value_problem(a[0].text, *s);
        return problem.empty() ? problem : a[0].text + " " + problem + ", got " + quote(*s);
    }
    return "a remote value is true, false or a quoted text, got " + a[1].text;
}

void Runner::cmd_max_load(const Command& c) {
    // What the script leaves out keeps the default of LoadOutcome: the code when the ad fills, the
    // latency when there is no third argument.
    sdk::MaxSdk::LoadOutcome outcome;
    outcome.fill = c.args[1].text == "fill";
    if (!outcome.fill) outcome.code = *sdk::error_code_named(c.args[1].text);
    if (c.args.size() > 2) outcome.latency = c.args[2].number;
    sdk::MaxSdk::of(*world_).set_next_load(*sdk::format_named(c.args[0].text), outcome);
    pass();
}

void Runner::cmd_max_show(const Command& c) {
    // AdDisplayFailed is used when no code is given, and a code is handed over for every HOW.
    auto code = c.args.size() > 1 ? *sdk::error_code_named(c.args[1].text) : sdk::MaxErrorCode::AdDisplayFailed;
    sdk::MaxSdk::of(*world_).set_next_show(show_named(c.args[0].text), code);
    pass();
}

void Runner::cmd_max_ready(const Command& c) {
    sdk::MaxSdk::of(*world_).hold_ready(c.args[0].text == "hold");
    pass();
}

void Runner::cmd_max_revenue(const Command& c) {
    sdk::MaxSdk::of(*world_).set_revenue(c.args[0].number);
    pass();
}

void Runner::cmd_remote_set(const Command& c) {
    const engine::Value& v = c.args[1].value;
    // std::get throws on any other kind, so this relies on check_remote_set having let through
    // only a bool or a text.
    if (const bool* b = std::get_if<bool>(&v))
        sdk::RemoteConfig::of(*world_).set_value(c.args[0].text, *b);
    else
        sdk::RemoteConfig::of(*world_).set_value(c.args[0].text, std::get<std::string>(v));
    pass();
}

void Runner::cmd_remote_origin(const Command& c) {
    const std::string& o = c.args[0].text;
    sdk::RemoteConfig::of(*world_).set_origin(o == "cached"    ? sdk::ConfigOrigin::Cached
                                              : o == "default" ? sdk::ConfigOrigin::Default
                                                               : sdk::ConfigOrigin::Remote);
    pass();
}

void Runner::cmd_remote_fail_start(const Command& c) {
    sdk::RemoteConfig::of(*world_).fail_start(c.args[0].text);
    pass();
}

void Runner::cmd_remote_fetch(const Command& c) {
    sdk::RemoteConfig::of(*world_).hold_fetch(c.args[0].text == "hold");
    pass();
}

// Journal lines are matched in order, with a cursor of their own (counted,
// as the log's, from the first line ever journaled).
void Runner::cmd_expect_sdk(const Command& c) {
    const std::string& text = c.args[0].text;
    const sdk::Journal& journal = sdk::Journal::of(*world_);
    const auto& lines = journal.lines();
    // The mark may point at lines dropped since: with the mark at 5 and first() at 8 it moves up
    // to 8, so that the subtraction below cannot wrap round.
    sdk_mark_ = std::clamp(sdk_mark_, journal.first(), journal.first() + lines.size());
    const auto from = lines.begin() + static_cast<std::ptrdiff_t>(sdk_mark_ - journal.first());
    // Lines passed over on the way are skipped for good. With A, B, C journaled from 0, expecting
    // B puts the mark at 2, so C can match next and A cannot.
    if (auto it = std::find(from, lines.end(), text); it != lines.end()) {
        sdk_mark_ = journal.first() + static_cast<std::size_t>(it - lines.begin()) + 1;
        last_sdk_ = *it;
        return pass();
    }
    std::string seen = !last_sdk_ ? "never journaled" : "not journaled after " + quote(*last_sdk_);
    // A failure does not move the mark past any line. This second search looks only at the lines
    // before it, to tell a line out of order from one that is not there.
    if (std::find(lines.begin(), from, text) != from) seen += " (only before it)";
    fail(c, seen);
}

// Looks from the same mark but does not advance it, so a later expectation still sees these lines.
// With the mark at 2 in A, B, C, asking for A passes and for C fails.
void Runner::cmd_expect_no_sdk(const Command& c) {
    const sdk::Journal& journal = sdk::Journal::of(*world_);
    const auto& lines = journal.lines();
    sdk_mark_ = std::clamp(sdk_mark_, journal.first(), journal.first() + lines.size());
    const auto from = lines.begin() + static_cast<std::ptrdiff_t>(sdk_mark_ - journal.first());
    if (std::find(from, lines.end(), c.args[0].text) != lines.end())
        return fail(c, "journaled after the last matched line");
    pass();
}

}  // namespace app
