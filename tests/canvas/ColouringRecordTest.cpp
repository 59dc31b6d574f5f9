/*
 * Checks that a colouring record survives being written to bytes and read back, whole, cut short
 * or damaged, and that its running size and layer hash can be relied on. Small builders make fills
 * and finger-like strokes, and Sample joins them behind a snapshot into one six-step record. The
 * tests encode that record, decode the bytes, and compare steps, sizes and hash with the original.
 * Random is seeded with fixed numbers, so each call of Sample gives the same steps and a failure
 * repeats on the next run.
 */
#include "canvas/ColouringRecord.h"

#include "platform/core/Random.h"

#include <gtest/gtest.h>

namespace {

using Step = ColouringRecord::Step;
using Kind = ColouringRecord::StepKind;

// The sides differ so that a swap of width and height shows up. Stroke's number limits are written
// for this size, so a smaller canvas needs them lowered too.
constexpr int kW = 300, kH = 200;

ColouringRecord::Paint Bucket(Color colour)
{
    ColouringRecord::Paint paint;
    paint.tool = Mode::FloodFill;
    paint.colour = colour;
    return paint;
}

Step Fill(float x, float y, Color colour)
{
    Step step;
    step.kind = Kind::Fill;
    step.paint = Bucket(colour);
    step.points = {{x, y, false}};
    return step;
}

// A stroke like a finger's: small moves, a pause off the canvas, a jump.
Step Stroke(Random& random, int points, ColouringRecord::Paint paint)
{
    // The third value of a point is false where a line starts afresh and true where it carries on
    // from the point before. The start is added twice, first as a beginning and then as a joined
    // point, so a stroke asked for 80 points holds 82.
    Step step;
    step.kind = Kind::Stroke;
    step.paint = paint;
    float x = random.Range(20.0f, 280.0f), y = random.Range(20.0f, 180.0f);
    step.points.push_back({x, y, false});
    step.points.push_back({x, y, true});
    for (int i = 0; i < points; ++i) {
        // The clamp keeps points just under 300 and 200, because a point on the canvas must be
        // less than its width and height, not equal to them.
        x = std::clamp(x + random.Range(-4.0f, 4.0f), 0.0f, 299.9f);
        y = std::clamp(y + random.Range(-4.0f, 4.0f), 0.0f, 199.9f);
        // Halfway through, the finger lands somewhere unrelated and its point is not joined. With
        // 80 points that is i == 40, the 43rd point of the step.
        const bool comesBack = i == points / 2;
        if (comesBack) {
            x = random.Range(0.0f, 299.0f);
            y = random.Range(0.0f, 199.0f);
        }
        step.points.push_back({x, y, !comesBack});
    }
    return step;
}

ColouringRecord::Paint Glitter()
{
    ColouringRecord::Paint paint;
    paint.kind = DrawMode::Glitter;
    paint.usePattern = true;
    paint.softEdge = false;
    paint.patternSet = ColouringRecord::PatternSet::Glitter;
    paint.patternIndex = 3;
    paint.colour = {1, 1, 1, 1};
    paint.size = 15;
    return paint;
}

// A colouring of every kind of step, the same paint twice in a row too.
ColouringRecord Sample()
{
    Random random(11);
    ColouringRecord record(kW, kH);
    // The bytes are not real PNG data, so the record has to carry them as they are, without
    // decoding a picture.
    auto snapshot = std::make_shared<ColouringRecord::Snapshot>();
    snapshot->colourPng = {1, 2, 3, 4, 5};
    snapshot->starPng = {9, 8};
    Step base;
    base.kind = Kind::Snapshot;
    base.snapshot = snapshot;
    record.Append(base);
    record.Append(Fill(10.5f, 20.25f, {0.2f, 0.4f, 0.6f, 1}));
    // The same colour as the fill before it, at the far right edge of the canvas: this covers both
    // a shared paint and a coordinate just below the width.
    record.Append(Fill(299.99f, 0, {0.2f, 0.4f, 0.6f, 1}));
    record.Append(Stroke(random, 80, ColouringRecord::Paint {}));
    record.Append(Stroke(random, 30, Glitter()));
    record.Append(Stroke(random, 30, Glitter()));
    // Each byte of this value is different, so a lost or misplaced byte changes the hash read
    // back.
    record.SetEndHash(0x0123456789abcdefull);
    return record;
}

TEST(ColouringRecordTest, WhatIsEncodedDecodesToTheSameSteps)
{
    const ColouringRecord record = Sample();
    const std::vector<uint8_t> bytes = record.Encode();
    EXPECT_GE(record.EncodedSize(), bytes.size()) << "the size kept is never less than the size written";
    ColouringRecord::Decoded decoded = ColouringRecord::Decode(bytes);
    EXPECT_TRUE(decoded.intact);
    EXPECT_EQ(decoded.record.Width(), kW);
    EXPECT_EQ(decoded.record.Height(), kH);
    EXPECT_EQ(decoded.record.EndHash(), record.EndHash());
    EXPECT_EQ(decoded.record.Steps(), record.Steps());
    // Encoding the decoded record must give identical bytes, which also catches a difference that
    // comparing the steps would miss.
    EXPECT_EQ(decoded.record.Encode(), bytes);
}

TEST(ColouringRecordTest, AStrokeTakesAFewBytesAPoint)
{
    Random random(3);
    ColouringRecord record(kW, kH);
    record.Append(Stroke(random, 1000, ColouringRecord::Paint {}));
    // The stroke holds 1002 points, which as two plain floats each would take 8016 bytes, so the
    // limit of 7000 fails if coordinates are stored uncompressed.
    const size_t bytes = record.Encode().size();
    // A finger moves a few pixels a frame; a float's bits change by up to
    // 2^18 for that at these sizes, three varint bytes a coordinate, where
    // two floats would take eight.
    EXPECT_LT(bytes, 1000u * 7) << bytes << " bytes for 1000 points";
}

TEST(ColouringRecordTest, ACutRecordKeepsTheStepsBeforeTheCut)
{
    const ColouringRecord record = Sample();
    const std::vector<uint8_t> bytes = record.Encode();
    size_t stepsSeen = 0;
    // The cut stops one byte short of the full length, so the whole record is not tried here. Even
    // that last cut must lose the final step, which means nothing may be written after the last
    // step's own bytes.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        ColouringRecord::Decoded decoded = ColouringRecord::Decode(std::span(bytes).first(cut));
        const auto& steps = decoded.record.Steps();
        ASSERT_LE(steps.size(), record.Steps().size());
        for (size_t i = 0; i < steps.size(); ++i)
            ASSERT_EQ(steps[i], record.Steps()[i]) << "cut at " << cut << ", step " << i;
        ASSERT_GE(steps.size(), stepsSeen) << "a longer part never reads fewer steps";
        stepsSeen = steps.size();
        if (cut < 4) {
            EXPECT_FALSE(decoded.intact) << "too short to be a record";
        }
    }
    EXPECT_EQ(stepsSeen + 1, record.Steps().size()) << "only the last, cut, step is lost";
}

