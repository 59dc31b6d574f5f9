/*
 * Builds a sound by summing layers of tones and filtered noise into one mono buffer, then scales
 * it and hands it out as a clip. The constructor fixes the length; Tone and Noise layers are then
 * added sample by sample at the places At gives them, each shaped by its own Contour, and Crackle
 * is a scatter of short Noise layers. MatchLoudness measures what is in the buffer at that moment,
 * so it belongs after the last layer and before ToClip. Noise and Crackle draw from the one random
 * generator, so reordering, adding or shortening such a layer changes the noise of those after it.
 */
#include "content/sounds/Synth.h"

#include "content/sounds/Loudness.h"
#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {
constexpr double kTwoPi = 6.283185307179586;
constexpr double kRate = Synth::kFrequency;

// A sine table with linear interpolation: plenty for these sounds, and much
// cheaper than std::sin per sample, which keeps start-up synthesis quick.
constexpr size_t kTableSize = 4096;
const std::array<float, kTableSize + 1>& SineTable()
{
    // Filled on first use; the language makes this initialisation thread-safe, which matters
    // because clips may be made on a thread of their own. The extra last entry lets Sine read
    // table[i + 1] without wrapping.
    static const auto table = [] {
        std::array<float, kTableSize + 1> t {};
        for (size_t i = 0; i <= kTableSize; ++i)
            t[i] = static_cast<float>(std::sin(kTwoPi * static_cast<double>(i) / kTableSize));
        return t;
    }();
    return table;
}

// sin(2 pi * phase), phase in cycles.
float Sine(double phase)
{
    const auto& table = SineTable();
    // Keeps the fraction of a cycle: phase 2.25 gives 0.25 * 4096 = 1024, the table's crest. The
    // cast truncates towards zero, so the phase must not be negative, or the index would be too.
    double at = (phase - static_cast<double>(static_cast<int64_t>(phase))) * kTableSize;
    size_t i = std::min(static_cast<size_t>(at), kTableSize - 1);
    float frac = static_cast<float>(at - static_cast<double>(i));
    return table[i] + (table[i + 1] - table[i]) * frac;
}

size_t ToFrames(float seconds) { return seconds > 0 ? static_cast<size_t>(std::lround(static_cast<double>(seconds) * kRate)) : 0; }

float LowPassCoefficient(double cutoff) { return static_cast<float>(1.0 - std::exp(-kTwoPi * cutoff / kRate)); }

// The envelope of one layer, stepped frame by frame: a linear rise, an
// exponential fall, a linear fade at the end.
class Contour {
public:
    // A decay of 0 gives a step of 1: the layer holds its level and never counts as faded.
    // Otherwise the level falls by a factor e every decay seconds and passes the 1e-4 limit after
    // about 9.2 of them.
    Contour(const Synth::Shape& shape, size_t frames)
        : m_frames(frames)
        , m_attack(ToFrames(shape.attack))
        , m_release(ToFrames(shape.release))
        , m_decayStep(shape.decay > 0 ? static_cast<float>(std::exp(-1.0 / (static_cast<double>(shape.decay) * kRate))) : 1.0f)
    {
    }
    // The gain at frame i; call once per frame, in order.
    float Next(size_t i)
    {
        float gain = m_decay;
        // An attack of 0 skips this branch, and so the division by zero.
        if (i < m_attack)
            gain *= static_cast<float>(i) / static_cast<float>(m_attack);
        // Needs i < m_frames, since the subtraction is unsigned. The last frame still has a gain
        // of 1 / m_release, and a release longer than the layer already lowers its first frame.
        size_t left = m_frames - i;
        if (left < m_release)
            gain *= static_cast<float>(left) / static_cast<float>(m_release);
        m_decay *= m_decayStep;
        return gain;
    }
    // The exponential part alone, which overtones apply once more.
    float Decay() const { return m_decay; }
    // Past hearing: the rest of the layer would add nothing.
    bool Faded() const { return m_decay < 1e-4f; }

private:
    size_t m_frames;
    size_t m_attack;
    size_t m_release;
    float m_decayStep;
    float m_decay = 1;
};

// sin(2 pi n step) for n = 0, 1, 2, ... by rotating a phasor.
class Rotor {
public:
    explicit Rotor(double step) : m_cos(std::cos(kTwoPi * step)), m_sin(std::sin(kTwoPi * step)) {}
    float Next()
    {
        // Taken before the turn, so that the first call gives sin 0 = 0. The turn is the
        // angle-addition formula; y is held aside because the new m_x still needs the old m_y.
        float value = static_cast<float>(m_y);
        double y = m_y * m_cos + m_x * m_sin;
        m_x = m_x * m_cos - m_y * m_sin;
        m_y = y;
        return value;
    }

private:
    double m_cos;
    double m_sin;
    double m_x = 1;
    double m_y = 0;
};
}

