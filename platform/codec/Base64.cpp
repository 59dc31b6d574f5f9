/*
 * Turns bytes into Base64 text and back, three bytes to four characters at a time. Both directions
 * share one alphabet: encoding indexes it directly, while decoding uses a reverse table built from
 * it at compile time, so the two cannot drift apart. Decoding checks the length first, then sets
 * the padding aside, converts the remaining characters and finally handles a partial last group. A
 * failed check logs its reason and ends the decode without a result.
 */
#include "platform/codec/Base64.h"

#include "platform/core/Log.h"

#include <array>

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Cannot clash with a real entry, since those run from 0 to 63.
constexpr uint8_t kNotInAlphabet = 0xff;

constexpr std::array<uint8_t, 256> MakeDecodeTable()
{
    std::array<uint8_t, 256> table {};
    for (auto& entry : table)
        entry = kNotInAlphabet;
    for (size_t i = 0; i < kAlphabet.size(); ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<uint8_t>(i);
    return table;
}

constexpr std::array<uint8_t, 256> kDecodeTable = MakeDecodeTable();

std::nullopt_t Reject(std::string_view reason)
{
    Debug::Log(std::string("Base64: cannot decode, ") + std::string(reason));
    return std::nullopt;
}

}

std::string Base64Encode(std::span<const uint8_t> bytes)
{
    std::string text;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t group = (uint32_t { bytes[i] } << 16) | (uint32_t { bytes[i + 1] } << 8) | bytes[i + 2];
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += kAlphabet[(group >> 6) & 63];
        text += kAlphabet[group & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest == 1) {
        // The missing bytes count as zero, so the second character ends in four zero bits: the
        // byte 77 gives indices 19 and 16, "TQ==".
        uint32_t group = uint32_t { bytes[i] } << 16;
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += "==";
    } else if (rest == 2) {
        uint32_t group = (uint32_t { bytes[i] } << 16) | (uint32_t { bytes[i + 1] } << 8);
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += kAlphabet[(group >> 6) & 63];
        text += '=';
    }
    return text;
}

std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text)
{
    if (text.size() % 4 != 0)
        return Reject("length " + std::to_string(text.size()) + " is not a multiple of four");

    // Padding may only close the last group: "xx==" or "xxx=".
    size_t padding = 0;
    // The length is a nonzero multiple of four here, so looking two characters back stays in
    // range.
    if (!text.empty() && text.back() == '=')
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    size_t dataLength = text.size() - padding;

    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    uint32_t group = 0;
    for (size_t i = 0; i < dataLength; ++i) {
        // A plain char may be negative; the cast keeps the index within 0 to 255.
        uint8_t value = kDecodeTable[static_cast<unsigned char>(text[i])];
        if (value == kNotInAlphabet) {
            // Only '=' left after the closing padding was cut off gets here, as with "====" at
            // position 0.
            if (text[i] == '=')
                return Reject("padding at position " + std::to_string(i) + " before the end");
            return Reject("character code " + std::to_string(static_cast<unsigned char>(text[i])) + " at position "
                + std::to_string(i) + " is outside the alphabet");
        }
        group = (group << 6) | value;
        if (i % 4 == 3) {
            bytes.push_back(static_cast<uint8_t>(group >> 16));
            bytes.push_back(static_cast<uint8_t>(group >> 8));
            bytes.push_back(static_cast<uint8_t>(group));
            group = 0;
        }
    }

    // The final partial group carries 12 bits (one byte) or 18 bits (two);
    // the bits past the last byte must be zero or two texts would decode alike.
    if (padding == 2) {
        if ((group & 0x0f) != 0)
            return Reject("padding bits are not zero");
        // "TQ==" leaves 19 * 64 + 16 = 1232, and 1232 >> 4 is 77 again.
        bytes.push_back(static_cast<uint8_t>(group >> 4));
    } else if (padding == 1) {
        if ((group & 0x03) != 0)
            return Reject("padding bits are not zero");
        bytes.push_back(static_cast<uint8_t>(group >> 10));
        bytes.push_back(static_cast<uint8_t>(group >> 2));
    }
    return bytes;
}
