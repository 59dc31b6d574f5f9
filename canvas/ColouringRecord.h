#pragma once

#include "canvas/PaintModes.h"
#include "platform/core/Math.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// How a picture was coloured, step by step, so that it can be watched
// again: every fill (where, with what paint) and every stroke (its paint and
// the path of the finger) in the order they were kept, from the bare line
// art. When the record grows too long its oldest steps are merged into a
// snapshot, a picture of the canvas at that moment, which the replay shows
// at once; a snapshot also stands for colouring that was never recorded.
//
// Positions are kept exactly as the canvas painted them, so that a replay
// paints exactly what the finger did. A stored record is compact all the
// same: a stroke's path is kept as varint deltas of the positions' bits
// (two or three bytes a coordinate for the few pixels a finger moves in a
// frame), a step's paint only when it changed.
class ColouringRecord {
public:
    // Which swatch picture a glitter or pattern paint used: a strip of the
    // palette and the picture's place in it.
    enum class PatternSet : uint8_t { None = 0, Glitter = 1, Pattern = 2 };

    // What a step paints with: the canvas's tool and paint settings and the
    // brush material's swatch properties at the press.
    struct Paint {
        Mode tool = Mode::Brush;
        ::DrawMode kind = ::DrawMode::Default;
        bool animationGlitter = false;
        bool softEdge = true;   // "_isBrush"
        bool usePattern = false; // "_UsePattern"
        PatternSet patternSet = PatternSet::None;
        uint32_t patternIndex = 0;
        Color colour {1, 0, 0, 1};
        float size = 24;     // stroke radius, canvas pixels
        float hardness = 10; // edge hardness of the brush
        bool operator==(const Paint&) const = default;
    };

    // A point of a step, in canvas pixels. In a stroke, a point that
    // paints is reached by a segment from the point before it (and gets a
    // star disc); one that does not is where the finger came back onto the
    // canvas, or where the view moved it, and is only moved to.
    struct Point {
        float x = 0;
        float y = 0;
        bool paints = false;
        bool operator==(const Point&) const = default;
    };

    // The whole canvas at one moment, as PNG files (all four channels); the
    // replay stretches them to its canvas if they were shrunk to fit.
    struct Snapshot {
        std::vector<uint8_t> colourPng;
        std::vector<uint8_t> starPng;
        bool operator==(const Snapshot&) const = default;
    };

    enum class StepKind : uint8_t { Fill = 1, Stroke = 2, Snapshot = 3 };

    struct Step {
        StepKind kind = StepKind::Stroke;
        Paint paint;
        // Fill: the pressed point. Stroke: the pressed point (it fixes the
        // region the stroke stays in), then the finger's path.
        std::vector<Point> points;
        std::shared_ptr<const Snapshot> snapshot;
        bool operator==(const Step& other) const;
    };

    // What Decode made of some bytes: the steps it could read and whether
    // that was all of them.
    struct Decoded;

    ColouringRecord() = default;
    ColouringRecord(int width, int height) : m_width(width), m_height(height) {}

    [[nodiscard]] int Width() const { return m_width; }
    [[nodiscard]] int Height() const { return m_height; }
    [[nodiscard]] const std::vector<Step>& Steps() const { return m_steps; }
    [[nodiscard]] bool IsEmpty() const { return m_steps.empty(); }

    void Append(Step step);
    void PopLast();
    // Takes all the steps out, leaving the record empty (a clear); Restore
    // puts them back (its undo).
    [[nodiscard]] std::vector<Step> TakeSteps();
    void Restore(std::vector<Step> steps);
    // Replaces the first `count` steps by one snapshot step.
    void MergeOldest(size_t count, std::shared_ptr<const Snapshot> snapshot);

    // Of the layers at the end of the record, set when it is stored; a
    // reader compares it with the picture it opens to know whether the
    // record leads to it.
    [[nodiscard]] uint64_t EndHash() const { return m_endHash; }
    void SetEndHash(uint64_t hash) { m_endHash = hash; }
    static uint64_t HashLayers(std::span<const Color32> colour, std::span<const Color32> star);

    // At least the size Encode gives (it writes a paint only when it
    // changed), kept up to date as steps come and go.
    [[nodiscard]] size_t EncodedSize() const;
    [[nodiscard]] std::vector<uint8_t> Encode() const;
    // Reads what Encode wrote. Reading stops at the first step that is
    // damaged, cut short or out of the canvas; the steps before it are kept.
    [[nodiscard]] static Decoded Decode(std::span<const uint8_t> bytes);

    static Point ToPoint(Vector2 position, bool paints) { return {position.x, position.y, paints}; }
    static Vector2 ToPosition(Point point) { return {point.x, point.y}; }

private:
    int m_width = 0;
    int m_height = 0;
    uint64_t m_endHash = 0;
    std::vector<Step> m_steps;
    // Encoded sizes of the steps, each with its paint written out.
    std::vector<size_t> m_stepSizes;
    size_t m_stepBytes = 0;
};

struct ColouringRecord::Decoded {
    ColouringRecord record;
    // False when the bytes were not a record at all, or reading stopped
    // before their end.
    bool intact = false;
};
