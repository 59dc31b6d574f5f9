#include "platform/audio/AudioMixer.h"

#include <gtest/gtest.h>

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

}
