#pragma once

#include "platform/core/Component.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class AudioClip;
class GameObject;
class Toggle;

// The one place that makes sound. Other parts ask for an effect by its
// identifier (`PlaySfx`); the manager picks the clip from the records below,
// set by the scene, and plays it on a short-lived sound object. It also owns
// the looping background music and the two player settings, kept in the
// preference store under kEffectsKey and kMusicKey ("True" means muted)
// and shown by the options panel's two toggles (on means muted).
//
// Sound objects, found only by name:
//   "Sound"            plain effects (full volume; a new one cuts the last)
//                      and firework sounds
//   "Sound2"           soft effects (volume 0.3; they overlap)
//   "BackgroundMusic"  the music (volume 0.1, looping; at most one)
class SoundManager : public ComponentOf<SoundManager> {
public:
    using Clip = std::shared_ptr<AudioClip>;

    // The players' volumes of the soft effects and of the music; the clips
    // are made knowing them, so that everything is heard at its level.
    static constexpr float kSoftVolume = 0.3f;
    static constexpr float kMusicVolume = 0.1f;
    // The store keys of the two settings.
    static constexpr std::string_view kEffectsKey = "SoundStatut";
    static constexpr std::string_view kMusicKey = "MusicStatut";

    // Plain records of the clips the scene sets.
    struct GlobalSound {
        Clip ClickSound;
        Clip SlashSound;
        Clip Screenshots;
    };
    struct PaintSound {
        // Element 0 plays soft with one random other: at least two clips.
        std::vector<Clip> FinishDrawing;
        Clip OnFill;
        Clip OnBrush;
        Clip SaveDraw;
        Clip SelectColor;
        Clip TrashBin;
        Clip Undo;
        // A fanfare for a picture coloured all over.
        Clip Celebration;
    };
    struct ToolSound {
        Clip PenMode;
        Clip FillMode;
        Clip BrushMode;
        Clip PatternMode;
        Clip GlitterMode;
        Clip AnimationGlitterMode;
    };
    // Each firework request picks one clip of its list at random, so
    // successive fireworks sound different. Each list holds at least one.
    struct FireWorksSound {
        std::vector<Clip> Explosion; // bursts
        std::vector<Clip> Mecha;     // flight loops

        // A uniformly drawn element; null (which the player reports as a
        // missing clip) for an empty list.
        Clip DoExplosion() const;
        Clip DoMecha() const;
        // A new clip, named like the input, holding the values from the first
        // value above `threshold` up to, not including, the last one (signed
        // values, counted in the interleaved array), cut to whole frames.
        // Null when no value is above the threshold, as there is nothing to
        // keep; that is not an error and is not logged. A missing input logs
        // "Clip Not Found".
        [[nodiscard]] static Clip trimSilence(const Clip& inputAudio, float threshold);
    };

    // The identifiers other parts ask for; any other value plays nothing.
    enum Sound : int32_t {
        Click = 0,
        Slash = 1,
        ScreenShots = 2,
        SelectColor = 3,
        FinishDrawing = 4,
        OnFill = 5,
        OnBrush = 6,
        SaveDraw = 7,
        TrashBin = 8,
        Undo = 9,
        PenMode = 10,
        FillMode = 11,
        BrushMode = 12,
        PatternMode = 13,
        GlitterMode = 14,
        AnimationGlitterMode = 15,
        Explosion = 16,
        Mecha = 17,
        Celebration = 18,
    };

    const char* TypeName() const override { return "SoundManager"; }

    static SoundManager* instance;

    // The options panel's two switches belong to the shell, which lives
    // above this library; it says where they are (its SoundButton and
    // MusicButton) when it wakes. Either may be null, and without the hook
    // the settings are kept but shown nowhere.
    struct Switches {
        Toggle* Effects = nullptr;
        Toggle* Music = nullptr;
    };
    inline static std::function<Switches()> FindSwitches;

    bool EffectMuet = false;
    bool MusicMuet = false;
    GlobalSound globalSound;
    ToolSound toolSound;
    FireWorksSound fireWorksSound;
    PaintSound paintSound;
    Clip BackgroundMusic;

    // `Parent` is used only by Mecha: the flight sound lives under it.
    void PlaySfx(Sound audioIndex, GameObject* Parent = nullptr);
    // PlaySfx on the manager when there is one; screens and tests that run
    // without sound stay silent.
    static void PlayEffect(Sound audioIndex, GameObject* Parent = nullptr);
    // Handlers of the toggles' value changes; true (on) means muted. Sounds
    // already playing go on.
    void SetEffectState(bool State);
    void SetMusicState(bool State);
    void CreateMusic();
    void DestroyMusic();
    // Full volume; cuts the plain effect (or firework sound) playing before.
    void CreatGameSound(const Clip& clip);
    // Volume 0.3; overlaps everything.
    void CreatGameSound2(const Clip& clip);
    // A burst removes itself after its length; a flight sound loops under
    // `Parent` and goes when it goes.
    void CreatFireWorksSound(const Clip& clip, bool isExplosion, GameObject* Parent);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};
