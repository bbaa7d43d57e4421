// Reading whole numbers from text: one rule for every field, file and flag.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>
#include <type_traits>

namespace tess {

// A whole number that is the whole text: an optional sign ("+", or "-" for a signed type),
// then digits of `base`; nothing around it (trim it first where blanks are allowed). Empty
// text, a sign alone, two signs, any other character, and a value outside T's range (however
// many digits it has) give nothing.
template <class T>
std::optional<T> ParseInteger(std::string_view text, int base = 10) {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    // from_chars takes a "-" of its own: only one sign may stand before the digits.
    if (first != last && *first == '-' && first != text.data()) return std::nullopt;
    T value{};
    const auto [end, ec] = std::from_chars(first, last, value, base);
    if (first == last || ec != std::errc() || end != last) return std::nullopt;
    return value;
}

// Decimal digits only (no sign, no blanks): the whole text, within T's range.
template <class T>
std::optional<T> ParseDigits(std::string_view text) {
    if (text.empty() || (text[0] < '0' || text[0] > '9')) return std::nullopt;
    return ParseInteger<T>(text);
}

} // namespace tess
