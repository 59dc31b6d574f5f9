/*
 * Tests saving a glow drawing as a picture, by tapping the save button in the running game with a
 * gallery of the test's choice in Services(). SetUp opens the screen and draws one stroke, so
 * there is a drawing to save. The tests then check what the gallery received, what the frame
 * showed and which sign followed. The picture is taken at the end of a frame with the interface
 * hidden, so frames are counted with care wherever a picture is compared with the screen.
 */
#include "glow/GlowFixture.h"

#include "doubles/MemoryPhotoGallery.h"
#include "glow/SaveSign.h"
#include "platform/core/Log.h"
#include "platform/services/FolderPhotoGallery.h"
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
        // Tests put galleries from their own stack into Services(), so the earlier pointer is kept
        // here for TearDown to put back once those are gone.
        m_previous = Services().photos;
        Open();
        Stroke({100, 300}, {300, 500});
    }
    void TearDown() override { Services().photos = m_previous; }

    void Use(PhotoGallery& gallery) { Services().photos = &gallery; }
    Vector2 SaveButton() { return CentreOf(gm().GlowPanel->FindChild("SaveButton")->transform()); }
    // Both must hold: the canvas fully opaque again and no save under way.
    bool InterfaceShows() const { return glow->MainCanvas->alpha == 1 && !glow->Saving; }
    SaveSign& Sign() const { return *glow->SavedSign; }
    const Texture& Frame() { return game.session().Frame(); }

    // Mean brightness, 0 to 255, of the pixels in `area` (screen pixels,
    // origin bottom-left).
    static float Brightness(const Texture& t, Rect area)
    {
        // The area is cut to the texture and its edges lose their fractions, the far edge being
        // left out: x from -5 to 10.7 reads columns 0 to 9.
        const int x0 = std::max(0, static_cast<int>(area.x)), y0 = std::max(0, static_cast<int>(area.y));
        const int x1 = std::min(t.Width(), static_cast<int>(area.xMax())), y1 = std::min(t.Height(), static_cast<int>(area.yMax()));
        double sum = 0;
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x, ++count) {
                const Color32 c = t.GetPixel(x, y);
                sum += (c.r + c.g + c.b) / 3.0;
            }
        }
        // An area without pixels counts as black instead of dividing by zero.
        return count ? static_cast<float>(sum / count) : 0;
    }
    static constexpr Rect kWhole {0, 0, 540, 960};

private:
    PhotoGallery* m_previous = nullptr;
};

