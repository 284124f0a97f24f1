/*
 * Works on the values passed by name and on the text shown in messages. The first half maps a
 * value to its kind, converts it to the kind a method or field expects, and writes it as text. The
 * second half checks UTF-8 byte by byte and makes control characters visible, cutting long text at
 * a character boundary.
 */
#include "engine/value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace engine {

ValueKind kind_of(const Value& v) {
    // The numbers are the positions of the types in the Value variant, so reordering that list
    // means changing these cases too.
    switch (v.index()) {
        case 1: return ValueKind::boolean;
        case 2: return ValueKind::integer;
        case 3: return ValueKind::real;
        case 4: return ValueKind::text;
        default: return ValueKind::none;
    }
}

const char* kind_name(ValueKind k) {
    switch (k) {
        case ValueKind::boolean: return "bool";
        case ValueKind::integer: return "int";
        case ValueKind::real: return "float";
        case ValueKind::text: return "text";
        case ValueKind::none: break;
    }
    return "none";
}

std::optional<Value> coerce(const Value& v, ValueKind kind) {
    ValueKind have = kind_of(v);
    if (have == kind) return v;
    if (kind == ValueKind::real && have == ValueKind::integer)
        return Value{static_cast<float>(std::get<std::int32_t>(v))};
    if (kind == ValueKind::integer && have == ValueKind::real) {
        float f = std::get<float>(v);
        // Only whole numbers pass: 3.0 becomes 3, while 2.5 gives empty. NaN is unequal to itself
        // and infinity fails the bound, so neither reaches the cast, which would be undefined for
        // them.
        if (std::nearbyint(f) == f && std::fabs(f) < 2147483648.0f)
            return Value{static_cast<std::int32_t>(f)};
    }
    if (kind == ValueKind::boolean && have == ValueKind::integer) {
        auto i = std::get<std::int32_t>(v);
        if (i == 0 || i == 1) return Value{i == 1};
    }
    return std::nullopt;
}

std::string to_text(const Value& v) {
    switch (kind_of(v)) {
        case ValueKind::boolean: return std::get<bool>(v) ? "true" : "false";
        case ValueKind::integer: return std::to_string(std::get<std::int32_t>(v));
        case ValueKind::real: {
            char buf[32];
            auto r = std::to_chars(buf, buf + sizeof buf, std::get<float>(v));
            // to_chars writes no terminating zero, so the end pointer sets the length.
            return std::string(buf, r.ptr);
        }
        case ValueKind::text: return std::get<std::string>(v);
        case ValueKind::none: break;
    }
    return "";
}

bool valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1Fu;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0Fu;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07u;
        } else {
            return false;
        }
        if (i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 0xE9.
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        // Indexed by sequence length, the smallest code point that needs that many bytes. C0 80
        // decodes to 0, below 0x80, and is refused as overlong.
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

std::string printable(std::string_view s) { return printable(s, std::string::npos); }

std::string printable(std::string_view s, std::size_t most) {
    std::string out;
    out.reserve(std::min(s.size(), most));
    std::size_t fit = 0;  // where a cut goes: after a whole character, with room for "..."
    auto escape = [&](unsigned code) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "<U+%04X>", code);
        out += buf;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        auto next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0u;
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            escape(c);
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {  // U+0080..U+009F
            escape(next);
            ++i;
        } else {
            out += static_cast<char>(c);
        }
        bool whole = i + 1 >= s.size() || (static_cast<unsigned char>(s[i + 1]) & 0xC0) != 0x80;
        // With a limit of 8, ten plain letters move the cut up to 5; the ninth letter passes the
        // limit, and five letters plus the dots make 8 bytes.
        if (whole && out.size() + 3 <= most) fit = out.size();
        if (out.size() > most) {
            out.resize(fit);
            return out + "...";
        }
    }
    return out;
}

}  // namespace engine
