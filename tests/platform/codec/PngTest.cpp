#include "platform/codec/Png.h"

#include "platform/codec/Base64.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/graphics/Texture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace {

const std::filesystem::path kPngData = std::filesystem::path(TEST_DATA_DIR) / "png";

std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

std::string FileCaseName(const testing::TestParamInfo<std::string>& file)
{
    return file.param.substr(0, file.param.size() - 4);
}

std::vector<std::string> PngNamesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".png")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Gradients, noise and overlapping translucent blocks, so every filter type
// and a wide spread of alpha values get used.
Texture MakeVariedTexture(int width, int height, uint64_t seed)
{
    Texture texture(width, height);
    Random random(seed);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            auto r = static_cast<uint8_t>(x * 255 / width);
            auto g = static_cast<uint8_t>(y * 255 / height);
            auto b = static_cast<uint8_t>((x ^ y) & 0xff);
            auto a = static_cast<uint8_t>(255 - (x + y) % 256);
            texture.SetPixel(x, y, { r, g, b, a });
        }
    }
    for (int block = 0; block < 40; ++block) {
        int x0 = random.Range(0, width), y0 = random.Range(0, height);
        int x1 = std::min(width, x0 + random.Range(1, width / 3 + 2));
        int y1 = std::min(height, y0 + random.Range(1, height / 3 + 2));
        bool noisy = block % 4 == 0;
        Color32 fill(static_cast<uint8_t>(random.Range(0, 256)), static_cast<uint8_t>(random.Range(0, 256)),
            static_cast<uint8_t>(random.Range(0, 256)), static_cast<uint8_t>(random.Range(0, 256)));
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (noisy)
                    fill = Color32(static_cast<uint8_t>(random.Range(0, 256)), fill.g,
                        static_cast<uint8_t>(random.Range(0, 256)), static_cast<uint8_t>(random.Range(0, 256)));
                texture.SetPixel(x, y, fill);
            }
        }
    }
    return texture;
}

void ExpectSamePixels(const Texture& actual, const Texture& expected)
{
    ASSERT_EQ(actual.Width(), expected.Width());
    ASSERT_EQ(actual.Height(), expected.Height());
    auto a = actual.Pixels();
    auto e = expected.Pixels();
    auto mismatch = std::mismatch(a.begin(), a.end(), e.begin());
    if (mismatch.first != a.end()) {
        auto index = static_cast<int>(mismatch.first - a.begin());
        ADD_FAILURE() << "first differing pixel at (" << index % actual.Width() << ", " << index / actual.Width() << ")";
    }
}

class PngTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Debug::SetEchoToStderr(false);
        Debug::ClearLines();
    }
    void TearDown() override { Debug::SetEchoToStderr(true); }
};

TEST_F(PngTest, TwoByTwoWithAlphaRoundTripsExactly)
{
    Texture texture(2, 2);
    texture.SetPixel(0, 0, { 255, 0, 0, 255 });
    texture.SetPixel(1, 0, { 0, 255, 0, 128 });
    texture.SetPixel(0, 1, { 0, 0, 255, 1 });
    texture.SetPixel(1, 1, { 12, 34, 56, 0 });

    auto bytes = EncodePng(texture);
    ASSERT_TRUE(bytes.has_value());
    auto decoded = DecodePng(*bytes);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->Format(), TextureFormat::RGBA32);
    ExpectSamePixels(*decoded, texture);
    EXPECT_TRUE(Debug::Lines().empty());
}

TEST_F(PngTest, PortraitPictureRoundTripsExactly)
{
    Texture texture = MakeVariedTexture(1080, 1920, 7);
    auto bytes = EncodePng(texture);
    ASSERT_TRUE(bytes.has_value());
    auto decoded = DecodePng(*bytes);
    ASSERT_NE(decoded, nullptr);
    ExpectSamePixels(*decoded, texture);
}

TEST_F(PngTest, CompressionLevelsAndFiltersRoundTrip)
{
    const PngEncodeOptions options[] = {
        { 0, PngFilter::None },
        { 1, PngFilter::Sub },
        { 9, PngFilter::Up },
        { 6, PngFilter::Average },
        { 6, PngFilter::Paeth },
        { 3, PngFilter::All },
    };
    Texture texture = MakeVariedTexture(37, 23, 3);
    for (const auto& option : options) {
        SCOPED_TRACE("level " + std::to_string(option.compressionLevel) + ", filter " + std::to_string(option.filter));
        auto bytes = EncodePng(texture, option);
        ASSERT_TRUE(bytes.has_value());
        auto decoded = DecodePng(*bytes);
        ASSERT_NE(decoded, nullptr);
        ExpectSamePixels(*decoded, texture);
    }
    EXPECT_TRUE(Debug::Lines().empty());
}

TEST_F(PngTest, BrokenOptionsFallBackToDefaultsWithALogLine)
{
    Texture texture = MakeVariedTexture(8, 8, 5);
    const PngEncodeOptions options[] = { { -1, PngFilter::Sub }, { 10, PngFilter::Sub }, { 6, 0 }, { 6, 0x07 } };
    for (const auto& option : options) {
        SCOPED_TRACE("level " + std::to_string(option.compressionLevel) + ", filter " + std::to_string(option.filter));
        Debug::ClearLines();
        auto bytes = EncodePng(texture, option);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(Debug::Lines().size(), 1u);
        auto decoded = DecodePng(*bytes);
        ASSERT_NE(decoded, nullptr);
        ExpectSamePixels(*decoded, texture);
    }
}

