#include "canvas/StoredPictures.h"
#include "app/GameManager.h"
#include "canvas/Painter.h"
#include "platform/codec/Base64.h"
#include "platform/codec/Png.h"
#include "platform/core/Log.h"
#include "platform/graphics/Texture.h"
#include "platform/services/Services.h"
#include "platform/store/PreferenceStore.h"
#include "support/TempDir.h"
#include "support/TestGame.h"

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
    WriteTextureToStore(ColourLayerKey(3), t);
    EXPECT_FALSE(prefs->HasUnflushedChanges()) << "written through at once";
    auto back = ReadTextureFromStore(ColourLayerKey(3));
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
        prefs->DeleteKey(ColourLayerKey(9));
        if (c.value)
            prefs->SetString(ColourLayerKey(9), *c.value);
        Debug::ClearLines();
        EXPECT_EQ(ReadTextureFromStore(ColourLayerKey(9)), nullptr);
        EXPECT_EQ(static_cast<int>(Debug::Lines().size()), c.logLines);
    }
}

// The canvas's size is known from the scene at start-up, before the
// colouring screen has ever been shown, and is the size it stores at.
TEST(StoredPicturesSceneTest, TheCanvasSizeIsKnownBeforeTheColouringScreenOpens)
{
    TempDir dir;
    TestGame game(dir.Path());
    game.RunFrames(1);
    ASSERT_FALSE(Painter::instance) << "the colouring screen has not woken yet";
    std::optional<CanvasSize> before = ColouringCanvasSize();
    ASSERT_TRUE(before.has_value());
    game.RunFrames(40); // the home screen fades in
    GameManager::instance->SelectedImageID = 0;
    GameManager::instance->Play();
    for (int i = 0; i < 300 && !(Painter::instance && Painter::instance->IsReady()); ++i)
        game.RunFrames(1);
    ASSERT_TRUE(Painter::instance && Painter::instance->IsReady());
    EXPECT_EQ(before->width, Painter::instance->texWidth);
    EXPECT_EQ(before->height, Painter::instance->texHeight);
    std::optional<CanvasSize> after = ColouringCanvasSize();
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->width, before->width);
    EXPECT_EQ(after->height, before->height);
}

