/*
 * Plays the short sign that follows a save: a flash and the picture shrinking into the album icon,
 * or the icon shaking beside a mark when nothing was saved. ShowSaved and ShowNotSaved go through
 * Begin, which restarts the clock and switches the parts on. Update advances m_time and Pose
 * derives the look of the parts from it, until Hide restores the resting state and lets go of the
 * picture.
 */
#include "glow/SaveSign.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/graphics/Texture.h"
#include "platform/tween/Ease.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <cmath>
#include <utility>

namespace {
// Share of an interval that has passed, held within 0 and 1: with start 2 and duration 4, t = 3
// gives 0.25. A duration of zero becomes a step at start instead of a division by zero.
float Progress(float t, float start, float duration)
{
    return duration > 0 ? Mathf::Clamp01((t - start) / duration) : (t >= start ? 1.0f : 0.0f);
}

// Eases in and out, with 0, 0.5 and 1 left in place: 0.25 becomes about 0.16.
float Smooth(float u) { return u * u * (3 - 2 * u); }

void SetActive(GameObject* object, bool active)
{
    // PoseSaved asks for the same state frame after frame, so only real changes are passed on.
    if (object && object->activeSelf() != active)
        object->SetActive(active);
}

// Accepts any component pointer, null included. A GameObject pointer picks the plain overload
// above, so the inner call does not recurse.
template <class T>
void SetActive(T* part, bool active)
{
    if (part)
        SetActive(&part->gameObject(), active);
}
}

void SaveSign::Awake()
{
    // Must be read before Hide, which writes m_albumRest back to the icon.
    if (Album)
        m_albumRest = Album->anchoredPosition;
    Hide();
}

void SaveSign::OnDisable() { Hide(); }

void SaveSign::ShowSaved(std::shared_ptr<Texture> picture)
{
    // Stored before Begin, which shows Photo only if m_picture is set.
    m_picture = std::move(picture);
    if (Picture)
        Picture->texture = m_picture;
    Begin(Showing::Saved);
}

void SaveSign::ShowNotSaved()
{
    m_picture.reset();
    if (Picture)
        Picture->texture = nullptr;
    Begin(Showing::NotSaved);
}

void SaveSign::Begin(Showing showing)
{
    if (!Album && !Flash) {
        if (!m_reportedMissingParts)
            Debug::Log("SaveSign on '" + gameObject().name + "' has neither a gallery icon nor a flash; the save shows no sign");
        m_reportedMissingParts = true;
    }
    // Restarted while showing: the icon may be mid-shake, so its resting
    // place is the one kept from before.
    if (m_showing == Showing::Nothing && Album)
        m_albumRest = Album->anchoredPosition;
    m_showing = showing;
    m_time = 0;
    const bool saved = showing == Showing::Saved;
    SetActive(Flash, saved);
    SetActive(Photo, saved && m_picture);
    SetActive(Album, true);
    SetActive(Tick, false);
    SetActive(NotSavedMark, !saved);
    // Poses time zero at once, so the parts just switched on do not appear in a leftover look
    // until the next Update.
    Pose();
}

void SaveSign::Hide()
{
    m_showing = Showing::Nothing;
    m_time = 0;
    SetActive(Flash, false);
    SetActive(Photo, false);
    SetActive(Album, false);
    SetActive(Tick, false);
    SetActive(NotSavedMark, false);
    if (Album) {
        Album->anchoredPosition = m_albumRest;
        Album->localScale = {1, 1, 1};
    }
    if (Group)
        Group->alpha = 1;
    if (Picture)
        Picture->texture = nullptr;
    m_picture.reset();
}

void SaveSign::Update()
{
    if (m_showing == Showing::Nothing)
        return;
    m_time += Time::deltaTime();
    if (m_time >= FadeStart() + timing.fadeOut) {
        Hide();
        return;
    }
    Pose();
}

float SaveSign::FadeStart() const
{
    // The linger time counts from the landing of the photo, or below from the end of the shake.
    // The bounce and the growing tick run within it, and overlap the fade if they last longer.
    if (m_showing == Showing::Saved)
        return timing.photoHold + timing.photoFly + timing.linger;
    return timing.albumGrow + timing.shake + timing.linger;
}

