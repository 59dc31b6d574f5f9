/*
 * Checks how a folder of the player's own pictures becomes line art: listing, skipping bad files,
 * caching, importing a dropped file and converting in a background job. Each test writes real
 * files into a temporary data folder, builds an OwnPages on that folder and compares the returned
 * pages, the files on disk and the log. The helpers above the fixture make the input bytes, often
 * by damaging a valid PNG or JPEG in one chosen place. The log is shared by the whole process, so
 * the fixture empties it around every test, and tests that count lines clear it again before the
 * step they measure.
 */
#include "imaging/OwnPages.h"

#include "imaging/PageSamples.h"
#include "imaging/Sha256.h"
#include "platform/codec/Jpeg.h"
#include "platform/codec/Png.h"
#include "platform/core/Log.h"
#include "platform/graphics/Texture.h"
#include "support/PageFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Small working sizes keep hundreds of conversions quick.
LineArtStyle SmallPages()
{
    // A 320 x 240 page comes out at 160 x 120 with this style, which is where the sizes expected
    // in the tests below come from.
    LineArtStyle style;
    style.workingSide = 160;
    style.smallestSide = 64;
    return style;
}

// EXPECT is used because gtest's ASSERT macros cannot return from a function that has a result. If
// encoding fails, the test is marked as failed and goes on with an empty vector.
std::vector<uint8_t> PngOf(const Texture& texture)
{
    std::optional<std::vector<uint8_t>> bytes = EncodePng(texture);
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or(std::vector<uint8_t> {});
}

std::vector<uint8_t> JpegOf(const Texture& texture)
{
    std::optional<std::vector<uint8_t>> bytes = EncodeJpeg(texture);
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or(std::vector<uint8_t> {});
}

// Overwrites the size a PNG claims and leaves its pixel data alone. The header chunk's data begins
// at byte 16, after the 8-byte signature and the chunk's length and type, with width and then
// height as 4-byte big-endian numbers. For example, 16000 is written as 00 00 3e 80. The chunk's
// checksum is not updated, and the input must hold at least 24 bytes.
std::vector<uint8_t> WithPngSize(std::vector<uint8_t> png, uint32_t width, uint32_t height)
{
    for (int i = 0; i < 4; ++i) {
        png[16 + static_cast<size_t>(i)] = static_cast<uint8_t>(width >> (24 - 8 * i));
        png[20 + static_cast<size_t>(i)] = static_cast<uint8_t>(height >> (24 - 8 * i));
    }
    return png;
}

// The header's interlace flag set (its checksum is then wrong, which the
// listing does not read).
std::vector<uint8_t> Interlaced(std::vector<uint8_t> png)
{
    png[28] = 1;
    return png;
}

// Does the same for a JPEG by patching its first baseline frame header (ff c0). After the marker
// come two bytes of length and one of precision, so the height is at offset 5 and the width at
// offset 7, both 16-bit big-endian: 300 becomes 01 2c. The scan starts at 2 to pass the
// start-of-image marker. If no such header is found, the bytes come back unchanged.
std::vector<uint8_t> WithJpegSize(std::vector<uint8_t> jpeg, unsigned width, unsigned height)
{
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xff && jpeg[i + 1] == 0xc0) {
            jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<uint8_t>(height);
            jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<uint8_t>(width);
            break;
        }
    }
    return jpeg;
}

// Keeps the leading share of the bytes and drops any fraction: of 5000 bytes, 0.6 keeps 3000 and
// 0.001 keeps 5.
std::vector<uint8_t> Cut(const std::vector<uint8_t>& bytes, double share)
{
    return { bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(static_cast<double>(bytes.size()) * share) };
}

// Counts log lines that contain the text anywhere, each line once. It is a plain substring match,
// so a test's file names must not be contained in one another, or their counts would mix. Tests
// also pass it parts of a message.
size_t LinesNaming(const std::string& name)
{
    size_t count = 0;
    for (const std::string& line : Debug::Lines())
        count += line.find(name) != std::string::npos ? 1 : 0;
    return count;
}

// Reduces pages to their file names in the order given, so a comparison checks the order as well.
std::vector<std::string> Names(const std::vector<OwnPage>& pages)
{
    std::vector<std::string> names;
    for (const OwnPage& page : pages)
        names.push_back(fs::path(page.path).filename().string());
    return names;
}