TEST_F(PngTest, EmptyTextureIsNotEncoded)
{
    for (auto [width, height] : { std::pair { 0, 0 }, std::pair { 0, 4 }, std::pair { 4, 0 } }) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        Debug::ClearLines();
        EXPECT_FALSE(EncodePng(Texture(width, height)).has_value());
        EXPECT_EQ(Debug::Lines().size(), 1u);
    }
}

// ---- Bad input ----

uint32_t Crc32(const uint8_t* data, size_t length)
{
    uint32_t crc = 0xffffffffu;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBigEndian32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

uint32_t GetBigEndian32(const std::vector<uint8_t>& bytes, size_t at)
{
    return (uint32_t { bytes[at] } << 24) | (uint32_t { bytes[at + 1] } << 16) | (uint32_t { bytes[at + 2] } << 8)
        | bytes[at + 3];
}

// Offset of the named chunk's length field.
size_t FindChunk(const std::vector<uint8_t>& png, const char* type)
{
    size_t at = 8;
    while (at + 8 <= png.size()) {
        if (std::equal(type, type + 4, png.begin() + static_cast<std::ptrdiff_t>(at + 4)))
            return at;
        at += 12 + GetBigEndian32(png, at);
    }
    ADD_FAILURE() << "no " << type << " chunk";
    return 0;
}

void FixCrc(std::vector<uint8_t>& png, size_t chunk)
{
    uint32_t length = GetBigEndian32(png, chunk);
    PutBigEndian32(png, chunk + 8 + length, Crc32(png.data() + chunk + 4, length + 4));
}

std::vector<uint8_t> WithSize(std::vector<uint8_t> png, uint32_t width, uint32_t height)
{
    PutBigEndian32(png, 16, width);
    PutBigEndian32(png, 20, height);
    FixCrc(png, 8);
    return png;
}

std::vector<uint8_t> TruncatedTo(std::vector<uint8_t> png, size_t size)
{
    png.resize(size);
    return png;
}

// A picture is stored as Base64 text of PNG bytes; anything wrong on the way
// must come out as no picture.
std::unique_ptr<Texture> ReadStoredPicture(std::string_view text)
{
    auto bytes = Base64Decode(text);
    if (!bytes)
        return nullptr;
    return DecodePng(*bytes);
}

struct BadPicture {
    std::string name;
    std::string text;
    std::string reasonMentions;
};

void PrintTo(const BadPicture& bad, std::ostream* out) { *out << bad.name; }

std::vector<BadPicture> MakeBadPictures()
{
    auto encoded = EncodePng(MakeVariedTexture(24, 24, 11));
    if (!encoded)
        return {};
    const std::vector<uint8_t>& png = *encoded;
    size_t idat = FindChunk(png, "IDAT");
    size_t iend = FindChunk(png, "IEND");

    // A changed data byte would trip zlib first; a changed checksum only the CRC check.
    std::vector<uint8_t> badCrc = png;
    badCrc[idat + 8 + GetBigEndian32(png, idat)] ^= 0x5a;

    // The first deflate block header becomes the reserved block type 3; the
    // chunk CRC is recomputed so only zlib can notice.
    std::vector<uint8_t> badZlib = png;
    badZlib[idat + 8 + 2] = 0x07;
    FixCrc(badZlib, idat);

    const std::string gif = "GIF89a\x01\x00\x01\x00\x80\x00\x00";
    std::vector<BadPicture> cases = {
        { "not Base64", "this is not a picture!", "Base64" },
        { "Base64 of a GIF", Base64Encode(std::vector<uint8_t>(gif.begin(), gif.end())), "signature" },
        { "Base64 of nothing", "", "no data" },
        { "cut inside the signature", Base64Encode(TruncatedTo(png, 5)), "truncated" },
        { "cut inside the header", Base64Encode(TruncatedTo(png, 20)), "truncated" },
        { "cut after the header", Base64Encode(TruncatedTo(png, idat)), "truncated" },
        { "cut inside the image data", Base64Encode(TruncatedTo(png, idat + 8 + GetBigEndian32(png, idat) / 2)),
            "truncated" },
        { "cut before IEND", Base64Encode(TruncatedTo(png, iend)), "truncated" },
        { "cut inside IEND", Base64Encode(TruncatedTo(png, png.size() - 1)), "truncated" },
        { "16385 x 16", Base64Encode(WithSize(png, 16385, 16)), "16385 x 16" },
        { "16 x 16385", Base64Encode(WithSize(png, 16, 16385)), "16 x 16385" },
        { "0 x 5", Base64Encode(WithSize(png, 0, 5)), "0 x 5" },
        { "full size header over little data", Base64Encode(WithSize(png, 16384, 16384)), "cannot hold" },
        { "bad CRC", Base64Encode(badCrc), "CRC" },
        { "bad zlib data", Base64Encode(badZlib), "libpng error" },
    };
    return cases;
}

class PngBadInputTest : public PngTest, public ::testing::WithParamInterface<BadPicture> { };

TEST_P(PngBadInputTest, ReadsAsNoPictureWithOneLogLine)
{
    EXPECT_EQ(ReadStoredPicture(GetParam().text), nullptr);
    ASSERT_EQ(Debug::Lines().size(), 1u);
    EXPECT_NE(Debug::Lines()[0].find(GetParam().reasonMentions), std::string::npos) << Debug::Lines()[0];
}

INSTANTIATE_TEST_SUITE_P(Cases, PngBadInputTest, ::testing::ValuesIn(MakeBadPictures()),
    [](const testing::TestParamInfo<BadPicture>& bad) {
        std::string name = bad.param.name;
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

TEST_F(PngTest, SizeChecksKeepTheValidExtremes)
{
    // The header checks must not refuse the largest side we allow.
    Texture wide(kMaxPngDimension, 1);
    wide.SetPixel(kMaxPngDimension - 1, 0, { 1, 2, 3, 4 });
    auto bytes = EncodePng(wide);
    ASSERT_TRUE(bytes.has_value());
    auto decoded = DecodePng(*bytes);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->Width(), kMaxPngDimension);
    EXPECT_EQ(decoded->GetPixel(kMaxPngDimension - 1, 0), Color32(1, 2, 3, 4));
    EXPECT_FALSE(EncodePng(Texture(kMaxPngDimension + 1, 1)).has_value());
}

// ---- The reference suite ----

class PngSuiteTest : public PngTest, public ::testing::WithParamInterface<std::string> { };

TEST_P(PngSuiteTest, DecodesToRgbaOfItsSize)
{
    auto texture = LoadPngFile((kPngData / "suite" / GetParam()).string());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Width(), 32);
    EXPECT_EQ(texture->Height(), 32);
    EXPECT_EQ(texture->Format(), TextureFormat::RGBA32);
    EXPECT_TRUE(Debug::Lines().empty());

    // An interlaced file ("i" + name) holds the same pixels as its sibling.
    if (GetParam().front() == 'i') {
        auto plain = LoadPngFile((kPngData / "suite" / GetParam().substr(1)).string());
        ASSERT_NE(plain, nullptr);
        ExpectSamePixels(*texture, *plain);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PngSuiteTest, ::testing::ValuesIn(PngNamesIn(kPngData / "suite")),
    FileCaseName);

struct PixelCheck {
    int x;
    int y; // texture row, 0 at the bottom
    Color32 color;
};

struct SuitePixels {
    const char* file;
    PixelCheck checks[4];
};

// Reference values from an independent decoder, read at PNG pixels (0, 0),
// (31, 31), (13, 7) and (5, 26); 16-bit samples rounded to 8 bits and
// tRNS colours made transparent.
const SuitePixels kSuitePixels[] = {
    { "basn0g01.png", { { 0, 31, { 255, 255, 255, 255 } }, { 31, 0, { 0, 0, 0, 255 } }, { 13, 24, { 0, 0, 0, 255 } }, { 5, 5, { 0, 0, 0, 255 } } } },
    { "basn0g02.png", { { 0, 31, { 0, 0, 0, 255 } }, { 31, 0, { 170, 170, 170, 255 } }, { 13, 24, { 0, 0, 0, 255 } }, { 5, 5, { 255, 255, 255, 255 } } } },
    { "basn0g04.png", { { 0, 31, { 0, 0, 0, 255 } }, { 31, 0, { 238, 238, 238, 255 } }, { 13, 24, { 68, 68, 68, 255 } }, { 5, 5, { 119, 119, 119, 255 } } } },
    { "basn0g08.png", { { 0, 31, { 0, 0, 0, 255 } }, { 31, 0, { 3, 3, 3, 255 } }, { 13, 24, { 237, 237, 237, 255 } }, { 5, 5, { 183, 183, 183, 255 } } } },
    { "basn0g16.png", { { 0, 31, { 0, 0, 0, 255 } }, { 31, 0, { 1, 1, 1, 255 } }, { 13, 24, { 130, 130, 130, 255 } }, { 5, 5, { 97, 97, 97, 255 } } } },
    { "basn2c08.png", { { 0, 31, { 255, 255, 255, 255 } }, { 31, 0, { 0, 0, 0, 255 } }, { 13, 24, { 255, 255, 18, 255 } }, { 5, 5, { 186, 186, 186, 255 } } } },
    { "basn2c16.png", { { 0, 31, { 255, 255, 0, 255 } }, { 31, 0, { 0, 0, 255, 255 } }, { 13, 24, { 148, 197, 0, 255 } }, { 5, 5, { 214, 41, 0, 255 } } } },
    { "basn3p01.png", { { 0, 31, { 238, 255, 34, 255 } }, { 31, 0, { 238, 255, 34, 255 } }, { 13, 24, { 238, 255, 34, 255 } }, { 5, 5, { 34, 102, 255, 255 } } } },
    { "basn3p02.png", { { 0, 31, { 0, 0, 255, 255 } }, { 31, 0, { 0, 0, 255, 255 } }, { 13, 24, { 255, 255, 0, 255 } }, { 5, 5, { 0, 255, 0, 255 } } } },
    { "basn3p04.png", { { 0, 31, { 255, 0, 0, 255 } }, { 31, 0, { 255, 0, 187, 255 } }, { 13, 24, { 119, 255, 0, 255 } }, { 5, 5, { 0, 255, 153, 255 } } } },
    { "basn3p08.png", { { 0, 31, { 1, 0, 0, 255 } }, { 31, 0, { 255, 254, 255, 255 } }, { 13, 24, { 58, 119, 0, 255 } }, { 5, 5, { 255, 212, 170, 255 } } } },
    { "basn4a08.png", { { 0, 31, { 255, 255, 255, 0 } }, { 31, 0, { 0, 0, 0, 255 } }, { 13, 24, { 197, 197, 197, 106 } }, { 5, 5, { 41, 41, 41, 41 } } } },
    { "basn4a16.png", { { 0, 31, { 0, 0, 0, 0 } }, { 31, 0, { 0, 0, 0, 0 } }, { 13, 24, { 180, 180, 180, 115 } }, { 5, 5, { 0, 0, 0, 82 } } } },
    { "basn6a08.png", { { 0, 31, { 255, 0, 8, 0 } }, { 31, 0, { 0, 32, 255, 255 } }, { 13, 24, { 255, 223, 7, 106 } }, { 5, 5, { 1, 192, 255, 41 } } } },
    { "basn6a16.png", { { 0, 31, { 255, 255, 0, 0 } }, { 31, 0, { 0, 0, 255, 0 } }, { 13, 24, { 165, 255, 0, 115 } }, { 5, 5, { 255, 0, 0, 82 } } } },
    { "ftbbn0g04.png", { { 0, 31, { 255, 255, 255, 0 } }, { 31, 0, { 255, 255, 255, 0 } }, { 13, 24, { 102, 102, 102, 255 } }, { 5, 5, { 255, 255, 255, 0 } } } },
    { "ftbbn3p08.png", { { 0, 31, { 255, 255, 255, 0 } }, { 31, 0, { 255, 255, 255, 0 } }, { 13, 24, { 143, 79, 79, 255 } }, { 5, 5, { 255, 255, 255, 0 } } } },
    { "ftbwn0g16.png", { { 0, 31, { 255, 255, 255, 0 } }, { 31, 0, { 255, 255, 255, 0 } }, { 13, 24, { 100, 100, 100, 255 } }, { 5, 5, { 255, 255, 255, 0 } } } },
    { "ftbrn2c08.png", { { 0, 31, { 255, 255, 255, 0 } }, { 31, 0, { 255, 255, 255, 0 } }, { 13, 24, { 146, 80, 80, 255 } }, { 5, 5, { 255, 255, 255, 0 } } } },
    { "ftbbn2c16.png", { { 0, 31, { 255, 255, 255, 0 } }, { 31, 0, { 255, 255, 255, 0 } }, { 13, 24, { 146, 80, 80, 255 } }, { 5, 5, { 255, 255, 255, 0 } } } },
    { "ftp0n3p08.png", { { 0, 31, { 127, 127, 127, 255 } }, { 31, 0, { 127, 127, 127, 255 } }, { 13, 24, { 143, 79, 79, 255 } }, { 5, 5, { 127, 127, 127, 255 } } } },
};

testing::AssertionResult SameColor(Color32 actual, Color32 expected)
{
    if (actual == expected)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "got (" << int { actual.r } << ", " << int { actual.g } << ", "
                                       << int { actual.b } << ", " << int { actual.a } << "), expected ("
                                       << int { expected.r } << ", " << int { expected.g } << ", " << int { expected.b }
                                       << ", " << int { expected.a } << ")";
}

TEST_F(PngTest, SuitePixelsMatchTheReference)
{
    for (const auto& image : kSuitePixels) {
        SCOPED_TRACE(image.file);
        auto texture = LoadPngFile((kPngData / "suite" / image.file).string());
        ASSERT_NE(texture, nullptr);
        for (const auto& check : image.checks)
            EXPECT_TRUE(SameColor(texture->GetPixel(check.x, check.y), check.color)) << "at " << check.x << ", " << check.y;
    }
}

// ---- Files that once broke decoders ----

class PngCrasherTest : public PngTest, public ::testing::WithParamInterface<std::string> { };

TEST_P(PngCrasherTest, ReturnsWithoutCrashing)
{
    auto bytes = ReadFile(kPngData / "crashers" / GetParam());
    ASSERT_FALSE(bytes.empty());
    auto texture = DecodePng(bytes);
    if (texture) {
        EXPECT_GT(texture->Width(), 0);
        EXPECT_LE(texture->Width(), kMaxPngDimension);
        EXPECT_TRUE(Debug::Lines().empty());
    } else {
        EXPECT_EQ(Debug::Lines().size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PngCrasherTest, ::testing::ValuesIn(PngNamesIn(kPngData / "crashers")),
    FileCaseName);

TEST_F(PngTest, CorruptCrashersAreRefused)
{
    for (const char* name :
        { "badcrc.png", "badadler.png", "bad_iCCP.png", "huge_IDAT.png", "huge_iCCP_chunk.png", "huge_zTXt_chunk.png" }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(DecodePng(ReadFile(kPngData / "crashers" / name)), nullptr);
    }
}

// ---- Files ----

class PngFileTest : public PngTest {
protected:
    void SetUp() override
    {
        PngTest::SetUp();
        m_folder = std::filesystem::temp_directory_path()
            / ("colour-meadow-png-" + std::to_string(std::random_device {}()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_folder);
        PngTest::TearDown();
    }
    std::string PathOf(const std::string& name) const { return (m_folder / name).string(); }

    std::filesystem::path m_folder;
};

TEST_F(PngFileTest, SavedFileLoadsBackAndReplacesTheOldOne)
{
    Texture first = MakeVariedTexture(16, 9, 1);
    Texture second = MakeVariedTexture(5, 12, 2);
    ASSERT_TRUE(SavePngFile(PathOf("picture.png"), first));
    ASSERT_TRUE(SavePngFile(PathOf("picture.png"), second));
    auto loaded = LoadPngFile(PathOf("picture.png"));
    ASSERT_NE(loaded, nullptr);
    ExpectSamePixels(*loaded, second);
    EXPECT_FALSE(std::filesystem::exists(PathOf("picture.png.tmp")));
    EXPECT_TRUE(Debug::Lines().empty());
}

TEST_F(PngFileTest, FileProblemsAreLoggedWithThePath)
{
    {
        std::ofstream(PathOf("notes.png")) << "not a picture";
    }
    struct Case {
        const char* name;
        std::string path;
        bool save;
    };
    const Case cases[] = {
        { "missing file", PathOf("missing.png"), false },
        { "not a PNG", PathOf("notes.png"), false },
        { "folder as file", m_folder.string(), false },
        { "save into a missing folder", PathOf("no-such-folder/picture.png"), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Debug::ClearLines();
        if (c.save)
            EXPECT_FALSE(SavePngFile(c.path, MakeVariedTexture(2, 2, 1)));
        else
            EXPECT_EQ(LoadPngFile(c.path), nullptr);
        ASSERT_EQ(Debug::Lines().size(), 1u);
        EXPECT_NE(Debug::Lines()[0].find(c.path), std::string::npos) << Debug::Lines()[0];
    }
}

// ---- Peeking and smaller decodes ----

TEST_F(PngTest, ThePeekReadsTheSizeFromTheFirst33BytesAlone)
{
    auto png = *EncodePng(MakeVariedTexture(37, 23, 5));
    auto size = PeekPngSize(std::span(png).first(33));
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 37);
    EXPECT_EQ(size->height, 23);
    auto largest = PeekPngSize(WithSize(png, kMaxPngDimension, kMaxPngDimension));
    ASSERT_TRUE(largest.has_value()) << "a size we could decode, however little data follows";
    EXPECT_EQ(largest->width, kMaxPngDimension);

    const std::string gif = "GIF89a\x01\x00\x01\x00\x80\x00\x00 and more bytes to pass the header's length";
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } refused[] = {
        { "cut inside the header", TruncatedTo(png, 32) },
        { "not a PNG", std::vector<uint8_t>(gif.begin(), gif.end()) },
        { "16385 across", WithSize(png, kMaxPngDimension + 1, 4) },
        { "no rows", WithSize(png, 4, 0) },
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(PeekPngSize(c.bytes).has_value());
    }
    EXPECT_TRUE(Debug::Lines().empty()) << "a peek only asks";
}

// What a scaled decode must give, worked out from the whole decode: each
// result pixel averages the region pixels whose block it is, colour weighted
// by alpha.
Texture ReferenceReduction(const Texture& whole, int x0, int y0, int width, int height, int outWidth, int outHeight)
{
    Texture out(outWidth, outHeight);
    for (int oy = 0; oy < outHeight; ++oy) {
        // Blocks are cut from the top row down, as the file stores rows.
        int topFirst = (oy * height + outHeight - 1) / outHeight, topEnd = ((oy + 1) * height + outHeight - 1) / outHeight;
        for (int ox = 0; ox < outWidth; ++ox) {
            int xFirst = (ox * width + outWidth - 1) / outWidth, xEnd = ((ox + 1) * width + outWidth - 1) / outWidth;
            double sum[3] = {}, plain[3] = {}, alpha = 0, count = 0;
            for (int t = topFirst; t < topEnd; ++t) {
                for (int x = xFirst; x < xEnd; ++x) {
                    Color32 c = whole.GetPixel(x0 + x, y0 + height - 1 - t);
                    const uint8_t channels[3] = { c.r, c.g, c.b };
                    for (int k = 0; k < 3; ++k) {
                        sum[k] += channels[k] * static_cast<double>(c.a);
                        plain[k] += channels[k];
                    }
                    alpha += c.a;
                    ++count;
                }
            }
            auto share = [](double value, double of) { return static_cast<uint8_t>(std::floor(value / of + 0.5)); };
            Color32 o;
            const double* colour = alpha > 0 ? sum : plain;
            double of = alpha > 0 ? alpha : count;
            o.r = share(colour[0], of);
            o.g = share(colour[1], of);
            o.b = share(colour[2], of);
            o.a = share(alpha, count);
            out.SetPixel(ox, outHeight - 1 - oy, o);
        }
    }
    return out;
}

TEST_F(PngTest, AScaledDecodeAveragesTheBlocksOfItsRegion)
{
    // Every colour type and bit depth of the suite, interlaced ones too, and
    // a larger picture with translucent blocks.
    struct Picture {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Picture> pictures;
    for (const auto& name : PngNamesIn(kPngData / "suite"))
        pictures.push_back({ name, ReadFile(kPngData / "suite" / name) });
    pictures.push_back({ "varied 61 x 47", *EncodePng(MakeVariedTexture(61, 47, 3)) });

    const struct {
        const char* name;
        PngScaledDecode scaled;
    } cases[] = {
        { "whole, at full size", {} },
        { "whole, to a third", { .maxWidth = 11, .maxHeight = 11 } },
        { "whole, width bound only", { .maxWidth = 7 } },
        { "a crop at full size", { .regionX = 3, .regionY = 5, .regionWidth = 17, .regionHeight = 9 } },
        { "a crop, halved unevenly", { .regionX = 2, .regionY = 1, .regionWidth = 23, .regionHeight = 29, .maxWidth = 9, .maxHeight = 100 } },
        { "a crop reaching out of the picture", { .regionX = 20, .regionY = -6, .regionWidth = 100, .regionHeight = 20, .maxWidth = 5, .maxHeight = 5 } },
        { "down to one pixel", { .maxWidth = 1, .maxHeight = 1 } },
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.name);
        std::unique_ptr<Texture> whole = DecodePng(picture.bytes);
        ASSERT_NE(whole, nullptr);
        const int w = whole->Width(), h = whole->Height();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const PngScaledDecode& s = c.scaled;
            int x0 = std::clamp(s.regionX, 0, w), x1 = std::clamp(s.regionX + s.regionWidth, 0, w);
            int y0 = std::clamp(s.regionY, 0, h), y1 = std::clamp(s.regionY + s.regionHeight, 0, h);
            if (x1 <= x0 || y1 <= y0) {
                x0 = y0 = 0;
                x1 = w;
                y1 = h;
            }
            double scale = 1;
            if (s.maxWidth > 0)
                scale = std::min(scale, static_cast<double>(s.maxWidth) / (x1 - x0));
            if (s.maxHeight > 0)
                scale = std::min(scale, static_cast<double>(s.maxHeight) / (y1 - y0));
            int outWidth = std::max(1, static_cast<int>(std::lround((x1 - x0) * scale)));
            int outHeight = std::max(1, static_cast<int>(std::lround((y1 - y0) * scale)));

            std::unique_ptr<Texture> scaled = DecodePngScaled(picture.bytes, s);
            ASSERT_NE(scaled, nullptr);
            EXPECT_EQ(scaled->Format(), TextureFormat::RGBA32);
            ExpectSamePixels(*scaled, ReferenceReduction(*whole, x0, y0, x1 - x0, y1 - y0, outWidth, outHeight));
        }
    }
    EXPECT_TRUE(Debug::Lines().empty());
}

TEST_F(PngTest, AScaledDecodeKeepsTheAspectAndNeverEnlarges)
{
    auto png = *EncodePng(MakeVariedTexture(100, 50, 9));
    const struct {
        PngScaledDecode scaled;
        int width;
        int height;
    } cases[] = {
        { { .maxWidth = 30, .maxHeight = 30 }, 30, 15 },
        { { .maxWidth = 300, .maxHeight = 20 }, 40, 20 },
        { { .maxWidth = 400, .maxHeight = 400 }, 100, 50 },
        { { .regionX = 10, .regionY = 0, .regionWidth = 40, .regionHeight = 50, .maxWidth = 16, .maxHeight = 16 }, 13, 16 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        auto scaled = DecodePngScaled(png, c.scaled);
        ASSERT_NE(scaled, nullptr);
        EXPECT_EQ(scaled->Width(), c.width);
        EXPECT_EQ(scaled->Height(), c.height);
    }
}

// Four pixels to one: a transparent pixel lends no colour, and a block with
// no alpha at all keeps its plain colour.
TEST_F(PngTest, AScaledDecodeWeighsColourByAlpha)
{
    Texture texture(4, 2);
    texture.SetPixel(0, 0, { 200, 0, 0, 255 });
    texture.SetPixel(1, 0, { 100, 0, 0, 255 });
    texture.SetPixel(0, 1, { 0, 0, 0, 0 });
    texture.SetPixel(1, 1, { 0, 0, 0, 0 });
    for (int x = 2; x < 4; ++x) {
        texture.SetPixel(x, 0, { 255, 255, 255, 0 });
        texture.SetPixel(x, 1, { 255, 255, 255, 0 });
    }
    auto scaled = DecodePngScaled(*EncodePng(texture), { .maxWidth = 2, .maxHeight = 1 });
    ASSERT_NE(scaled, nullptr);
    ASSERT_EQ(scaled->Width(), 2);
    ASSERT_EQ(scaled->Height(), 1);
    EXPECT_TRUE(SameColor(scaled->GetPixel(0, 0), { 150, 0, 0, 128 }));
    EXPECT_TRUE(SameColor(scaled->GetPixel(1, 0), { 255, 255, 255, 0 })) << "transparent white stays white";
}

TEST_F(PngFileTest, AScaledFileDecodeSharesTheFileChecks)
{
    Texture picture = MakeVariedTexture(40, 20, 4);
    ASSERT_TRUE(SavePngFile(PathOf("picture.png"), picture));
    auto size = PeekPngFileSize(PathOf("picture.png"));
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 40);
    EXPECT_EQ(size->height, 20);
    auto scaled = LoadPngFileScaled(PathOf("picture.png"), { .maxWidth = 10, .maxHeight = 10 });
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->Width(), 10);
    EXPECT_EQ(scaled->Height(), 5);
    EXPECT_TRUE(Debug::Lines().empty());

    EXPECT_FALSE(PeekPngFileSize(PathOf("missing.png")).has_value());
    EXPECT_TRUE(Debug::Lines().empty()) << "a peek only asks";
    EXPECT_EQ(LoadPngFileScaled(PathOf("missing.png"), {}), nullptr);
    ASSERT_EQ(Debug::Lines().size(), 1u);
    EXPECT_NE(Debug::Lines()[0].find(PathOf("missing.png")), std::string::npos) << Debug::Lines()[0];
}

// ---- The fast path ----

// A stored colour layer: flat paint in a grid of cells and a few round
// shapes, outlined by dark lines with a grey anti-aliased rim.
Texture MakeColouringTexture(int width, int height)
{
    const Color32 paints[] = { { 255, 255, 255, 255 }, { 233, 30, 99, 255 }, { 255, 235, 59, 255 },
        { 0, 188, 212, 255 }, { 139, 195, 74, 255 }, { 156, 39, 176, 255 } };
    Texture texture(width, height);
    float cellWidth = static_cast<float>(width) / 3;
    float cellHeight = static_cast<float>(height) / 4;
    float radius = std::min(cellWidth, cellHeight) / 3;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            int column = std::min(2, static_cast<int>(px / cellWidth));
            int row = std::min(3, static_cast<int>(py / cellHeight));
            float edge = std::min({ std::fabs(px - std::round(px / cellWidth) * cellWidth),
                std::fabs(py - std::round(py / cellHeight) * cellHeight) });
            float centreX = (static_cast<float>(column) + 0.5f) * cellWidth;
            float centreY = (static_cast<float>(row) + 0.5f) * cellHeight;
            float fromCentre = std::hypot(px - centreX, py - centreY);
            edge = std::min(edge, std::fabs(fromCentre - radius));
            Color32 paint = paints[static_cast<size_t>(column + 3 * row + (fromCentre < radius ? 2 : 0)) % 6];
            if (edge < 1.5f)
                paint = { 0, 0, 0, 255 };
            else if (edge < 2.0f)
                paint = { 128, 128, 128, 255 };
            texture.SetPixel(x, y, paint);
        }
    }
    return texture;
}

