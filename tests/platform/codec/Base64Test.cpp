#include "platform/codec/Base64.h"

#include "platform/core/Log.h"

#include <gtest/gtest.h>

namespace {

std::vector<uint8_t> BytesOf(std::string_view text) { return { text.begin(), text.end() }; }

struct Base64Vector {
    std::string_view plain;
    std::string_view encoded;
};

// The test vectors published with RFC 4648.
constexpr Base64Vector kRfcVectors[] = {
    { "", "" },
    { "f", "Zg==" },
    { "fo", "Zm8=" },
    { "foo", "Zm9v" },
    { "foob", "Zm9vYg==" },
    { "fooba", "Zm9vYmE=" },
    { "foobar", "Zm9vYmFy" },
};

class Base64Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        Debug::SetEchoToStderr(false);
        Debug::ClearLines();
    }
    void TearDown() override { Debug::SetEchoToStderr(true); }
};

TEST_F(Base64Test, RfcVectorsEncodeAndDecode)
{
    for (const auto& vector : kRfcVectors) {
        SCOPED_TRACE(std::string(vector.plain));
        EXPECT_EQ(Base64Encode(BytesOf(vector.plain)), vector.encoded);
        auto decoded = Base64Decode(vector.encoded);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, BytesOf(vector.plain));
    }
    EXPECT_TRUE(Debug::Lines().empty());
}

TEST_F(Base64Test, EveryByteValueRoundTripsAtEachPaddingLength)
{
    std::vector<uint8_t> all(256);
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<uint8_t>(255 - i);
    for (size_t length : { size_t { 254 }, size_t { 255 }, size_t { 256 } }) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> bytes(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(length));
        std::string text = Base64Encode(bytes);
        EXPECT_EQ(text.size() % 4, 0u);
        EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos);
        auto decoded = Base64Decode(text);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, bytes);
    }
    // The last two alphabet characters are '+' and '/', not the URL-safe pair.
    EXPECT_EQ(Base64Encode(std::vector<uint8_t> { 0xfb, 0xff }), "+/8=");
}

struct MalformedCase {
    const char* name;
    std::string_view text;
};

constexpr MalformedCase kMalformed[] = {
    { "length not a multiple of four", "Zm9vY" },
    { "padding dropped", "Zg" },
    { "one padding short", "Zg=" },
    { "three padding characters", "Z===" },
    { "padding only", "====" },
    { "padding inside the text", "Zg==Zm9v" },
    { "character after padding", "Zg=a" },
    { "line break", "Zm9v\nYmFy" },
    { "trailing newline", "Zm9vYmE=\n" },
    { "space", "Zm 9vYmFy" },
    { "URL-safe alphabet", "-_8=" },
    { "byte outside ASCII", "Zm9\xc3" },
    { "non-zero bits under double padding", "Zh==" },
    { "non-zero bits under single padding", "Zm9=" },
};

TEST_F(Base64Test, MalformedTextDecodesToNothingWithOneLogLine)
{
    for (const auto& c : kMalformed) {
        SCOPED_TRACE(c.name);
        Debug::ClearLines();
        EXPECT_FALSE(Base64Decode(c.text).has_value());
        EXPECT_EQ(Debug::Lines().size(), 1u);
    }
}

}
