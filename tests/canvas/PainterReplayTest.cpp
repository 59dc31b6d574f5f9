/*
 * Plays a child's session on the full colouring screen: fills, strokes, undo, replays, storing,
 * and saving to the photo gallery. Colour goes through Fill and Stroke, which turn canvas pixels
 * into window points and queue pointer events, one frame each; the painter adds the resulting
 * steps to its record. PlayToEnd then runs a replay frame by frame and compares its layer with the
 * finished picture. Reopen leaves the screen and enters it again, so that what follows works from
 * the stored picture and record. The last test checks only how file names become picture names.
 */
#include "canvas/ColouringScene.h"
#include "canvas/Painter.h"
#include "canvas/RecordStore.h"
#include "canvas/StoredPictures.h"
#include "doubles/MemoryPhotoGallery.h"
#include "glow/SaveSign.h"
#include "platform/codec/Base64.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Screen.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/services/FolderPhotoGallery.h"
#include "platform/services/Services.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/RectTransform.h"
#include "support/TempDir.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

namespace {

constexpr int kPicture = 1; // the flower
// Seconds in one frame, used to turn frame counts into time: frame 600 is 10 seconds.
constexpr double kStep = 1.0 / 60.0;

// PNG stores its numbers with the highest byte first; the bytes 0, 0, 1, 14 give 256 + 14 = 270.
// Each shifted byte is widened first, so a high bit in the top byte does not land in the sign of
// an int.
uint32_t BigEndian32(const uint8_t* p) { return uint32_t {p[0]} << 24 | uint32_t {p[1]} << 16 | uint32_t {p[2]} << 8 | p[3]; }

// The frame count an animated PNG's acTL chunk gives, and its size.
struct FilmHeader {
    uint32_t width = 0, height = 0, frames = 0;
};
// Walks the file chunk by chunk. Each chunk has a 4-byte length, a 4-byte type, the data and a
// 4-byte checksum, so the data starts 8 bytes in. A field whose chunk is not found stays 0.
FilmHeader ReadFilmHeader(const std::vector<uint8_t>& file)
{
    FilmHeader header;
    // Skips the eight-byte PNG signature.
    size_t at = 8;
    while (at + 12 <= file.size()) {
        const uint32_t length = BigEndian32(&file[at]);
        const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
        if (type == "IHDR") {
            header.width = BigEndian32(&file[at + 8]);
            header.height = BigEndian32(&file[at + 12]);
        } else if (type == "acTL") {
            header.frames = BigEndian32(&file[at + 8]);
        }
        // The length counts only the data, hence the extra 12. IHDR holds 13 bytes, so the chunk
        // after it starts at 8 + 25 = 33.
        at += 12 + length;
    }
    return header;
}

bool SamePixels(std::span<const Color32> a, std::span<const Color32> b)
{
    // The sizes are compared first because memcmp reads a.size() pixels from both. Alpha counts as
    // well as colour.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Color32)) == 0;
}

// Searches all the lines kept so far, so a caller interested in one action clears the log before
// it.
bool Logged(const std::string& part)
{
    const auto& lines = Debug::Lines();
    return std::any_of(lines.begin(), lines.end(), [&part](const std::string& line) { return line.find(part) != std::string::npos; });
}

// The flower on the colouring screen, and a child's hand on it.
class PainterReplayTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // The echo setting outlives a test, which is why TearDown turns it on again.
        Debug::SetEchoToStderr(false);
        Open();
    }
    void TearDown() override { Debug::SetEchoToStderr(true); }

    void Open()
    {
        // The old game is destroyed before the new one starts on the same folder; assigning alone
        // would build the second while the first still ran.
        game.reset();
        game = std::make_unique<TestGame>(dir.Path());
        // Points into the game, so it has to be fetched again whenever the game is replaced.
        painter = &OpenPicture(*game, kPicture);
        gallery = dynamic_cast<MemoryPhotoGallery*>(Services().photos);
        ASSERT_TRUE(gallery);
    }
    // Back to the gallery, `between` done there, and in again: the picture
    // as stored.
    void Reopen(const std::function<void()>& between = {})
    {
        painter->Back();
        // Waits for the screen to close, but for no more than 600 frames, so a screen that stays
        // open fails the assertion below and does not hang the run.
        for (int i = 0; i < 600 && painter->gameObject().activeInHierarchy(); ++i)
            game->RunFrames(1);
        ASSERT_FALSE(painter->gameObject().activeInHierarchy()) << "the colouring screen closed";
        game->RunFrames(120); // the move to the gallery ends
        // Runs once the screen has closed and before Play opens the picture, so a stored value
        // changed here is the one the picture opens with.
        if (between)
            between();
        GameManager::instance->SelectedImageID = kPicture;
        GameManager::instance->Play();
        for (int i = 0; i < 600 && !(painter->gameObject().activeInHierarchy() && painter->IsReady()); ++i)
            game->RunFrames(1);
        ASSERT_TRUE(painter->gameObject().activeInHierarchy() && painter->IsReady()) << "the picture opened again";
        game->RunFrames(40);
    }

    // The window pixel (origin top-left) over canvas pixel (x, y), at 1x.
    Vector2 WindowPoint(float x, float y) const
    {
        Rect area = painter->CustomSize->ScreenRect();
        area.y -= 2;
        // The half aims at the middle of the canvas pixel, whose fraction of the canvas is then
        // scaled to the area on the screen.
        const float sx = area.x + (x + 0.5f) / static_cast<float>(painter->texWidth) * area.width;
        const float sy = area.y + (y + 0.5f) / static_cast<float>(painter->texHeight) * area.height;
        // Flips y to a top-left origin. Queue flips it back, so a test that shifts a window point
        // moves down the screen by adding to y.
        return {sx, static_cast<float>(Screen::height()) - sy};
    }
    // A kind of 0 presses, 1 moves and any other value releases.
    void Queue(Vector2 window, int kind)
    {
        const Vector2 p {window.x, static_cast<float>(Screen::height()) - window.y};
        auto& in = game->engine().input();
        if (kind == 0)
            in.QueuePointerDown(p);
        else if (kind == 1)
            in.QueuePointerMove(p);
        else
            in.QueuePointerUp(p);
        // One frame per event, so a press and its release are not handled in the same frame.
        game->RunFrames(1);
    }
    // A fillable canvas pixel near (x, y).
    Vector2 Fillable(int x, int y) const
    {
        // Steps along row y and wraps at the right edge. The row needs a fillable pixel that steps
        // of seven reach, or the loop does not end.
        while (!painter->CheckPixel(x + y * painter->texWidth))
            x = (x + 7) % painter->texWidth;
        return {static_cast<float>(x), static_cast<float>(y)};
    }
    void Fill(Vector2 canvas, Color colour)
    {
        painter->BucketButton();
        painter->PaintColor = colour;
        const Vector2 w = WindowPoint(canvas.x, canvas.y);
        Queue(w, 0);
        Queue(w, 2);
    }
    void Stroke(Vector2 from, Vector2 to, Color colour, int moves = 8)
    {
        painter->BrushButton(true);
        painter->PaintColor = colour;
        Queue(WindowPoint(from.x, from.y), 0);
        // With 8 moves, the points lie at 1/8, 2/8 and so on up to the end point, where the
        // pointer is then released.
        for (int i = 1; i <= moves; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(moves);
            Queue(WindowPoint(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t), 1);
        }
        Queue(WindowPoint(to.x, to.y), 2);
    }
    // `count` steps, fills and strokes by turns, each in a colour of its own
    // so that each changes the picture.
    void Colour(int count, uint64_t seed = 1)
    {
        // Made afresh in each call, so the same seed and canvas give the same steps. Tests that
        // colour twice pass another seed to get other colours and places.
        Random random(seed);
        const int w = painter->texWidth, h = painter->texHeight;
        for (int i = 0; i < count; ++i) {
            const Color colour {random.Value(), random.Value(), random.Value(), 1};
            const Vector2 at = Fillable(random.Range(10, w - 10), random.Range(10, h - 10));
            // Fills come first, so a count of 1 is a single fill and 30 gives 15 of each. A stroke
            // ends at most 60 pixels away in each direction, clamped to the canvas.
            if (i % 2 == 0)
                Fill(at, colour);
            else
                Stroke(at, {std::clamp(at.x + random.Range(-60.0f, 60.0f), 0.0f, w - 1.0f), std::clamp(at.y + random.Range(-60.0f, 60.0f), 0.0f, h - 1.0f)}, colour);
        }
    }

    std::vector<Color32> ColourLayer() const { return painter->FinalRendererTexture->GetPixels32(); }

    struct Played {
        std::vector<Color32> lastFrame; // the replay's colour layer in its last frame
        // Stays -1 if the replay never matched, and a check for about ten seconds then fails.
        double paintedBy = -1;          // seconds until it showed `finished`
        double lasted = 0;              // seconds until the live canvas came back
    };
    // Runs a replay to its end, frame by frame.
    Played PlayToEnd(std::span<const Color32> finished)
    {
        Played played;
        painter->Replay();
        EXPECT_TRUE(painter->IsReplaying());
        // Gives up after 1800 frames, or 30 seconds, three times what a replay should take.
        for (int frame = 1; painter->IsReplaying() && frame < 60 * 30; ++frame) {
            game->RunFrames(1);
            // The replay can end within the frame just run, and its layer is then not read any
            // more.
            if (!painter->IsReplaying())
                break;
            played.lasted = frame * kStep;
            const auto shown = painter->ReplayLayer()->Pixels();
            // Only the first match is kept, so the time is when the painting was done, not when
            // the replay closed.
            if (played.paintedBy < 0 && SamePixels(shown, finished))
                played.paintedBy = frame * kStep;
            // Only the end is kept: a copy a frame would slow the runs.
            if (played.lasted > 9)
                played.lastFrame.assign(shown.begin(), shown.end());
        }
        return played;
    }

    TempDir dir;
    std::unique_ptr<TestGame> game;
    Painter* painter = nullptr;
    MemoryPhotoGallery* gallery = nullptr;
};