// A layer more than twice the canvas's width or height reads as none, with
// one line naming it, and is left in the store; anything up to twice, or
// smaller, reads.
TEST(StoredPicturesSceneTest, LayersFarLargerThanTheCanvasReadAsNone)
{
    TempDir dir;
    TestGame game(dir.Path());
    game.RunFrames(1);
    std::optional<CanvasSize> canvas = ColouringCanvasSize();
    ASSERT_TRUE(canvas.has_value());
    const int w = canvas->width, h = canvas->height;
    // The largest header the codec takes, over a few rows of real data: the
    // refusal must come before anything is decoded.
    Texture strip(64, 4);
    auto huge = *EncodePng(strip);
    for (int i = 0; i < 4; ++i) {
        huge[16 + i] = static_cast<uint8_t>(kMaxPngDimension >> (24 - 8 * i));
        huge[20 + i] = static_cast<uint8_t>(kMaxPngDimension >> (24 - 8 * i));
    }
    const struct {
        const char* name;
        int width;
        int height;
        bool read;
    } cases[] = {
        {"twice the canvas", 2 * w, 2 * h, true},
        {"a third of the canvas", w / 3, h / 3, true},
        {"a pixel too wide", 2 * w + 1, h, false},
        {"a pixel too tall", w, 2 * h + 1, false},
        {"a wide strip", 4 * w, 8, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Texture layer(c.width, c.height);
        std::fill(layer.Pixels().begin(), layer.Pixels().end(), Color32 {10, 200, 30, 255});
        WriteTextureToStore(ColourLayerKey(4), layer);
        Debug::ClearLines();
        std::unique_ptr<Texture> back = ReadTextureFromStore(ColourLayerKey(4));
        EXPECT_EQ(back != nullptr, c.read);
        if (back) {
            EXPECT_EQ(back->Width(), c.width);
        }
        ASSERT_EQ(Debug::Lines().size(), c.read ? 0u : 1u);
        if (!c.read) {
            EXPECT_NE(Debug::Lines()[0].find(ColourLayerKey(4)), std::string::npos) << Debug::Lines()[0];
            EXPECT_NE(Debug::Lines()[0].find(std::to_string(c.width) + " x " + std::to_string(c.height)), std::string::npos)
                << Debug::Lines()[0];
            EXPECT_TRUE(game.prefs().HasKey(ColourLayerKey(4))) << "what the child made stays in the store";
        }
    }
    game.prefs().SetString(StarLayerKey(4), Base64Encode(huge));
    Debug::ClearLines();
    EXPECT_EQ(ReadTextureFromStore(StarLayerKey(4)), nullptr);
    ASSERT_EQ(Debug::Lines().size(), 1u);
    EXPECT_NE(Debug::Lines()[0].find("16384 x 16384 pixels, more than twice"), std::string::npos) << Debug::Lines()[0];
    EXPECT_EQ(DecodeStoredThumbnail(TakeStoredLayer(StarLayerKey(4)), 1, 100, 100), nullptr) << "thumbnails keep the rule";
}

// A thumbnail is the part of the stored canvas where the line art sits,
// shrunk to the size asked for.
TEST_F(StoredPicturesTest, AThumbnailIsThePictureCutFromItsCanvasAndShrunk)
{
    // A tall canvas of another device: the square picture is its middle,
    // with bands above and below it.
    Texture canvas(6, 10);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 6; ++x)
            canvas.SetPixel(x, y, y >= 2 && y < 8 ? Color32 {10, 200, 30, 255} : Color32 {250, 0, 0, 255});
    }
    WriteTextureToStore(ColourLayerKey(2), canvas);
    const struct {
        const char* name;
        float aspect;
        int maxSide;
        int width;
        int height;
    } cases[] = {
        {"the square picture, halved", 1, 3, 3, 3},
        {"the square picture, at its size", 1, 100, 6, 6},
        {"the whole canvas", 0, 5, 3, 5},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Texture> thumbnail = DecodeStoredThumbnail(TakeStoredLayer(ColourLayerKey(2)), c.aspect, c.maxSide, c.maxSide);
        ASSERT_TRUE(thumbnail);
        EXPECT_EQ(thumbnail->Width(), c.width);
        EXPECT_EQ(thumbnail->Height(), c.height);
        const Color32 green {10, 200, 30, 255};
        if (c.aspect > 0) {
            for (Color32 pixel : thumbnail->Pixels())
                EXPECT_EQ(pixel, green) << "none of the bands";
        } else {
            EXPECT_EQ(thumbnail->GetPixel(1, 0), (Color32 {250, 0, 0, 255})) << "the band under the picture";
            EXPECT_EQ(thumbnail->GetPixel(1, 2), green);
        }
    }
    EXPECT_EQ(DecodeStoredThumbnail(TakeStoredLayer(ColourLayerKey(8)), 1, 10, 10), nullptr) << "nothing stored";
}

// Back stores a picture off the frame loop: what the store reads at once,
// what a thumbnail decodes and what the file keeps at exit are the newest
// picture, never the canvas as it is painted on afterwards.
TEST_F(StoredPicturesTest, APictureStoredSoonReadsAsTheNewestAtOnce)
{
    auto filled = [](Color32 colour) {
        Texture t(64, 48);
        std::fill(t.Pixels().begin(), t.Pixels().end(), colour);
        return t;
    };
    const Color32 red {200, 0, 0, 255}, blue {0, 0, 200, 255};
    Texture star = filled({255, 255, 255, 0});
    Texture canvas = filled(red);
    WritePictureToStoreSoon(4, canvas, star);
    std::fill(canvas.Pixels().begin(), canvas.Pixels().end(), blue); // painted on after the first back
    WritePictureToStoreSoon(4, canvas, star);
    std::fill(canvas.Pixels().begin(), canvas.Pixels().end(), Color32 {0, 200, 0, 255}); // and after the second
    star.SetPixel(3, 3, {255, 255, 255, 255});

    std::unique_ptr<Texture> thumbnail = DecodeStoredThumbnail(TakeStoredLayer(ColourLayerKey(4)), 0, 16, 16);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->GetPixel(2, 2), blue);
    std::unique_ptr<Texture> colour = ReadTextureFromStore(ColourLayerKey(4));
    std::unique_ptr<Texture> stars = ReadTextureFromStore(StarLayerKey(4));
    ASSERT_TRUE(colour && stars);
    EXPECT_EQ(colour->GetPixels32(), filled(blue).GetPixels32());
    EXPECT_EQ(stars->GetPixel(3, 3).a, 0) << "the star layer as it was at the back";
    EXPECT_TRUE(prefs->FlushAtExit());
    EXPECT_FALSE(prefs->HasUnflushedChanges());
    EXPECT_EQ(ReadTextureFromStore(ColourLayerKey(4))->GetPixels32(), filled(blue).GetPixels32());
}

} // namespace