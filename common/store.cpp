#include "common/store.h"

#include <algorithm>
#include <limits>

namespace game {

std::int32_t add_coins(engine::World& w, std::int32_t coin) {
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    const auto purse = static_cast<std::int32_t>(std::clamp(std::int64_t{read(w, keys::Coins)} + coin, lo, hi));
    write(w, keys::Coins, purse);
    return purse;
}

}  // namespace game