// At least one sample is kept even for a length of zero, so that the modulo in At never divides by
// zero.
Synth::Synth(float seconds, uint64_t seed, Ending ending)
    : m_samples(std::max<size_t>(ToFrames(seconds), 1), 0.0f)
    , m_random(seed)
    , m_ending(ending)
{
}

float* Synth::At(size_t first, size_t offset)
{
    size_t index = first + offset;
    if (index < m_samples.size())
        return &m_samples[index];
    // Layers are written front to back, so callers stop at the first null. In a loop the tail
    // wraps instead and is added to the beginning, which lets a note ring across the seam.
    if (m_ending == Ending::Stop)
        return nullptr;
    return &m_samples[index % m_samples.size()];
}

void Synth::Add(const Tone& tone)
{
    if (tone.from <= 0 || tone.duration <= 0)
        return;
    const size_t first = ToFrames(tone.start);
    const size_t frames = ToFrames(tone.duration);
    if (frames == 0)
        return;
    // The factor per frame that reaches the target after all frames. Equal times give equal
    // ratios: a glide from 100 to 400 Hz passes 200 Hz halfway.
    const double glide = tone.to > 0 ? std::pow(static_cast<double>(tone.to / tone.from), 1.0 / static_cast<double>(frames)) : 1.0;
    // Phase advance of one frame at the given pitch, in cycles.
    auto advance = [&](double pitch, double& vibratoPhase) {
        double wobble = 1.0;
        if (tone.vibratoDepth != 0) {
            wobble += static_cast<double>(tone.vibratoDepth) * static_cast<double>(Sine(vibratoPhase));
            vibratoPhase += static_cast<double>(tone.vibratoRate) / kRate;
        }
        return pitch * wobble / kRate;
    };
    double bend = 1.0;
    // A dry run of the same pitch and vibrato steps as the sounding loop counts the cycles, and
    // bend stretches them to the nearest whole number, at least one: 100.4 cycles become 100 with
    // a bend of about 0.996. Both loops must step alike for this to hold. The second and third
    // overtones then end on whole cycles too; the bell, at 2.76 times the pitch, generally does
    // not.
    if (tone.wholeCycles) {
        double cycles = 0;
        double pitch = static_cast<double>(tone.from);
        double vibratoPhase = 0;
        for (size_t i = 0; i < frames; ++i, pitch *= glide)
            cycles += advance(pitch, vibratoPhase);
        if (cycles > 0)
            bend = std::max(1.0, std::round(cycles)) / cycles;
    }

    Contour contour(tone.shape, frames);
    if (glide == 1.0 && tone.vibratoDepth == 0) {
        // A steady pitch, the bulk of the music: rotating phasors instead of
        // table look-ups.
        double step = static_cast<double>(tone.from) * bend / kRate;
        Rotor fundamental(step), second(2 * step), third(3 * step), bell(2.76 * step);
        for (size_t i = 0; i < frames && !contour.Faded(); ++i) {
            float* out = At(first, i);
            if (!out)
                break;
            // Read before Next, which moves the decay on. The overtones get this factor on top of
            // the contour's gain, so they die away twice as fast as the fundamental and the note
            // mellows.
            float overtoneGain = contour.Decay();
            float value = fundamental.Next();
            if (tone.second != 0)
                value += tone.second * overtoneGain * second.Next();
            if (tone.third != 0)
                value += tone.third * overtoneGain * third.Next();
            if (tone.bell != 0)
                value += tone.bell * overtoneGain * bell.Next();
            *out += tone.amplitude * contour.Next(i) * value;
        }
        return;
    }

    double pitch = static_cast<double>(tone.from);
    double phase = 0;
    double bellPhase = 0;
    double vibratoPhase = 0;
    for (size_t i = 0; i < frames && !contour.Faded(); ++i) {
        float* out = At(first, i);
        if (!out)
            break;
        float overtoneGain = contour.Decay();
        float value = Sine(phase);
        if (tone.second != 0)
            value += tone.second * overtoneGain * Sine(2 * phase);
        if (tone.third != 0)
            value += tone.third * overtoneGain * Sine(3 * phase);
        if (tone.bell != 0)
            value += tone.bell * overtoneGain * Sine(bellPhase);
        *out += tone.amplitude * contour.Next(i) * value;
        // Advanced after the sample is taken, so the layer starts at phase 0. Summing steps,
        // rather than multiplying time by pitch, keeps the wave continuous while the pitch moves.
        double step = advance(pitch, vibratoPhase) * bend;
        phase += step;
        bellPhase += 2.76 * step;
        pitch *= glide;
    }
}