TEST_F(PainterReplayTest, ThirtyStepsReplayInTenSecondsAndEndOnTheStoredPicture)
{
    Colour(30);
    ASSERT_EQ(painter->Record().Steps().size(), 30u);
    // Puts the picture and its record through the store, so the replay below works from what was
    // read back.
    Reopen();
    ASSERT_EQ(painter->Record().Steps().size(), 30u) << "the stored record leads to the stored picture";
    // Kept as the raw stored text, so that even a rewrite with different bytes would be noticed
    // afterwards.
    const std::string storedColour = game->prefs().GetString(ColourLayerKey(1));
    const std::string storedStars = game->prefs().GetString(StarLayerKey(1));
    std::unique_ptr<Texture> stored = ReadTextureFromStore(ColourLayerKey(1));
    ASSERT_TRUE(stored);
    const std::vector<Color32> picture = ColourLayer();
    ASSERT_TRUE(SamePixels(picture, stored->Pixels()));

    Played played = PlayToEnd(stored->Pixels());
    EXPECT_TRUE(SamePixels(played.lastFrame, stored->Pixels())) << "the last replay frame is the stored picture";
    EXPECT_NEAR(played.paintedBy, 10, 1) << "painted in about ten seconds";
    EXPECT_NEAR(played.lasted, 10, 1);
    EXPECT_FALSE(painter->IsReplaying());
    EXPECT_TRUE(SamePixels(ColourLayer(), picture)) << "the picture is as it was";
    // Reopening starts an empty history, and the replay's painting must not add to it.
    EXPECT_EQ(painter->SavedElement, 0) << "and its history too";
    EXPECT_EQ(game->prefs().GetString(ColourLayerKey(1)), storedColour) << "a replay stores nothing";
    EXPECT_EQ(game->prefs().GetString(StarLayerKey(1)), storedStars);
}

