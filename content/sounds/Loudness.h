#pragma once

#include <span>

// How loud a sound is heard, in decibels relative to a full-scale sine's
// mean square: the loudest 400 ms of the sound (stepped every 10 ms), weighted
// as the ear hears (low rumble counts less, presence more), the way broadcast
// loudness meters do. Sounds shorter than a window are measured over their
// whole length. Silence gives -120.
float MomentaryLoudness(std::span<const float> samples, int frequency);

// The largest absolute sample value, in decibels of full scale; -120 for silence.
float PeakDecibels(std::span<const float> samples);
