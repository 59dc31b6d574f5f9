/*
 * Turns effect requests into sound objects in the scene and keeps the music and the two mute
 * settings in step with the preference store. Awake registers the manager, Start applies the
 * stored settings, and PlayEffect then forwards requests to PlaySfx, which checks the mute flag
 * and hands a clip to one of three players. Those and CreateMusic build their objects with
 * MakeSoundObject. No handle to a sound object is kept, so cutting a sound or stopping the music
 * depends on the object's name.
 */
#include "sound/SoundManager.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/services/Services.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Button.h"

#include <string_view>

// Points at the manager without owning it; null before the first Awake and after the registered
// manager is destroyed.
SoundManager* SoundManager::instance = nullptr;

namespace {
constexpr const char* kPlainName = "Sound";
constexpr const char* kSoftName = "Sound2";
constexpr const char* kMusicName = "BackgroundMusic";

// The capitalised spelling matters: Start compares the stored text with "True" exactly, so "true"
// would read as not muted.
const char* StoredFlag(bool muted) { return muted ? "True" : "False"; }

// Range's upper bound has to be exclusive, since the result is used directly as an index. The
// empty list is turned away first, as it has no valid index to draw.
SoundManager::Clip PickOne(const std::vector<SoundManager::Clip>& clips)
{
    if (clips.empty())
        return nullptr;
    return clips[static_cast<size_t>(Random::Global().Range(0, static_cast<int>(clips.size())))];
}

void ShowToggle(Toggle* toggle, bool on)
{
    if (toggle)
        toggle->SetIsOn(on);
}

// A sound object at the scene root (or under `parent`) playing `clip` once
// it is set up; its player does not start by itself.
AudioSource& MakeSoundObject(Engine& engine, const char* name, const SoundManager::Clip& clip, GameObject* parent = nullptr)
{
    GameObject& object = engine.CreateObject(name, parent);
    AudioSource& source = object.AddComponent<AudioSource>();
    // Callers set volume and looping after this returns and then call Play themselves, so the
    // source must not start on its own.
    source.playOnAwake = false;
    source.clip = clip;
    return source;
}
}

SoundManager::Clip SoundManager::FireWorksSound::DoExplosion() const { return PickOne(Explosion); }

SoundManager::Clip SoundManager::FireWorksSound::DoMecha() const { return PickOne(Mecha); }

// Finds the first and last values above the threshold and copies what lies between. For mono
// values 0, 0.5, 0.2, 0.6, 0 and threshold 0.1, first is 1 and last is 3, so two frames are kept:
// 0.5 and 0.2. The quiet 0.2 would stay even below the threshold, since only the ends are trimmed.
SoundManager::Clip SoundManager::FireWorksSound::trimSilence(const Clip& inputAudio, float threshold)
{
    if (!inputAudio) {
        Debug::Log("Clip Not Found");
        return nullptr;
    }
    const int channels = inputAudio->channels();
    std::vector<float> values(static_cast<size_t>(inputAudio->samples()) * static_cast<size_t>(channels));
    // An empty clip leaves here, which also keeps a channel count of zero away from the division
    // below.
    if (values.empty() || !inputAudio->GetData(values, 0))
        return nullptr;
    // values.size() is no valid index, so it marks that nothing loud has been found yet.
    size_t first = values.size();
    size_t last = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] > threshold) {
            if (first == values.size())
                first = i;
            last = i;
        }
    }
    if (first == values.size())
        return nullptr;
    // The kept range need not start on a frame boundary; an incomplete
    // trailing frame is dropped.
    const int frames = static_cast<int>((last - first) / static_cast<size_t>(channels));
    Clip trimmed = AudioClip::Create(inputAudio->name, frames, channels, inputAudio->frequency());
    // When first and last are the same value or less than a frame apart, frames is 0 and the new
    // clip gets no data.
    if (trimmed && frames > 0)
        trimmed->SetData(std::span<const float>(values.data() + first, static_cast<size_t>(frames) * static_cast<size_t>(channels)), 0);
    return trimmed;
}

void SoundManager::Awake() { instance = this; }

