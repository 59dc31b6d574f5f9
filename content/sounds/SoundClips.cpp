#include "content/sounds/SoundClips.h"

#include "content/sounds/BackgroundMusic.h"
#include "content/sounds/Synth.h"
#include "platform/audio/AudioClip.h"
#include "sound/SoundManager.h"

#include <cmath>
#include <string>

namespace {
using Clip = std::shared_ptr<AudioClip>;
using Tone = Synth::Tone;
using Noise = Synth::Noise;
using Shape = Synth::Shape;

// Every effect is heard at about this momentary loudness (dB), so that none
// jumps out of the others; the finish-drawing burst plays two clips at once,
// each a little quieter, so together they land there too.
constexpr float kEffectLoudness = -18;
constexpr float kFinishLoudness = kEffectLoudness - 3;

float Note(int midi) { return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f); }

// Short and bright, like a finger tap on glass.
Clip MakeClick()
{
    Synth s(0.05f, 11);
    s.Add(Tone {.duration = 0.05f, .from = 2200, .to = 1700, .amplitude = 0.6f, .shape = {.attack = 0.001f, .decay = 0.008f}});
    s.Add(Noise {.duration = 0.004f, .amplitude = 0.3f, .shape = {.attack = 0.0005f, .decay = 0.0015f, .release = 0.001f}, .high = 3000});
    s.MatchLoudness(kEffectLoudness);
    return s.ToClip("click");
}

// Air rushing past: noise whose brightness sweeps up, swelling then fading.
Clip MakeSwoosh()
{
    Synth s(0.36f, 12);
    s.Add(Noise {.duration = 0.36f, .amplitude = 0.8f, .shape = {.attack = 0.16f, .release = 0.2f}, .lowFrom = 500, .lowTo = 6000, .high = 300});
    s.MatchLoudness(kEffectLoudness);
    return s.ToClip("swoosh");
}

// Two clacks of a shutter a moment apart, the second with a small thunk.
Clip MakeShutter()
{
    Synth s(0.22f, 13);
    s.Add(Noise {.duration = 0.018f, .amplitude = 0.9f, .shape = {.attack = 0.0005f, .decay = 0.005f, .release = 0.003f}, .high = 2500});
    s.Add(Noise {.start = 0.09f, .duration = 0.03f, .amplitude = 0.8f, .shape = {.attack = 0.0005f, .decay = 0.008f, .release = 0.005f}, .lowFrom = 7000, .high = 1200});
    s.Add(Tone {.start = 0.09f, .duration = 0.05f, .from = 190, .to = 120, .amplitude = 0.5f, .shape = {.attack = 0.001f, .decay = 0.015f}});
    s.MatchLoudness(kEffectLoudness);
    return s.ToClip("camera shutter");
}

// A small glass chime on a fifth.
Clip MakeColourChime()
{
    Synth s(0.38f, 14);
    s.Add(Tone {.duration = 0.38f, .from = Note(88), .amplitude = 0.5f, .shape = {.attack = 0.002f, .decay = 0.1f, .release = 0.05f}, .bell = 0.3f});
    s.Add(Tone {.start = 0.03f, .duration = 0.35f, .from = Note(95), .amplitude = 0.3f, .shape = {.attack = 0.002f, .decay = 0.08f, .release = 0.05f}});
    s.MatchLoudness(kEffectLoudness, SoundManager::kSoftVolume);
    return s.ToClip("colour chime");
}

// Glittering notes running up a pentatonic scale.
Clip MakeSparkle()
{
    Synth s(0.75f, 15);
    const int scale[] = {84, 86, 88, 91, 93, 96, 98, 100};
    for (int i = 0; i < 8; ++i) {
        s.Add(Tone {.start = 0.045f * static_cast<float>(i), .duration = 0.3f, .from = Note(scale[i]), .amplitude = 0.35f,
            .shape = {.attack = 0.002f, .decay = 0.07f, .release = 0.05f}, .bell = 0.25f});
    }
    s.Crackle(0.0f, 0.6f, 25, 0.08f, 1.0f, 5000);
    s.MatchLoudness(kFinishLoudness, SoundManager::kSoftVolume);
    return s.ToClip("sparkle");
}

