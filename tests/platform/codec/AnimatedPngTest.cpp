/*
 * Writes animated PNG films and plays them back with a small independent reader, to show that no
 * pixel, delay or frame is lost. Chunks splits the file and checks its framing, and Play walks the
 * frame chunks in pairs. DecodeFrame wraps each frame's data as a still PNG for the ordinary
 * decoder, and Play lays the result over the running picture. The tests compare those pictures
 * with the frames given to the writer, and also cover input that the writer must refuse.
 */
#include "platform/codec/AnimatedPng.h"

#include "platform/codec/Png.h"
#include "platform/core/Random.h"
#include "platform/graphics/Texture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

namespace {

// Each byte is widened to unsigned before the shift; a plain p[0] would be promoted to int, and
// 0x80 or more shifted by 24 would reach the sign bit.
uint32_t BigEndian32(const uint8_t* p) { return uint32_t {p[0]} << 24 | uint32_t {p[1]} << 16 | uint32_t {p[2]} << 8 | p[3]; }
uint16_t BigEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
// Most significant byte first, as PNG stores its numbers: 0x01020304 is appended as 1, 2, 3, 4.
void PutBigEndian32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift : {24, 16, 8, 0})
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// The length and CRC fields are checked while splitting and not kept.
struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

// Every chunk of a PNG file; fails the test on a bad signature or CRC.
std::vector<Chunk> Chunks(const std::vector<uint8_t>& file)
{
    std::vector<Chunk> chunks;
    EXPECT_GE(file.size(), 8u);
    EXPECT_EQ(std::memcmp(file.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    size_t at = 8;
    // A chunk takes 12 bytes besides its data: length, type and CRC of 4 bytes each. Fewer than 12
    // bytes left cannot be a chunk, and the check after the loop reports them.
    while (at + 12 <= file.size()) {
        const uint32_t length = BigEndian32(&file[at]);
        // Has to come before the CRC is computed, as a wrong length would make that read past the
        // buffer.
        if (at + 12 + length > file.size()) {
            ADD_FAILURE() << "a chunk runs past the file's end";
            break;
        }
        // The CRC covers the type and the data but not the length, hence the start at +4 and the 4
        // extra bytes.
        const uint32_t crc = static_cast<uint32_t>(crc32(0, &file[at + 4], length + 4));
        EXPECT_EQ(crc, BigEndian32(&file[at + 8 + length])) << "CRC of chunk " << chunks.size();
        chunks.push_back({std::string(reinterpret_cast<const char*>(&file[at + 4]), 4),
            std::vector<uint8_t>(file.begin() + static_cast<long>(at + 8), file.begin() + static_cast<long>(at + 8 + length))});
        at += 12 + length;
    }
    EXPECT_EQ(at, file.size()) << "the file ends with its last chunk";
    return chunks;
}

// A PNG of one frame's rectangle, from its image data.
std::unique_ptr<Texture> DecodeFrame(uint32_t w, uint32_t h, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto chunk = [&png](const char* type, const std::vector<uint8_t>& body) {
        PutBigEndian32(png, static_cast<uint32_t>(body.size()));
        // Taken after the length is written, so that the CRC starts at the type.
        const size_t start = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), body.begin(), body.end());
        PutBigEndian32(png, static_cast<uint32_t>(crc32(0, &png[start], static_cast<uInt>(body.size() + 4))));
    };
    std::vector<uint8_t> header;
    PutBigEndian32(header, w);
    PutBigEndian32(header, h);
    // 8 bits per channel, RGBA, and the standard compression, filter and no interlacing. The
    // film's frames have to be encoded this way too, or they will not decode here.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", header);
    chunk("IDAT", data);
    chunk("IEND", {});
    return DecodePng(png);
}