TEST(ColouringRecordTest, DamageAndGarbageReadAsTheStepsBeforeThem)
{
    const ColouringRecord record = Sample();
    std::vector<uint8_t> bytes = record.Encode();
    Random random(17);
    for (int i = 0; i < 2000; ++i) {
        std::vector<uint8_t> damaged = bytes;
        // Range leaves out its upper bound, so one to three bytes are hit. The value mixed in is
        // at least 1 and changes the byte, but two equal hits on one place cancel out, so the test
        // does not demand that the result is reported as damaged.
        const int flips = random.Range(1, 4);
        for (int f = 0; f < flips; ++f)
            damaged[static_cast<size_t>(random.Range(0, static_cast<int>(damaged.size())))] ^= static_cast<uint8_t>(random.Range(1, 256));
        ColouringRecord::Decoded decoded = ColouringRecord::Decode(damaged);
        // Points are held against the decoded size rather than kW and kH, since the damage may
        // have changed the size as well. A NaN coordinate fails too, because every comparison with
        // it is false.
        for (const Step& step : decoded.record.Steps())
            for (const ColouringRecord::Point& p : step.points)
                ASSERT_TRUE(p.x >= 0 && p.y >= 0 && p.x < decoded.record.Width() && p.y < decoded.record.Height())
                    << "every point read lies on the canvas";
    }
    // Lengths run from 0 to 199, so an empty input may come up and must not count as intact
    // either.
    for (int i = 0; i < 2000; ++i) {
        std::vector<uint8_t> garbage(static_cast<size_t>(random.Range(0, 200)));
        for (uint8_t& b : garbage)
            b = static_cast<uint8_t>(random.Range(0, 256));
        EXPECT_FALSE(ColouringRecord::Decode(garbage).intact);
    }
}

