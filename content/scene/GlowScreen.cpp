#include "content/scene/GlowScreen.h"

#include "app/GameManager.h"
#include "content/scene/Assets.h"
#include "content/scene/SaveSignBuilder.h"
#include "content/scene/SceneBuilder.h"
#include "content/scene/UiKit.h"
#include "content/shaders/LineShaders.h"
#include "content/shaders/SkyShaders.h"
#include "content/textures/SwatchTextures.h"
#include "fireworks/Line.h"
#include "glow/GlowManager.h"
#include "glow/SetGlowColor.h"
#include "platform/core/ColorSpace.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/LineLayer.h"
#include "platform/graphics/LineRenderer.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/MeshFilter.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/PostProcess.h"
#include "platform/graphics/Texture.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace UiKit;

namespace {
// The strokes' layers, drawn by the glow camera only. Layer 0 is the
// screen quad's, which pointer rays may hit.
constexpr int kColorLineLayer = 8;
constexpr int kWhiteLineLayer = 9;

// Canvas units (1200 high, so 90 units are 72 pixels on a 960-pixel
// screen: the least a child's finger hits). The icon row runs along the
// top; the colour list fills the right edge below it.
constexpr float kIcon = 96;
constexpr float kIconMargin = 14;
constexpr float kIconTop = 16;
constexpr float kIconGap = 16;
constexpr float kTopRow = kIconTop + kIcon + 16;
// The save sign's gallery icon, and its gap below the icon row.
constexpr float kAlbum = 150;
constexpr float kAlbumGap = 24;
constexpr float kListWidth = 130;
constexpr float kListBottom = 16;
constexpr float kColorButton = 90;
constexpr float kSelectedScale = 1.2f;
// The selected button grows past its slot and shakes when tapped; at either
// end of the list the list's clip must leave room for both, or its ring is
// cut off there.
constexpr float kListEndRoom =
    (kColorButton * kSelectedScale - (kColorButton + GlowManager::ButtonGap)) / 2 + SetGlowColor::ShakeStrength;
static_assert(kListWidth >= kColorButton * kSelectedScale + 2 * SetGlowColor::ShakeStrength,
    "the selected button and its shake must fit the list's width");

// The night sky is made for the default portrait screen; others stretch it.
constexpr int kSkyWidth = 540;
constexpr int kSkyHeight = 960;
constexpr int kStars = 420;
constexpr int kDotSize = 128;
constexpr uint64_t kSkySeed = 20240611;

std::shared_ptr<Texture> NewTexture(int width, int height, const char* name)
{
    auto t = std::make_shared<Texture>(width, height);
    t->name = name;
    t->filterMode = FilterMode::Bilinear;
    t->wrapMode = WrapMode::Clamp;
    return t;
}

Color Add(Color a, Color b, float k) { return {a.r + b.r * k, a.g + b.g * k, a.b + b.b * k, a.a}; }

struct Star {
    float x, y;
    float brightness;
    float radius;
    Color tint;
};

// Few bright stars, many faint ones, in white, ice blue and candle yellow.
std::vector<Star> MakeStars(Random& random)
{
    const Color tints[] = {{1, 1, 1, 1}, {0.78f, 0.88f, 1, 1}, {1, 0.93f, 0.76f, 1}};
    std::vector<Star> stars;
    for (int i = 0; i < kStars; ++i) {
        Star s;
        s.x = random.Range(0.0f, static_cast<float>(kSkyWidth));
        s.y = random.Range(0.0f, static_cast<float>(kSkyHeight));
        float v = random.Value();
        s.brightness = 0.22f + 0.78f * v * v * v;
        s.radius = 0.6f + 1.3f * s.brightness;
        s.tint = tints[random.Range(0, 3)];
        stars.push_back(s);
    }
    return stars;
}

// Adds `light` around (cx, cy), fading from the centre to `radius` pixels.
template <class Put>
void Splat(int width, int height, float cx, float cy, float radius, Put&& put)
{
    const int x0 = std::max(0, static_cast<int>(std::floor(cx - radius - 1)));
    const int x1 = std::min(width - 1, static_cast<int>(std::ceil(cx + radius + 1)));
    const int y0 = std::max(0, static_cast<int>(std::floor(cy - radius - 1)));
    const int y1 = std::min(height - 1, static_cast<int>(std::ceil(cy + radius + 1)));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
            float k = Mathf::Clamp01(1 - d / radius);
            if (k > 0)
                put(x, y, std::pow(k, 1.5f));
        }
    }
}