// Plays a film as a viewer does: each frame's rectangle is laid over the
// picture so far. Returns the pictures, rows bottom-up as in a texture, and
// checks the chunks' order and sequence numbers on the way.
struct Played {
    std::vector<std::vector<Color32>> frames;
    // Pixels in each frame's stored rectangle, which shows how much the writer kept.
    std::vector<uint32_t> partAreas;
    std::vector<int> milliseconds;
    uint32_t plays = 0;
};
Played Play(const std::vector<uint8_t>& file, int width, int height)
{
    Played played;
    std::vector<Chunk> chunks = Chunks(file);
    EXPECT_GE(chunks.size(), 4u);
    // EXPECT does not stop the function, so this return guards the indexing of the first chunks
    // below.
    if (chunks.size() < 4)
        return played;
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(BigEndian32(&chunks[0].data[0]), static_cast<uint32_t>(width));
    EXPECT_EQ(BigEndian32(&chunks[0].data[4]), static_cast<uint32_t>(height));
    EXPECT_EQ(chunks[1].type, "acTL");
    const uint32_t frameCount = BigEndian32(&chunks[1].data[0]);
    played.plays = BigEndian32(&chunks[1].data[4]);
    EXPECT_EQ(chunks.back().type, "IEND");
    // Carried from frame to frame and never cleared, so pixels outside a frame's rectangle keep
    // their last colour. Rows are stored bottom-up: film row 0 of a 17-row picture goes to texture
    // row 16.
    std::vector<Color32> picture(static_cast<size_t>(width) * static_cast<size_t>(height));
    // One counter runs through control and data chunks alike. The first frame's IDAT has no
    // number, so the order is fcTL 0, then fcTL 1, fdAT 2, fcTL 3, fdAT 4.
    uint32_t sequence = 0;
    // Expects one control chunk and exactly one data chunk per frame, and stops before IEND.
    for (size_t i = 2; i + 1 < chunks.size(); i += 2) {
        const Chunk& control = chunks[i];
        const Chunk& image = chunks[i + 1];
        EXPECT_EQ(control.type, "fcTL");
        EXPECT_EQ(BigEndian32(&control.data[0]), sequence++);
        const uint32_t w = BigEndian32(&control.data[4]), h = BigEndian32(&control.data[8]);
        const uint32_t x = BigEndian32(&control.data[12]), y = BigEndian32(&control.data[16]);
        // The delay is a fraction of a second: 1/10 gives 100 ms and 2/1 gives 2000 ms.
        played.milliseconds.push_back(BigEndian16(&control.data[20]) * 1000 / BigEndian16(&control.data[22]));
        EXPECT_LE(x + w, static_cast<uint32_t>(width));
        EXPECT_LE(y + h, static_cast<uint32_t>(height));
        std::vector<uint8_t> data = image.data;
        if (played.frames.empty()) {
            EXPECT_EQ(image.type, "IDAT") << "the first frame is the picture a plain PNG reader shows";
            EXPECT_EQ(w, static_cast<uint32_t>(width));
            EXPECT_EQ(h, static_cast<uint32_t>(height));
        } else {
            EXPECT_EQ(image.type, "fdAT");
            EXPECT_EQ(BigEndian32(&image.data[0]), sequence++);
            // Without its leading sequence number, the rest of an fdAT is what an IDAT would hold.
            data.erase(data.begin(), data.begin() + 4);
        }
        auto part = DecodeFrame(w, h, data);
        if (!part) {
            ADD_FAILURE() << "frame " << played.frames.size() << " does not decode";
            return played;
        }
        // Rows of the film from its top; texture rows from the bottom.
        for (uint32_t row = 0; row < h; ++row)
            for (uint32_t col = 0; col < w; ++col)
                picture[static_cast<size_t>(height - 1 - static_cast<int>(y + row)) * static_cast<size_t>(width) + x + col]
                    = part->GetPixel(static_cast<int>(col), static_cast<int>(h - 1 - row));
        // Stores a copy, since the next frame is drawn over the same picture.
        played.frames.push_back(picture);
        played.partAreas.push_back(w * h);
    }
    EXPECT_EQ(frameCount, played.frames.size());
    return played;
}