void SoundManager::OnDestroy()
{
    // If another manager has woken since, it holds the registration, and destroying this one must
    // not clear it.
    if (instance == this)
        instance = nullptr;
}

// Start-up, once every component exists. For each setting: a stored "True"
// (exactly, case-sensitive) shows the toggle on and mutes; any other stored
// text shows it off; no stored value shows it off and stores "False". Music
// starts unless it is muted.
void SoundManager::Start()
{
    PreferenceStore* prefs = Services().prefs;
    if (!prefs)
        Debug::Log("No preference store; the sound settings start on and are not kept");
    // Without the hook both pointers are null, which ShowToggle skips, so the settings below still
    // load.
    const Switches switches = FindSwitches ? FindSwitches() : Switches {};
    Toggle* effectsToggle = switches.Effects;
    Toggle* musicToggle = switches.Music;

    if (prefs && prefs->HasKey(kEffectsKey)) {
        bool muted = prefs->GetString(kEffectsKey) == "True";
        ShowToggle(effectsToggle, muted);
        EffectMuet = muted;
    } else {
        // EffectMuet is not touched on this path and keeps the value it had, false by default.
        // Storing the flag makes the next start take the branch above.
        ShowToggle(effectsToggle, false);
        if (prefs)
            prefs->SetString(kEffectsKey, StoredFlag(false));
    }

    if (prefs && prefs->HasKey(kMusicKey)) {
        bool muted = prefs->GetString(kMusicKey) == "True";
        ShowToggle(musicToggle, muted);
        MusicMuet = muted;
        // While muted no music object exists at all; SetMusicState(false) creates it later.
        if (!muted)
            CreateMusic();
    } else {
        ShowToggle(musicToggle, false);
        if (prefs)
            prefs->SetString(kMusicKey, StoredFlag(false));
        CreateMusic();
    }
}

// Takes effect at the next PlaySfx, the one place that reads the flag; calling a player function
// directly bypasses it.
void SoundManager::SetEffectState(bool State)
{
    EffectMuet = State;
    if (PreferenceStore* prefs = Services().prefs)
        prefs->SetString(kEffectsKey, StoredFlag(State));
}

// Music is muted by removing its object rather than pausing it, so unmuting starts the clip from
// its beginning. The setting is stored first and is kept even when there is no music clip to play.
void SoundManager::SetMusicState(bool State)
{
    MusicMuet = State;
    if (PreferenceStore* prefs = Services().prefs)
        prefs->SetString(kMusicKey, StoredFlag(State));
    if (State)
        DestroyMusic();
    else
        CreateMusic();
}

void SoundManager::PlayEffect(Sound audioIndex, GameObject* Parent)
{
    if (instance)
        instance->PlaySfx(audioIndex, Parent);
}

void SoundManager::PlaySfx(Sound audioIndex, GameObject* Parent)
{
    // Returns before any clip is chosen, so a muted request draws no random number and logs no
    // missing clip.
    if (EffectMuet)
        return;
    switch (audioIndex) {
    case Click: CreatGameSound(globalSound.ClickSound); break;
    case Slash: CreatGameSound(globalSound.SlashSound); break;
    case ScreenShots: CreatGameSound(globalSound.Screenshots); break;
    case SelectColor: CreatGameSound2(paintSound.SelectColor); break;
    case FinishDrawing: {
        // Element 0 softly, and one of the others over it.
        const auto& clips = paintSound.FinishDrawing;
        if (clips.empty()) {
            Debug::Log("Clip Not Found");
            break;
        }
        // The soft sound has its own object name, so the plain sound that follows does not cut it.
        CreatGameSound2(clips[0]);
        int count = static_cast<int>(clips.size());
        // With three clips this draws index 1 or 2. With a single clip it passes null, so the soft
        // sound plays and the missing second one is logged.
        CreatGameSound(count >= 2 ? clips[static_cast<size_t>(Random::Global().Range(1, count))] : nullptr);
        break;
    }
    case OnFill: CreatGameSound(paintSound.OnFill); break;
    case OnBrush: CreatGameSound(paintSound.OnBrush); break;
    case SaveDraw: CreatGameSound2(paintSound.SaveDraw); break;
    case TrashBin: CreatGameSound(paintSound.TrashBin); break;
    case Undo: CreatGameSound(paintSound.Undo); break;
    case Celebration: CreatGameSound(paintSound.Celebration); break;
    case PenMode: CreatGameSound(toolSound.PenMode); break;
    case FillMode: CreatGameSound(toolSound.FillMode); break;
    case BrushMode: CreatGameSound(toolSound.BrushMode); break;
    case PatternMode: CreatGameSound(toolSound.PatternMode); break;
    case GlitterMode: CreatGameSound(toolSound.GlitterMode); break;
    case AnimationGlitterMode: CreatGameSound(toolSound.AnimationGlitterMode); break;
    // The burst is given no parent, whatever the caller passed, so it sits at the scene root and
    // outlives the object that asked for it.
    case Explosion: CreatFireWorksSound(fireWorksSound.DoExplosion(), true, nullptr); break;
    case Mecha: CreatFireWorksSound(fireWorksSound.DoMecha(), false, Parent); break;
    default: break; // not an effect: nothing to play, nothing to report
    }
}

