/*
 * Checks which sounds the sound manager starts, at what volume, on which object and when they end,
 * with no real audio. A scene test may first store settings, then calls StartScene, acts through
 * PlaySfx or a toggle, and steps Frame. The outcome is read from the device's playing sources, the
 * engine's root objects, the preference store and the log. The last two tests need no scene: they
 * run trimSilence on hand-made clips and compare the values it keeps.
 */
#include "sound/SoundManager.h"

#include "app/GameManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/services/Services.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Button.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using Clip = SoundManager::Clip;

// A tenth of a second of quiet tone: six frames of 1/60 s.
Clip Tiny(const std::string& name)
{
    auto clip = AudioClip::Create(name, 4410, 1, 44100);
    std::vector<float> values(4410, 0.1f);
    EXPECT_TRUE(clip->SetData(values, 0));
    return clip;
}

// The shell's two option toggles wired to the manager as the scene wires
// them, a manager holding tiny clips, an in-memory store and the silent
// audio back end, on a fixed 1/60 s step.
class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shell reports the parts this small scene leaves out.
        Debug::SetEchoToStderr(false);
        Random::Global().Seed(5);
        // Services() is global, so its old value is kept here and put back in TearDown, which runs
        // before the store and the other members are destroyed.
        m_previous = Services();
        Services().prefs = prefs.get();
        engine.SetFixedStep(1.0 / 60.0);
    }
    void TearDown() override
    {
        Services() = m_previous;
        Debug::SetEchoToStderr(true);
    }

    // Separate from SetUp so that a test can write preferences before start-up reads them, as
    // StoredSetting does. Toggles, listeners and clips are in place before engine.Start(), because
    // start-up sets the toggles and begins the music. After the closing frame a test finds the
    // music already playing, unless it is muted.
    void StartScene()
    {
        GameManager& shell = engine.CreateObject("GameManager").AddComponent<GameManager>();
        soundToggle = &engine.CreateObject("SoundButton").AddComponent<Toggle>();
        musicToggle = &engine.CreateObject("MusicButton").AddComponent<Toggle>();
        shell.SoundButton = soundToggle;
        shell.MusicButton = musicToggle;
        manager = &engine.CreateObject("SoundManager").AddComponent<SoundManager>();
        SoundManager* m = manager;
        soundToggle->onValueChanged.AddListener("SoundManager.SetEffectState", [m](bool on) { m->SetEffectState(on); });
        musicToggle->onValueChanged.AddListener("SoundManager.SetMusicState", [m](bool on) { m->SetMusicState(on); });

        manager->globalSound = {Tiny("click"), Tiny("slash"), Tiny("screenshots")};
        manager->paintSound = {{Tiny("finish 0"), Tiny("finish 1")}, Tiny("fill"), Tiny("brush"), Tiny("save"), Tiny("select colour"), Tiny("trash"), Tiny("undo"), Tiny("fanfare")};
        manager->toolSound = {Tiny("pen mode"), Tiny("fill mode"), Tiny("brush mode"), Tiny("pattern mode"), Tiny("glitter mode"), Tiny("animation glitter mode")};
        manager->fireWorksSound.Explosion = {Tiny("explosion")};
        manager->fireWorksSound.Mecha = {Tiny("mecha")};
        manager->BackgroundMusic = Tiny("music");
        engine.Start();
        Frame();
    }
    // The engine runs first, so the device advances by the step of the frame just run. Stepping
    // only one of them would let game time and sound time drift apart, and the frame counts below
    // would no longer hold.
    void Frame()
    {
        engine.RunFrame();
        device->Update(engine.time().deltaTime);
    }
    // "clip@volume" of every sound heard but the music, in creation order.
    std::vector<std::string> Effects() const
    {
        std::vector<std::string> heard;
        for (const PlayingSource& p : AudioDevice::PlayingSources()) {
            // std::to_string writes six decimals and substr keeps three characters, so 0.3f
            // becomes "0.300000" and then "0.3". The volume is cut, not rounded.
            if (p.objectName != "BackgroundMusic")
                heard.push_back(p.clipName + "@" + std::to_string(p.volume).substr(0, 3));
        }
        return heard;
    }
    // Looks at root objects only, so a flight sound hanging under its rocket is not counted; that
    // test uses FindChild instead.
    int Objects(const std::string& name)
    {
        auto roots = engine.RootObjects();
        return static_cast<int>(std::count_if(roots.begin(), roots.end(), [&](GameObject* o) { return o->name == name; }));
    }
    int Music()
    {
        // A source must match in object name, clip, looping and volume at once; && binds before
        // +=, so each source adds 0 or 1. The volume comparison is exact and needs the same float,
        // 0.1f.
        int count = 0;
        for (const PlayingSource& p : AudioDevice::PlayingSources())
            count += p.objectName == "BackgroundMusic" && p.clipName == "music" && p.loop && p.volume == 0.1f;
        // Comparing the two counts also catches a music object that exists but is silent or plays
        // with other settings.
        EXPECT_EQ(count, Objects("BackgroundMusic")) << "every music object plays the looping track at 0.1";
        return count;
    }

    // Members are destroyed in reverse order of declaration: the device goes before the engine,
    // and the store outlives both.
    std::unique_ptr<PreferenceStore> prefs = PreferenceStore::OpenInMemory();
    Engine engine;
    std::unique_ptr<AudioDevice> device = AudioDevice::Open(AudioBackend::Silent);
    Toggle* soundToggle = nullptr;
    Toggle* musicToggle = nullptr;
    SoundManager* manager = nullptr;

