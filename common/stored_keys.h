#pragma once
// The one table of keys the game keeps in the preference store.  No game
// code spells a key itself: it names one of these.
#include <cstdint>

namespace game::keys {

struct IntKey {
    const char* name;
    std::int32_t read_default;
};

struct FloatKey {
    const char* name;
    float read_default;
};

// Integers (flags are 0 or 1).
inline constexpr IntKey CurrentNight{"CurrentNight", 1};  // the night counter
inline constexpr IntKey Night{"Night", 0};                // 1 while a night runs
inline constexpr IntKey DayPassed{"DayPassed", 0};        // cleared at each night's start
inline constexpr IntKey NoAnswer{"NoAnswer", 0};          // 1 once a visitor was answered tonight
inline constexpr IntKey Coins{"Coins", 0};                // the purse
inline constexpr IntKey CutScene{"CutScene", 0};          // 1 once the intro was seen or skipped
inline constexpr IntKey firstentry{"firstentry", 0};      // 1 after the first menu visit
inline constexpr IntKey startarrows{"startarrows", 0};    // 1 once the fridge was found
inline constexpr IntKey FirtsGrab{"FirtsGrab", 0};        // 1 after the first pick-up
inline constexpr IntKey FirtsAttack{"FirtsAttack", 0};    // 1 after the first throw
inline constexpr IntKey FirtsPunch{"FirtsPunch", 0};      // 1 after the first punch
inline constexpr IntKey CatKeys{"CatKeys", 0};            // chest keys
inline constexpr IntKey ConsentAd{"ConsentAd", 0};        // 1 once consent was accepted

// Floats.
inline constexpr FloatKey Volume{"Volume", 0.0f};
inline constexpr FloatKey sensitivity{"sensitivity", 0.0f};

inline constexpr IntKey all_int_keys[] = {CurrentNight, Night,     DayPassed,   NoAnswer,   Coins,
                                          CutScene,     firstentry, startarrows, FirtsGrab, FirtsAttack,
                                          FirtsPunch,   CatKeys,   ConsentAd};
inline constexpr FloatKey all_float_keys[] = {Volume, sensitivity};

}  // namespace game::keys