void SoundManager::CreatGameSound(const Clip& clip)
{
    // Checked before the search below, so a missing clip does not cut the effect that is still
    // playing.
    if (!clip) {
        Debug::Log("Clip Not Found");
        return;
    }
    Engine& engine = gameObject().engine();
    // One plain effect at a time. A sound cut earlier this frame is still
    // found until the frame ends, so a third request in one frame finds it
    // again and leaves the second playing.
    if (GameObject* previous = engine.Find(kPlainName))
        engine.Destroy(*previous);
    AudioSource& source = MakeSoundObject(engine, kPlainName, clip);
    // Removal is scheduled for when the clip has played through, so finished effects do not pile
    // up in the scene.
    engine.Destroy(source.gameObject(), clip->length());
    source.loop = false;
    source.Play();
}

// Does not look for an earlier object of the same name, which is what lets soft effects overlap.
// Each one is removed on its own after its clip's length.
void SoundManager::CreatGameSound2(const Clip& clip)
{
    if (!clip) {
        Debug::Log("Clip Not Found");
        return;
    }
    Engine& engine = gameObject().engine();
    AudioSource& source = MakeSoundObject(engine, kSoftName, clip);
    engine.Destroy(source.gameObject(), clip->length());
    source.volume = kSoftVolume;
    source.loop = false;
    source.Play();
}

void SoundManager::CreatFireWorksSound(const Clip& clip, bool isExplosion, GameObject* Parent)
{
    if (!clip) {
        Debug::Log("Clip Not Found");
        return;
    }
    Engine& engine = gameObject().engine();
    // Named like a plain effect on purpose: a later plain effect may cut one.
    AudioSource& source = MakeSoundObject(engine, kPlainName, clip, Parent);
    // Only a burst gets a removal time. A flight sound loops with no end of its own, so it relies
    // on its parent being destroyed; with a null Parent it would sit at the root and keep looping.
    if (isExplosion)
        engine.Destroy(source.gameObject(), clip->length());
    else
        source.loop = true;
    source.Play();
}

void SoundManager::CreateMusic()
{
    if (!BackgroundMusic) {
        Debug::Log("Clip Not Found");
        return;
    }
    Engine& engine = gameObject().engine();
    // Looked up before the new object is made, since both carry the same name and Find could
    // otherwise return the new one. This also makes a repeated call restart the music instead of
    // doubling it.
    if (GameObject* previous = engine.Find(kMusicName))
        engine.Destroy(*previous);
    AudioSource& source = MakeSoundObject(engine, kMusicName, BackgroundMusic);
    source.volume = kMusicVolume;
    source.loop = true;
    source.Play();
}

void SoundManager::DestroyMusic()
{
    Engine& engine = gameObject().engine();
    // Finding nothing is normal here, for example when the music was already muted or had no clip,
    // so it is not logged.
    if (GameObject* previous = engine.Find(kMusicName))
        engine.Destroy(*previous);
}
