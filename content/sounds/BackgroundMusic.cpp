#include "content/sounds/BackgroundMusic.h"

#include "content/sounds/Synth.h"
#include "platform/audio/AudioClip.h"
#include "sound/SoundManager.h"

#include <cmath>

namespace {
// 80 beats a minute, eight bars of four: 24 seconds that loop.
constexpr float kBeat = 0.75f;
constexpr int kBeatsPerBar = 4;
constexpr int kBars = 8;
constexpr float kLength = kBeat * kBeatsPerBar * kBars;
// Heard well under the effects (about -18 dB), so a tap's sound always
// stands out of the tune.
constexpr float kMusicLoudness = -31;

float Pitch(int midi) { return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f); }

struct MelodyNote {
    int midi; // 0 for a rest
    float beats;
};

// A lullaby-like tune in C major, mostly on the pentatonic notes; the last
// bar rests on C so that the loop comes home before it starts again.
constexpr MelodyNote kMelody[] = {
    {67, 1}, {72, 1}, {76, 1}, {79, 1},         // C
    {81, 1.5f}, {79, 0.5f}, {76, 2},            // Am
    {77, 1}, {76, 1}, {74, 1}, {72, 1},         // F
    {74, 2}, {67, 1}, {71, 1},                  // G
    {76, 1}, {79, 1}, {84, 1.5f}, {83, 0.5f},   // C
    {81, 1}, {76, 1}, {72, 2},                  // Am
    {74, 1}, {77, 1}, {71, 1}, {74, 1},         // Dm G
    {72, 3}, {0, 1},                            // C
};

// Chords, half a bar each, as three notes from the middle of the keyboard.
struct Chord {
    int notes[3];
};
constexpr Chord kC {{60, 64, 67}};
constexpr Chord kAm {{57, 60, 64}};
constexpr Chord kF {{53, 57, 60}};
constexpr Chord kG {{55, 59, 62}};
constexpr Chord kDm {{50, 53, 57}};
constexpr Chord kChords[kBars * 2] = {kC, kC, kAm, kAm, kF, kF, kG, kG, kC, kC, kAm, kAm, kDm, kG, kC, kC};
}

std::shared_ptr<AudioClip> MakeBackgroundMusic()
{
    Synth s(kLength, 61, Synth::Ending::Loop);

    // The tune: a soft struck note, like a music box through felt.
    float at = 0;
    for (const MelodyNote& note : kMelody) {
        float length = note.beats * kBeat;
        if (note.midi != 0) {
            s.Add(Synth::Tone {.start = at, .duration = length + 0.6f, .from = Pitch(note.midi), .amplitude = 0.32f,
                .shape = {.attack = 0.01f, .decay = 0.55f, .release = 0.3f}, .second = 0.25f, .third = 0.05f});
        }
        at += length;
    }

    // Soft chords that swell in and out, and a round bass on beats one and three.
    const float half = kBeat * 2;
    for (int i = 0; i < kBars * 2; ++i) {
        float start = half * static_cast<float>(i);
        for (int midi : kChords[i].notes) {
            s.Add(Synth::Tone {.start = start, .duration = half + 0.25f, .from = Pitch(midi), .amplitude = 0.07f,
                .shape = {.attack = 0.25f, .release = 0.45f}, .third = 0.12f});
        }
        s.Add(Synth::Tone {.start = start, .duration = half, .from = Pitch(kChords[i].notes[0] - 12), .amplitude = 0.2f,
            .shape = {.attack = 0.02f, .decay = 0.5f, .release = 0.25f}, .second = 0.1f});
    }

    s.MatchLoudness(kMusicLoudness, SoundManager::kMusicVolume);
    return s.ToClip("meadow lullaby");
}
