#include "platform/codec/Jpeg.h"

#include "platform/core/Log.h"
#include "platform/graphics/Texture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

// Four flat quadrants, as seen: red top-left, green top-right, blue
// bottom-left, white bottom-right (texture rows run bottom-up), so where
// each corner of the stored picture ends up shows how it was turned.
Texture MakeQuadrants(int width, int height)
{
    Texture texture(width, height);
    for (int y = 0; y < height; ++y) {
        bool top = y >= height / 2;
        for (int x = 0; x < width; ++x) {
            bool left = x < width / 2;
            Color32 c = top ? (left ? Color32(255, 0, 0, 255) : Color32(0, 255, 0, 255))
                            : (left ? Color32(0, 0, 255, 255) : Color32(255, 255, 255, 255));
            texture.SetPixel(x, y, c);
        }
    }
    return texture;
}

enum class Quadrant { Red, Green, Blue, White, Other };

Quadrant QuadrantAt(const Texture& texture, bool top, bool left)
{
    int x = left ? texture.Width() / 8 : texture.Width() * 7 / 8;
    int y = top ? texture.Height() * 7 / 8 : texture.Height() / 8;
    Color32 c = texture.GetPixel(x, y);
    auto high = [](uint8_t v) { return v > 200; };
    auto low = [](uint8_t v) { return v < 55; };
    if (high(c.r) && low(c.g) && low(c.b))
        return Quadrant::Red;
    if (low(c.r) && high(c.g) && low(c.b))
        return Quadrant::Green;
    if (low(c.r) && low(c.g) && high(c.b))
        return Quadrant::Blue;
    if (high(c.r) && high(c.g) && high(c.b))
        return Quadrant::White;
    return Quadrant::Other;
}

std::vector<uint8_t> Encode(const Texture& texture, JpegEncodeOptions options = {})
{
    std::optional<std::vector<uint8_t>> bytes = EncodeJpeg(texture, options);
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or(std::vector<uint8_t> {});
}

// An APP1 "Exif" segment holding only an orientation tag, put right after SOI.
std::vector<uint8_t> WithOrientation(const std::vector<uint8_t>& jpeg, int orientation, bool bigEndian)
{
    auto u16 = [bigEndian](std::vector<uint8_t>& out, unsigned v) {
        if (bigEndian) {
            out.push_back(static_cast<uint8_t>(v >> 8));
            out.push_back(static_cast<uint8_t>(v));
        } else {
            out.push_back(static_cast<uint8_t>(v));
            out.push_back(static_cast<uint8_t>(v >> 8));
        }
    };
    auto u32 = [&u16, bigEndian](std::vector<uint8_t>& out, unsigned v) {
        u16(out, bigEndian ? v >> 16 : v & 0xffff);
        u16(out, bigEndian ? v & 0xffff : v >> 16);
    };
    std::vector<uint8_t> tiff;
    tiff.push_back(bigEndian ? 'M' : 'I');
    tiff.push_back(bigEndian ? 'M' : 'I');
    u16(tiff, 42);
    u32(tiff, 8);
    u16(tiff, 1);
    u16(tiff, 0x0112);
    u16(tiff, 3);
    u32(tiff, 1);
    u16(tiff, static_cast<unsigned>(orientation));
    u16(tiff, 0);
    u32(tiff, 0);
    std::vector<uint8_t> segment = { 'E', 'x', 'i', 'f', 0, 0 };
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    out.push_back(0xff);
    out.push_back(0xe1);
    size_t length = segment.size() + 2;
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(length));
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// The offset of the first frame header's height field (SOF0 or SOF2).
size_t FrameSizeOffset(const std::vector<uint8_t>& jpeg)
{
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xff && (jpeg[i + 1] == 0xc0 || jpeg[i + 1] == 0xc2))
            return i + 5;
    ADD_FAILURE() << "no frame header";
    return 0;
}

std::vector<uint8_t> WithDeclaredSize(std::vector<uint8_t> jpeg, unsigned width, unsigned height)
{
    size_t at = FrameSizeOffset(jpeg);
    jpeg[at] = static_cast<uint8_t>(height >> 8);
    jpeg[at + 1] = static_cast<uint8_t>(height);
    jpeg[at + 2] = static_cast<uint8_t>(width >> 8);
    jpeg[at + 3] = static_cast<uint8_t>(width);
    return jpeg;
}

