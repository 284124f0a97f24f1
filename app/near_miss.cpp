/*
 * Finds the known names that look most like a mistyped one and words them as a hint.
 * with_near_miss asks near_misses for candidates, did_you_mean turns them into a question, and the
 * question is joined to the caller's message. Nothing is kept between calls.
 */
#include "app/near_miss.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <utility>

namespace app {

namespace {

// tolower is undefined for a negative char, hence the cast to unsigned.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Edits from `a` to `b`, letter case aside: changed, added, dropped and
// neighbours swapped (the optimal string alignment distance).
std::size_t edits(std::string_view a, std::string_view b) {
    const std::size_t n = a.size(), m = b.size();
    // d[i][j] holds the edits from the first i letters of `a` to the first j of `b`, so the last
    // cell is the answer.
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            std::size_t change = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            // Swapped neighbours cost one edit, not two changes: `wiat` is 1 away from `wait`.
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

// Letters at the same place that differ only in case.
std::size_t case_changes(std::string_view a, std::string_view b) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i] && lower(a[i]) == lower(b[i])) ++n;
    return n;
}

}  // namespace

std::vector<std::string> near_misses(std::string_view name, const std::vector<std::string>& known) {
    constexpr std::size_t kMostNamed = 3;
    constexpr std::size_t kLongest = 100;  // longer is no typo
    if (name.size() > kLongest) return {};
    // Four letters allow 1 edit, eight allow 2.
    const std::size_t most_edits = std::max<std::size_t>(1, name.size() / 3);
    using Score = std::pair<std::size_t, std::size_t>;
    std::vector<std::pair<Score, const std::string*>> close;
    for (const std::string& k : known) {
        // Names whose lengths differ by more than the limit need at least that many edits, so the
        // table is not built for them.
        if (k == name || k.size() > name.size() + most_edits || name.size() > k.size() + most_edits) continue;
        std::size_t e = edits(name, k);
        if (e <= most_edits) close.push_back({{e, case_changes(name, k)}, &k});
    }
    // Scores compare edits first, then case: for `door`, `Door` scores (0, 1) and beats `doors` at
    // (1, 0). Ties keep the caller's order.
    std::stable_sort(close.begin(), close.end(), [](auto& x, auto& y) { return x.first < y.first; });
    std::vector<std::string> best;
    for (auto& [score, k] : close)
        if (score == close.front().first && best.size() < kMostNamed && std::find(best.begin(), best.end(), *k) == best.end())
            best.push_back(*k);
    return best;
}

std::string did_you_mean(const std::vector<std::string>& names) {
    if (names.empty()) return {};
    std::string out = "did you mean ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? " or " : ", ";
        out += "`" + names[i] + "`";
    }
    return out + "?";
}

std::string with_near_miss(std::string what, std::string_view name, const std::vector<std::string>& known) {
    std::string hint = did_you_mean(near_misses(name, known));
    return hint.empty() ? what : what + "; " + hint;
}

}  // namespace app
