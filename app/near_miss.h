#pragma once
// Near misses: when a script names something that is not there, the closest
// names that are, so that a typo is seen at once.
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The names of `known` closest to `name` (at most three): fewest edits (a
// changed, added, dropped or swapped letter, letter case aside), then fewest
// letters of another case.  Empty when none is close enough (about one edit
// in three letters).
std::vector<std::string> near_misses(std::string_view name, const std::vector<std::string>& known);

// "did you mean `wait`?", "did you mean `Door` or `door`?"; empty for no names.
std::string did_you_mean(const std::vector<std::string>& names);

// `what` followed by "; did you mean ...?" when there is a near miss.
std::string with_near_miss(std::string what, std::string_view name, const std::vector<std::string>& known);

}  // namespace app