// A stored star layer: transparent white with a few opaque discs whose rims
// fade out.
Texture MakeStarTexture(int width, int height)
{
    Texture texture(width, height);
    std::fill(texture.Pixels().begin(), texture.Pixels().end(), Color32(255, 255, 255, 0));
    Random random(9);
    for (int disc = 0; disc < 6; ++disc) {
        float cx = random.Range(0.0f, static_cast<float>(width));
        float cy = random.Range(0.0f, static_cast<float>(height));
        float radius = random.Range(2.0f, 30.0f);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                float coverage = radius - std::hypot(px - cx, py - cy);
                if (coverage > 0)
                    texture.SetPixel(x, y, { 255, 255, 255, static_cast<uint8_t>(std::min(1.0f, coverage) * 255) });
            }
        }
    }
    return texture;
}

int Paeth(int left, int above, int aboveLeft)
{
    int estimate = left + above - aboveLeft;
    int toLeft = std::abs(estimate - left);
    int toAbove = std::abs(estimate - above);
    int toAboveLeft = std::abs(estimate - aboveLeft);
    if (toLeft <= toAbove && toLeft <= toAboveLeft)
        return left;
    return toAbove <= toAboveLeft ? above : aboveLeft;
}

// Reads an 8-bit RGBA, non-interlaced PNG with nothing but zlib's inflate and
// the filter rules written out here, so libpng cannot hide a fault the
// encoder shares with it. Checks every chunk CRC on the way.
std::unique_ptr<Texture> DecodeIndependently(const std::vector<uint8_t>& png)
{
    const uint8_t signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    if (png.size() < 8 || !std::equal(signature, signature + 8, png.begin())) {
        ADD_FAILURE() << "no PNG signature";
        return nullptr;
    }
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> stream;
    std::string lastType;
    for (size_t at = 8; at + 12 <= png.size() && lastType != "IEND";) {
        uint32_t length = GetBigEndian32(png, at);
        if (at + 12 + length > png.size()) {
            ADD_FAILURE() << "chunk at " << at << " runs past the end";
            return nullptr;
        }
        lastType.assign(reinterpret_cast<const char*>(png.data() + at + 4), 4);
        if (Crc32(png.data() + at + 4, length + 4) != GetBigEndian32(png, at + 8 + length)) {
            ADD_FAILURE() << "bad CRC on " << lastType << " at " << at;
            return nullptr;
        }
        const uint8_t* data = png.data() + at + 8;
        if (lastType == "IHDR") {
            width = GetBigEndian32(png, at + 8);
            height = GetBigEndian32(png, at + 12);
            EXPECT_EQ(length, 13u);
            EXPECT_EQ(data[8], 8) << "bit depth";
            EXPECT_EQ(data[9], 6) << "colour type RGBA";
            EXPECT_EQ(data[10] + data[11] + data[12], 0) << "compression, filter method, interlace";
        } else if (lastType == "IDAT") {
            stream.insert(stream.end(), data, data + length);
        }
        at += 12 + length;
    }
    if (lastType != "IEND" || width == 0 || height == 0) {
        ADD_FAILURE() << "no IHDR or no IEND at the end";
        return nullptr;
    }
    size_t rowBytes = size_t { width } * 4;
    std::vector<uint8_t> filtered(size_t { height } * (rowBytes + 1));
    uLongf inflated = static_cast<uLongf>(filtered.size());
    int result = uncompress(filtered.data(), &inflated, stream.data(), static_cast<uLong>(stream.size()));
    if (result != Z_OK || inflated != filtered.size()) {
        ADD_FAILURE() << "zlib says " << result << " after " << inflated << " of " << filtered.size() << " bytes";
        return nullptr;
    }
    auto texture = std::make_unique<Texture>(static_cast<int>(width), static_cast<int>(height));
    std::vector<uint8_t> previous(rowBytes, 0), current(rowBytes);
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* line = filtered.data() + y * (rowBytes + 1);
        for (size_t i = 0; i < rowBytes; ++i) {
            int left = i >= 4 ? current[i - 4] : 0;
            int above = previous[i];
            int aboveLeft = i >= 4 ? previous[i - 4] : 0;
            int predicted = 0;
            switch (line[0]) {
            case 0: predicted = 0; break;
            case 1: predicted = left; break;
            case 2: predicted = above; break;
            case 3: predicted = (left + above) / 2; break;
            case 4: predicted = Paeth(left, above, aboveLeft); break;
            default: ADD_FAILURE() << "filter type " << int { line[0] } << " on row " << y; return nullptr;
            }
            current[i] = static_cast<uint8_t>(line[1 + i] + predicted);
        }
        for (size_t x = 0; x < width; ++x) {
            const uint8_t* p = current.data() + x * 4;
            texture->SetPixel(static_cast<int>(x), static_cast<int>(height - 1 - y), { p[0], p[1], p[2], p[3] });
        }
        std::swap(previous, current);
    }
    return texture;
}