// Compares the raw bytes, so a difference in alpha counts as well.
bool Same(Color32 a, Color32 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(AnimatedPngTest, AFilmPlaysBackEveryFrameExactlyAndKeepsOnlyWhatChanged)
{
    constexpr int w = 23, h = 17;
    // A fixed seed gives the same pixels on each run.
    Random random(5);
    std::vector<Color32> frame(static_cast<size_t>(w * h));
    for (Color32& c : frame)
        c = {static_cast<uint8_t>(random.Range(0, 256)), static_cast<uint8_t>(random.Range(0, 256)), 40, 255};
    // Changes build on one another: each is applied to the frame left by the one before, and the
    // expected area is measured against that frame only.
    struct Change {
        const char* name;
        int x0, y0, x1, y1; // texture pixels changed, inclusive; x0 > x1 for none
        uint32_t expectedArea;
    };
    // The block spans columns 5 to 9 and rows 6 to 8, so 15 pixels. An unchanged frame still needs
    // a rectangle, and the smallest is one pixel.
    const Change changes[] = {
        {"a dot at the bottom left", 0, 0, 0, 0, 1},
        {"a block in the middle", 5, 6, 9, 8, 5 * 3},
        {"nothing", 1, 0, 0, 0, 1},
        {"the top row", 0, h - 1, w - 1, h - 1, w},
        {"two far corners", 0, 0, w - 1, h - 1, w * h},
    };
    AnimatedPngWriter writer(w, h);
    std::vector<std::vector<Color32>> given {frame};
    ASSERT_TRUE(writer.AddFrame(frame, {1, 10}));
    for (const Change& c : changes) {
        if (c.x0 <= c.x1) {
            // Touches just two opposite pixels, yet the one rectangle around both is the whole
            // picture, 23 * 17 = 391.
            if (std::string(c.name) == "two far corners") {
                // XOR with a nonzero value is sure to alter the pixel, where a fixed new colour
                // might equal the old one.
                frame[0].r ^= 0xff;
                frame[static_cast<size_t>(w * h - 1)].g ^= 0xff;
            } else {
                for (int y = c.y0; y <= c.y1; ++y)
                    for (int x = c.x0; x <= c.x1; ++x)
                        frame[static_cast<size_t>(x + y * w)].b ^= 0x5a;
            }
        }
        // The unchanged frame is shown for two seconds and the others for a tenth, so a delay
        // attached to the wrong frame would be noticed.
        ASSERT_TRUE(writer.AddFrame(frame, c.x0 > c.x1 ? AnimatedPngWriter::Delay {2, 1} : AnimatedPngWriter::Delay {1, 10}));
        given.push_back(frame);
    }
    auto film = writer.Finish();
    ASSERT_TRUE(film);

    Played played = Play(*film, w, h);
    // Six frames: the first and one per change, so frame i belongs to changes[i - 1].
    ASSERT_EQ(played.frames.size(), given.size());
    EXPECT_EQ(played.plays, 0u) << "a film plays for ever";
    for (size_t i = 0; i < given.size(); ++i) {
        SCOPED_TRACE(i == 0 ? "the first frame" : changes[i - 1].name);
        EXPECT_TRUE(std::equal(given[i].begin(), given[i].end(), played.frames[i].begin(), Same));
        if (i > 0) {
            EXPECT_EQ(played.partAreas[i], changes[i - 1].expectedArea) << "only the changed rectangle is kept";
        }
        EXPECT_EQ(played.milliseconds[i], i > 0 && changes[i - 1].x0 > changes[i - 1].x1 ? 2000 : 100);
    }
    // A plain PNG reader sees the first frame.
    auto still = DecodePng(*film);
    ASSERT_TRUE(still);
    EXPECT_TRUE(std::equal(given[0].begin(), given[0].end(), still->Pixels().begin(), Same));
}

TEST(AnimatedPngTest, RefusesFramesThatDoNotFitAndAnEmptyFilm)
{
    AnimatedPngWriter writer(4, 3);
    EXPECT_FALSE(writer.Finish()) << "no frames, no film";
    // 4 x 3 needs 12 pixels; the other two miss by one on either side.
    std::vector<Color32> small(11), right(12), large(13);
    EXPECT_FALSE(writer.AddFrame(small));
    EXPECT_FALSE(writer.AddFrame(large));
    EXPECT_FALSE(writer.AddFrame(right, {0, 10})) << "a frame is shown for a while";
    EXPECT_FALSE(writer.AddFrame(right, {1, 0}));
    // Refused frames must leave no trace, and neither they nor the empty Finish may stop the
    // writer from taking a good frame next.
    EXPECT_EQ(writer.FrameCount(), 0);
    EXPECT_TRUE(writer.AddFrame(right));
    EXPECT_EQ(writer.FrameCount(), 1);
    auto film = writer.Finish();
    ASSERT_TRUE(film);
    // Playing the film also checks the chunk order and CRCs of a file with a single frame.
    EXPECT_EQ(Play(*film, 4, 3).frames.size(), 1u);
}

} // namespace