// "Ta-da": a rising arpeggio landing on a held, gently wavering top note.
Clip MakeTaDa()
{
    Synth s(0.95f, 16);
    const int arpeggio[] = {72, 76, 79};
    for (int i = 0; i < 3; ++i) {
        s.Add(Tone {.start = 0.08f * static_cast<float>(i), .duration = 0.3f, .from = Note(arpeggio[i]), .amplitude = 0.4f,
            .shape = {.attack = 0.003f, .decay = 0.12f, .release = 0.05f}, .second = 0.3f, .third = 0.1f});
    }
    s.Add(Tone {.start = 0.24f, .duration = 0.7f, .from = Note(84), .amplitude = 0.45f, .shape = {.attack = 0.01f, .decay = 0.35f, .release = 0.2f},
        .second = 0.25f, .third = 0.1f, .vibratoRate = 6, .vibratoDepth = 0.006f});
    s.Add(Tone {.start = 0.24f, .duration = 0.7f, .from = Note(76), .amplitude = 0.2f, .shape = {.attack = 0.01f, .decay = 0.35f, .release = 0.2f}});
    s.MatchLoudness(kFinishLoudness);
    return s.ToClip("ta-da");
}

// A shimmering glide upwards, like a magic wand.
Clip MakeWand()
{
    Synth s(0.65f, 17);
    s.Add(Tone {.duration = 0.6f, .from = 600, .to = 1800, .amplitude = 0.4f, .shape = {.attack = 0.02f, .decay = 0.3f, .release = 0.15f},
        .second = 0.2f, .vibratoRate = 14, .vibratoDepth = 0.01f});
    s.Crackle(0.1f, 0.5f, 20, 0.07f, 1.0f, 6000);
    s.MatchLoudness(kFinishLoudness);
    return s.ToClip("magic wand");
}

// Paint pouring from a bucket: a dark gurgling stream with bubbles rising in it.
Clip MakePour()
{
    Synth s(0.5f, 18);
    s.Add(Noise {.duration = 0.5f, .amplitude = 0.9f, .shape = {.attack = 0.03f, .release = 0.2f}, .lowFrom = 900, .lowTo = 500, .high = 120,
        .wobbleRate = 13, .wobbleDepth = 0.7f});
    for (int i = 0; i < 6; ++i) {
        float at = 0.02f + 0.07f * static_cast<float>(i) + s.random().Range(0.0f, 0.02f);
        float pitch = s.random().Range(260.0f, 420.0f);
        s.Add(Tone {.start = at, .duration = 0.06f, .from = pitch, .to = pitch * 1.8f, .amplitude = 0.35f, .shape = {.attack = 0.004f, .decay = 0.025f}});
    }
    s.MatchLoudness(kEffectLoudness);
    return s.ToClip("bucket pour");
}

// A soft brush stroke: "shh".
Clip MakeBrush()
{
    Synth s(0.28f, 19);
    s.Add(Noise {.duration = 0.28f, .amplitude = 0.8f, .shape = {.attack = 0.05f, .decay = 0.12f, .release = 0.08f}, .lowFrom = 3500, .lowTo = 2500, .high = 900});
    s.MatchLoudness(kEffectLoudness);
    return s.ToClip("brush shh");
}

// Two chime notes going up: "kept!".
Clip MakeSaveChime()
{
    Synth s(0.7f, 20);
    s.Add(Tone {.duration = 0.4f, .from = Note(79), .amplitude = 0.45f, .shape = {.attack = 0.002f, .decay = 0.15f, .release = 0.08f}, .bell = 0.2f});
    s.Add(Tone {.start = 0.15f, .duration = 0.55f, .from = Note(84), .amplitude = 0.5f, .shape = {.attack = 0.002f, .decay = 0.2f, .release = 0.1f}, .bell = 0.2f});
    s.MatchLoudness(kEffectLoudness, SoundManager::kSoftVolume);
    return s.ToClip("save chime");
}

// Paper crumpled into a ball: a bed of soft rustle under many small crackles.
Clip MakeCrumple()
{
    Synth s(0.5f, 21);
    s.Add(Noise {.duration = 0.45f, .amplitude = 0.25f, .shape = {.attack = 0.02f, .decay = 0.2f, .release = 0.1f}, .lowFrom = 4000, .high = 600});
    s.Crackle(0.0f, 0.45f, 45, 0.9f, 1.6f, 1200);
    s.MatchLoudness(kEffectLoudness);
    return s.ToClip("paper crumple");
}