// Gtest builds a new fixture for each test, so every test has its own data folder. OwnPages is
// given that folder itself, not the "pages" folder inside it, because the cache lives beside the
// pages.
class OwnPagesTest : public testing::Test {
protected:
    void SetUp() override
    {
        Debug::SetEchoToStderr(false);
        Debug::ClearLines();
        // The pages folder has to exist before a test writes its files there.
        fs::create_directories(Pages());
    }
    void TearDown() override
    {
        Debug::ClearLines();
        Debug::SetEchoToStderr(true);
    }

    std::string Pages() const { return m_data.Path() + "/pages"; }
    std::string Page(const std::string& name) const { return Pages() + "/" + name; }

    TempDir m_data;
};

TEST_F(OwnPagesTest, ListsEachPictureOnceOldestFirstWithItsContentHash)
{
    const std::vector<uint8_t> drawing = PngOf(NumberedPage(300, 200, 1));
    const std::vector<uint8_t> photo = JpegOf(PhotoLike(320, 240, 2).picture);
    const std::vector<uint8_t> third = PngOf(NumberedPage(100, 400, 3));
    WriteBytes(Page("b-drawing.png"), drawing);
    WriteBytes(Page("a-photo.jpg"), photo);
    WriteBytes(Page("c.png"), third);
    WriteBytes(Page("copy of b.png"), drawing);
    WriteBytes(Page(".hidden.png"), third);
    fs::create_directories(Page("a folder"));
    // Ages are set after all the writes, since writing a file renews its time. A larger number is
    // older. The two files at 20 tie, so their names decide, and the copy is the newest, which
    // makes it the one dropped as a duplicate.
    SetAge(Page("b-drawing.png"), 30);
    SetAge(Page("a-photo.jpg"), 20);
    SetAge(Page("c.png"), 20);
    SetAge(Page("copy of b.png"), 1);

    OwnPages pages(m_data.Path(), SmallPages());
    std::vector<OwnPage> listed = pages.List();
    // By file time, then name; the copy is the same picture as the oldest.
    EXPECT_EQ(Names(listed), (std::vector<std::string> { "b-drawing.png", "a-photo.jpg", "c.png" }));
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].contentHash, Sha256::HexOf(drawing));
    EXPECT_EQ(listed[1].contentHash, Sha256::HexOf(photo));
    EXPECT_EQ(listed[0].format, PageFormat::Png);
    EXPECT_EQ(listed[1].format, PageFormat::Jpeg);
    EXPECT_EQ(listed[2].width, 100);
    EXPECT_EQ(listed[2].height, 400);
    // Leaving out the copy, the hidden file and the folder is normal and must not be logged.
    EXPECT_TRUE(Debug::Lines().empty());
}