// Deep violet overhead to midnight blue below, with faint clouds of colour
// and the stars. Dark enough that the bloom leaves it alone except for the
// brightest stars, which glow softly.
std::shared_ptr<Texture> NightSky(const std::vector<Star>& stars, Random& random)
{
    struct Cloud {
        float x, y, radius;
        Color colour;
    };
    const Color bottom {0.010f, 0.030f, 0.095f, 1};
    const Color top {0.055f, 0.020f, 0.150f, 1};
    const Cloud clouds[] = {
        {0.22f, 0.80f, 0.40f, {0.10f, 0.015f, 0.13f, 1}},
        {0.85f, 0.30f, 0.45f, {0.0f, 0.065f, 0.095f, 1}},
        {0.50f, 0.52f, 0.30f, {0.035f, 0.03f, 0.10f, 1}},
    };
    auto t = NewTexture(kSkyWidth, kSkyHeight, "glow_night_sky");
    const float w = static_cast<float>(kSkyWidth), h = static_cast<float>(kSkyHeight);
    std::vector<Color> sky(static_cast<size_t>(kSkyWidth) * kSkyHeight);
    for (int y = 0; y < kSkyHeight; ++y) {
        float v = (static_cast<float>(y) + 0.5f) / h;
        for (int x = 0; x < kSkyWidth; ++x) {
            float u = (static_cast<float>(x) + 0.5f) / w;
            Color c = Color::Lerp(bottom, top, v);
            for (const Cloud& cloud : clouds) {
                float dx = (u - cloud.x) * w, dy = (v - cloud.y) * h;
                float d2 = (dx * dx + dy * dy) / (cloud.radius * w * cloud.radius * w);
                c = Add(c, cloud.colour, std::exp(-2 * d2));
            }
            // A little noise keeps the dark gradient from banding.
            float grain = (random.Value() - 0.5f) / 255.0f;
            sky[static_cast<size_t>(x + y * kSkyWidth)] = {c.r + grain, c.g + grain, c.b + grain, 1};
        }
    }
    for (const Star& s : stars) {
        Splat(kSkyWidth, kSkyHeight, s.x, s.y, s.radius, [&](int x, int y, float k) {
            Color& p = sky[static_cast<size_t>(x + y * kSkyWidth)];
            p = Add(p, s.tint, s.brightness * k);
        });
        if (s.brightness < 0.8f)
            continue;
        // The brightest get four thin rays.
        const float reach = s.radius * 4.5f;
        for (int i = -static_cast<int>(reach); i <= static_cast<int>(reach); ++i) {
            float k = 0.55f * s.brightness * (1 - std::fabs(static_cast<float>(i)) / reach);
            int xs[2] = {static_cast<int>(s.x) + i, static_cast<int>(s.x)};
            int ys[2] = {static_cast<int>(s.y), static_cast<int>(s.y) + i};
            for (int a = 0; a < 2; ++a) {
                if (xs[a] < 0 || ys[a] < 0 || xs[a] >= kSkyWidth || ys[a] >= kSkyHeight)
                    continue;
                Color& p = sky[static_cast<size_t>(xs[a] + ys[a] * kSkyWidth)];
                p = Add(p, s.tint, k * k);
            }
        }
    }
    auto out = t->Pixels();
    for (size_t i = 0; i < sky.size(); ++i)
        out[i] = Color32(sky[i]);
    t->Apply();
    return t;
}