TEST_F(GlowManagerSaveTest, SavesTakeTheSmallestFreeNumberInTheGlowAlbum)
{
    // A gallery on disk, because the number chosen depends on which files the album holds.
    FolderPhotoGallery gallery(dir.File("pictures"));
    Use(gallery);
    const std::filesystem::path album = dir.File("pictures/Glow");
    Tap(SaveButton());
    Tap(SaveButton());
    EXPECT_TRUE(std::filesystem::exists(album / "My img 1.png"));
    EXPECT_TRUE(std::filesystem::exists(album / "My img 2.png"));

    // Number 1 is now free while 2 is still taken, so counting the files or going on from the last
    // number would give a different name from the one expected.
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
    // Without this wait the burst from the stroke in SetUp could still be counted by Bursts()
    // below.
    game.RunFrames(70); // past the stroke's finish burst
    // Down and Up run one frame each, so the session still holds the very frame the picture was
    // taken in. The comparison must stay ahead of the next RunFrames.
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
    // The centre of the button: the next frame shows the button there, the picture what lies
    // behind it.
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
        // A new gallery and an emptied log for each case, so the counts of 1 below belong to this
        // save alone.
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

// The picture is taken with the interface hidden, the sign shows only
// afterwards, and a second save while it still shows leaves it out too.
TEST_F(GlowManagerSaveTest, ASaveShowsTheSavedSignOnScreenButNeverInThePicture)
{
    MemoryPhotoGallery gallery;
    Use(gallery);
    game.RunFrames(70); // past the stroke's finish burst
    Tap(SaveButton());
    ASSERT_EQ(gallery.Saved().size(), 1u);
    EXPECT_EQ(Sign().showing(), SaveSign::Showing::Saved);
    // A copy, so that it does not depend on what happens to the saved list when the second picture
    // is added.
    const Texture first = gallery.Saved()[0].image;
    const float night = Brightness(first, kWhole);
    // Starting below 60 also leaves room under the limit of 255 for the rise of more than 120
    // expected from the flash.
    ASSERT_LT(night, 60) << "a dark sky to see the sign on";

    game.RunFrames(1);
    EXPECT_GT(Brightness(Frame(), kWhole), night + 120) << "the camera flash";
    // 25 frames after the tap in all, when the gallery icon is up; the second save below has to
    // happen while it is.
    game.RunFrames(24);
    ASSERT_TRUE(Sign().Album->gameObject().activeInHierarchy());
    const Rect album = Sign().Album->ScreenRect();
    EXPECT_GT(Brightness(Frame(), album), Brightness(first, album) + 60) << "the gallery icon";

    Tap(SaveButton());
    ASSERT_EQ(gallery.Saved().size(), 2u);
    const Texture& second = gallery.Saved()[1].image;
    // The icon raised this area by more than 60 on screen, so a tolerance of 8 would not hide it.
    // The same goes for the 4 allowed below against a flash of more than 120.
    EXPECT_NEAR(Brightness(second, album), Brightness(first, album), 8) << "no gallery icon in the picture";
    EXPECT_NEAR(Brightness(second, kWhole), night, 4) << "no flash and no flying picture in it";
    EXPECT_EQ(Sign().showing(), SaveSign::Showing::Saved) << "the second save shows it again";
    EXPECT_TRUE(InterfaceShows());
}

TEST_F(GlowManagerSaveTest, AGalleryThatSavesNothingShowsTheNotSavedSign)
{
    MemoryPhotoGallery denied(PhotoGallery::Permission::Denied), asking(PhotoGallery::Permission::ShouldAsk);
    const struct {
        const char* name;
        PhotoGallery* gallery;
    } cases[] = {{"denied", &denied}, {"not decided", &asking}, {"no gallery at all", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned directly because Use() takes a reference and the last case has no gallery.
        Services().photos = c.gallery;
        Tap(SaveButton());
        EXPECT_EQ(Sign().showing(), SaveSign::Showing::NotSaved);
        bool cross = false, tick = false, flash = false, photo = false;
        // The parts of the sign need not show in any particular frame, so each flag records
        // whether its part was ever active. The limit of 240 frames makes a sign that never goes
        // fail the check below instead of looping for ever.
        for (int frame = 0; frame < 60 * 4 && Sign().showing() != SaveSign::Showing::Nothing; ++frame) {
            game.RunFrames(1);
            cross |= Sign().NotSavedMark->activeInHierarchy();
            tick |= Sign().Tick->activeInHierarchy();
            flash |= Sign().Flash->gameObject().activeInHierarchy();
            photo |= Sign().Photo->gameObject().activeInHierarchy();
        }
        EXPECT_TRUE(cross);
        EXPECT_FALSE(tick);
        EXPECT_FALSE(flash) << "no flash: nothing was taken";
        EXPECT_FALSE(photo);
        EXPECT_EQ(Sign().showing(), SaveSign::Showing::Nothing) << "and it goes";
        EXPECT_TRUE(InterfaceShows());
    }
}

TEST_F(GlowManagerSaveTest, DrawingGoesOnUnderTheSign)
{
    MemoryPhotoGallery gallery;
    Use(gallery);
    Tap(SaveButton());
    game.RunFrames(30);
    ASSERT_TRUE(Sign().Album->gameObject().activeInHierarchy());
    const size_t before = Strokes().size();
    const Vector2 onIcon = Sign().Album->ScreenRect().center();
    // Starts at the centre of the icon, so a sign that caught touches would keep the stroke from
    // being made.
    Stroke(onIcon, onIcon + Vector2 {-120, -200});
    EXPECT_EQ(Strokes().size(), before + 1) << "the sign takes no touches";
}

// The finished strokes come from the stroke layer; the picture must be the
// one the strokes give drawing themselves, every pixel shaded again, as the
// picture was made before the layer.
TEST_F(GlowManagerSaveTest, ThePictureIsToTheByteWhatTheStrokesDrawingThemselvesGive)
{
    MemoryPhotoGallery gallery;
    Use(gallery);
    Stroke({60, 700}, {420, 250});
    Stroke({250, 150}, {260, 850});
    // Changing the colour button, undoing and drawing strokes that cross give the layer additions,
    // a removal and overlaps to get right.
    Tap(CentreOf(*Buttons()[12]));
    Stroke({50, 420}, {430, 460});
    glow->Undo();
    Stroke({120, 820}, {380, 180});
    game.RunFrames(70); // past the finish bursts
    Tap(SaveButton());
    ASSERT_EQ(gallery.Saved().size(), 1u);
    // With no strokes in the layer both pictures would be drawn the same way and the comparison
    // would prove nothing.
    ASSERT_GT(glow->StrokeLayer->LineCount(), 0);

    // The same moment, with the interface hidden as it was for the picture.
    glow->MainCanvas->alpha = 0;
    // No frame runs between the save and this drawing, so both show the same moment.
    const Texture themselves = DrawnByTheStrokesThemselves();
    glow->MainCanvas->alpha = 1;
    // Sizes that differ give -1, so 0 also means the two pictures are equally large.
    EXPECT_EQ(DifferingPixels(gallery.Saved()[0].image, themselves), 0);
}

}