// Every kind of bad file: each is skipped with exactly one log line naming
// it, however often the folder is looked at, and the good pages are read.
TEST_F(OwnPagesTest, BadFilesAreSkippedEachWithOneLineNamingIt)
{
    const std::vector<uint8_t> png = PngOf(PhotoLike(300, 220, 5).picture);
    const std::vector<uint8_t> jpeg = JpegOf(PhotoLike(300, 220, 6).picture);
    WriteBytes(Page("good.png"), PngOf(NumberedPage(200, 150, 1)));
    WriteBytes(Page("good.jpg"), jpeg);
    // The entries fail at different depths. Some are not pictures at all, some are refused for the
    // size in their header, and the cut-data files and bomb.png have a header that passes and fail
    // only when decoded. The bombs hold the data of a 16 x 16 picture under a claim of 16000 x
    // 16000.
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> bad = {
        { "empty.png", {} },
        { "letter.png", { 'D', 'e', 'a', 'r', ' ', 'G', 'r', 'a', 'n', 'n', 'y' } },
        { "letter.jpg", { 'P', 'K', 3, 4, 0, 0 } },
        { "cut-header.png", Cut(png, 0.001) },
        { "cut-data.png", Cut(png, 0.6) },
        { "cut-data.jpg", Cut(jpeg, 0.6) },
        { "zero-size.png", WithPngSize(png, 0, 220) },
        { "zero-size.jpg", WithJpegSize(jpeg, 300, 0) },
        { "too-large.png", WithPngSize(png, 20000, 220) },
        { "too-large.jpg", WithJpegSize(jpeg, 300, 20000) },
        { "bomb.png", WithPngSize(PngOf(NumberedPage(16, 16, 9)), 16000, 16000) },
        { "bomb.jpg", WithJpegSize(JpegOf(NumberedPage(16, 16, 9)), 16000, 16000) },
        { "interlaced-huge.png", Interlaced(WithPngSize(PngOf(NumberedPage(16, 16, 9)), 8000, 8000)) },
    };
    for (const auto& [name, bytes] : bad)
        WriteBytes(Page(name), bytes);
    std::vector<std::string> unreadable = { "gone.png" };
    fs::create_symlink(m_data.File("nowhere.png"), Page("gone.png"));
    if (::geteuid() != 0) {
        // Root reads any file whatever its mode, so only then is this unreadable.
        WriteBytes(Page("locked.png"), PngOf(NumberedPage(50, 50, 2)));
        fs::permissions(Page("locked.png"), fs::perms::none);
        unreadable.push_back("locked.png");
    }

    OwnPages pages(m_data.Path(), SmallPages());
    std::vector<OwnPage> usable = pages.Prepare();
    std::vector<std::string> names = Names(usable);
    // No ages are set in this test, so the names are sorted to keep the check independent of file
    // times.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "good.jpg", "good.png" }));
    // Reads the log afresh at each call. The total is compared too, so a line about a good page or
    // a general message would also fail: 13 bad files and 2 unreadable ones allow exactly 15
    // lines, or 14 when run as root.
    auto expectOneLineEach = [&]() {
        for (const auto& [name, bytes] : bad)
            EXPECT_EQ(LinesNaming(name), 1u) << name;
        for (const std::string& name : unreadable)
            EXPECT_EQ(LinesNaming(name), 1u) << name;
        EXPECT_EQ(Debug::Lines().size(), bad.size() + unreadable.size());
    };
    expectOneLineEach();
    // Refused from its header: decoding it would hold the whole picture.
    EXPECT_EQ(LinesNaming("interlaced-huge.png: it is an interlaced PNG"), 1u);

    // Looking again reports nothing new.
    EXPECT_EQ(pages.Prepare().size(), 2u);
    EXPECT_EQ(pages.List().size(), 2u);
    expectOneLineEach();

    // The next start of the game: those that failed to decode are known from
    // their mark and not decoded again; each is still told once.
    Debug::ClearLines();
    // A new object on the same data folder stands for a restart: only what the first one left on
    // disk can carry over.
    OwnPages again(m_data.Path(), SmallPages());
    EXPECT_EQ(again.Prepare().size(), 2u);
    expectOneLineEach();
    for (const char* name : { "cut-data.png", "cut-data.jpg", "bomb.png" })
        EXPECT_EQ(LinesNaming(std::string(name) + ": it did not decode when last tried"), 1u) << name;
    if (::geteuid() != 0)
        fs::permissions(Page("locked.png"), fs::perms::owner_all);
}

TEST_F(OwnPagesTest, AFolderOf500FilesIsReadWhole)
{
    const std::vector<uint8_t> notAPicture = { 'h', 'e', 'l', 'l', 'o' };
    int good = 0, badCount = 0;
    for (int i = 0; i < 500; ++i) {
        const std::string name = "page-" + std::to_string(i) + ".png";
        // Picks 7, 32, 57 and so on up to 482, which gives 20 bad files and 480 good ones. The
        // good pages are numbered so that their contents differ; equal ones would be dropped as
        // duplicates and the count would fall short.
        if (i % 25 == 7) {
            WriteBytes(Page(name), notAPicture);
            ++badCount;
        } else {
            WriteBytes(Page(name), PngOf(NumberedPage(24, 24, i)));
            ++good;
        }
    }
    OwnPages pages(m_data.Path(), SmallPages());
    std::vector<OwnPage> usable = pages.Prepare();
    EXPECT_EQ(static_cast<int>(usable.size()), good);
    EXPECT_EQ(static_cast<int>(Debug::Lines().size()), badCount);
    for (const OwnPage& page : usable)
        EXPECT_TRUE(fs::exists(pages.CachePath(page))) << page.path;
}

