/*
 * Saves a small texture through a gallery into real folders below a temporary directory, then
 * checks both the returned permission and the files left on disk. Each test starts from an empty
 * root and a cleared log, so it can list files and count log lines exactly. The tests cover the
 * numbering of pictures, names that could lead out of the album, a pictures path that is a file,
 * and links planted in the tree.
 */
#include "platform/services/FolderPhotoGallery.h"

#include "platform/codec/Png.h"
#include "platform/core/Log.h"
#include "platform/graphics/Texture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Permission = PhotoGallery::Permission;

class FolderPhotoGalleryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = fs::temp_directory_path() / ("cm-gallery-" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        m_pictures = m_root / "Pictures";
        // Only the root is made. The pictures folder stays absent, so a test can show that a
        // denied save creates nothing, or can put a file in its place.
        fs::create_directories(m_root);
        Debug::SetEchoToStderr(false);
        Debug::ClearLines();
        // Each pixel gets its own colour, so mixed-up pixels or channels show: pixel (1, 2) is
        // (40, 120, 200). The largest values, 3 * 40 and 2 * 60, still fit a byte.
        for (int y = 0; y < m_image.Height(); ++y)
            for (int x = 0; x < m_image.Width(); ++x)
                m_image.SetPixel(x, y, Color32(static_cast<uint8_t>(40 * x), static_cast<uint8_t>(60 * y), 200, 255));
    }
    void TearDown() override
    {
        Debug::SetEchoToStderr(true);
        fs::remove_all(m_root);
    }

    // Lists folders as well as files, so an album folder left empty still shows. The iterator
    // throws if dir does not exist.
    std::set<std::string> FilesUnder(const fs::path& dir) const
    {
        std::set<std::string> names;
        for (auto& entry : fs::recursive_directory_iterator(dir))
            names.insert(fs::relative(entry.path(), dir).string());
        return names;
    }

    fs::path m_root;
    fs::path m_pictures;
    Texture m_image{4, 3};
};

}

TEST_F(FolderPhotoGalleryTest, NumbersFromOneAndReusesTheSmallestFreeNumber)
{
    FolderPhotoGallery gallery(m_pictures.string());
    const fs::path album = m_pictures / "Colour Meadow";

    ASSERT_EQ(gallery.SaveImage(m_image, "Colour Meadow", "My img {0}.png"), Permission::Granted);
    ASSERT_EQ(gallery.SaveImage(m_image, "Colour Meadow", "My img {0}.png"), Permission::Granted);
    EXPECT_EQ(FilesUnder(album), (std::set<std::string>{"My img 1.png", "My img 2.png"}));

    // With 2 still present, the next save must fill the gap at 1 and not go on to 3.
    fs::remove(album / "My img 1.png");
    ASSERT_EQ(gallery.SaveImage(m_image, "Colour Meadow", "My img {0}.png"), Permission::Granted);
    EXPECT_EQ(FilesUnder(album), (std::set<std::string>{"My img 1.png", "My img 2.png"}));

    std::unique_ptr<Texture> saved = LoadPngFile((album / "My img 1.png").string());
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->Width(), m_image.Width());
    ASSERT_EQ(saved->Height(), m_image.Height());
    EXPECT_EQ(saved->GetPixels32(), m_image.GetPixels32());
}

TEST_F(FolderPhotoGalleryTest, NamesThatCouldLeaveTheAlbumAreDenied)
{
    struct Case {
        std::string album;
        std::string pattern;
    };
    const Case cases[] = {
        {"..", "img {0}.png"},
        {"../Escaped", "img {0}.png"},
        {"a/b", "img {0}.png"},
        {"a\\b", "img {0}.png"},
        {"/tmp", "img {0}.png"},
        {"", "img {0}.png"},
        {"Album", "../img {0}.png"},
        {"Album", "sub/img {0}.png"},
        {"Album", "..{0}.png"},
        {"Album", "img\n{0}.png"},
        {"Album", "no number.png"},
        {"Album", ""},
    };
    FolderPhotoGallery gallery(m_pictures.string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.album + " | " + c.pattern);
        // Cleared for each case, so the count of one line belongs to this case alone.
        Debug::ClearLines();
        EXPECT_EQ(gallery.SaveImage(m_image, c.album, c.pattern), Permission::Denied);
        EXPECT_EQ(Debug::Lines().size(), 1u);
    }
    EXPECT_EQ(FilesUnder(m_root), std::set<std::string>{}) << "nothing was created anywhere";
}

TEST_F(FolderPhotoGalleryTest, UnwritableFolderIsDenied)
{
    // The temporary stream is destroyed at the end of the statement, so the file is closed before
    // the gallery is used.
    std::ofstream(m_pictures) << "a file where the pictures folder should be";
    FolderPhotoGallery gallery(m_pictures.string());
    EXPECT_EQ(gallery.SaveImage(m_image, "Colour Meadow", "My img {0}.png"), Permission::Denied);
    EXPECT_EQ(Debug::Lines().size(), 1u);
}

// A link planted where the album should be, to a folder outside the pictures
// folder or to a file, is never followed: nothing is written through it.
TEST_F(FolderPhotoGalleryTest, AnAlbumThatIsALinkIsNotFollowed)
{
    fs::path outside = m_root / "outside";
    fs::create_directories(outside);
    fs::create_directories(m_pictures);
    fs::create_directory_symlink(outside, m_pictures / "Glow");
    FolderPhotoGallery gallery(m_pictures.string());
    EXPECT_EQ(gallery.SaveImage(m_image, "Glow", "My img {0}.png"), Permission::Denied);
    EXPECT_TRUE(FilesUnder(outside).empty());
    ASSERT_EQ(Debug::Lines().size(), 1u);
    EXPECT_NE(Debug::Lines()[0].find("link"), std::string::npos) << Debug::Lines()[0];

    // A picture's own name that is a link is not written through either.
    fs::create_directories(m_pictures / "Own");
    // The link's target does not exist, so a check that follows links would take number 1 as free.
    // The save must move on to 2.
    fs::create_symlink(outside / "taken.png", m_pictures / "Own" / "My img 1.png");
    EXPECT_EQ(gallery.SaveImage(m_image, "Own", "My img {0}.png"), Permission::Granted);
    EXPECT_TRUE(FilesUnder(outside).empty());
    EXPECT_TRUE(fs::is_regular_file(m_pictures / "Own" / "My img 2.png"));
}
