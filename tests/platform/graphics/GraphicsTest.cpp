/*
 * Checks copying between textures: stretching one over a render target, and reading a rectangle of
 * the active render target back into a texture. The fixture fills the source with colours that
 * tell their own coordinates and the destination with a marker, so a wrong pixel shows where it
 * came from and an untouched one shows as such. The active target is static state, set before a
 * test and cleared after it.
 */
#include "platform/graphics/Graphics.h"

#include "platform/core/Log.h"
#include "platform/graphics/Raster.h"
#include "platform/graphics/RenderTexture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Cannot be mistaken for a copied pixel: Pattern's red starts at 10.
constexpr Color32 kMarker {7, 7, 7, 7};

// Column in red, row in green: pixel (3, 2) is {13, 102, 50, 255}.
Color32 Pattern(int x, int y) { return {static_cast<uint8_t>(10 + x), static_cast<uint8_t>(100 + y), 50, 255}; }

class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Debug::SetEchoToStderr(false);
        for (int y = 0; y < source.Height(); ++y) {
            for (int x = 0; x < source.Width(); ++x)
                source.SetPixel(x, y, Pattern(x, y));
        }
        ClearTexture(destination, kMarker);
        RenderTexture::active = &source;
    }
    void TearDown() override
    {
        // The static pointer would otherwise outlive the fixture's source.
        RenderTexture::active = nullptr;
        Debug::SetEchoToStderr(true);
    }

    RenderTexture source {5, 4};
    Texture destination {3, 6};
};

TEST_F(GraphicsTest, BlitStretchesTheSourceOverTheWholeTarget)
{
    Texture checker(2, 2);
    checker.filterMode = FilterMode::Point;
    const Color32 colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    for (int i = 0; i < 4; ++i)
        checker.SetPixel(i % 2, i / 2, colours[i]);
    RenderTexture target(4, 6);

    Graphics::Blit(checker, target);

    for (int y = 0; y < 6; ++y) {
        // Each source pixel fills a block 2 wide and 3 high: (3, 4) takes colour 1 + 1 * 2 = 3.
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(target.GetPixel(x, y), colours[x / 2 + (y / 3) * 2]) << "pixel " << x << "," << y;
    }
}

TEST_F(GraphicsTest, BlitIntoAReleasedTargetLeavesItReleased)
{
    RenderTexture target(4, 4);
    target.Release();
    Graphics::Blit(source, target);
    EXPECT_FALSE(target.IsCreated());
    EXPECT_EQ(target.Width(), 0);
}

struct ReadCase {
    const char* name;
    int x, y, width, height, destX, destY;
};

TEST_F(GraphicsTest, ReadPixelsCopiesTheRectangleClippedToBothTextures)
{
    const ReadCase cases[] = {
        {"inside both", 1, 1, 2, 3, 0, 2},
        {"source rectangle past the bottom-left", -1, -2, 3, 4, 0, 0},
        {"source rectangle past the top-right", 3, 2, 4, 4, 1, 1},
        {"destination corner past its top-right", 0, 0, 5, 4, 1, 4},
        {"destination corner below and left", 0, 0, 5, 4, -2, -1},
        {"empty", 1, 1, 0, 2, 0, 0},
        {"negative size", 1, 1, -2, 2, 0, 0},
        {"wholly outside", 9, 0, 2, 2, 0, 0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearTexture(destination, kMarker);
        Graphics::ReadPixels(destination, c.x, c.y, c.width, c.height, c.destX, c.destY);
        for (int dy = 0; dy < destination.Height(); ++dy) {
            for (int dx = 0; dx < destination.Width(); ++dx) {
                // Works the expected pixel out backwards, from destination to source. Clipping
                // must not shift the rest: for the rectangle at (-1, -2), destination (1, 2) gets
                // source (0, 0), while (0, 0) would need source (-1, -2) and keeps the marker.
                int i = dx - c.destX, j = dy - c.destY;
                int sx = c.x + i, sy = c.y + j;
                bool copied = i >= 0 && i < c.width && j >= 0 && j < c.height && sx >= 0 && sx < source.Width()
                    && sy >= 0 && sy < source.Height();
                EXPECT_EQ(destination.GetPixel(dx, dy), copied ? Pattern(sx, sy) : kMarker)
                    << "destination pixel " << dx << "," << dy;
            }
        }
    }
}

TEST_F(GraphicsTest, ReadPixelsWithoutActiveTargetChangesNothing)
{
    RenderTexture::active = nullptr;
    Graphics::ReadPixels(destination, 0, 0, 3, 3, 0, 0);
    for (const auto& pixel : destination.Pixels())
        ASSERT_EQ(pixel, kMarker);
}

TEST_F(GraphicsTest, ReadPixelsOfTheActiveTargetIntoItselfReadsTheOldPixels)
{
    // The areas overlap, moved by one pixel each way. Copying in place from the first row up would
    // write (0, 0) over (1, 1) before (1, 1) is read for (2, 2).
    Graphics::ReadPixels(source, 0, 0, 4, 3, 1, 1);
    for (int y = 1; y < 4; ++y) {
        for (int x = 1; x < 5; ++x)
            EXPECT_EQ(source.GetPixel(x, y), Pattern(x - 1, y - 1)) << "pixel " << x << "," << y;
    }
}

}
