#include "canvas/StoredPictures.h"
#include "platform/codec/Base64.h"
#include "platform/codec/Png.h"
#include "platform/core/Log.h"
#include "platform/graphics/Texture.h"
#include "platform/services/Services.h"
#include "platform/store/PreferenceStore.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class StoredPicturesTest : public ::testing::Test {
protected:
    void SetUp() override { Services().prefs = prefs.get(); }
    void TearDown() override { Services().prefs = nullptr; }
    std::unique_ptr<PreferenceStore> prefs = PreferenceStore::OpenInMemory();
};

TEST_F(StoredPicturesTest, ATwoByTwoPictureRoundTripsWithItsAlpha)
{
    Texture t(2, 2);
    t.SetPixel(0, 0, {255, 0, 0, 255});
    t.SetPixel(1, 0, {0, 255, 0, 128});
    t.SetPixel(0, 1, {0, 0, 255, 1});
    t.SetPixel(1, 1, {255, 255, 255, 0});
    WriteTextureToStore("image_3", t);
    EXPECT_FALSE(prefs->HasUnflushedChanges()) << "written through at once";
    auto back = ReadTextureFromStore("image_3");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Width(), 2);
    EXPECT_EQ(back->GetPixels32(), t.GetPixels32());
}

TEST_F(StoredPicturesTest, EveryUnreadableValueReadsAsNoneWithOneLogLine)
{
    Texture t(4, 4);
    std::fill(t.Pixels().begin(), t.Pixels().end(), Color32 {10, 20, 30, 255});
    auto png = *EncodePng(t);
    auto truncated = std::vector<uint8_t>(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
    // A valid header that declares 16385 pixels across, CRC mended.
    auto huge = png;
    huge[16] = 0;
    huge[17] = 0;
    huge[18] = 0x40;
    huge[19] = 0x01;
    uint32_t crc = 0;
    {
        // CRC-32 of "IHDR" + data, by hand so the test needs no zlib.
        auto update = [&](uint8_t byte) {
            crc ^= byte;
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        };
        crc = 0xFFFFFFFFu;
        for (size_t i = 12; i < 29; ++i)
            update(huge[i]);
        crc ^= 0xFFFFFFFFu;
    }
    huge[29] = static_cast<uint8_t>(crc >> 24);
    huge[30] = static_cast<uint8_t>(crc >> 16);
    huge[31] = static_cast<uint8_t>(crc >> 8);
    huge[32] = static_cast<uint8_t>(crc);
    const std::string notPng = "GIF89a is not a PNG at all";

    const struct {
        const char* name;
        std::optional<std::string> value; // nullopt: never written
        int logLines;
    } cases[] = {
        {"missing key", std::nullopt, 0},
        {"empty string", std::string(), 0},
        {"not Base64", std::string("***not base64***"), 1},
        {"Base64 of something else", Base64Encode(std::span(reinterpret_cast<const uint8_t*>(notPng.data()), notPng.size())), 1},
        {"a truncated PNG", Base64Encode(truncated), 1},
        {"a PNG declaring 16385 pixels across", Base64Encode(huge), 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        prefs->DeleteKey("image_9");
        if (c.value)
            prefs->SetString("image_9", *c.value);
        Debug::ClearLines();
        EXPECT_EQ(ReadTextureFromStore("image_9"), nullptr);
        EXPECT_EQ(static_cast<int>(Debug::Lines().size()), c.logLines);
    }
}

} // namespace
