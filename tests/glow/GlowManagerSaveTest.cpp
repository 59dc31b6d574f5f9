#include "glow/GlowFixture.h"

#include "platform/core/Log.h"
#include "platform/services/FolderPhotoGallery.h"
#include "platform/services/MemoryPhotoGallery.h"
#include "platform/services/Services.h"
#include "platform/ui/CanvasGroup.h"

#include <filesystem>
#include <memory>

namespace {

class GlowManagerSaveTest : public GlowFixture {
protected:
    void SetUp() override
    {
        GlowFixture::SetUp();
        m_previous = Services().photos;
        Open();
        Stroke({100, 300}, {300, 500});
    }
    void TearDown() override { Services().photos = m_previous; }

    void Use(PhotoGallery& gallery) { Services().photos = &gallery; }
    Vector2 SaveButton() { return CentreOf(gm().GlowPanel->FindChild("SaveButton")->transform()); }
    bool InterfaceShows() const { return glow->MainCanvas->alpha == 1 && !glow->Saving; }

private:
    PhotoGallery* m_previous = nullptr;
};

TEST_F(GlowManagerSaveTest, SavesTakeTheSmallestFreeNumberInTheGlowAlbum)
{
    FolderPhotoGallery gallery(dir.File("pictures"));
    Use(gallery);
    const std::filesystem::path album = dir.File("pictures/Glow");
    Tap(SaveButton());
    Tap(SaveButton());
    EXPECT_TRUE(std::filesystem::exists(album / "My img 1.png"));
    EXPECT_TRUE(std::filesystem::exists(album / "My img 2.png"));

    std::filesystem::remove(album / "My img 1.png");
    Tap(SaveButton());
    EXPECT_TRUE(std::filesystem::exists(album / "My img 1.png")) << "the freed number is taken again";
    EXPECT_FALSE(std::filesystem::exists(album / "My img 3.png"));
    EXPECT_TRUE(InterfaceShows());
}

TEST_F(GlowManagerSaveTest, ThePictureIsTheFrameDrawnWithoutTheInterface)
{
    MemoryPhotoGallery gallery;
    Use(gallery);
    Listen(SoundManager::instance->globalSound.Screenshots, "test shutter");
    const Vector2 button = SaveButton();
    game.RunFrames(70); // past the stroke's finish burst
    Down(button);
    Up(button); // the tap; the picture is taken at the end of this frame
    ASSERT_EQ(gallery.Saved().size(), 1u);
    const MemoryPhotoGallery::SavedImage& saved = gallery.Saved()[0];
    EXPECT_EQ(saved.album, "Glow");
    EXPECT_EQ(saved.fileNamePattern, "My img {0}.png");
    const Texture& picture = saved.image;
    const Texture& frame = game.session().Frame();
    ASSERT_EQ(picture.Width(), 540);
    ASSERT_EQ(picture.Height(), 960);
    EXPECT_TRUE(std::equal(picture.Pixels().begin(), picture.Pixels().end(), frame.Pixels().begin()))
        << "what the screen showed in that frame";
    EXPECT_EQ(Playing("test shutter"), 1);
    EXPECT_EQ(Bursts(), 0) << "the release on the hidden save button is no stroke's end";

    ASSERT_TRUE(InterfaceShows()) << "back for the next frame";
    game.RunFrames(1);
    const int x = static_cast<int>(button.x), y = static_cast<int>(button.y);
    EXPECT_FALSE(picture.GetPixel(x, y) == game.session().Frame().GetPixel(x, y)) << "the save button is not in the picture";
}

TEST_F(GlowManagerSaveTest, ThePermissionResultIsLoggedAndTheInterfaceComesBack)
{
    const struct {
        PhotoGallery::Permission permission;
        const char* line;
        size_t saved;
    } cases[] = {
        {PhotoGallery::Permission::Granted, "Permission result: Granted", 1},
        {PhotoGallery::Permission::Denied, "Permission result: Denied", 0},
        {PhotoGallery::Permission::ShouldAsk, "Permission result: ShouldAsk", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        MemoryPhotoGallery gallery(c.permission);
        Use(gallery);
        Debug::ClearLines();
        Tap(SaveButton());
        EXPECT_EQ(gallery.RequestCount(), 1);
        EXPECT_EQ(gallery.Saved().size(), c.saved);
        const auto& lines = Debug::Lines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), c.line), 1);
        EXPECT_TRUE(InterfaceShows());
    }
}

}