private:
    PlatformServices m_previous;
};

// A toggle that is on means muted: here both are off and "False" is stored, yet the music plays
// and the click is heard at full volume.
TEST_F(SoundManagerTest, FirstStartStoresBothSettingsOffAndStartsTheMusicOnce)
{
    StartScene();
    EXPECT_EQ(prefs->GetString(SoundManager::kEffectsKey), "False");
    EXPECT_EQ(prefs->GetString(SoundManager::kMusicKey), "False");
    EXPECT_FALSE(soundToggle->isOn());
    EXPECT_FALSE(musicToggle->isOn());
    EXPECT_EQ(Music(), 1);
    manager->PlaySfx(SoundManager::Click);
    Frame();
    EXPECT_EQ(Effects(), (std::vector<std::string> {"click@1.0"}));
}

// A stored setting mutes only when it reads "True" exactly.
class StoredSetting : public SoundManagerTest, public ::testing::WithParamInterface<std::pair<const char*, bool>> {};

TEST_P(StoredSetting, MutesEveryEffectAndTheMusicOnlyWhenExactlyTrue)
{
    auto [stored, muted] = GetParam();
    prefs->SetString(SoundManager::kEffectsKey, stored);
    prefs->SetString(SoundManager::kMusicKey, stored);
    StartScene();
    EXPECT_EQ(soundToggle->isOn(), muted);
    EXPECT_EQ(musicToggle->isOn(), muted);
    EXPECT_EQ(manager->EffectMuet, muted);
    EXPECT_EQ(Music(), muted ? 0 : 1);
    EXPECT_EQ(prefs->GetString(SoundManager::kEffectsKey), stored) << "start-up does not rewrite a stored setting";

    // The clip each identifier plays last (FinishDrawing plays two).
    const char* newest[] = {"click", "slash", "screenshots", "select colour", "finish 1", "fill", "brush", "save", "trash", "undo",
        "pen mode", "fill mode", "brush mode", "pattern mode", "glitter mode", "animation glitter mode", "explosion", "mecha"};
    // The last identifier, Mecha, hangs its sound under the object passed in, so every request
    // gets a rocket.
    GameObject& rocket = engine.CreateObject("Rocket");
    for (int id = 0; id <= 17; ++id) {
        SCOPED_TRACE(testing::Message() << "identifier " << id);
        manager->PlaySfx(static_cast<SoundManager::Sound>(id), &rocket);
        Frame();
        auto heard = Effects();
        if (muted) {
            EXPECT_TRUE(heard.empty());
        } else {
            ASSERT_FALSE(heard.empty());
            // Requests come one frame apart while a clip lasts six, so older effects may still be
            // sounding. Only the newest entry is compared, without its volume: for identifier 4
            // that is "finish 1".
            EXPECT_EQ(heard.back().substr(0, heard.back().find('@')), newest[id]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SoundManager, StoredSetting,
    ::testing::Values(std::pair {"True", true}, std::pair {"true", false}, std::pair {"TRUE", false}, std::pair {"False", false},
        std::pair {"", false}));

TEST_F(SoundManagerTest, MusicOffAndOnAgainLeavesOneMusicObject)
{
    StartScene();
    musicToggle->SetIsOn(true);
    Frame();
    EXPECT_EQ(Music(), 0);
    EXPECT_EQ(prefs->GetString(SoundManager::kMusicKey), "True");
    musicToggle->SetIsOn(false);
    Frame();
    EXPECT_EQ(Music(), 1);
    EXPECT_EQ(prefs->GetString(SoundManager::kMusicKey), "False");

    // Both in one frame: the old object is still there when the new one is made.
    musicToggle->SetIsOn(true);
    // No frame runs between the two calls. Afterwards a count of 2 would mean that the old object
    // stayed, and 0 that the new one was removed with it.
    musicToggle->SetIsOn(false);
    Frame();
    EXPECT_EQ(Music(), 1);
}

TEST_F(SoundManagerTest, EffectsToggleMutesLaterEffectsOnly)
{
    StartScene();
    manager->PlaySfx(SoundManager::SaveDraw);
    // Muting applies when a sound is requested: the save came before this call and is heard, the
    // undo comes after it and is not, though all three fall within one frame.
    soundToggle->SetIsOn(true);
    manager->PlaySfx(SoundManager::Undo);
    Frame();
    EXPECT_EQ(prefs->GetString(SoundManager::kEffectsKey), "True");
    EXPECT_EQ(Effects(), (std::vector<std::string> {"save@0.3"})) << "a sound already playing goes on";
}

// Plain effects play at full volume on a root object named "Sound", and a new one takes the place
// of the one before it.
TEST_F(SoundManagerTest, TwoPlainEffectsInOneFrameLeaveOnlyTheSecond)
{
    StartScene();
    manager->PlaySfx(SoundManager::Click);
    manager->PlaySfx(SoundManager::Undo);
    Frame();
    EXPECT_EQ(Objects("Sound"), 1);
    EXPECT_EQ(Effects(), (std::vector<std::string> {"undo@1.0"}));
}

// Soft effects play at 0.3 and neither replace others nor get replaced: the first one survives the
// click, and both survive the second soft request.
TEST_F(SoundManagerTest, SoftEffectsOverlapPlainOnes)
{
    StartScene();
    manager->PlaySfx(SoundManager::SelectColor);
    manager->PlaySfx(SoundManager::Click);
    manager->PlaySfx(SoundManager::SelectColor);
    Frame();
    EXPECT_EQ(Effects(), (std::vector<std::string> {"select colour@0.3", "click@1.0", "select colour@0.3"}));
}

// One request starts the first clip softly and the second as a plain effect. Repeating it would
// show a choice of clips that varies from call to call.
TEST_F(SoundManagerTest, FinishDrawingWithTwoClipsAlwaysPlaysBoth)
{
    StartScene();
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        manager->PlaySfx(SoundManager::FinishDrawing);
        Frame();
        EXPECT_EQ(Effects(), (std::vector<std::string> {"finish 0@0.3", "finish 1@1.0"}));
        // With the frame above this makes seven, one more than the clip needs, so each round ends
        // in silence. The assert below stops the test if a leftover sound would spoil the next
        // round's list.
        for (int i = 0; i < 6; ++i)
            Frame();
        ASSERT_TRUE(Effects().empty());
    }
}

TEST_F(SoundManagerTest, EffectObjectsGoWhenTheirClipEnds)
{
    StartScene();
    struct Case {
        SoundManager::Sound id;
        const char* object;
    } cases[] = {{SoundManager::Click, "Sound"}, {SoundManager::SaveDraw, "Sound2"}, {SoundManager::Explosion, "Sound"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "identifier " << c.id);
        manager->PlaySfx(c.id);
        // A tenth of a second: still there after five frames, gone after six.
        for (int i = 0; i < 5; ++i)
            Frame();
        // Five frames are 5/60 s, about 0.083 s, short of the clip's 0.1 s; the sixth reaches it.
        // Object and source are both checked, since a silent object left behind would not show in
        // Effects().
        EXPECT_EQ(Objects(c.object), 1);
        EXPECT_EQ(Effects().size(), 1u);
        Frame();
        EXPECT_EQ(Objects(c.object), 0);
        EXPECT_TRUE(Effects().empty());
    }
}

TEST_F(SoundManagerTest, IdentifiersOutsideTheTablePlayNothingAndSayNothing)
{
    StartScene();
    // Counted after StartScene, because start-up can log lines of its own. An unknown identifier
    // must add none, unlike a missing clip, which adds one.
    size_t before = Debug::Lines().size();
    for (int id : {-1, 19, 1000}) {
        manager->PlaySfx(static_cast<SoundManager::Sound>(id));
        Frame();
    }
    EXPECT_EQ(Debug::Lines().size(), before);
    EXPECT_EQ(Objects("Sound") + Objects("Sound2"), 0);
}

TEST_F(SoundManagerTest, MissingClipIsReportedAndNothingPlays)
{
    StartScene();
    // Each case removes one clip and then asks for it by its own route. Removed clips are not put
    // back, so later cases run with the earlier ones still missing.
    struct Case {
        const char* what;
        std::function<void(SoundManager&)> remove;
        std::function<void(SoundManager&)> request;
    } cases[] = {
        {"plain", [](SoundManager& m) { m.paintSound.Undo = nullptr; }, [](SoundManager& m) { m.PlaySfx(SoundManager::Undo); }},
        {"soft", [](SoundManager& m) { m.paintSound.SelectColor = nullptr; }, [](SoundManager& m) { m.PlaySfx(SoundManager::SelectColor); }},
        {"burst", [](SoundManager& m) { m.fireWorksSound.Explosion.clear(); }, [](SoundManager& m) { m.PlaySfx(SoundManager::Explosion); }},
        {"music", [](SoundManager& m) { m.BackgroundMusic = nullptr; }, [](SoundManager& m) { m.CreateMusic(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.remove(*manager);
        size_t before = Debug::Lines().size();
        c.request(*manager);
        Frame();
        // Stops on a wrong count, so that back() below is not taken from an empty log.
        ASSERT_EQ(Debug::Lines().size(), before + 1);
        EXPECT_EQ(Debug::Lines().back(), "Clip Not Found");
        EXPECT_TRUE(Effects().empty());
    }
    // BackgroundMusic is null by now and CreateMusic has failed, yet the source begun in
    // StartScene still plays "music". CreateMusic must therefore notice the missing clip before it
    // gives up the old object.
    EXPECT_EQ(Music(), 1) << "a failed request leaves the music as it was";
}

TEST_F(SoundManagerTest, FlightSoundLoopsUnderItsFireworkAndEndsWithIt)
{
    StartScene();
    GameObject& first = engine.CreateObject("Rocket");
    GameObject& second = engine.CreateObject("Rocket");
    // Flight sounds share the object name "Sound" with plain effects, but the second does not
    // replace the first: each hangs under its own rocket.
    manager->PlaySfx(SoundManager::Mecha, &first);
    manager->PlaySfx(SoundManager::Mecha, &second);
    ASSERT_NE(first.FindChild("Sound"), nullptr);
    ASSERT_NE(second.FindChild("Sound"), nullptr);
    // Twice the clip's length: a flight sound loops.
    for (int i = 0; i < 12; ++i)
        Frame();
    EXPECT_EQ(Effects(), (std::vector<std::string> {"mecha@1.0", "mecha@1.0"}));

    Destroy(&first);
    Frame();
    ASSERT_EQ(Effects().size(), 1u);
    // The playing sources include the music too, but that was created first, in StartScene, so
    // back() is the remaining flight sound.
    EXPECT_EQ(AudioDevice::PlayingSources().back().source->gameObject().parent(), &second);
    Destroy(&second);
    Frame();
    EXPECT_TRUE(Effects().empty());
}

// Keeps the values from the first one above 0.1 up to, but not including, the last one. Mono:
// indices 2 and 4 leave 0.5 and 0.2. Stereo: indices 1 and 4 span three values, and 3 / 2 leaves
// one whole frame of two. In the third case, going by absolute value would start at index 0
// instead of 1.
TEST(SoundManagerTrimSilence, KeepsFromTheFirstLoudValueUpToTheLastOne)
{
    struct Case {
        const char* what;
        int channels;
        std::vector<float> values;
        std::vector<float> kept;
    } cases[] = {
        {"mono", 1, {0, 0, 0.5f, 0.2f, 0.6f, 0}, {0.5f, 0.2f}},
        {"stereo, counted in values, whole frames kept", 2, {0, 0.5f, 0.2f, 0, 0.6f, 0}, {0.5f, 0.2f}},
        {"only positive excursions count", 1, {-0.9f, 0.5f, 0.3f, 0.7f, -0.9f}, {0.5f, 0.3f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The length is given in frames, so six stereo values make a clip of 3; the buffer below
        // multiplies by the channels again to hold every value.
        auto input = AudioClip::Create("burst", static_cast<int>(c.values.size()) / c.channels, c.channels, 22050);
        ASSERT_TRUE(input->SetData(c.values, 0));
        Clip trimmed = SoundManager::FireWorksSound::trimSilence(input, 0.1f);
        ASSERT_NE(trimmed, nullptr);
        EXPECT_EQ(trimmed->name, "burst");
        EXPECT_EQ(trimmed->channels(), c.channels);
        EXPECT_EQ(trimmed->frequency(), 22050);
        std::vector<float> kept(static_cast<size_t>(trimmed->samples() * trimmed->channels()));
        ASSERT_TRUE(trimmed->GetData(kept, 0));
        EXPECT_EQ(kept, c.kept);
    }
}

// The comparison is strict and signed: 0.1f only equals the threshold and -0.8f lies below it, so
// no value counts as loud. Null is an ordinary result here, hence no log line.
TEST(SoundManagerTrimSilence, NothingAboveTheThresholdGivesNoClipQuietly)
{
    auto input = AudioClip::Create("hush", 4, 1, 44100);
    ASSERT_TRUE(input->SetData(std::vector<float> {0, 0.1f, -0.8f, 0.05f}, 0));
    size_t before = Debug::Lines().size();
    EXPECT_EQ(SoundManager::FireWorksSound::trimSilence(input, 0.1f), nullptr);
    EXPECT_EQ(Debug::Lines().size(), before);
}

}
