#include "content/scene/Palette.h"

#include "canvas/Painter.h"
#include "content/scene/Assets.h"
#include "content/scene/ColouringLayout.h"
#include "content/scene/UiKit.h"
#include "content/textures/SwatchTextures.h"
#include "picker/ColorInfo.h"
#include "picker/InfiniteScroll.h"
#include "picker/SwatchStrip.h"
#include "platform/core/Engine.h"
#include "platform/core/Screen.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/Shader.h"
#include "platform/graphics/Texture.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "sound/SoundManager.h"

#include <algorithm>
#include <functional>

using namespace UiKit;

namespace {
using ColouringLayout::kBarWidth;
using ColouringLayout::kStripColour;
using ColouringLayout::kTopBar;
const Color kGlowColour {1.0f, 0.79f, 0.16f, 0.9f};

// Swatches: 94 units with 16 between, so the 120-unit column shows a ring
// round the resting one. Strips of pictures hold 18 swatches, enough to
// run past both screen edges on any screen, which the endless effect needs.
constexpr Vector2 kSwatchSize {94, 94};
constexpr float kSwatchSpacing = 16;
constexpr float kRingSize = 112;
constexpr float kFrameOverhang = 3;
constexpr float kFadeHeight = 90;
// The fades reach this far past the viewport's ends (where the mask cuts
// them off), so no row of a swatch peeps out where the mask and the fade
// round the same edge to different pixels.
constexpr float kFadeOverhang = 2;
// Pixels a swatch travels past a screen edge, beyond its own half size,
// before it is moved to the far end.
constexpr float kRecycleMargin = 8;
static_assert(kSwatchSize.x >= ColouringLayout::kMinControl && kRingSize <= kBarWidth);

// The seven tools share the height between the top bar and the banner's
// space evenly, each in the middle of its share; with the 1076 units a
// phone leaves them that is 144 units, so 48 units lie between two icons.
constexpr float kIconSize = 96;
constexpr float kGlowSize = 120;
constexpr float kSelectedScale = 1.15f;
constexpr int kToolCount = 7;
static_assert(kIconSize >= ColouringLayout::kMinControl && kIconSize * kSelectedScale <= kBarWidth);

// Over the paint part of a tool icon ("_MainTex", the picture of that part
// alone) "_CustomTex" shows instead, stretched once over the icon: the
// glitter or pattern the tool paints with. Without one the paint part
// keeps its own look and tint.
void ToolIconPass(const SpanInput& in, Color32* row)
{
    const Texture* custom = in.material.GetTexture("_CustomTex");
    const Texture* paint = in.material.GetTexture("_MainTex");
    if (!custom || !paint || custom->Width() == 0 || paint->Width() == 0)
        return;
    for (int i = 0; i < in.count; ++i) {
        float u = in.uv0.x + in.uvStep.x * static_cast<float>(i);
        float v = in.uv0.y + in.uvStep.y * static_cast<float>(i);
        float weight = paint->Sample(u, v).a * in.vertexColor.a;
        if (weight <= 0)
            continue;
        Color under(row[i]);
        Color mixed = Color::Lerp(under, custom->Sample(u, v), weight);
        mixed.a = under.a;
        row[i] = Color32(mixed);
    }
}

std::shared_ptr<const Shader> ToolIconShader()
{
    static auto shader = std::make_shared<const Shader>(Shader {"UI/ToolIcon", {&ToolIconPass}});
    return shader;
}

std::shared_ptr<Sprite> SpriteOf(std::shared_ptr<Texture> texture) { return Sprite::Whole(std::move(texture)); }

// A decoration or overlay: drawn, never hit, so taps and drags reach the
// swatches beneath.
Image& Overlay(GameObject& object, std::shared_ptr<Sprite> sprite, Color colour)
{
    Image& image = AddImage(object, std::move(sprite), colour, false);
    image.raycastTarget = false;
    return image;
}

GameObject& SwatchTemplate(Engine& e, const char* name, bool sparkles)
{
    GameObject& swatch = e.CreateTemplate(name, std::make_unique<RectTransform>());
    RectOf(swatch).sizeDelta = kSwatchSize;
    AddImage(swatch, Assets::SpriteAt("art/swatch.png"), Color::White(), false);
    swatch.AddComponent<ColorInfo>();
    // Rounds off the square glitter and pattern pictures; over a colour blob
    // it paints only the background it already stands on. It overhangs the
    // swatch a little so the picture's soft outer pixels stay covered.
    GameObject& frame = Fill(e, "Frame", &swatch);
    RectOf(frame).SetOffsetMin({-kFrameOverhang, -kFrameOverhang});
    RectOf(frame).SetOffsetMax({kFrameOverhang, kFrameOverhang});
    Overlay(frame, SpriteOf(SwatchTextures::SwatchFrame(kStripColour)), Color::White());
    if (sparkles)
        Overlay(Fill(e, "Sparkles", &swatch), SpriteOf(SwatchTextures::Sparkles()), Color::White());
    return swatch;
}

SwatchStrip& Strip(Engine& e, const char* name, GameObject& viewport, DrawMode drawMode)
{
    GameObject& object = Fill(e, name, &viewport);
    SwatchStrip& strip = object.AddComponent<SwatchStrip>();
    strip.drawMode = drawMode;
    strip.vertical = true;
    strip.itemSpacing = kSwatchSpacing;
    strip.Size = kSwatchSize;
    return strip;
}

struct Tool {
    const char* name;
    // The icon without its paint, and its paint alone: the paint is what
    // takes the chosen colour, glitter or pattern, so every icon stays
    // itself with every swatch, black and white too.
    const char* art;
    const char* paint;
    const char* operation;
    std::function<void(Painter&)> press;
    Image* InfiniteScroll::Tools::*slot;
};

// One tool icon in share `row` of the tool column: its glow behind it
// (shown while selected); the button, whose image is the tool's paint with
// the re-texturing material and takes the tint; the rest of the icon over
// it; and its looks.
Image& ToolIcon(Engine& e, GameObject& column, const Tool& tool, int row, Painter& painter)
{
    Vector2 anchor {0.5f, 1 - (static_cast<float>(row) + 0.5f) / static_cast<float>(kToolCount)};
    GameObject& glow = Node(e, std::string(tool.name) + "Glow", &column, anchor, {0, 0}, {kGlowSize, kGlowSize});
    RectOf(glow).pivot = {0.5f, 0.5f};
    Overlay(glow, SpriteOf(SwatchTextures::Glow()), kGlowColour);

    GameObject& icon = Node(e, std::string(tool.name) + "Button", &column, anchor, {0, 0}, {kIconSize, kIconSize});
    RectOf(icon).pivot = {0.5f, 0.5f};
    std::shared_ptr<Sprite> paint = Assets::SpriteAt(tool.paint);
    Button& button = AddButton(icon, paint);
    auto& image = *icon.GetComponent<Image>();
    image.material = std::make_shared<Material>(ToolIconShader());
    image.material->name = std::string(tool.name) + "Icon";
    image.material->SetTexture("_MainTex", paint->texture);
    Overlay(Fill(e, "Art", &icon), Assets::SpriteAt(tool.art), Color::White());
    Painter* p = &painter;
    auto press = tool.press;
    button.onClick.AddListener(tool.operation, [p, press] { press(*p); });

    Animator& animator = icon.AddComponent<Animator>();
    animator.states.push_back({"Normal", 1, {}, nullptr});
    animator.states.push_back({"Selected", kSelectedScale, {}, &glow});
    glow.SetActive(false);
    return image;
}

// The bucket with plain colours is the plain bucket (its other listener).
// With glitter, animated glitter or a pattern chosen it switches between
// pouring that paint over a whole region and painting strokes of it, with
// the sound of the bucket or the brush; the tool strip then shows the
// bucket glowing beside the kind of paint, its paint in what it pours.
void BindPour(Button& bucket, Painter& painter)
{
    Painter* p = &painter;
    bucket.onClick.AddListener("Painter.SetMode", [p] {
        if (p->DrawMode == DrawMode::Default)
            return;
        const bool pour = p->mode != Mode::FloodFill;
        p->SetMode(pour);
        SoundManager::PlayEffect(pour ? SoundManager::FillMode : SoundManager::BrushMode);
        if (InfiniteScroll::instance)
            InfiniteScroll::instance->DoAnimationTools(p->DrawMode);
    });
}

void BuildToolStrip(Engine& e, GameObject& panel, Painter& painter, InfiniteScroll& carousel, float bottomReserve)
{
    GameObject& strip = Node(e, "ToolStrip", &panel, {0, 0.5f}, {0, 0}, {kBarWidth, 0});
    RectOf(strip).SetAnchors({0, 0}, {0, 1});
    RectOf(strip).pivot = {0, 0.5f};
    AddImage(strip, Assets::WhiteSprite(), kStripColour, false);
    GameObject& column = Fill(e, "Tools", &strip);
    RectOf(column).SetOffsetMin({0, bottomReserve});
    RectOf(column).SetOffsetMax({0, -kTopBar});

    using T = InfiniteScroll::Tools;
    const Tool tools[kToolCount] = {
        {"Bucket", "art/tool_bucket.png", "art/tool_bucket_paint.png", "Painter.BucketButton",
            [](Painter& p) {
                if (p.DrawMode == DrawMode::Default)
                    p.BucketButton();
            },
            &T::Bucket},
        {"Brush", "art/tool_brush.png", "art/tool_brush_paint.png", "Painter.BrushButton",
            [](Painter& p) { p.BrushButton(true); }, &T::Brush},
        {"Futre", "art/tool_futre.png", "art/tool_futre_paint.png", "Painter.BrushButton",
            [](Painter& p) { p.BrushButton(false); }, &T::Futre},
        {"Pen", "art/tool_pen.png", "art/tool_pen_paint.png", "Painter.PenButton", [](Painter& p) { p.PenButton(); },
            &T::Pen},
        {"Glitter", "art/tool_glitter.png", "art/tool_glitter_paint.png", "Painter.GlitterButton",
            [](Painter& p) { p.GlitterButton(); }, &T::Glitter},
        {"AnimGlitter", "art/tool_animglitter.png", "art/tool_animglitter_paint.png", "Painter.GlitterAnimButton",
            [](Painter& p) { p.GlitterAnimButton(); }, &T::AnimTools},
        {"Pattern", "art/tool_pattern.png", "art/tool_pattern_paint.png", "Painter.PatternButton",
            [](Painter& p) { p.PatternButton(); }, &T::Patterne},
    };
    int row = 0;
    for (const Tool& tool : tools)
        carousel.tools.*(tool.slot) = &ToolIcon(e, column, tool, row++, painter);
    if (Button* bucket = carousel.tools.Bucket->gameObject().GetComponent<Button>())
        BindPour(*bucket, painter);
}

InfiniteScroll& BuildColumn(Engine& e, GameObject& panel, float referenceHeight, float bottomReserve)
{
    GameObject& column = Node(e, "PaletteStrip", &panel, {1, 0.5f}, {0, 0}, {kBarWidth, 0});
    RectOf(column).SetAnchors({1, 0}, {1, 1});
    RectOf(column).pivot = {1, 0.5f};
    AddImage(column, Assets::WhiteSprite(), kStripColour, false);

    GameObject& view = Fill(e, "Palette", &column);
    RectOf(view).SetOffsetMin({0, bottomReserve});
    RectOf(view).SetOffsetMax({0, -kTopBar});
    InfiniteScroll& carousel = view.AddComponent<InfiniteScroll>();
    GameObject& viewport = Fill(e, "Viewport", &view);
    viewport.AddComponent<RectMask2D>();
    // Takes the drags that start between swatches.
    AddImage(viewport, Assets::WhiteSprite(), Color {1, 1, 1, 0}, false);
    carousel.viewport = &RectOf(viewport);
    carousel.horizontal = false;
    carousel.vertical = true;

    carousel.ColorsSwatchStrip = &Strip(e, "ColorsStrip", viewport, DrawMode::Default);
    carousel.GlitterSwatchStrip = &Strip(e, "GlitterStrip", viewport, DrawMode::Glitter);
    carousel.AnimationGlitterSwatchStrip = &Strip(e, "AnimationGlitterStrip", viewport, DrawMode::AnimationGlitter);
    carousel.PatterneSwatchStrip = &Strip(e, "PatternStrip", viewport, DrawMode::Pattern);
    carousel.content = &RectOf(carousel.ColorsSwatchStrip->gameObject());

    // The two decorations, over every strip: the ring at the rest point and
    // the fades into the bars at both ends.
    GameObject& ring = Node(e, "SelectionRing", &viewport, {0.5f, 0.5f}, {0, 0}, {kRingSize, kRingSize});
    Overlay(ring, SpriteOf(SwatchTextures::SelectionRing()), kInk);
    GameObject& fades = Fill(e, "EdgeFades", &viewport);
    GameObject& top = Node(e, "FadeTop", &fades, {0.5f, 1}, {0, kFadeOverhang}, {0, kFadeHeight});
    RectOf(top).SetAnchors({0, 1}, {1, 1});
    Overlay(top, SpriteOf(SwatchTextures::Fade(SwatchTextures::FadeEnd::Top)), kStripColour);
    GameObject& bottom = Node(e, "FadeBottom", &fades, {0.5f, 0}, {0, -kFadeOverhang}, {0, kFadeHeight});
    RectOf(bottom).SetAnchors({0, 0}, {1, 0});
    Overlay(bottom, SpriteOf(SwatchTextures::Fade(SwatchTextures::FadeEnd::Bottom)), kStripColour);

    carousel.ColorTemplate = &SwatchTemplate(e, "Swatch", false);
    carousel.ColorAnimationTemplate = &SwatchTemplate(e, "AnimatedSwatch", true);
    carousel.MakeColors();
    for (auto& texture : SwatchTextures::Glitters())
        carousel.m_Glitter.push_back(SpriteOf(texture));
    for (auto& texture : SwatchTextures::Patterns())
        carousel.m_Patterne.push_back(SpriteOf(texture));

    // A swatch counts as gone once it is this far past the edge in pixels
    // beyond half its layout width; on a screen with more than a pixel per
    // unit its real half height is larger, so the margin makes up for it.
    float pixelsPerUnit = static_cast<float>(Screen::height()) / referenceHeight;
    carousel.outOfBoundsThreshold = std::max(0.0f, kSwatchSize.y * 0.5f * pixelsPerUnit - kSwatchSize.x * 0.5f) + kRecycleMargin;
    carousel.snap = {60, 0.25f, Ease::OutQuad};

    InfiniteScroll* c = &carousel;
    carousel.onValueChanged.AddListener("InfiniteScroll.OnViewScroll", [c](Vector2) { c->OnViewScroll(); });
    return carousel;
}
}

InfiniteScroll& BuildPalette(Engine& engine, GameObject& colouringPanel, Painter& painter)
{
    const Canvas* canvas = colouringPanel.GetComponentInParent<Canvas>();
    const float referenceHeight = canvas ? canvas->referenceHeight : 1200.0f;
    const float bottomReserve = ColouringLayout::BannerReserve(referenceHeight);
    InfiniteScroll& carousel = BuildColumn(engine, colouringPanel, referenceHeight, bottomReserve);
    BuildToolStrip(engine, colouringPanel, painter, carousel, bottomReserve);
    return carousel;
}
