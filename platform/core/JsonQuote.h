#pragma once

#include <string>
#include <string_view>

// A JSON string literal, quotes included, for every file and dump the game
// writes. Quotes, backslashes and control characters are escaped; valid
// UTF-8 is kept as it is and each invalid byte becomes U+FFFD, so the output
// is always valid UTF-8 whatever bytes a name or a text holds.
std::string JsonQuote(std::string_view text);
