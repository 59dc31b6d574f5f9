/*
 * Checks the text by hand for an optional sign, digits and at most one point, then lets a stream
 * convert it.
 */
#include "platform/run/TextNumbers.h"

#include <cmath>
#include <locale>
#include <sstream>
#include <string>

std::optional<double> ParseDecimal(std::string_view text)
{
    size_t i = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
    bool anyDigit = false;
    bool seenPoint = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            anyDigit = true;
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            return std::nullopt;
        }
    }
    // Turns away "", "-" and ".".
    if (!anyDigit)
        return std::nullopt;
    std::istringstream in {std::string(text)};
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    // A long run of digits can pass the scan and still overflow a double.
    if (in.fail() || !std::isfinite(value))
        return std::nullopt;
    return value;
}