TEST_F(PainterReplayTest, AReplayTakesTheSameTimeWhateverTheRecordsLength)
{
    // A single step has to be stretched and six have to share the same ten seconds.
    for (int steps : {1, 6}) {
        SCOPED_TRACE(steps);
        Colour(steps, static_cast<uint64_t>(steps));
        Played played = PlayToEnd(ColourLayer());
        EXPECT_NEAR(played.paintedBy, 10, 1);
        // Empties the record, so the next round replays its own steps and not these as well.
        painter->Clear();
    }
}

TEST_F(PainterReplayTest, TheRecordMovesWithUndoAndClear)
{
    Colour(3);
    ASSERT_EQ(painter->Record().Steps().size(), 3u);
    // A copy, because the record itself changes with the undo below.
    const auto firstTwo = std::vector(painter->Record().Steps().begin(), painter->Record().Steps().begin() + 2);
    painter->Undo();
    EXPECT_EQ(painter->Record().Steps(), firstTwo) << "an undone step leaves the record";
    painter->Clear();
    EXPECT_TRUE(painter->Record().IsEmpty()) << "the record is cleared with the picture";
    painter->Undo();
    // The clear emptied the record, so its undo must restore the two steps along with the pixels.
    EXPECT_EQ(painter->Record().Steps(), firstTwo) << "and comes back with the clear's undo";
    // A fill where that colour already is changes nothing, and is no step.
    const Vector2 at = Fillable(painter->texWidth / 2, painter->texHeight / 2);
    Fill(at, {0.3f, 0.6f, 0.9f, 1});
    Fill(at, {0.3f, 0.6f, 0.9f, 1});
    EXPECT_EQ(painter->Record().Steps().size(), 3u);
    // Three steps, less one undone, is 2; the clear makes 3 and its undo 2 again; the first fill
    // makes 3 and the repeated one adds nothing.
    EXPECT_EQ(painter->SavedElement, 3);

    Played played = PlayToEnd(ColourLayer());
    EXPECT_TRUE(SamePixels(played.lastFrame, ColourLayer())) << "the replay ends on the picture";
}

