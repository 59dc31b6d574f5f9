/*
 * Covers an audio clip's creation, length, sample access and buffer sharing. Clips come from a
 * factory that returns null for a bad shape, so the tests assert the pointer before using it.
 * Sample data is interleaved, while sizes and offsets are given in frames.
 */
#include "platform/audio/AudioClip.h"

#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(AudioClip, RejectsImpossibleShapesWithAReason)
{
    struct Case {
        int frames, channels, frequency;
    } cases[] = {{-1, 1, 44100}, {10, 0, 44100}, {10, 9, 44100}, {10, 1, 0}, {10, 1, -8000}, {1 << 30, 2, 44100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, " << c.channels << " channels, " << c.frequency << " Hz");
        size_t before = Debug::Lines().size();
        EXPECT_EQ(AudioClip::Create("bad", c.frames, c.channels, c.frequency), nullptr);
        // Exactly one line is logged for each refusal.
        EXPECT_EQ(Debug::Lines().size(), before + 1);
    }
}

TEST(AudioClip, LengthIsFramesOverFrequency)
{
    auto clip = AudioClip::Create("tone", 11025, 2, 22050);
    ASSERT_NE(clip, nullptr);
    // Two channels do not double the count: 11025 frames at 22050 Hz last half a second.
    EXPECT_EQ(clip->samples(), 11025);
    EXPECT_FLOAT_EQ(clip->length(), 0.5f);
}

TEST(AudioClip, DataWrapsPastTheEndAndOffsetsCountFrames)
{
    auto clip = AudioClip::Create("stereo", 3, 2, 44100);
    ASSERT_NE(clip, nullptr);
    // From frame 2 of 3: one frame fits, the next two values wrap to frame 0.
    ASSERT_TRUE(clip->SetData(std::vector<float> {0.5f, -0.5f, 0.25f, -0.25f}, 2));
    std::vector<float> all(6);
    ASSERT_TRUE(clip->GetData(all, 0));
    EXPECT_EQ(all, (std::vector<float> {0.25f, -0.25f, 0, 0, 0.5f, -0.5f}));
    std::vector<float> fromLast(4);
    ASSERT_TRUE(clip->GetData(fromLast, 2));
    EXPECT_EQ(fromLast, (std::vector<float> {0.5f, -0.5f, 0.25f, -0.25f}));
    // Valid offsets are 0 to 2 here; an offset equal to the frame count is refused, not wrapped.
    EXPECT_FALSE(clip->GetData(fromLast, 3));
    EXPECT_FALSE(clip->SetData(fromLast, -1));
}

TEST(AudioClip, RewritingLeavesTheBufferAPlayingSoundHoldsUntouched)
{
    auto clip = AudioClip::Create("shared", 2, 1, 44100);
    ASSERT_NE(clip, nullptr);
    ASSERT_TRUE(clip->SetData(std::vector<float> {0.1f, 0.2f}, 0));
    // Keeps the old buffer alive, so the write below has to go to a new one. The frame not
    // written, 0.2, must be carried over into it.
    auto heldByMixer = clip->SampleBuffer();
    ASSERT_TRUE(clip->SetData(std::vector<float> {0.9f}, 0));
    EXPECT_EQ(*heldByMixer, (std::vector<float> {0.1f, 0.2f}));
    EXPECT_EQ(*clip->SampleBuffer(), (std::vector<float> {0.9f, 0.2f}));
}

}
