#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <memory>

class CanvasGroup;
class Image;
class RawImage;
class RectTransform;
class Texture;

// Tells a child, without a word to read, what became of a picture they
// saved. Any screen can carry one over its interface (content/scene's
// BuildSaveSign makes it) and show it once the picture is in the gallery or
// was refused. Call Hide before capturing a picture: the sign must never be
// in one.
//
// Saved (seconds from ShowSaved, with the default timing):
//   0      a camera flash whitens the screen and fades by 0.45; the picture,
//          in a white frame, fills the screen; the gallery icon grows in
//   0.15   the picture shrinks and flies into the gallery icon
//   0.65   it lands: the icon bounces and a tick pops onto it
//   1.55   everything fades, gone by 1.9
// Not saved (ShowNotSaved: the gallery failed or was refused):
//   0      the gallery icon grows in with a soft cross on it
//   0.25   the icon shakes its head, side to side, until 0.85
//   1.75   everything fades, gone by 2.1
// None of it takes pointer hits, so drawing goes on underneath.
class SaveSign : public ComponentOf<SaveSign> {
public:
    const char* TypeName() const override { return "SaveSign"; }

    enum class Showing { Nothing, Saved, NotSaved };

    // Seconds, unless a unit is given.
    struct Timing {
        float flashAlpha = 0.9f;      // of the white over the screen at the start
        float flashFade = 0.45f;
        float photoHold = 0.15f;      // the picture full screen before it flies
        float photoFly = 0.5f;
        float photoLanded = 0.4f;     // its height on landing, share of the icon's
        float albumGrow = 0.25f;
        float albumBounce = 0.3f;
        float albumBounceScale = 1.25f;
        float badgeGrow = 0.25f;
        float shake = 0.6f;
        float shakeWidth = 18;        // canvas units either side
        float shakeSwings = 3;        // to one side and back, during `shake`
        float linger = 0.9f;          // the icon and its badge, still, before the fade
        float fadeOut = 0.35f;
    };

    // Set in the scene; every one is a part of the sign's own object tree
    // and none takes pointer hits. The sign's object covers the screen.
    CanvasGroup* Group = nullptr;       // on the sign's object: the final fade
    Image* Flash = nullptr;             // white over the whole sign
    RectTransform* Photo = nullptr;     // the white frame, a child of the sign's object, anchored at its centre
    RawImage* Picture = nullptr;        // inside the frame
    RectTransform* Album = nullptr;     // the gallery icon, a child of the sign's object
    GameObject* Tick = nullptr;         // on the icon: the picture is in there
    GameObject* NotSavedMark = nullptr; // on the icon: it is not
    Timing timing;

    // `picture` is what was saved, shown flying into the gallery; with none
    // the flash, the icon and its tick still say it. The sign keeps the
    // picture until it has gone.
    void ShowSaved(std::shared_ptr<Texture> picture);
    void ShowNotSaved();
    // At once, with no fade.
    void Hide();
    [[nodiscard]] Showing showing() const { return m_showing; }

    void RemapReferences(const CloneMap& map) override;
    void Describe(DumpFields& out) const override;

protected:
    void Awake() override;
    void Update() override;
    // A screen that closes takes its sign with it; it does not come back
    // half-played when the screen opens again.
    void OnDisable() override;

private:
    void Begin(Showing showing);
    // Sets every part for m_time seconds into the sign.
    void Pose();
    void PoseSaved(float t);
    void PoseNotSaved(float t);
    // The time at which the fade out starts.
    [[nodiscard]] float FadeStart() const;
    // The icon's centre, in the sign's own units from its centre.
    [[nodiscard]] Vector2 AlbumCentre() const;

    Showing m_showing = Showing::Nothing;
    float m_time = 0;
    Vector2 m_albumRest {};
    std::shared_ptr<Texture> m_picture;
    bool m_reportedMissingParts = false;
};
