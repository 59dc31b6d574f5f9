#include "platform/audio/AudioMixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kRate = 44100;

MixVoice Voice(std::vector<float> samples, int channels = 1, int frequency = kRate)
{
    MixVoice v;
    v.samples = std::make_shared<const std::vector<float>>(std::move(samples));
    v.channels = channels;
    v.frequency = frequency;
    return v;
}

// Interleaved stereo output of `frames` frames.
std::vector<float> MixFrames(std::vector<MixVoice>& voices, size_t frames)
{
    std::vector<float> out(frames * 2, 99.0f);
    AudioMixer::Mix(voices, out, kRate);
    return out;
}

void ExpectSamples(const std::vector<float>& actual, const std::vector<float>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6f) << "at value " << i;
}

TEST(AudioMixer, SumsVoicesScaledByTheirVolumes)
{
    std::vector<MixVoice> voices {Voice({0.1f, 0.2f, 0.3f}), Voice({0.4f, -0.4f, 0.2f, -0.2f, 0.0f, 0.6f}, 2)};
    voices[0].volume = 0.5f;
    voices[1].volume = 0.25f;
    // Mono plays on both sides; the stereo voice keeps its sides.
    ExpectSamples(MixFrames(voices, 3), {0.05f + 0.1f, 0.05f - 0.1f, 0.1f + 0.05f, 0.1f - 0.05f, 0.15f, 0.15f + 0.15f});
    EXPECT_DOUBLE_EQ(voices[0].position, 3);
}

TEST(AudioMixer, ClampsTheSumToFullScale)
{
    std::vector<MixVoice> voices {Voice({0.8f, -0.8f}), Voice({0.7f, -0.7f})};
    ExpectSamples(MixFrames(voices, 2), {1, 1, -1, -1});
}

TEST(AudioMixer, LoopingVoiceWrapsAndOneShotEndsInSilence)
{
    std::vector<MixVoice> looping {Voice({0.1f, 0.2f, 0.3f})};
    looping[0].loop = true;
    ExpectSamples(MixFrames(looping, 7), {0.1f, 0.1f, 0.2f, 0.2f, 0.3f, 0.3f, 0.1f, 0.1f, 0.2f, 0.2f, 0.3f, 0.3f, 0.1f, 0.1f});
    EXPECT_DOUBLE_EQ(looping[0].position, 1);
    EXPECT_FALSE(looping[0].finished);

    std::vector<MixVoice> once {Voice({0.1f, 0.2f, 0.3f})};
    ExpectSamples(MixFrames(once, 5), {0.1f, 0.1f, 0.2f, 0.2f, 0.3f, 0.3f, 0, 0, 0, 0});
    EXPECT_TRUE(once[0].finished);
}

TEST(AudioMixer, ResamplesOtherRatesLinearly)
{
    // Half the output rate: every clip frame spans two output frames.
    std::vector<MixVoice> voices {Voice({0.0f, 0.8f, 0.4f}, 1, kRate / 2)};
    std::vector<float> out = MixFrames(voices, 7);
    std::vector<float> left;
    for (size_t i = 0; i < out.size(); i += 2)
        left.push_back(out[i]);
    ExpectSamples(left, {0.0f, 0.4f, 0.8f, 0.6f, 0.4f, 0.4f, 0.0f});
    EXPECT_TRUE(voices[0].finished);
}

TEST(AudioMixer, RenderTakesPublishedVoicesAndCatchesUpOnWhatPlayedSince)
{
    AudioMixer mixer(kRate);
    std::vector<float> ramp {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    mixer.Publish({Voice(ramp)}, 0);
    std::vector<float> out(4);
    mixer.Render(out.data(), 2);
    ExpectSamples(out, {0.0f, 0.0f, 0.1f, 0.1f});
    ASSERT_EQ(mixer.FramesRendered(), 2u);

    // Measured at frame 0, taken at frame 2: playback goes on from 0.2, not
    // back to the start.
    mixer.Publish({Voice(ramp)}, 0);
    mixer.Render(out.data(), 2);
    ExpectSamples(out, {0.2f, 0.2f, 0.3f, 0.3f});

    // Nothing new published: the mixer goes on with what it has.
    mixer.Render(out.data(), 2);
    ExpectSamples(out, {0.4f, 0.4f, 0.5f, 0.5f});
    EXPECT_EQ(mixer.FramesRendered(), 6u);
}

// A sound cut in mid-play would end on a step, heard as a click: handed over
// as fading, it falls to silence over its fade, and a later hand-over of the
// same fading playback goes on fading instead of starting over.
TEST(AudioMixer, StoppedVoiceFadesOutOverItsFadeOnceOnly)
{
    AudioMixer mixer(kRate);
    MixVoice held = Voice(std::vector<float>(4000, 0.5f));
    held.id = 7;
    mixer.Publish({held}, 0);
    std::vector<float> out(2 * 100);
    mixer.Render(out.data(), 100);
    EXPECT_FLOAT_EQ(out[198], 0.5f);

    MixVoice fading = held;
    fading.position = 100;
    fading.fadeFrames = 64;
    mixer.Publish({fading}, 100);
    mixer.Render(out.data(), 100);
    float largestStep = std::fabs(out[0] - 0.5f);
    for (size_t i = 2; i < out.size(); i += 2)
        largestStep = std::max(largestStep, std::fabs(out[i] - out[i - 2]));
    EXPECT_LT(largestStep, 0.02f) << "no step a click is made of";
    EXPECT_NEAR(out[2 * 32], 0.25f, 0.01f) << "half way through the fade, half as loud";
    EXPECT_FLOAT_EQ(out[2 * 64], 0.0f);
    EXPECT_FLOAT_EQ(out[2 * 99], 0.0f);

    mixer.Publish({fading}, 100);
    mixer.Render(out.data(), 100);
    EXPECT_FLOAT_EQ(out[0], 0.0f) << "handed over again, the fade is not restarted";
}

}
