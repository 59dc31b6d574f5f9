#pragma once

#include "platform/core/Random.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class AudioClip;

// A mono buffer that the game's sound effects and music are drawn into,
// one layer at a time: tones (with glides, overtones, vibrato) and filtered
// noise, each with its own envelope. Every call adds into the buffer. Times
// are in seconds, frequencies in Hz. A looping buffer wraps whatever runs
// past its end back to the start, so its tail rings into its beginning and
// the loop has no seam.
class Synth {
public:
    static constexpr int kFrequency = 44100;
    enum class Ending { Stop, Loop };

    // `seed` makes the noise repeatable: the same calls give the same clip.
    Synth(float seconds, uint64_t seed, Ending ending = Ending::Stop);

    // The envelope of a layer: a linear rise over `attack`, then (when
    // `decay` > 0) an exponential fall with that time constant, and a
    // linear fade over the last `release` seconds of the layer.
    struct Shape {
        float attack = 0.005f;
        float decay = 0;
        float release = 0.01f;
    };
    struct Tone {
        float start = 0;
        float duration = 0.1f;
        float from = 440;
        // Glides exponentially from `from` to `to`; 0 holds the pitch.
        float to = 0;
        float amplitude = 0.5f;
        Shape shape;
        // Harmonics 2 and 3, relative to the fundamental; they fade twice as
        // fast, as a plucked or struck note's do.
        float second = 0;
        float third = 0;
        // An inharmonic partial at 2.76 times the pitch: a bell's shimmer.
        float bell = 0;
        float vibratoRate = 0;
        float vibratoDepth = 0; // fraction of the pitch
        // Bends the pitch a hair so the tone runs a whole number of cycles:
        // a tone that fills a looping buffer then meets its own start.
        bool wholeCycles = false;
    };
    struct Noise {
        float start = 0;
        float duration = 0.1f;
        float amplitude = 0.5f;
        Shape shape;
        // One-pole low-pass, swept exponentially from `lowFrom` to `lowTo`
        // (0 holds it); 0 for `lowFrom` leaves the noise unfiltered.
        float lowFrom = 0;
        float lowTo = 0;
        // One-pole high-pass; 0 for none.
        float high = 0;
        // Slow amplitude wobble, for gurgles and fizz.
        float wobbleRate = 0;
        float wobbleDepth = 0;
    };

    void Add(const Tone& tone);
    void Add(const Noise& noise);
    // `count` short clicks of filtered noise at random times inside the span,
    // crowded towards its start when `crowding` > 1.
    void Crackle(float start, float duration, int count, float amplitude, float crowding = 1, float high = 1500);
    // Scales the buffer so that, played at `playerVolume`, it is heard at
    // `decibels` of momentary loudness (see Loudness.h), as far as the
    // headroom allows: its peak stays at or below kPeakCeiling.
    void MatchLoudness(float decibels, float playerVolume = 1);
    static constexpr float kPeakCeiling = 0.95f;

    std::span<const float> Samples() const { return m_samples; }
    Random& random() { return m_random; }
    [[nodiscard]] std::shared_ptr<AudioClip> ToClip(std::string name) const;

private:
    // Index of the value `offset` past `first`; null when a stopping buffer ends.
    float* At(size_t first, size_t offset);

    std::vector<float> m_samples;
    Random m_random;
    Ending m_ending;
};