void SaveSign::Pose()
{
    if (Group)
        Group->alpha = 1 - Progress(m_time, FadeStart(), timing.fadeOut);
    if (Album) {
        // Place and scale are set afresh each time because the later steps build on them: the
        // bounce multiplies the scale, and would otherwise compound from frame to frame.
        Album->anchoredPosition = m_albumRest;
        const float grown = EvaluateEase(Ease::OutBack, Progress(m_time, 0, timing.albumGrow));
        Album->localScale = {grown, grown, 1};
    }
    if (m_showing == Showing::Saved)
        PoseSaved(m_time);
    else
        PoseNotSaved(m_time);
}

void SaveSign::PoseSaved(float t)
{
    if (Flash) {
        const float u = Progress(t, 0, timing.flashFade);
        // Squaring makes the flash drop quickly at first: with flashAlpha 0.8, halfway through it
        // is 0.8 * 0.25 = 0.2.
        Flash->color.a = timing.flashAlpha * (1 - u) * (1 - u);
        SetActive(Flash, u < 1);
    }

    const float landed = timing.photoHold + timing.photoFly;
    if (Photo && m_picture) {
        const float u = Progress(t, timing.photoHold, timing.photoFly);
        SetActive(Photo, u < 1);
        const auto* self = gameObject().transformAs<RectTransform>();
        if (self && Album && u < 1) {
            const float e = Smooth(u);
            const Vector2 full {self->rect().width, self->rect().height};
            const float endHeight = Album->rect().height * timing.photoLanded;
            // Keeps the proportions of the full size. For 1000 by 2000, an icon 100 high and
            // photoLanded 0.8, the photo ends at 40 by 80.
            const Vector2 end {full.y > 0 ? endHeight * full.x / full.y : endHeight, endHeight};
            Photo->sizeDelta = full + (end - full) * e;
            Photo->anchoredPosition = AlbumCentre() * e;
            // It sinks into the icon rather than vanishing on it.
            const float alpha = 1 - Progress(u, 0.75f, 0.25f);
            // The image on Photo and Picture fade together: opaque up to u = 0.75, half at 0.875.
            if (auto* frame = Photo->gameObject().GetComponent<Image>())
                frame->color.a = alpha;
            if (Picture)
                Picture->color.a = alpha;
        }
    }

    if (Album && t >= landed) {
        const float b = Progress(t, landed, timing.albumBounce);
        // The half sine starts and ends at a factor of 1 and peaks midway at albumBounceScale.
        const float scale = 1 + (timing.albumBounceScale - 1) * std::sin(Mathf::PI * b);
        Album->localScale = {Album->localScale.x * scale, Album->localScale.y * scale, 1};
    }
    if (Tick) {
        SetActive(Tick, t >= landed);
        const float grown = EvaluateEase(Ease::OutBack, Progress(t, landed, timing.badgeGrow));
        Tick->transform().localScale = {grown, grown, 1};
    }
}

void SaveSign::PoseNotSaved(float t)
{
    if (!Album)
        return;
    const float u = Progress(t, timing.albumGrow, timing.shake);
    // Outside the shake the icon stays at the resting place Pose has just given it.
    if (u <= 0 || u >= 1)
        return;
    // The swings die out towards the end: with 3 swings, u = 0.25 gives sin(1.5 pi) * 0.75 = -0.75
    // of shakeWidth.
    const float swing = std::sin(2 * Mathf::PI * timing.shakeSwings * u) * (1 - u);
    Album->anchoredPosition = m_albumRest + Vector2 {timing.shakeWidth * swing, 0};
}

Vector2 SaveSign::AlbumCentre() const
{
    const auto* self = gameObject().transformAs<RectTransform>();
    if (!self || !Album)
        return {};
    const Vector2 scale = self->ScreenScale();
    if (scale.x == 0 || scale.y == 0)
        return {};
    // The offset is measured on screen and divided by the scale to get local units: 300 at a scale
    // of 2 becomes 150. A zero scale has returned already.
    const Vector2 offset = Album->ScreenRect().center() - self->ScreenRect().center();
    return {offset.x / scale.x, offset.y / scale.y};
}

void SaveSign::RemapReferences(const CloneMap& map)
{
    map.Remap(Group);
    map.Remap(Flash);
    map.Remap(Photo);
    map.Remap(Picture);
    map.Remap(Album);
    map.Remap(Tick);
    map.Remap(NotSavedMark);
}

void SaveSign::Describe(DumpFields& out) const
{
    const char* showing = m_showing == Showing::Saved ? "\"saved\"" : m_showing == Showing::NotSaved ? "\"notSaved\"" : "\"nothing\"";
    out.Set("showing", showing);
}
