/*
 * Checks the SHA-256 hasher in both its forms: the one-call digest against known answers, and the
 * incremental one, fed a text in pieces, against the one-call digest of the whole. The second test
 * therefore leans on the first for its reference.
 */
#include "imaging/Sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::span<const uint8_t> BytesOf(const std::string& text)
{
    return { reinterpret_cast<const uint8_t*>(text.data()), text.size() };
}

// The standard's own examples, and lengths either side of a block and of
// the padding's length field.
TEST(Sha256Test, MatchesPublishedDigests)
{
    struct Case {
        std::string text;
        const char* digest;
    };
    const Case cases[] = {
        { "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        { "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
        { std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sha256::HexOf(BytesOf(c.text)), c.digest) << c.text.size() << " bytes";
}

TEST(Sha256Test, PiecesGiveTheSameDigestAsTheWhole)
{
    std::string text;
    // The cast wraps past 255, and as 7 is odd the first 256 bytes all differ, so zero and high
    // bytes are hashed as well.
    for (int i = 0; i < 300; ++i)
        text += static_cast<char>(i * 7 + 3);
    const std::string whole = Sha256::HexOf(BytesOf(text));
    for (size_t piece : { 1u, 3u, 55u, 56u, 63u, 64u, 65u, 200u }) {
        Sha256 hash;
        // substr stops at the end of the text, so pieces of 200 out of 300 bytes are 200 and then
        // 100.
        for (size_t at = 0; at < text.size(); at += piece)
            hash.Update(BytesOf(text.substr(at, piece)));
        EXPECT_EQ(Sha256::Hex(hash.Finish()), whole) << piece;
        // Finished, it starts afresh.
        EXPECT_EQ(Sha256::Hex(hash.Finish()), Sha256::HexOf({}));
    }
}

}