// Where the brighter stars are, for the display's twinkle.
std::shared_ptr<Texture> Twinkles(const std::vector<Star>& stars)
{
    auto t = NewTexture(kSkyWidth, kSkyHeight, "glow_twinkles");
    auto out = t->Pixels();
    std::fill(out.begin(), out.end(), Color32 {255, 255, 255, 0});
    for (const Star& s : stars) {
        if (s.brightness < 0.45f)
            continue;
        Splat(kSkyWidth, kSkyHeight, s.x, s.y, s.radius + 0.8f, [&](int x, int y, float k) {
            Color32& p = out[static_cast<size_t>(x + y * kSkyWidth)];
            p.a = std::max(p.a, Color32::ToByte(k * s.brightness));
        });
    }
    t->Apply();
    return t;
}

// A round light: a solid disc with a soft halo around it, 128 x 128.
// `colourAt(angle in degrees, r)` colours it, r 0 at the centre and 1 at
// the disc's edge (beyond it in the halo).
template <class ColourAt>
std::shared_ptr<Texture> LightDot(const char* name, ColourAt&& colourAt)
{
    constexpr float kDisc = 0.70f;
    const float half = kDotSize / 2.0f;
    auto t = NewTexture(kDotSize, kDotSize, name);
    auto out = t->Pixels();
    for (int y = 0; y < kDotSize; ++y) {
        for (int x = 0; x < kDotSize; ++x) {
            float u = (static_cast<float>(x) + 0.5f - half) / half;
            float w = (static_cast<float>(y) + 0.5f - half) / half;
            float r = std::sqrt(u * u + w * w);
            float disc = Mathf::Clamp01((kDisc - r) * half + 0.5f);
            float fall = Mathf::Clamp01((r - kDisc) / (1 - kDisc));
            float halo = 0.55f * (1 - fall) * (1 - fall) * (1 - fall);
            float angle = std::atan2(w, u) * 180.0f / Mathf::PI;
            if (angle < 0)
                angle += 360;
            Color c = colourAt(angle, r / kDisc);
            c.a = std::max(disc, halo);
            out[static_cast<size_t>(x + y * kDotSize)] = Color32(c);
        }
    }
    t->Apply();
    return t;
}

std::shared_ptr<Sprite> PlainDot()
{
    return Sprite::Whole(LightDot("glow_dot", [](float, float) { return Color::White(); }));
}

// The gradient button: a colour wheel, white in the middle.
std::shared_ptr<Sprite> RainbowDot()
{
    return Sprite::Whole(LightDot("glow_gradient", [](float angle, float r) {
        return HsbToRgb(angle, Mathf::Clamp01(r * 1.15f), 1, 1);
    }));
}

// Red, orange, yellow, green, blue, violet along the stroke.
Gradient Rainbow()
{
    return Gradient({{{1, 0.1f, 0.2f, 1}, 0}, {{1, 0.55f, 0, 1}, 0.2f}, {{1, 0.95f, 0.1f, 1}, 0.38f},
                        {{0.2f, 1, 0.3f, 1}, 0.56f}, {{0.1f, 0.6f, 1, 1}, 0.76f}, {{0.75f, 0.25f, 1, 1}, 1}},
        {{1, 0}, {1, 1}});
}

Camera& BuildGlowCamera(Engine& e, const Camera& main)
{
    GameObject& object = e.CreateObject("Glowcam");
    object.transform().localPosition = main.transform().localPosition;
    Camera& camera = object.AddComponent<Camera>();
    camera.orthographic = true;
    camera.orthographicSize = main.orthographicSize;
    camera.depth = main.depth + 1;
    camera.clearColor = false;
    camera.cullingMask = (1 << kColorLineLayer) | (1 << kWhiteLineLayer);
    auto bloom = std::make_shared<PostProcess>();
    bloom->threshold = 0.45f;
    bloom->softKnee = 0.5f;
    bloom->intensity = 1.2f;
    bloom->radius = 9;
    bloom->downsample = 4;
    camera.postProcess = bloom;
    // Off until the glow screen opens.
    camera.postProcessEnabled = false;
    return camera;
}

