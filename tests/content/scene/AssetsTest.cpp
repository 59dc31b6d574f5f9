/*
 * Checks that art preloaded by folder is the same shared texture a later request returns, and that
 * broken files or missing folders end up as log lines instead of failures. The fixture points the
 * process-wide content directory at a temporary folder, and each test writes its files there
 * before calling Assets. The texture cache and captured log outlive a single test too, so both are
 * emptied first, which lets the tests count log lines exactly.
 */
#include "content/scene/Assets.h"

#include "platform/codec/Png.h"
#include "platform/core/Log.h"
#include "platform/services/ContentPaths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

class AssetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Read before the next line replaces it, since TearDown has to put this value back.
        m_previous = ContentPaths::Directory();
        ContentPaths::SetDirectory(m_dir.Path());
        std::filesystem::create_directories(m_dir.File("art"));
        Assets::Clear();
        Debug::SetEchoToStderr(false);
        Debug::ClearLines();
    }
    void TearDown() override
    {
        Assets::Clear();
        Debug::SetEchoToStderr(true);
        ContentPaths::SetDirectory(m_previous);
    }

    // The ASSERT inside ends only this helper: a failed save is recorded, but the calling test
    // carries on.
    void WriteArt(const std::string& name, int width, Color32 colour)
    {
        Texture texture(width, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x)
                texture.SetPixel(x, y, colour);
        ASSERT_TRUE(SavePngFile(m_dir.File("art/" + name), texture));
    }

    size_t LinesNaming(const std::string& text) const
    {
        const auto& lines = Debug::Lines();
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }

    TempDir m_dir;
    std::string m_previous;
};

TEST_F(AssetsTest, PreloadedArtIsWhatLoadingItOnFirstUseGives)
{
    // Width and red both follow i, so a texture filed under the wrong name fails; the largest red,
    // 20 * 11 = 220, still fits a byte.
    for (int i = 0; i < 12; ++i)
        WriteArt("piece" + std::to_string(i) + ".png", i + 1, Color32 {static_cast<uint8_t>(20 * i), 40, 200, 255});
    WriteFile(m_dir.File("art/broken.png"), "not a picture");
    WriteFile(m_dir.File("art/notes.txt"), "not art");

    Assets::Preload("art");
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        std::shared_ptr<Texture> t = Assets::TextureAt("art/piece" + std::to_string(i) + ".png");
        ASSERT_EQ(t->Width(), i + 1);
        EXPECT_EQ(t->GetPixel(i, 2).r, 20 * i);
        EXPECT_EQ(t->name, "art/piece" + std::to_string(i) + ".png");
        // The preloaded texture is the one shared from then on.
        EXPECT_EQ(t, Assets::TextureAt("art/piece" + std::to_string(i) + ".png"));
    }

    // A broken file is reported once, however often it is asked for, and
    // shows as a plain white shape.
    std::shared_ptr<Texture> broken = Assets::TextureAt("art/broken.png");
    Assets::TextureAt("art/broken.png");
    // Preloading the folder again must not add a second report for the broken file.
    Assets::Preload("art");
    ASSERT_EQ(broken->Width(), 1);
    EXPECT_EQ(broken->GetPixel(0, 0).r, 255);
    EXPECT_EQ(LinesNaming("The art file art/broken.png is missing or damaged"), 1u);
    EXPECT_EQ(LinesNaming("notes.txt"), 0u);
}

TEST_F(AssetsTest, AMissingFolderIsReportedAndArtStillLoadsOnFirstUse)
{
    WriteArt("late.png", 5, Color32 {1, 2, 3, 255});
    Assets::Preload("no-such-folder");
    EXPECT_EQ(LinesNaming("no-such-folder"), 1u);
    EXPECT_EQ(Assets::TextureAt("art/late.png")->Width(), 5);
}

}
