/*
 * Checks the clips that AssignSoundClips puts into a SoundManager by reading their raw samples.
 * One manager is filled for the whole suite and the tests only read it; the repeatability test
 * fills a second one to compare with it. Effects flattens the manager's separate records into one
 * list in a fixed order, without the background music, which the tests handle on its own because
 * it is far longer.
 */
#include "content/sounds/SoundClips.h"

#include "platform/audio/AudioClip.h"
#include "sound/SoundManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

namespace {

using Clip = SoundManager::Clip;

// The buffer is sized for all channels together, so the result is one flat run of values; a failed
// read is recorded but still returns the zero-filled buffer.
std::vector<float> Values(const AudioClip& clip)
{
    std::vector<float> values(static_cast<size_t>(clip.samples() * clip.channels()));
    EXPECT_TRUE(clip.GetData(values, 0));
    return values;
}

std::vector<Clip> Effects(const SoundManager& m)
{
    std::vector<Clip> all {m.globalSound.ClickSound, m.globalSound.SlashSound, m.globalSound.Screenshots, m.paintSound.OnFill,
        m.paintSound.OnBrush, m.paintSound.SaveDraw, m.paintSound.SelectColor, m.paintSound.TrashBin, m.paintSound.Undo, m.paintSound.Celebration,
        m.toolSound.PenMode, m.toolSound.FillMode, m.toolSound.BrushMode, m.toolSound.PatternMode, m.toolSound.GlitterMode,
        m.toolSound.AnimationGlitterMode};
    for (const auto* list : {&m.paintSound.FinishDrawing, &m.fireWorksSound.Explosion, &m.fireWorksSound.Mecha})
        all.insert(all.end(), list->begin(), list->end());
    return all;
}

class SoundClipsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Synthesised once for the suite: it is the slow part.
        s_manager = std::make_unique<SoundManager>();
        AssignSoundClips(*s_manager);
    }
    // Releases the clips while the test program is still running, not during static destruction.
    static void TearDownTestSuite() { s_manager.reset(); }
    static std::unique_ptr<SoundManager> s_manager;
};
std::unique_ptr<SoundManager> SoundClipsTest::s_manager;

TEST_F(SoundClipsTest, EveryRecordHoldsShortAudibleClipsOfItsOwn)
{
    const SoundManager& m = *s_manager;
    EXPECT_GE(m.paintSound.FinishDrawing.size(), 2u);
    EXPECT_GE(m.fireWorksSound.Explosion.size(), 1u);
    EXPECT_GE(m.fireWorksSound.Mecha.size(), 1u);
    std::set<std::string> names;
    std::set<std::vector<float>> sounds;
    for (const Clip& clip : Effects(m)) {
        // Stops the test before the null clip would be dereferenced for its name.
        ASSERT_NE(clip, nullptr);
        SCOPED_TRACE(clip->name);
        EXPECT_TRUE(names.insert(clip->name).second) << "names tell the clips apart in the scene dump";
        EXPECT_GE(clip->length(), 0.03f);
        EXPECT_LE(clip->length(), 2.0f);
        std::vector<float> values = Values(*clip);
        float peak = 0;
        for (float v : values)
            peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.1f);
        EXPECT_LE(peak, 1.0f);
        // The whole sample vector is the key, so two clips with identical samples fail even under
        // different names.
        EXPECT_TRUE(sounds.insert(values).second);
    }
    ASSERT_NE(m.BackgroundMusic, nullptr);
    EXPECT_GE(m.BackgroundMusic->length(), 20.0f);
    EXPECT_LE(m.BackgroundMusic->length(), 30.0f);
}

TEST_F(SoundClipsTest, LoopsMeetTheirOwnStart)
{
    // A copy, so adding the music does not change the suite's shared manager.
    std::vector<Clip> loops = s_manager->fireWorksSound.Mecha;
    loops.push_back(s_manager->BackgroundMusic);
    for (const Clip& clip : loops) {
        SCOPED_TRACE(clip->name);
        std::vector<float> values = Values(*clip);
        ASSERT_GT(values.size(), 2u);
        float largestStep = 0;
        // The biggest jump between neighbours sets the limit for the jump from last value back to
        // first: for 0, 0.2, 0.1, -0.05 the limit is 0.2 and the wrap of 0.05 passes.
        for (size_t i = 1; i < values.size(); ++i)
            largestStep = std::max(largestStep, std::fabs(values[i] - values[i - 1]));
        EXPECT_LE(std::fabs(values.front() - values.back()), largestStep) << "the wrap is no bigger a step than any inside";
    }
}

TEST_F(SoundClipsTest, EveryRunSynthesisesTheSameSounds)
{
    SoundManager again;
    AssignSoundClips(again);
    std::vector<Clip> first = Effects(*s_manager);
    std::vector<Clip> second = Effects(again);
    first.push_back(s_manager->BackgroundMusic);
    second.push_back(again.BackgroundMusic);
    // Equal sizes keep the shared index below in bounds for both lists; the samples are then
    // compared exactly, with no tolerance.
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(Values(*first[i]), Values(*second[i])) << first[i]->name;
}

}
