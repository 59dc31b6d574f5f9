#pragma once

#include <charconv>
#include <optional>
#include <string_view>

// Numbers typed on a command line or in a script: the whole text must be the
// number, nothing before or after it.

// A decimal integer of the given type ("12", "-3"); no sign for unsigned types.
template <typename Integer>
std::optional<Integer> ParseWhole(std::string_view text)
{
    Integer value {};
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc {} || stop != end)
        return std::nullopt;
    return value;
}

// Plain decimals ("0.5", "-2", ".25"): no exponents, hex or "inf", which are
// far more likely typos than intent. Read in the classic locale, so a user's
// decimal comma never changes the meaning.
std::optional<double> ParseDecimal(std::string_view text);
