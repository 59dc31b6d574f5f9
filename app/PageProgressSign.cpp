#include "app/PageProgressSign.h"

#include "app/SetImage.h"
#include "imaging/ConversionProgress.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/graphics/Sprite.h"
#include "platform/graphics/Texture.h"
#include "platform/ui/Image.h"
#include "platform/ui/Tweens.h"
#include "sound/SoundManager.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {
// The ring's look, in pixels of its texture.
struct RingStyle {
    int side = 128;
    // A soft white disc behind the ring, so it reads on any card.
    float discRadius = 60;
    float radius = 42;
    float width = 16;
    Color32 disc {255, 255, 255, 235};
    Color32 track {228, 218, 254, 255}; // lavender's light tint
    Color32 fill {108, 203, 69, 255};   // grass green
    // Steps of the fill; one texture each, made once.
    int steps = 48;
    // A breath: seconds, and how far the ring grows and shrinks.
    float breathPeriod = 1.2f;
    float breathDepth = 0.05f;
};
constexpr RingStyle kRing;

Color32 Over(Color32 below, Color32 above, float coverage)
{
    const float a = std::clamp(coverage, 0.0f, 1.0f) * static_cast<float>(above.a) / 255.0f;
    auto mix = [a](uint8_t b, uint8_t t) { return static_cast<uint8_t>(std::lround(b + (t - b) * a)); };
    const float outA = a + static_cast<float>(below.a) / 255.0f * (1 - a);
    if (outA <= 0)
        return Color32 {255, 255, 255, 0};
    // Colours are mixed as if over white, which is what the card is.
    return Color32 {mix(below.r, above.r), mix(below.g, above.g), mix(below.b, above.b), static_cast<uint8_t>(std::lround(outA * 255))};
}

// The ring filled `step` steps of kRing.steps, clockwise from the top.
std::shared_ptr<Sprite> RingAt(int step)
{
    static std::vector<std::shared_ptr<Sprite>> made(static_cast<size_t>(kRing.steps + 1));
    std::shared_ptr<Sprite>& sprite = made[static_cast<size_t>(step)];
    if (sprite)
        return sprite;
    const int side = kRing.side;
    const float centre = static_cast<float>(side) / 2.0f;
    const float end = 2.0f * std::numbers::pi_v<float> * static_cast<float>(step) / static_cast<float>(kRing.steps);
    const float half = kRing.width / 2.0f;
    // The round ends of the filled arc.
    const float startX = centre, startY = centre + kRing.radius;
    const float endX = centre + kRing.radius * std::sin(end), endY = centre + kRing.radius * std::cos(end);
    auto texture = std::make_shared<Texture>(side, side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            const float dx = px - centre, dy = py - centre;
            const float r = std::hypot(dx, dy);
            Color32 c {255, 255, 255, 0};
            c = Over(c, kRing.disc, kRing.discRadius + 0.5f - r);
            const float onRing = half + 0.5f - std::fabs(r - kRing.radius);
            c = Over(c, kRing.track, onRing);
            if (step > 0) {
                // Clockwise from twelve o'clock; row 0 is the bottom, so up is +y.
                float angle = std::atan2(dx, dy);
                if (angle < 0)
                    angle += 2.0f * std::numbers::pi_v<float>;
                float filled = angle <= end ? onRing : 0.0f;
                filled = std::max(filled, half + 0.5f - std::hypot(px - startX, py - startY));
                filled = std::max(filled, half + 0.5f - std::hypot(px - endX, py - endY));
                c = Over(c, kRing.fill, filled);
            }
            texture->SetPixel(x, y, c);
        }
    }
    texture->name = "Page progress " + std::to_string(step);
    texture->filterMode = FilterMode::Bilinear;
    texture->Apply();
    sprite = Sprite::Whole(std::move(texture));
    return sprite;
}
}

void PageProgressSign::Show(std::shared_ptr<const ConversionProgress> progress)
{
    m_progress = std::move(progress);
    m_drawnStep = -1;
    m_breath = 0;
    if (!m_progress) {
        Hide();
        return;
    }
    gameObject().SetActive(true);
    Draw();
}

void PageProgressSign::Hide()
{
    m_progress.reset();
    if (gameObject().activeSelf())
        gameObject().SetActive(false);
}

bool PageProgressSign::IsShowing() const { return m_progress && gameObject().activeSelf(); }

float PageProgressSign::ShownFraction() const
{
    return m_drawnStep < 0 ? 0.0f : static_cast<float>(m_drawnStep) / static_cast<float>(kRing.steps);
}

void PageProgressSign::Draw()
{
    if (!m_progress || !ring)
        return;
    const int step = std::clamp(static_cast<int>(m_progress->Fraction() * static_cast<float>(kRing.steps)), 0, kRing.steps);
    if (step != m_drawnStep) {
        m_drawnStep = step;
        ring->sprite = RingAt(step);
    }
}

void PageProgressSign::Update()
{
    Draw();
    if (!ring)
        return;
    m_breath = std::fmod(m_breath + Time::deltaTime() / kRing.breathPeriod, 1.0f);
    const float scale = 1.0f + kRing.breathDepth * std::sin(2.0f * std::numbers::pi_v<float> * m_breath);
    ring->transform().localScale = {scale, scale, 1};
}

// Not ready yet: a wobble and a click, and the page is made next.
void PageProgressSign::OnPointerClick(const PointerEventData&)
{
    // The sign's own scale, since the ring's is its breath.
    Transform* sign = &transform();
    Tweens::ShakeScale(*sign, 0.3f, 0.25f).OnComplete([sign] { sign->localScale = {1, 1, 1}; });
    if (SoundManager::instance)
        SoundManager::instance->PlaySfx(SoundManager::Click);
    if (GameObject* parent = gameObject().parent()) {
        if (SetImage* tile = parent->GetComponentInParent<SetImage>())
            tile->RequestThumbnail(DecodeQueue::Turn::First);
    }
}

void PageProgressSign::RemapReferences(const CloneMap& map) { map.Remap(ring); }

void PageProgressSign::Describe(DumpFields& out) const
{
    out.Set("progress", std::to_string(ShownFraction()));
    out.bound.push_back("PageProgressSign.OnPointerClick");
}