TEST(ColouringRecordTest, TheKeptSizeFollowsEveryChange)
{
    ColouringRecord record = Sample();
    // The record is captured by reference, so each call measures it as the latest change left it.
    // With six steps the kept size may exceed the written one by at most 6 * 40 + 32 = 272 bytes,
    // and with none by 32.
    auto expectBound = [&record](const char* after) {
        SCOPED_TRACE(after);
        const size_t written = record.Encode().size();
        EXPECT_GE(record.EncodedSize(), written);
        // Only the paint a step shares with the one before it is saved.
        EXPECT_LE(record.EncodedSize(), written + 40 * record.Steps().size() + 32);
    };
    expectBound("appending");
    record.PopLast();
    expectBound("an undo");
    std::vector<Step> cleared = record.TakeSteps();
    EXPECT_TRUE(record.IsEmpty());
    expectBound("a clear");
    record.Restore(std::move(cleared));
    EXPECT_EQ(record.Steps().size(), Sample().Steps().size() - 1);
    expectBound("a clear's undo");
    auto snapshot = std::make_shared<ColouringRecord::Snapshot>();
    snapshot->colourPng.assign(100, 7);
    // Five steps are left after the undo. The oldest three give way to one snapshot, leaving 5 - 3
    // + 1 = 3, and its 100 bytes make the size change noticeable.
    record.MergeOldest(3, snapshot);
    EXPECT_EQ(record.Steps().front().kind, Kind::Snapshot);
    EXPECT_EQ(record.Steps().size(), Sample().Steps().size() - 1 - 3 + 1);
    expectBound("a merge");
}

TEST(ColouringRecordTest, TheHashOfTheLayersSeesEveryPixel)
{
    // An odd count leaves a pixel over after any even-sized block: 36 is the last index and stands
    // alone after nine groups of four. A hash that skipped such a remainder would fail there.
    std::vector<Color32> colour(37, Color32 {10, 20, 30, 255}), star(37, Color32 {255, 255, 255, 0});
    const uint64_t hash = ColouringRecord::HashLayers(colour, star);
    for (size_t i : {size_t {0}, size_t {17}, size_t {36}}) {
        // A fresh copy each time keeps the difference to one pixel, and here to a single bit:
        // green goes from 20 to 21.
        std::vector<Color32> changed = colour;
        changed[i].g ^= 1;
        EXPECT_NE(ColouringRecord::HashLayers(changed, star), hash) << "colour pixel " << i;
        std::vector<Color32> glitter = star;
        glitter[i].a = 255;
        EXPECT_NE(ColouringRecord::HashLayers(colour, glitter), hash) << "star pixel " << i;
    }
    EXPECT_EQ(ColouringRecord::HashLayers(colour, star), hash);
}

} // namespace
