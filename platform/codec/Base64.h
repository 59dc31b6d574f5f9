#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Base64 with the standard alphabet (A-Z a-z 0-9 + /), '=' padding to a
// multiple of four characters and no line breaks, the form saved pictures
// take inside the preference store.
[[nodiscard]] std::string Base64Encode(std::span<const uint8_t> bytes);

// Strict: the text must be exactly what Base64Encode writes. A length that is
// not a multiple of four, any character outside the alphabet (whitespace
// included), padding anywhere but the last one or two places, or padding bits
// that are not zero give std::nullopt, with the reason logged once.
[[nodiscard]] std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text);