TEST_F(OwnPagesTest, LineArtIsCachedByContentHashAndRebuiltWhenDamaged)
{
    WriteBytes(Page("house.png"), PngOf(ScannedDrawing(320, 240, 2.0f, 4).picture));
    OwnPages pages(m_data.Path(), SmallPages());
    std::vector<OwnPage> listed = pages.List();
    ASSERT_EQ(listed.size(), 1u);
    const OwnPage page = listed[0];
    const std::string cache = pages.CachePath(page);
    EXPECT_EQ(fs::path(cache).parent_path(), fs::path(m_data.Path()) / "pages-cache");
    // With a start position of 0, rfind matches only at the beginning, so this checks that the
    // cache file's name starts with the content hash.
    EXPECT_EQ(fs::path(cache).filename().string().rfind(page.contentHash, 0), 0u);

    std::unique_ptr<Texture> made = pages.LineArt(page);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Width(), 160);
    EXPECT_EQ(made->Height(), 120);
    ASSERT_TRUE(fs::exists(cache));
    std::unique_ptr<Texture> stored = LoadPngFile(cache);
    ASSERT_NE(stored, nullptr);
    // PNG is lossless, so the stored copy must match pixel for pixel.
    EXPECT_TRUE(std::equal(stored->Pixels().begin(), stored->Pixels().end(), made->Pixels().begin()));

    // A cached entry is what comes back: plant a black one of the right size.
    Texture black(160, 120);
    for (Color32& p : black.Pixels())
        p = Color32(0, 0, 0, 255);
    ASSERT_TRUE(SavePngFile(cache, black));
    std::unique_ptr<Texture> fromCache = pages.LineArt(page);
    ASSERT_NE(fromCache, nullptr);
    EXPECT_EQ(fromCache->GetPixel(80, 60), Color32(0, 0, 0, 255));

    // Renamed, the page keeps its hash and so its cached line art.
    fs::rename(Page("house.png"), Page("our house.png"));
    std::vector<OwnPage> renamed = pages.List();
    ASSERT_EQ(renamed.size(), 1u);
    EXPECT_EQ(renamed[0].contentHash, page.contentHash);
    EXPECT_EQ(pages.CachePath(renamed[0]), cache);

    // A damaged entry is made again and replaced.
    WriteBytes(cache, { 0x89, 'P', 'N', 'G', 1, 2, 3 });
    Debug::ClearLines();
    std::unique_ptr<Texture> rebuilt = pages.LineArt(renamed[0]);
    ASSERT_NE(rebuilt, nullptr);
    // Making the page again must give exactly the pixels of the first conversion, so the result
    // may not depend on how work is split among threads.
    EXPECT_TRUE(std::equal(rebuilt->Pixels().begin(), rebuilt->Pixels().end(), made->Pixels().begin()));
    EXPECT_EQ(LinesNaming("is damaged; making it again"), 1u);
    std::unique_ptr<Texture> replaced = LoadPngFile(cache);
    ASSERT_NE(replaced, nullptr);
    // No temporaries are left beside the cache.
    for (const auto& entry : fs::directory_iterator(fs::path(cache).parent_path()))
        EXPECT_EQ(entry.path().extension(), ".png") << entry.path();
}

// A narrow photo turned on its side by its orientation tag, which the JPEG
// decoder shrinks while reading: its rounded sides must not change the size
// of the line art, or the cached copy would never be taken as the page's.
TEST_F(OwnPagesTest, AShrunkJpegPageHasTheLineArtSizeOfItsDeclaredSize)
{
    fs::copy_file(std::string(TEST_DATA_DIR) + "/pages/narrow-turned.jpg", Page("narrow.jpg"));
    LineArtStyle style;
    style.workingSide = 96;
    style.smallestSide = 32;
    OwnPages pages(m_data.Path(), style);
    std::vector<OwnPage> listed = pages.List();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].width, 30) << "turned: the file's rows are 261 pixels long";
    EXPECT_EQ(listed[0].height, 261);
    int width = 0, height = 0;
    // The expected size is worked out from the listed size, not from what the decoder returns. The
    // longer side shrinks from 261 to 96, so the width becomes about 30 * 96 / 261, or 11. At so
    // few pixels, a decoded side rounded differently could shift the result.
    LineArtConverter::WorkingSize(listed[0].width, listed[0].height, style, &width, &height);

    std::unique_ptr<Texture> made = pages.LineArt(listed[0]);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Width(), width);
    EXPECT_EQ(made->Height(), height);
    Debug::ClearLines();
    ASSERT_NE(pages.LineArt(listed[0]), nullptr);
    EXPECT_EQ(LinesNaming("is damaged"), 0u) << "the cached copy is taken";
}