// "Bloop": a round note falling, as if taking something back.
Clip MakeBloop()
{
    Synth s(0.2f, 22);
    s.Add(Tone {.duration = 0.2f, .from = 700, .to = 220, .amplitude = 0.6f, .shape = {.attack = 0.005f, .decay = 0.08f, .release = 0.03f}, .second = 0.15f});
    s.MatchLoudness(kEffectLoudness);
    return s.ToClip("undo bloop");
}

// A picture coloured all over: a bright fanfare up the major chord, landing
// on a held, shimmering top note over a sparkle of glitter.
Clip MakeFanfare()
{
    Synth s(1.6f, 23);
    const int run[] = {72, 76, 79, 84, 88};
    for (int i = 0; i < 5; ++i) {
        s.Add(Tone {.start = 0.09f * static_cast<float>(i), .duration = 0.35f, .from = Note(run[i]), .amplitude = 0.4f,
            .shape = {.attack = 0.003f, .decay = 0.14f, .release = 0.05f}, .second = 0.3f, .third = 0.1f, .bell = 0.15f});
    }
    s.Add(Tone {.start = 0.45f, .duration = 1.1f, .from = Note(91), .amplitude = 0.4f, .shape = {.attack = 0.01f, .decay = 0.5f, .release = 0.3f},
        .second = 0.2f, .bell = 0.2f, .vibratoRate = 6, .vibratoDepth = 0.006f});
    s.Add(Tone {.start = 0.45f, .duration = 1.1f, .from = Note(84), .amplitude = 0.25f, .shape = {.attack = 0.01f, .decay = 0.5f, .release = 0.3f}});
    s.Crackle(0.4f, 1.0f, 40, 0.08f, 1.5f, 5000);
    s.MatchLoudness(kEffectLoudness);
    return s.ToClip("fanfare");
}

// A two-step blip up a fifth; each tool has its own pitch, the glitter tools
// a shimmer on top.
Clip MakeBlip(const char* name, int midi, uint64_t seed, float shimmer)
{
    Synth s(0.14f, seed);
    s.Add(Tone {.duration = 0.055f, .from = Note(midi), .amplitude = 0.45f, .shape = {.attack = 0.002f, .decay = 0.04f, .release = 0.01f}, .second = 0.2f});
    s.Add(Tone {.start = 0.05f, .duration = 0.09f, .from = Note(midi + 7), .amplitude = 0.45f, .shape = {.attack = 0.002f, .decay = 0.05f, .release = 0.02f},
        .second = 0.2f, .bell = shimmer});
    if (shimmer > 0)
        s.Crackle(0.02f, 0.1f, 8, 0.1f * shimmer / 0.3f, 1.0f, 6000);
    s.MatchLoudness(kEffectLoudness);
    return s.ToClip(name);
}

// The flight of a rocket, as a loop: a rising fizzing whistle. The whistle
// runs a whole number of cycles and the fizz has no envelope, so the loop
// point is inaudible.
Clip MakeFlight(const char* name, float seconds, float from, float to, uint64_t seed)
{
    Synth s(seconds, seed, Synth::Ending::Loop);
    s.Add(Tone {.duration = seconds, .from = from, .to = to, .amplitude = 0.35f, .shape = {.attack = 0, .release = 0}, .second = 0.1f,
        .vibratoRate = 9, .vibratoDepth = 0.01f, .wholeCycles = true});
    s.Add(Noise {.duration = seconds, .amplitude = 0.35f, .shape = {.attack = 0, .release = 0}, .lowFrom = 8000, .high = 2500, .wobbleRate = 23, .wobbleDepth = 0.5f});
    s.Crackle(0.0f, seconds, static_cast<int>(seconds * 30), 0.3f, 1.0f, 3000);
    s.MatchLoudness(kEffectLoudness);
    return s.ToClip(name);
}

// A deep boom: dark noise that closes as it fades, over a falling thump.
Clip MakeBoom()
{
    Synth s(1.4f, 31);
    s.Add(Noise {.duration = 1.4f, .amplitude = 1.0f, .shape = {.attack = 0.003f, .decay = 0.3f, .release = 0.3f}, .lowFrom = 1500, .lowTo = 200});
    s.Add(Tone {.duration = 0.4f, .from = 80, .to = 40, .amplitude = 0.8f, .shape = {.attack = 0.003f, .decay = 0.12f, .release = 0.1f}});
    s.MatchLoudness(kEffectLoudness);
    return s.ToClip("burst boom");
}