enum class Picture { Colouring, Stars, Varied };

struct FastCase {
    const char* name;
    Picture picture;
    int width;
    int height;
    int bandRows;
};

void PrintTo(const FastCase& c, std::ostream* out) { *out << c.name; }

Texture MakePicture(const FastCase& c)
{
    switch (c.picture) {
    case Picture::Colouring:
        return MakeColouringTexture(c.width, c.height);
    case Picture::Stars:
        return MakeStarTexture(c.width, c.height);
    case Picture::Varied:
        break;
    }
    return MakeVariedTexture(c.width, c.height, static_cast<uint64_t>(c.width * 31 + c.height));
}

// Phone-sized layers, odd sizes, one-row and one-column pictures, and band
// heights from one row to far more rows than the picture has.
const FastCase kFastCases[] = {
    { "colouring_1080x1920", Picture::Colouring, 1080, 1920, 0 },
    { "stars_1080x1920", Picture::Stars, 1080, 1920, 0 },
    { "varied_1081x1921", Picture::Varied, 1081, 1921, 0 },
    { "varied_1x1", Picture::Varied, 1, 1, 0 },
    { "varied_3x7", Picture::Varied, 3, 7, 0 },
    { "varied_3x7_one_row_bands", Picture::Varied, 3, 7, 1 },
    { "colouring_single_row", Picture::Colouring, 777, 1, 0 },
    { "varied_single_column", Picture::Varied, 1, 555, 0 },
    { "colouring_one_row_bands", Picture::Colouring, 61, 45, 1 },
    { "stars_bands_of_two_rows", Picture::Stars, 64, 33, 2 },
    { "varied_band_taller_than_picture", Picture::Varied, 37, 23, 1000 },
    { "varied_largest_band_height", Picture::Varied, 5, 5, INT_MAX },
    { "full_width_row", Picture::Varied, kMaxPngDimension, 2, 0 },
};

