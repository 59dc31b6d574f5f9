#pragma once

#include "platform/core/Math.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class Texture;

// How long a frame of an animated PNG shows: numerator / denominator
// seconds. Players that turn a film into frames of one rate (ffmpeg, and
// ImageMagick through it) count exactly the frames written when all share
// one delay.
struct AnimatedPngDelay {
    uint16_t numerator = 1;
    uint16_t denominator = 15;
};

// An animated PNG (APNG) made one whole frame at a time. Each frame after
// the first keeps only the rectangle that changed since the one before and
// is laid over it, so a film in which a little changes at a time stays
// small. The frames are encoded by the fast PNG path on every core, all four
// channels, and the file plays in browsers and most photo viewers; a viewer
// that knows only PNG shows the first frame.
class AnimatedPngWriter {
public:
    // The most frames a writer takes; a film is never longer.
    static constexpr int kMaxFrames = 4096;
    using Delay = AnimatedPngDelay;

    // A film of width x height pixels (1 to kMaxPngDimension a side).
    AnimatedPngWriter(int width, int height);
    ~AnimatedPngWriter();
    AnimatedPngWriter(const AnimatedPngWriter&) = delete;
    AnimatedPngWriter& operator=(const AnimatedPngWriter&) = delete;

    // Adds a frame of width x height pixels, row 0 at the bottom as in a
    // texture. False (logged) for a frame of the wrong size, a delay of no
    // time or one frame too many; the film is then as it was.
    [[nodiscard]] bool AddFrame(std::span<const Color32> pixels, Delay delay = {});

    [[nodiscard]] int FrameCount() const { return static_cast<int>(m_frames.size()); }
    [[nodiscard]] int Width() const { return m_width; }
    [[nodiscard]] int Height() const { return m_height; }

    // The file, played `plays` times (0: for ever). std::nullopt (logged)
    // without frames, or when a frame cannot be encoded.
    [[nodiscard]] std::optional<std::vector<uint8_t>> Finish(int plays = 0) const;

private:
    struct Frame {
        std::unique_ptr<Texture> part; // the changed rectangle
        int left = 0;                  // of the rectangle, from the film's left edge
        int top = 0;                   // of the rectangle, from the film's top edge
        Delay delay;
    };

    int m_width;
    int m_height;
    std::vector<Frame> m_frames;
    std::vector<Color32> m_previous;
};