TEST_F(PainterReplayTest, AnOverlongRecordMergesItsOldestStepsIntoASnapshot)
{
    Colour(24);
    const std::vector<ColouringRecord::Step> before = painter->Record().Steps();
    // Less room than the record takes: the next step merges the oldest.
    painter->RecordBytes = 1500;
    Colour(1, 7);
    const auto& steps = painter->Record().Steps();
    EXPECT_LE(painter->Record().EncodedSize(), painter->RecordBytes);
    ASSERT_GT(steps.size(), 3u) << "the newest steps stay steps";
    EXPECT_EQ(steps.front().kind, ColouringRecord::StepKind::Snapshot);
    // With 8 steps left, for example, the first is the snapshot and the last is the new one, so
    // the 6 between must equal the last 6 of the 24 recorded before.
    const size_t kept = steps.size() - 2; // between the snapshot and the new step
    EXPECT_TRUE(std::equal(steps.begin() + 1, steps.end() - 1, before.end() - static_cast<long>(kept)))
        << "the steps after the snapshot are the newest ones, as they were";
    // Undo takes out the steps still there, and the history's others end
    // the record on a snapshot of the picture; a replay still plays through.
    for (int i = 0; i < 4; ++i)
        painter->Undo();
    const std::vector<Color32> picture = ColourLayer();
    Played played = PlayToEnd(picture);
    EXPECT_GT(played.lasted, 9);
    EXPECT_TRUE(SamePixels(ColourLayer(), picture));
    // Undoing must not push the record over its limit either.
    EXPECT_LE(painter->Record().EncodedSize(), painter->RecordBytes);
}