size_t LinesMentioning(const std::string& text)
{
    size_t count = 0;
    for (const std::string& line : Debug::Lines())
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

class JpegTest : public testing::Test {
protected:
    void SetUp() override
    {
        Debug::SetEchoToStderr(false);
        Debug::ClearLines();
    }
    void TearDown() override
    {
        Debug::ClearLines();
        Debug::SetEchoToStderr(true);
    }
};

TEST_F(JpegTest, RoundTripKeepsTheColoursAndWhichWayIsUp)
{
    for (JpegScans scans : { JpegScans::Baseline, JpegScans::Progressive }) {
        SCOPED_TRACE(scans == JpegScans::Baseline ? "baseline" : "progressive");
        std::vector<uint8_t> bytes = Encode(MakeQuadrants(96, 64), { 95, scans });
        std::optional<JpegInfo> info = ReadJpegInfo(bytes);
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->width, 96);
        EXPECT_EQ(info->height, 64);
        EXPECT_EQ(info->components, 3);
        EXPECT_EQ(info->progressive, scans == JpegScans::Progressive);
        std::unique_ptr<Texture> decoded = DecodeJpeg(bytes);
        ASSERT_NE(decoded, nullptr);
        ASSERT_EQ(decoded->Width(), 96);
        ASSERT_EQ(decoded->Height(), 64);
        EXPECT_EQ(QuadrantAt(*decoded, true, true), Quadrant::Red);
        EXPECT_EQ(QuadrantAt(*decoded, true, false), Quadrant::Green);
        EXPECT_EQ(QuadrantAt(*decoded, false, true), Quadrant::Blue);
        EXPECT_EQ(QuadrantAt(*decoded, false, false), Quadrant::White);
        EXPECT_EQ(decoded->GetPixel(5, 5).a, 255);
    }
    EXPECT_TRUE(Debug::Lines().empty());
}

TEST_F(JpegTest, ScaledDecodeIsTheSmallestFactorThatStillCoversTheLongestSide)
{
    const std::vector<uint8_t> bytes = Encode(MakeQuadrants(800, 600));
    struct Case {
        int minimumLongestSide;
        int width, height;
    };
    const Case cases[] = {
        { 0, 800, 600 },
        { 100, 100, 75 }, // 1/8
        { 101, 200, 150 }, // 2/8
        { 300, 300, 225 }, // 3/8
        { 799, 800, 600 },
        { 2000, 800, 600 }, // never enlarged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minimumLongestSide);
        JpegDecodeOptions options;
        options.minimumLongestSide = c.minimumLongestSide;
        std::unique_ptr<Texture> decoded = DecodeJpeg(bytes, options);
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(decoded->Width(), c.width);
        EXPECT_EQ(decoded->Height(), c.height);
        EXPECT_EQ(QuadrantAt(*decoded, true, true), Quadrant::Red);
        EXPECT_EQ(QuadrantAt(*decoded, false, false), Quadrant::White);
    }
}

// Where the stored picture's red (top-left) and green (top-right) corners
// are seen once the EXIF orientation is applied.
TEST_F(JpegTest, OrientationTagTurnsThePictureUpright)
{
    struct Case {
        int orientation;
        bool quarter;
        Quadrant topLeft, topRight;
    };
    const Case cases[] = {
        { 1, false, Quadrant::Red, Quadrant::Green },
        { 2, false, Quadrant::Green, Quadrant::Red },
        { 3, false, Quadrant::White, Quadrant::Blue },
        { 4, false, Quadrant::Blue, Quadrant::White },
        { 5, true, Quadrant::Red, Quadrant::Blue },
        { 6, true, Quadrant::Blue, Quadrant::Red },
        { 7, true, Quadrant::White, Quadrant::Green },
        { 8, true, Quadrant::Green, Quadrant::White },
        { 0, false, Quadrant::Red, Quadrant::Green }, // out of range: as stored
        { 9, false, Quadrant::Red, Quadrant::Green },
    };
    const std::vector<uint8_t> plain = Encode(MakeQuadrants(96, 64), { 95, JpegScans::Baseline });
    for (bool bigEndian : { true, false }) {
        for (const Case& c : cases) {
            SCOPED_TRACE("orientation " + std::to_string(c.orientation) + (bigEndian ? " MM" : " II"));
            std::vector<uint8_t> bytes = WithOrientation(plain, c.orientation, bigEndian);
            std::optional<JpegInfo> info = ReadJpegInfo(bytes);
            ASSERT_TRUE(info.has_value());
            EXPECT_EQ(info->width, c.quarter ? 64 : 96);
            EXPECT_EQ(info->height, c.quarter ? 96 : 64);
            std::unique_ptr<Texture> decoded = DecodeJpeg(bytes);
            ASSERT_NE(decoded, nullptr);
            EXPECT_EQ(decoded->Width(), info->width);
            EXPECT_EQ(decoded->Height(), info->height);
            EXPECT_EQ(QuadrantAt(*decoded, true, true), c.topLeft);
            EXPECT_EQ(QuadrantAt(*decoded, true, false), c.topRight);
        }
    }
}

