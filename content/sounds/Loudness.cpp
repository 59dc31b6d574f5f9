#include "content/sounds/Loudness.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
constexpr double kPi = 3.141592653589793;
constexpr float kSilence = -120;

// One second-order section, direct form I.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double Step(double x)
    {
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The two stages of the ear weighting: a shelf lifting presence by about
// 4 dB, then a high-pass that leaves out the rumble below about 40 Hz.
Biquad PresenceShelf(double rate)
{
    const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
    const double k = std::tan(kPi * f0 / rate);
    const double vh = std::pow(10.0, gainDb / 20.0), vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    return {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
        2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

Biquad RumbleCut(double rate)
{
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(kPi * f0 / rate);
    const double a0 = 1.0 + k / q + k * k;
    return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}
}

float MomentaryLoudness(std::span<const float> samples, int frequency)
{
    if (samples.empty() || frequency <= 0)
        return kSilence;
    Biquad shelf = PresenceShelf(frequency), cut = RumbleCut(frequency);
    std::vector<double> squares(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        double y = cut.Step(shelf.Step(static_cast<double>(samples[i])));
        squares[i] = y * y;
    }
    // Running sums give every window's mean square in one pass.
    std::vector<double> sums(samples.size() + 1, 0.0);
    for (size_t i = 0; i < squares.size(); ++i)
        sums[i + 1] = sums[i] + squares[i];
    const size_t window = std::min(samples.size(), static_cast<size_t>(frequency * 2 / 5));
    const size_t hop = std::max<size_t>(1, static_cast<size_t>(frequency / 100));
    double loudest = 0;
    for (size_t start = 0; start + window <= samples.size(); start += hop)
        loudest = std::max(loudest, (sums[start + window] - sums[start]) / static_cast<double>(window));
    // A full-scale sine has a mean square of one half.
    return loudest > 0 ? static_cast<float>(10.0 * std::log10(loudest * 2.0)) : kSilence;
}

float PeakDecibels(std::span<const float> samples)
{
    float peak = 0;
    for (float v : samples)
        peak = std::max(peak, std::fabs(v));
    return peak > 0 ? 20.0f * std::log10(peak) : kSilence;
}