TEST_F(OwnPagesTest, APageChangedSinceItWasListedIsLeftForTheNextListing)
{
    WriteBytes(Page("cat.png"), PngOf(NumberedPage(100, 100, 1)));
    OwnPages pages(m_data.Path(), SmallPages());
    std::vector<OwnPage> listed = pages.List();
    ASSERT_EQ(listed.size(), 1u);
    // The new picture has the same name and dimensions, so only the file itself shows the change.
    // Converting it would store its line art under the old picture's hash, which is why no cache
    // file may appear.
    WriteBytes(Page("cat.png"), PngOf(NumberedPage(100, 100, 2)));
    EXPECT_EQ(pages.LineArt(listed[0]), nullptr);
    EXPECT_EQ(LinesNaming("cat.png has changed since the folder was listed"), 1u);
    EXPECT_FALSE(fs::exists(pages.CachePath(listed[0])));
}

TEST_F(OwnPagesTest, ADroppedFileIsCopiedInOnce)
{
    TempDir desktop;
    const std::vector<uint8_t> dog = PngOf(NumberedPage(120, 90, 1));
    const std::vector<uint8_t> otherDog = PngOf(NumberedPage(120, 90, 2));
    WriteBytes(desktop.File("dog.png"), dog);
    fs::create_directories(desktop.Path() + "/more");
    WriteBytes(desktop.Path() + "/more/dog.png", otherDog);
    WriteBytes(desktop.File("notes.png"), { 'n', 'o', 't', 'e', 's' });

    OwnPages pages(m_data.Path(), SmallPages());
    std::optional<OwnPage> first = pages.Import(desktop.File("dog.png"));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->path, Page("dog.png"));
    EXPECT_EQ(ReadBytes(Page("dog.png")), dog);
    EXPECT_EQ(first->contentHash, Sha256::HexOf(dog));

    // The same content again gives back the page already there, not a second copy.
    std::optional<OwnPage> again = pages.Import(desktop.File("dog.png"));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->path, first->path);

    // Here the name is taken by different content, so the file gets a numbered name and the first
    // page is not overwritten.
    std::optional<OwnPage> other = pages.Import(desktop.Path() + "/more/dog.png");
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(other->path, Page("dog (2).png"));
    EXPECT_EQ(pages.List().size(), 2u);

    EXPECT_FALSE(pages.Import(desktop.File("notes.png")).has_value());
    EXPECT_EQ(LinesNaming("notes.png"), 1u);
    EXPECT_EQ(pages.List().size(), 2u);
}

TEST_F(OwnPagesTest, AJobMakesLineArtOffTheCallingThread)
{
    WriteBytes(Page("photo.jpg"), JpegOf(PhotoLike(400, 300, 8).picture));
    auto pages = std::make_unique<OwnPages>(m_data.Path(), SmallPages());
    std::vector<OwnPage> listed = pages->List();
    ASSERT_EQ(listed.size(), 1u);

    std::unique_ptr<OwnPageJob> job = pages->StartLineArt(listed[0]);
    // The deadline turns a job that never finishes into a failed check instead of a loop without
    // end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!job->IsDone() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(job->IsDone());
    EXPECT_FLOAT_EQ(job->Progress(), 1.0f);
    std::unique_ptr<Texture> art = job->TakeResult();
    ASSERT_NE(art, nullptr);
    EXPECT_EQ(art->Width(), 160);

    // A job may outlive its OwnPages, and may be dropped unfinished.
    fs::remove(pages->CachePath(listed[0]));
    std::unique_ptr<OwnPageJob> orphan = pages->StartLineArt(listed[0]);
    pages.reset();
    // Taken without polling IsDone first, so TakeResult has to wait for a job still running. The
    // cached copy was removed above, so the job cannot simply load it.
    std::unique_ptr<Texture> late = orphan->TakeResult();
    EXPECT_NE(late, nullptr);
    OwnPages another(m_data.Path(), SmallPages());
    std::unique_ptr<OwnPageJob> dropped = another.StartLineArt(listed[0]);
    // Nothing is checked afterwards: the test passes if dropping the job neither crashes nor
    // hangs.
    dropped.reset();
}

}
