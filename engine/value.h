#pragma once
// The small set of values that scripts, buttons and delayed calls pass by name:
// a method's one optional argument and a component's value fields.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

using Value = std::variant<std::monostate, bool, std::int32_t, float, std::string>;

enum class ValueKind { none, boolean, integer, real, text };

ValueKind kind_of(const Value& v);
const char* kind_name(ValueKind k);

// Converts `v` to `kind` where that loses nothing a script could mean
// (an integer to a float, 0/1 to a bool); empty when it cannot.
std::optional<Value> coerce(const Value& v, ValueKind kind);

// Plain text for dumps and messages: true/false, decimal digits, the
// shortest float that reads back the same, the text itself.
std::string to_text(const Value& v);

// True when `s` is well-formed UTF-8 (no overlong forms, no surrogates).
bool valid_utf8(std::string_view s);

// `s` with its control characters (C0 but tab, DEL, C1) written as <U+001B>,
// for messages that echo what a script or a file holds.
std::string printable(std::string_view s);
// The same in at most `most` bytes (at least 3): a longer text is cut between
// two characters, never inside an escape, and "..." marks the cut.
std::string printable(std::string_view s, std::size_t most);

template <class T>
constexpr ValueKind kind_for() {
    if constexpr (std::is_same_v<T, void>) return ValueKind::none;
    else if constexpr (std::is_same_v<T, bool>) return ValueKind::boolean;
    else if constexpr (std::is_same_v<T, std::int32_t>) return ValueKind::integer;
    else if constexpr (std::is_same_v<T, float>) return ValueKind::real;
    else if constexpr (std::is_same_v<T, std::string>) return ValueKind::text;
    else static_assert(sizeof(T) == 0, "unsupported by-name value type");
}

}  // namespace engine
