/*
 * Plays sources through the silent device and checks their playback time, looping and end, and the
 * list of what is heard. Frame runs the engine first and then hands its frame time to the device,
 * so the tests count time in whole frames. Because the first frame only starts a sound, n calls
 * leave it at (n - 1) / 60 seconds.
 */
#include "platform/audio/AudioDevice.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"

#include <gtest/gtest.h>

namespace {

// A headless scene at 1/60 s with the silent back end, which moves playback
// on by exactly the frame time.
class AudioDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine.SetFixedStep(1.0 / 60.0);
        engine.Start();
    }
    void Frame()
    {
        engine.RunFrame();
        device->Update(engine.time().deltaTime);
    }
    AudioSource& Player(const std::string& name, float seconds, int frequency = 44100)
    {
        AudioSource& source = engine.CreateObject(name).AddComponent<AudioSource>();
        // The length becomes a whole number of frames: 0.5 s at 22050 Hz gives 11025.
        source.clip = AudioClip::Create(name + " clip", static_cast<int>(seconds * static_cast<float>(frequency)), 1, frequency);
        return source;
    }

    Engine engine;
    // Declared after the engine, so it is destroyed first, while the scene still exists.
    std::unique_ptr<AudioDevice> device = AudioDevice::Open(AudioBackend::Silent);
};

TEST_F(AudioDeviceTest, OneShotStopsAtItsEndWhateverItsRate)
{
    for (int frequency : {44100, 22050, 48000}) {
        SCOPED_TRACE(testing::Message() << frequency << " Hz");
        // Half a second is 30 frames of 1/60 s.
        AudioSource& source = Player("once", 0.5f, frequency);
        source.Play();
        Frame();
        EXPECT_FLOAT_EQ(source.time(), 0) << "a sound starts where it is first heard";
        for (int i = 1; i < 30; ++i)
            Frame();
        EXPECT_TRUE(source.isPlaying());
        EXPECT_NEAR(source.time(), 29.0f / 60.0f, 1e-4f);
        // The 31st call brings the time to 30/60 s, the clip's full length, which stops the source
        // and rewinds it.
        Frame();
        EXPECT_FALSE(source.isPlaying());
        EXPECT_FLOAT_EQ(source.time(), 0);
        Destroy(&source.gameObject());
    }
}

TEST_F(AudioDeviceTest, LoopingSourceWrapsAndKeepsPlaying)
{
    AudioSource& source = Player("loop", 0.1f);
    source.loop = true;
    source.Play();
    for (int i = 0; i < 11; ++i)
        Frame();
    // Ten frames heard: 1/6 s into a 0.1 s loop.
    EXPECT_TRUE(source.isPlaying());
    // The remainder is kept at the wrap: 0.1667 - 0.1 leaves 0.0667 s, where a restart from zero
    // would lose it.
    EXPECT_NEAR(source.time(), 1.0f / 6.0f - 0.1f, 1e-4f);
}

TEST_F(AudioDeviceTest, PlayingSourcesListsWhatIsHeard)
{
    AudioSource& music = Player("music", 1);
    music.volume = 0.1f;
    music.loop = true;
    music.Play();
    AudioSource& hidden = Player("hidden", 1);
    hidden.Play();
    // Has a clip but is never played, so it must not be listed.
    Player("idle", 1);
    AudioSource& gone = Player("gone", 1);
    gone.Play();
    Frame();
    hidden.gameObject().SetActive(false);
    Destroy(&gone.gameObject());
    // A second frame lets the device take in the deactivated and the destroyed object, leaving
    // only the music.
    Frame();

    auto playing = AudioDevice::PlayingSources();
    ASSERT_EQ(playing.size(), 1u);
    EXPECT_EQ(playing[0].objectName, "music");
    EXPECT_EQ(playing[0].clipName, "music clip");
    EXPECT_FLOAT_EQ(playing[0].volume, 0.1f);
    EXPECT_TRUE(playing[0].loop);
    EXPECT_FALSE(hidden.isPlaying()) << "deactivating its object stops a sound";
}

}