void Synth::Add(const Noise& noise)
{
    if (noise.duration <= 0)
        return;
    const size_t first = ToFrames(noise.start);
    const size_t frames = ToFrames(noise.duration);
    if (frames == 0)
        return;
    const bool lowPass = noise.lowFrom > 0;
    const double sweep = lowPass && noise.lowTo > 0
        ? std::pow(static_cast<double>(noise.lowTo / noise.lowFrom), 1.0 / static_cast<double>(frames))
        : 1.0;
    const float highCoefficient = noise.high > 0 ? LowPassCoefficient(static_cast<double>(noise.high)) : 0.0f;
    double cutoff = static_cast<double>(noise.lowFrom);
    float low = 0;
    float below = 0;
    Contour contour(noise.shape, frames);
    for (size_t i = 0; i < frames && !contour.Faded(); ++i) {
        float* out = At(first, i);
        if (!out)
            break;
        double t = static_cast<double>(i) / kRate;
        float gain = contour.Next(i);
        float value = m_random.Value() * 2 - 1;
        if (lowPass) {
            // A one-pole low-pass whose coefficient is worked out anew each frame because the
            // cutoff sweeps; the cap keeps it below half the sample rate.
            low += LowPassCoefficient(std::min(cutoff, kRate * 0.45)) * (value - low);
            value = low;
            cutoff *= sweep;
        }
        if (noise.high > 0) {
            // The high-pass follows the slow part of the signal and subtracts it. It runs after
            // the low-pass, so the two together leave a band.
            below += highCoefficient * (value - below);
            value -= below;
        }
        // Swings the gain between 1 - wobbleDepth and 1: a depth of 0.7 starts at 0.65 and dips to
        // 0.3. Time counts from the layer's start, not the clip's.
        if (noise.wobbleDepth != 0)
            gain *= 1 - noise.wobbleDepth * 0.5f * (1 + Sine(static_cast<double>(noise.wobbleRate) * t));
        *out += noise.amplitude * gain * value;
    }
}

void Synth::Crackle(float start, float duration, int count, float amplitude, float crowding, float high)
{
    for (int i = 0; i < count; ++i) {
        // A crowding above 1 gathers the crackles near the start: a draw of 0.25 with crowding 1.5
        // lands at 0.125 of the duration.
        float at = start + duration * std::pow(m_random.Value(), crowding);
        float length = m_random.Range(0.002f, 0.008f);
        Add(Noise {
            .start = at,
            .duration = length,
            .amplitude = amplitude * m_random.Range(0.3f, 1.0f),
            .shape = {.attack = 0.0005f, .decay = length / 3, .release = 0.001f},
            .lowFrom = 9000,
            .high = high,
        });
    }
}

void Synth::MatchLoudness(float decibels, float playerVolume)
{
    // The player's volume counts as part of what is heard: at 0.5 it takes off about 6 dB, so the
    // samples are made that much louder to make up for it.
    float heard = MomentaryLoudness(m_samples, kFrequency) + 20.0f * std::log10(playerVolume);
    float loudest = 0;
    for (float v : m_samples)
        loudest = std::max(loudest, std::fabs(v));
    // Silence has no scale to find, and a volume of zero or less makes the logarithm above
    // unusable; the samples then stay as they are.
    if (loudest <= 0 || !(playerVolume > 0))
        return;
    // The smaller scale wins, so a sound with sharp peaks may end up quieter than asked rather
    // than pass the ceiling.
    float scale = std::min(std::pow(10.0f, (decibels - heard) / 20.0f), kPeakCeiling / loudest);
    for (float& v : m_samples)
        v *= scale;
}

std::shared_ptr<AudioClip> Synth::ToClip(std::string name) const
{
    auto clip = AudioClip::Create(std::move(name), static_cast<int>(m_samples.size()), 1, kFrequency);
    // Null comes back both when the clip can't be created and when it refuses the samples.
    if (clip && !clip->SetData(m_samples, 0))
        return nullptr;
    return clip;
}