class PngFastTest : public PngTest, public ::testing::WithParamInterface<FastCase> { };

TEST_P(PngFastTest, RoundTripsExactlyThroughLibpngAndAnIndependentDecoder)
{
    Texture texture = MakePicture(GetParam());
    PngEncodeOptions options;
    options.fast = true;
    options.bandRows = GetParam().bandRows;
    auto bytes = EncodePng(texture, options);
    ASSERT_TRUE(bytes.has_value());

    auto decoded = DecodePng(*bytes);
    ASSERT_NE(decoded, nullptr);
    ExpectSamePixels(*decoded, texture);
    auto independent = DecodeIndependently(*bytes);
    ASSERT_NE(independent, nullptr);
    ExpectSamePixels(*independent, texture);
    EXPECT_TRUE(Debug::Lines().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, PngFastTest, ::testing::ValuesIn(kFastCases),
    [](const testing::TestParamInfo<FastCase>& c) { return std::string(c.param.name); });

TEST_F(PngTest, FastLayersStayWithinTheSizeBudget)
{
    // Stored layers may grow a little against libpng's own defaults (level 6,
    // every filter tried on each RGBA row), never by half.
    for (const Texture& texture : { MakeColouringTexture(540, 960), MakeStarTexture(540, 960) }) {
        auto slow = EncodePng(texture, { 6, PngFilter::All });
        auto fast = EncodePng(texture, { .fast = true });
        ASSERT_TRUE(slow.has_value());
        ASSERT_TRUE(fast.has_value());
        EXPECT_LE(static_cast<double>(fast->size()), 1.5 * static_cast<double>(slow->size()));
    }
}

TEST_F(PngTest, FastBytesDoNotDependOnTheThreadCount)
{
    Texture texture = MakeColouringTexture(300, 200);
    auto single = EncodePng(texture, { .fast = true, .threads = 1, .bandRows = 7 });
    ASSERT_TRUE(single.has_value());
    for (int threads : { 2, 3, kMaxPngThreads, 0 }) {
        SCOPED_TRACE(threads);
        EXPECT_EQ(EncodePng(texture, { .fast = true, .threads = threads, .bandRows = 7 }), single);
    }
}

class PngEncodeManyTest : public PngTest, public ::testing::WithParamInterface<bool> { };

TEST_P(PngEncodeManyTest, GivesWhatEachEncodeGivesAloneAndSkipsWhatCannotBeEncoded)
{
    PngEncodeOptions options;
    options.fast = GetParam();
    Texture colouring = MakeColouringTexture(120, 90);
    Texture stars = MakeStarTexture(64, 128);
    Texture varied = MakeVariedTexture(33, 17, 4);
    Texture empty(0, 3);
    const Texture* const textures[] = { &colouring, nullptr, &stars, &empty, &varied };

    auto results = EncodePngs(textures, options);
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(Debug::Lines().size(), 2u) << "one line for the missing and one for the empty texture";
    EXPECT_FALSE(results[1].has_value());
    EXPECT_FALSE(results[3].has_value());
    for (size_t i : { 0u, 2u, 4u }) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(results[i].has_value());
        EXPECT_EQ(results[i], EncodePng(*textures[i], options));
        auto decoded = DecodePng(*results[i]);
        ASSERT_NE(decoded, nullptr);
        ExpectSamePixels(*decoded, *textures[i]);
    }
    EXPECT_TRUE(EncodePngs({}, options).empty());
}