// Every refusal is one log line that names the data and says why; none
// allocates the declared picture or takes long.
TEST_F(JpegTest, BadDataIsRefusedWithOneLineNamingIt)
{
    const std::vector<uint8_t> good = Encode(MakeQuadrants(256, 192));
    const std::vector<uint8_t> progressive = Encode(MakeQuadrants(256, 192), { 90, JpegScans::Progressive });
    // A progressive file whose last scan is repeated 2000 times, made to
    // keep a decoder busy: refused by the scan cap or by the damage count,
    // whichever sees it first.
    std::vector<uint8_t> manyScans;
    {
        size_t lastScan = 0;
        for (size_t i = 2; i + 1 < progressive.size(); ++i)
            if (progressive[i] == 0xff && progressive[i + 1] == 0xda)
                lastScan = i;
        ASSERT_GT(lastScan, 0u);
        std::vector<uint8_t> scan(progressive.begin() + static_cast<ptrdiff_t>(lastScan), progressive.end() - 2);
        manyScans.assign(progressive.begin(), progressive.end() - 2);
        for (int i = 0; i < 2000; ++i)
            manyScans.insert(manyScans.end(), scan.begin(), scan.end());
        manyScans.push_back(0xff);
        manyScans.push_back(0xd9);
    }
    std::vector<uint8_t> noise(4096);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 40);
    std::vector<uint8_t> halfData(good.begin(), good.begin() + static_cast<ptrdiff_t>(good.size() * 6 / 10));

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool headerRefuses; // ReadJpegInfo already refuses it
        const char* reason;
    };
    const Case cases[] = {
        { "empty", {}, true, "no data" },
        { "png-signature", { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' }, true, "not a JPEG" },
        { "noise", noise, true, "not a JPEG" },
        { "cut-in-header", headerOnly, true, "truncated" },
        { "cut-in-data", halfData, false, "truncated" },
        { "zero-height", WithDeclaredSize(good, 256, 0), true, "libjpeg error" },
        { "zero-width", WithDeclaredSize(good, 0, 192), true, "libjpeg error" },
        { "too-wide", WithDeclaredSize(good, 16385, 192), true, "outside 1 to 16384" },
        { "bomb", WithDeclaredSize(good, 16000, 16000), true, "cannot hold" },
        { "many-scans", manyScans, false, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = std::string("page-") + c.name + ".jpg";
        Debug::ClearLines();
        auto started = std::chrono::steady_clock::now();
        std::unique_ptr<Texture> decoded = DecodeJpeg(c.bytes, {}, source);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_EQ(decoded, nullptr);
        ASSERT_EQ(Debug::Lines().size(), 1u);
        EXPECT_EQ(LinesMentioning(source), 1u);
        EXPECT_NE(Debug::Lines()[0].find(c.reason), std::string::npos) << Debug::Lines()[0];
        EXPECT_LT(seconds, 5.0);

        Debug::ClearLines();
        std::optional<JpegInfo> info = ReadJpegInfo(c.bytes, source);
        EXPECT_EQ(info.has_value(), !c.headerRefuses);
        EXPECT_EQ(Debug::Lines().size(), c.headerRefuses ? 1u : 0u);
    }
}

TEST_F(JpegTest, FilesAreReadWholeAndMissingOnesNamed)
{
    TempDir folder;
    const std::vector<uint8_t> bytes = Encode(MakeQuadrants(64, 48));
    WriteFile(folder.File("photo.jpg"), std::string(bytes.begin(), bytes.end()));
    std::unique_ptr<Texture> decoded = LoadJpegFile(folder.File("photo.jpg"));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->Width(), 64);
    EXPECT_TRUE(Debug::Lines().empty());

    EXPECT_EQ(LoadJpegFile(folder.File("missing.jpg")), nullptr);
    EXPECT_EQ(LinesMentioning("missing.jpg"), 1u);
    EXPECT_EQ(LoadJpegFile(folder.Path()), nullptr);
    EXPECT_EQ(LinesMentioning(folder.Path() + ", it is not a regular file"), 1u);
}

TEST_F(JpegTest, EncodingRefusesTexturesNoJpegCanHold)
{
    EXPECT_FALSE(EncodeJpeg(Texture(0, 4)).has_value());
    EXPECT_FALSE(EncodeJpeg(Texture(kMaxJpegDimension + 1, 1)).has_value());
    EXPECT_EQ(Debug::Lines().size(), 2u);
}

}