// A softer boom followed by a shower of crackles.
Clip MakeCrackleBurst()
{
    Synth s(1.6f, 32);
    s.Add(Noise {.duration = 0.8f, .amplitude = 0.8f, .shape = {.attack = 0.003f, .decay = 0.18f, .release = 0.2f}, .lowFrom = 2500, .lowTo = 300});
    s.Add(Tone {.duration = 0.25f, .from = 110, .to = 55, .amplitude = 0.5f, .shape = {.attack = 0.003f, .decay = 0.08f, .release = 0.05f}});
    s.Crackle(0.25f, 1.3f, 90, 0.45f, 1.5f, 1800);
    s.MatchLoudness(kEffectLoudness);
    return s.ToClip("burst crackle");
}

// A sharp pop, then a bright sizzle with falling sparks.
Clip MakePopSizzle()
{
    Synth s(1.3f, 33);
    s.Add(Noise {.duration = 0.03f, .amplitude = 1.0f, .shape = {.attack = 0.0005f, .decay = 0.01f, .release = 0.005f}});
    s.Add(Noise {.start = 0.02f, .duration = 1.2f, .amplitude = 0.45f, .shape = {.attack = 0.05f, .decay = 0.45f, .release = 0.3f}, .lowFrom = 10000, .high = 3000});
    for (int i = 0; i < 5; ++i) {
        float pitch = s.random().Range(1500.0f, 2600.0f);
        s.Add(Tone {.start = 0.1f + 0.16f * static_cast<float>(i), .duration = 0.3f, .from = pitch, .to = pitch * 0.7f, .amplitude = 0.12f,
            .shape = {.attack = 0.002f, .decay = 0.08f, .release = 0.05f}});
    }
    s.MatchLoudness(kEffectLoudness);
    return s.ToClip("burst sizzle");
}
}

SoundClipSet MakeSoundClips()
{
    SoundClipSet set;
    set.globalSound.ClickSound = MakeClick();
    set.globalSound.SlashSound = MakeSwoosh();
    set.globalSound.Screenshots = MakeShutter();

    set.paintSound.FinishDrawing = {MakeSparkle(), MakeTaDa(), MakeWand()};
    set.paintSound.OnFill = MakePour();
    set.paintSound.OnBrush = MakeBrush();
    set.paintSound.SaveDraw = MakeSaveChime();
    set.paintSound.SelectColor = MakeColourChime();
    set.paintSound.TrashBin = MakeCrumple();
    set.paintSound.Undo = MakeBloop();
    set.paintSound.Celebration = MakeFanfare();

    set.toolSound.PenMode = MakeBlip("pen blip", 72, 41, 0);
    set.toolSound.FillMode = MakeBlip("fill blip", 67, 42, 0);
    set.toolSound.BrushMode = MakeBlip("brush blip", 69, 43, 0);
    set.toolSound.PatternMode = MakeBlip("pattern blip", 74, 44, 0);
    set.toolSound.GlitterMode = MakeBlip("glitter blip", 76, 45, 0.3f);
    set.toolSound.AnimationGlitterMode = MakeBlip("sparkle blip", 79, 46, 0.5f);

    set.fireWorksSound.Mecha = {
        MakeFlight("flight whistle low", 1.2f, 700, 1500, 51),
        MakeFlight("flight whistle high", 1.0f, 1100, 2200, 52),
        MakeFlight("flight whistle long", 1.5f, 600, 1300, 53),
    };
    set.fireWorksSound.Explosion = {MakeBoom(), MakeCrackleBurst(), MakePopSizzle()};

    set.music = MakeBackgroundMusic();
    return set;
}

std::future<SoundClipSet> MakeSoundClipsSoon()
{
    // A browser page makes them when they are first asked for: its threads
    // are a fixed set of workers started with the page, spoken for by the
    // worker pool and the gallery's decoder.
#if defined(__EMSCRIPTEN__)
    constexpr std::launch launch = std::launch::deferred;
#else
    constexpr std::launch launch = std::launch::async;
#endif
    return std::async(launch, MakeSoundClips);
}

void AssignSoundClips(SoundManager& manager, SoundClipSet clips)
{
    manager.globalSound = std::move(clips.globalSound);
    manager.paintSound = std::move(clips.paintSound);
    manager.toolSound = std::move(clips.toolSound);
    manager.fireWorksSound = std::move(clips.fireWorksSound);
    manager.BackgroundMusic = std::move(clips.music);
}

void AssignSoundClips(SoundManager& manager) { AssignSoundClips(manager, MakeSoundClips()); }