INSTANTIATE_TEST_SUITE_P(Paths, PngEncodeManyTest, ::testing::Bool(),
    [](const testing::TestParamInfo<bool>& fast) { return fast.param ? "Fast" : "Libpng"; });

TEST_F(PngTest, BrokenFastOptionsFallBackWithALogLine)
{
    Texture texture = MakeColouringTexture(40, 30);
    const PngEncodeOptions options[] = { { .fast = true, .threads = -1 }, { .fast = true, .bandRows = -5 } };
    for (const auto& option : options) {
        SCOPED_TRACE("threads " + std::to_string(option.threads) + ", band rows " + std::to_string(option.bandRows));
        Debug::ClearLines();
        auto bytes = EncodePng(texture, option);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(Debug::Lines().size(), 1u);
        EXPECT_EQ(bytes, EncodePng(texture, { .fast = true }));
    }
}

TEST_F(PngTest, FastPathRefusesWhatNoPngCanHold)
{
    for (auto [width, height] : { std::pair { 0, 0 }, std::pair { 3, 0 }, std::pair { kMaxPngDimension + 1, 1 } }) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        Debug::ClearLines();
        EXPECT_FALSE(EncodePng(Texture(width, height), { .fast = true }).has_value());
        EXPECT_EQ(Debug::Lines().size(), 1u);
    }
}

}