GameObject& BuildLineTemplate(Engine& e)
{
    GameObject& line = e.CreateTemplate("LineTemplate");
    LineRenderer& renderer = line.AddComponent<LineRenderer>();
    // Added, so that crossing strokes run together into white like neon
    // tubes, and soft towards the edge, where the bloom takes over.
    renderer.material = std::make_shared<Material>(LineAdditiveShader());
    renderer.material->name = "GlowLine";
    renderer.material->SetFloat("_Softness", 0.55f);
    line.AddComponent<Line>();
    return line;
}

// The finished strokes, shaded once and added onto the sky every frame
// under the stroke being drawn (the lines add their light, so the order
// makes no difference to the picture). On a stroke layer, so that the glow
// camera draws it with its bloom.
LineLayer& BuildStrokeLayer(Engine& e, GameObject& panel)
{
    GameObject& object = e.CreateObject("StrokeLayer", &panel);
    object.layer = kColorLineLayer;
    LineLayer& layer = object.AddComponent<LineLayer>();
    layer.sortingOrder = 0;
    return layer;
}

GameObject& BuildBrushTemplate(Engine& e)
{
    GameObject& brush = e.CreateTemplate("GlowBrushTemplate", std::make_unique<RectTransform>());
    RectTransform& rect = RectOf(brush);
    rect.anchorMin = {0, 0.5f};
    rect.anchorMax = {0, 0.5f};
    rect.pivot = {0.5f, 0.5f};
    rect.sizeDelta = {kColorButton, kColorButton};
    AddImage(brush, PlainDot(), Color::White(), false);
    brush.AddComponent<SetGlowColor>();
    GameObject& ring = Fill(e, "Ring", &brush);
    AddImage(ring, Sprite::Whole(SwatchTextures::SelectionRing()), Color::White(), false).raycastTarget = false;
    ring.SetActive(false);
    Animator& animator = brush.AddComponent<Animator>();
    animator.states.push_back({"Normal", 1, {}, nullptr});
    animator.states.push_back({"Selected", kSelectedScale, {}, &ring});
    return brush;
}

// The pane clips the buttons; the window the content scrolls in is inset
// from it at the top and bottom, so a selected end button keeps its ring.
ScrollRect& BuildColorList(Engine& e, GameObject& panel)
{
    GameObject& list = Node(e, "ColorRect", &panel, {1, 0}, {-kIconMargin, kListBottom}, {kListWidth, 0});
    RectTransform& listRect = RectOf(list);
    listRect.SetAnchors({1, 0}, {1, 1});
    listRect.pivot = {1, 0};
    listRect.sizeDelta = {kListWidth, -(kTopRow + kListBottom)};
    // A faint pane of glass; it also takes the drags that start between buttons.
    AddImage(list, Assets::WhiteSprite(), Color {0.55f, 0.6f, 1, 0.08f}, false);
    list.AddComponent<RectMask2D>();
    ScrollRect& scroll = list.AddComponent<ScrollRect>();
    scroll.horizontal = false;
    scroll.vertical = true;
    scroll.movementType = ScrollRect::MovementType::Elastic;

    GameObject& viewport = Fill(e, "Viewport", &list);
    RectTransform& viewportRect = RectOf(viewport);
    viewportRect.SetOffsetMin({0, kListEndRoom});
    viewportRect.SetOffsetMax({0, -kListEndRoom});
    scroll.viewport = &viewportRect;

    // Grows upwards from the bottom, where the first buttons are.
    GameObject& content = e.CreateObject("Content", &viewport, std::make_unique<RectTransform>());
    RectTransform& contentRect = RectOf(content);
    contentRect.SetAnchors({0, 0}, {1, 0});
    contentRect.pivot = {0.5f, 0};
    // The buttons sit ButtonX from the content's left edge; moved right so
    // that they are in the middle of the list.
    contentRect.anchoredPosition = {kListWidth / 2 - GlowManager::ButtonX, 0};
    contentRect.sizeDelta = {0, 0};
    scroll.content = &contentRect;
    return scroll;
}