// Stored records a child's game should never meet; each replays what it can
// and ends on the picture as stored, which it leaves alone.
TEST_F(PainterReplayTest, ABadRecordReplaysWhatItCanAndEndsOnTheStoredPicture)
{
    Colour(6);
    Reopen();
    const std::string good = game->prefs().GetString(RecordKey(kPicture));
    auto bytes = Base64Decode(good);
    ASSERT_TRUE(bytes);
    // A fixed seed makes the noise the same in each run.
    Random random(99);
    std::vector<uint8_t> noise(3000);
    for (uint8_t& b : noise)
        b = static_cast<uint8_t>(random.Range(0, 256));
    // Keeps the first 12 bytes of a real record, so reading gets further than it would with noise
    // from the first byte.
    std::vector<uint8_t> recordHeadThenNoise(bytes->begin(), bytes->begin() + 12);
    recordHeadThenNoise.insert(recordHeadThenNoise.end(), noise.begin(), noise.end());
    struct Case {
        const char* name;
        std::optional<std::string> value; // none: the key is deleted
        // The fewest steps that must survive reading, not counting the snapshot added after them.
        size_t stepsBeforeSnapshot;
    };
    const Case cases[] = {
        {"missing", std::nullopt, 0},
        {"empty", std::string(), 0},
        {"cut short", Base64Encode(std::span(*bytes).first(bytes->size() / 2)), 1},
        {"random bytes", Base64Encode(noise), 0},
        {"a record's head, then random bytes", Base64Encode(recordHeadThenNoise), 0},
        {"not Base64", std::string("not a recording at all!"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bad value is written after the screen has closed, so that nothing stored on the way
        // out can replace it.
        Reopen([&] {
            if (c.value)
                game->prefs().SetString(RecordKey(kPicture), *c.value);
            else
                game->prefs().DeleteKey(RecordKey(kPicture));
        });
        const std::string storedColour = game->prefs().GetString(ColourLayerKey(1));
        std::unique_ptr<Texture> stored = ReadTextureFromStore(ColourLayerKey(1));
        ASSERT_TRUE(stored);
        const auto& steps = painter->Record().Steps();
        ASSERT_FALSE(steps.empty());
        // Whatever was lost from the record, a closing snapshot of the opened picture lets a
        // replay end on the right pixels.
        EXPECT_EQ(steps.back().kind, ColouringRecord::StepKind::Snapshot) << "it goes on from the picture as it opened";
        if (c.stepsBeforeSnapshot > 0) {
            // The extra one is the closing snapshot.
            EXPECT_GE(steps.size(), c.stepsBeforeSnapshot + 1) << "what could be read is kept";
        }
        Played played = PlayToEnd(stored->Pixels());
        EXPECT_TRUE(SamePixels(played.lastFrame, stored->Pixels()));
        EXPECT_TRUE(SamePixels(ColourLayer(), stored->Pixels()));
        // Compares the stored text from before and after the replay.
        EXPECT_EQ(game->prefs().GetString(ColourLayerKey(1)), storedColour) << "the stored picture is never changed";
    }
}

TEST_F(PainterReplayTest, BackPauseAPressAndLeavingStopAReplayWithoutATrace)
{
    Colour(4);
    const std::vector<Color32> picture = ColourLayer();
    // Taken before any replay, as each way of stopping must leave both counts as they are.
    const int history = painter->SavedElement;
    const size_t steps = painter->Record().Steps().size();
    struct Case {
        const char* name;
        std::function<void(PainterReplayTest&)> stop;
    };
    const Case cases[] = {
        {"a pause", [](PainterReplayTest& t) { t.game->engine().SetApplicationPaused(true); }},
        {"a press on the picture", [](PainterReplayTest& t) {
             const Vector2 w = t.WindowPoint(static_cast<float>(t.painter->texWidth / 2), static_cast<float>(t.painter->texHeight / 2));
             // The press alone should end the replay. The move and release that follow belong to
             // the same touch and must not turn into a stroke on the live picture.
             t.Queue(w, 0);
             t.Queue({w.x + 30, w.y + 30}, 1);
             t.Queue({w.x + 30, w.y + 30}, 2);
         }},
        {"leaving the screen", [](PainterReplayTest& t) { t.painter->gameObject().SetActive(false); }},
        {"back", [](PainterReplayTest& t) { t.painter->Back(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        painter->Replay();
        // 200 frames are about 3.3 seconds, a third of the way through.
        game->RunFrames(200);
        ASSERT_TRUE(painter->IsReplaying());
        // If the replay already showed the finished picture, the checks after the stop would prove
        // little.
        ASSERT_FALSE(SamePixels(painter->ReplayLayer()->Pixels(), picture)) << "the replay is under way";
        c.stop(*this);
        EXPECT_FALSE(painter->IsReplaying());
        EXPECT_TRUE(SamePixels(ColourLayer(), picture)) << "the picture is as it was";
        // Back also stores the picture, so this case looks at the store; the others stay with the
        // picture and compare its history and record.
        if (std::string(c.name) == "back") {
            std::unique_ptr<Texture> stored = ReadTextureFromStore(ColourLayerKey(1));
            ASSERT_TRUE(stored);
            EXPECT_TRUE(SamePixels(stored->Pixels(), picture)) << "back stores the picture as it was before the replay";
        } else {
            EXPECT_EQ(painter->SavedElement, history) << "no undo step came of it";
            EXPECT_EQ(painter->Record().Steps().size(), steps);
        }
        // Undoes whichever stop was used, so the next case starts from an active, running screen.
        game->engine().SetApplicationPaused(false);
        painter->gameObject().SetActive(true);
        game->RunFrames(10);
    }
}

TEST_F(PainterReplayTest, TheCameraKeepsThePictureAreaOfTheCanvasInTheAlbum)
{
    Colour(4);
    const Painter::PixelArea area = painter->PictureArea();
    // Guards against an empty or tiny area, for which the pixel comparison below would pass with
    // hardly anything compared.
    ASSERT_GT(area.width, 100);
    EXPECT_LT(area.height, painter->texHeight) << "the flower is square and the canvas tall";
    EXPECT_EQ(area.width, painter->texWidth);
    game->TapObject("Painter.SavePicture");
    ASSERT_EQ(gallery->Saved().size(), 1u);
    const auto& saved = gallery->Saved().front();
    EXPECT_EQ(saved.album, "Colour Meadow");
    EXPECT_EQ(saved.fileNamePattern, "Flower {0}.png");
    ASSERT_EQ(saved.image.Width(), area.width);
    ASSERT_EQ(saved.image.Height(), area.height);
    const std::vector<Color32> canvas = ColourLayer();
    int differing = 0;
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x) {
            // Moves from the saved image's coordinates to the canvas's by adding the area's
            // corner. The index is still counted in full canvas rows.
            Color32 want = canvas[static_cast<size_t>(area.x + x) + static_cast<size_t>(area.y + y) * static_cast<size_t>(painter->texWidth)];
            // The saved image is expected to be opaque whatever alpha the canvas holds.
            want.a = 255;
            const Color32 got = saved.image.GetPixel(x, y);
            // Counts the differences, so a wrong picture gives one failure with a number and not
            // one for each pixel.
            differing += std::memcmp(&want, &got, sizeof want) != 0;
        }
    EXPECT_EQ(differing, 0) << "the colouring's own pixels, nothing of the interface";
    EXPECT_EQ(painter->SavedSign->showing(), SaveSign::Showing::Saved);
}

TEST_F(PainterReplayTest, AGalleryThatSaysNoShowsTheNoSignAndLogsIt)
{
    Colour(2);
    TempDir pictures;
    WriteFile(pictures.File("a file"), "not a folder");
    // The path leads through an ordinary file, so the folder cannot be created whatever rights the
    // test runs with.
    FolderPhotoGallery unwritable(pictures.File("a file/Pictures"));
    Services().photos = &unwritable;
    // Drops earlier lines, so the message found below belongs to this attempt.
    Debug::ClearLines();
    painter->SavePicture();
    EXPECT_EQ(painter->SavedSign->showing(), SaveSign::Showing::NotSaved);
    EXPECT_TRUE(Logged("permission result Denied"));
    // Put back before `unwritable` goes out of scope, or the service would point at a destroyed
    // gallery.
    Services().photos = gallery;
    // The second kind of refusal: a working gallery whose permission is denied.
    gallery->SetPermission(PhotoGallery::Permission::Denied);
    game->RunFrames(200);
    painter->SavePicture();
    EXPECT_EQ(painter->SavedSign->showing(), SaveSign::Showing::NotSaved);
    EXPECT_TRUE(gallery->Saved().empty());
}

TEST_F(PainterReplayTest, TheCameraDuringAReplayKeepsTheReplayAsAnAnimatedPicture)
{
    Colour(5);
    const std::vector<Color32> picture = ColourLayer();
    painter->Replay();
    // About 1.7 seconds in, so the replay is still far from its end when the camera is tapped.
    game->RunFrames(100);
    game->TapObject("Painter.SavePicture");
    EXPECT_TRUE(painter->IsReplaying()) << "the replay goes on";
    ASSERT_EQ(gallery->SavedFiles().size(), 1u);
    // The film arrives as a finished file, and no still picture is saved beside it.
    EXPECT_TRUE(gallery->Saved().empty());
    const auto& film = gallery->SavedFiles().front();
    EXPECT_EQ(film.album, "Colour Meadow");
    EXPECT_EQ(film.fileNamePattern, "Flower film {0}.png");
    const FilmHeader header = ReadFilmHeader(film.bytes);
    const Painter::PixelArea area = painter->PictureArea();
    EXPECT_EQ(header.width, static_cast<uint32_t>(area.width));
    EXPECT_EQ(header.height, static_cast<uint32_t>(area.height));
    // 10 * 15 + 1 + 2 * 15 = 181.
    EXPECT_EQ(header.frames, 181u) << "ten seconds at fifteen frames a second, the first, and two seconds of the finished picture";
    // 4u << 20 is 4 MiB, or 4,194,304 bytes.
    EXPECT_LE(film.bytes.size(), 4u << 20);
    EXPECT_EQ(painter->SavedSign->showing(), SaveSign::Showing::Saved);
    EXPECT_TRUE(SamePixels(ColourLayer(), picture));
}

TEST(PainterPictureNameTest, ThePictureFilesNameMadeReadable)
{
    // Between them the cases fix these rules: folders and the extension go, a leading number goes
    // unless it is all there is, separators become single spaces, and the first letter is a
    // capital. A name with nothing left, such as "---.png", becomes "Picture".
    const std::pair<const char*, const char*> cases[] = {
        {"pictures/17-cow.png", "Cow"},
        {"pictures/08-apple-tree.png", "Apple tree"},
        {"15-teddy-bear.png", "Teddy bear"},
        {"my_drawing.png", "My drawing"},
        {"2024 holiday.jpeg", "Holiday"},
        {"../../etc/passwd", "Passwd"},
        {"a..b/c", "C"},
        {"x..y.png", "X y"},
        {"42.png", "42"},
        {"", "Picture"},
        {"---.png", "Picture"},
    };
    for (const auto& [file, name] : cases)
        EXPECT_EQ(Painter::PictureName(file), name) << file;
}

} // namespace
