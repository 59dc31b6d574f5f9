#include "content/sounds/Loudness.h"
#include "content/sounds/SoundClips.h"
#include "platform/audio/AudioClip.h"
#include "sound/SoundManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {
using Clip = SoundManager::Clip;

std::vector<float> Heard(const AudioClip& clip, float volume)
{
    std::vector<float> values(static_cast<size_t>(clip.samples() * clip.channels()));
    EXPECT_TRUE(clip.GetData(values, 0));
    for (float& v : values)
        v *= volume;
    return values;
}

// One sound identifier as a player hears it: its clip at the volume its
// player plays it at; the finish-drawing burst is two clips at once.
struct Sound {
    std::string id;
    std::string clip;
    std::vector<float> samples;
    bool loops = false;
};

std::vector<Sound> EverySound(const SoundManager& m)
{
    std::vector<Sound> all;
    auto add = [&](const char* id, const Clip& c, float volume, bool loops = false) {
        all.push_back({id, c->name, Heard(*c, volume), loops});
    };
    const float soft = SoundManager::kSoftVolume;
    add("Click", m.globalSound.ClickSound, 1);
    add("Slash", m.globalSound.SlashSound, 1);
    add("ScreenShots", m.globalSound.Screenshots, 1);
    add("SelectColor", m.paintSound.SelectColor, soft);
    for (size_t k = 1; k < m.paintSound.FinishDrawing.size(); ++k) {
        std::vector<float> both = Heard(*m.paintSound.FinishDrawing[0], soft);
        std::vector<float> over = Heard(*m.paintSound.FinishDrawing[k], 1);
        both.resize(std::max(both.size(), over.size()));
        for (size_t i = 0; i < over.size(); ++i)
            both[i] += over[i];
        all.push_back({"FinishDrawing", m.paintSound.FinishDrawing[0]->name + " + " + m.paintSound.FinishDrawing[k]->name, both});
    }
    add("OnFill", m.paintSound.OnFill, 1);
    add("OnBrush", m.paintSound.OnBrush, 1);
    add("SaveDraw", m.paintSound.SaveDraw, soft);
    add("TrashBin", m.paintSound.TrashBin, 1);
    add("Undo", m.paintSound.Undo, 1);
    add("Celebration", m.paintSound.Celebration, 1);
    add("PenMode", m.toolSound.PenMode, 1);
    add("FillMode", m.toolSound.FillMode, 1);
    add("BrushMode", m.toolSound.BrushMode, 1);
    add("PatternMode", m.toolSound.PatternMode, 1);
    add("GlitterMode", m.toolSound.GlitterMode, 1);
    add("AnimationGlitterMode", m.toolSound.AnimationGlitterMode, 1);
    for (const Clip& c : m.fireWorksSound.Explosion)
        add("Explosion", c, 1);
    for (const Clip& c : m.fireWorksSound.Mecha)
        add("Mecha", c, 1, true);
    return all;
}

// The sounds sit together: no effect is heard more than a few dB louder or
// quieter than the others, none starts or ends on a click, and the music
// plays well under all of them.
TEST(SoundLevelsTest, EffectsAreHeardAlikeAndTheMusicUnderThem)
{
    SoundManager m;
    AssignSoundClips(m);
    std::vector<Sound> sounds = EverySound(m);
    std::vector<float> levels;
    for (const Sound& s : sounds)
        levels.push_back(MomentaryLoudness(s.samples, 44100));
    std::vector<float> sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    const float median = sorted[sorted.size() / 2];
    for (size_t i = 0; i < sounds.size(); ++i) {
        const Sound& s = sounds[i];
        SCOPED_TRACE(s.id + " (" + s.clip + ")");
        EXPECT_NEAR(levels[i], median, 3.0f) << "heard at " << levels[i] << " dB beside a median of " << median;
        EXPECT_LE(PeakDecibels(s.samples), 0.0f) << "no clipping";
        if (!s.loops) {
            // A step from or to silence larger than this is heard as a click.
            EXPECT_LT(std::fabs(s.samples.front()), 1e-3f);
            EXPECT_LT(std::fabs(s.samples.back()), 1e-3f);
        }
    }
    const float music = MomentaryLoudness(Heard(*m.BackgroundMusic, SoundManager::kMusicVolume), 44100);
    EXPECT_LE(music, sorted.front() - 10.0f) << "the music, at " << music << " dB, is under the quietest effect";
}

TEST(LoudnessTest, FullScaleSineIsZeroAndHalfAmplitudeSixDecibelsDown)
{
    // At 1 kHz the ear weighting is nearly flat.
    std::vector<float> sine(44100), half(44100);
    for (size_t i = 0; i < sine.size(); ++i) {
        sine[i] = static_cast<float>(std::sin(2 * 3.141592653589793 * 1000 * static_cast<double>(i) / 44100));
        half[i] = sine[i] * 0.5f;
    }
    EXPECT_NEAR(MomentaryLoudness(sine, 44100), 0.0f, 0.8f);
    EXPECT_NEAR(MomentaryLoudness(half, 44100) - MomentaryLoudness(sine, 44100), -6.02f, 0.05f);
    EXPECT_NEAR(PeakDecibels(half), -6.02f, 0.01f);
    EXPECT_EQ(MomentaryLoudness(std::vector<float>(100, 0.0f), 44100), -120.0f);
}
}
