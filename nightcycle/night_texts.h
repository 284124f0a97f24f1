#pragma once
// The player-facing lines that both day cycles or several components share.
#include <cstdint>
#include <string>
#include <string_view>

namespace game::texts {

// The night's message: 40 seconds into a night, at every turn to night, and
// when the player walks away from the fridge.
inline constexpr const char* NightMessage = "People come to your door and you decide who to let in.";

// The counter label's default format; {0} is the night number.
inline constexpr const char* DayTextFormat = "Day: {0}";

// `format` with every "{0}" replaced by `n` in plain decimal digits.
inline std::string with_number(std::string_view format, std::int32_t n) {
    constexpr std::string_view hole = "{0}";
    const std::string digits = std::to_string(n);
    std::string out;
    std::size_t at = 0;
    for (std::size_t found; (found = format.find(hole, at)) != std::string_view::npos; at = found + hole.size()) {
        out.append(format, at, found - at);
        out += digits;
    }
    out.append(format, at);
    return out;
}

}  // namespace game::texts