GameObject& BuildScreenQuad(Engine& e, GameObject& panel)
{
    GameObject& quad = e.CreateObject("GlowManager", &panel);
    // The painter's ray mask: layer 0.
    quad.layer = 0;
    quad.AddComponent<MeshFilter>().mesh = std::make_shared<Mesh>();
    MeshRenderer& renderer = quad.AddComponent<MeshRenderer>();
    Random random(kSkySeed);
    std::vector<Star> stars = MakeStars(random);
    renderer.material = std::make_shared<Material>(StarrySkyShader());
    renderer.material->name = "NightSky";
    renderer.material->SetTexture("_MainTex", NightSky(stars, random));
    renderer.material->SetTexture("_StarBackgroundTex", Twinkles(stars));
    return quad;
}

Button& IconButton(Engine& e, const char* name, GameObject& parent, Vector2 anchor, float x, const char* art)
{
    return AddButton(Node(e, name, &parent, anchor, {x, -kIconTop}, {kIcon, kIcon}), Assets::SpriteAt(art));
}
}

GlowManager& BuildGlowScreen(SceneParts& parts)
{
    Engine& e = *parts.engine;
    GameManager& gm = *parts.gameManager;

    // Inactive from the start, so nothing of it wakes before it is shown
    // even when it is built into a running scene.
    GameObject& panel = Fill(e, "GlowPanel", parts.canvas);
    panel.SetActive(false);
    gm.GlowPanel = &panel;

    Camera& glowCamera = BuildGlowCamera(e, *parts.camera);
    parts.camera->cullingMask &= ~((1 << kColorLineLayer) | (1 << kWhiteLineLayer));

    GameObject& quad = BuildScreenQuad(e, panel);
    GlowManager& glow = quad.AddComponent<GlowManager>();
    glow.Maincam = parts.camera;
    glow.Glowcam = &glowCamera;
    glow.LineTemplate = &BuildLineTemplate(e);
    glow.StrokeLayer = &BuildStrokeLayer(e, panel);
    glow.GeneratColor();
    glow.GradientColor = Rainbow();
    glow.GradientTool = RainbowDot();
    glow.WhiteLineSize = 0.09f;
    glow.ColorLineSize = 0.26f;
    glow.ColorRect = &BuildColorList(e, panel);
    glow.GlowBrushTemplate = &BuildBrushTemplate(e);
    glow.WhiteLineLayer = kWhiteLineLayer;
    glow.ColorLineLayer = kColorLineLayer;
    glow.Scale = 0.3f;
    // While the glow screen is open its panel holds all the interface there
    // is to see: the other screens are hidden and the fader is clear.
    glow.MainCanvas = &panel.AddComponent<CanvasGroup>();

    GlowManager* g = &glow;
    IconButton(e, "BackButton", panel, {0, 1}, kIconMargin, "art/btn_back.png").onClick.AddListener("GlowManager.Back", [g] { g->Back(); });
    float x = -kIconMargin;
    IconButton(e, "ClearButton", panel, {1, 1}, x, "art/btn_clear.png").onClick.AddListener("GlowManager.ClearLine", [g] { g->ClearLine(); });
    x -= kIcon + kIconGap;
    IconButton(e, "UndoButton", panel, {1, 1}, x, "art/btn_undo.png").onClick.AddListener("GlowManager.Undo", [g] { g->Undo(); });
    x -= kIcon + kIconGap;
    IconButton(e, "SaveButton", panel, {1, 1}, x, "art/btn_save.png").onClick.AddListener("GlowManager.Save_Image", [g] { g->Save_Image(); });
    // Last, over everything else: the gallery icon the saved picture flies
    // into sits in the open sky just below the save button.
    SaveSignPlace album;
    album.anchor = {1, 1};
    album.position = {x - kIcon / 2, -(kTopRow + kAlbumGap + kAlbum / 2)};
    album.size = kAlbum;
    glow.SavedSign = &BuildSaveSign(e, panel, album);
    return glow;
}
