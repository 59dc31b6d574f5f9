#include "canvas/Painter.h"

#include "canvas/StoredPictures.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/Mesh.h"
#include "platform/graphics/MeshCollider.h"
#include "platform/graphics/MeshFilter.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/Raster.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/ScreenQuad.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>

Painter* Painter::instance = nullptr;

namespace {
// Work done while a picture opens runs on threads of its own; the
// single-threaded browser build, which cannot start threads, does it when it
// is first needed.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr std::launch kLaunch = std::launch::deferred;
#else
constexpr std::launch kLaunch = std::launch::async;
#endif
constexpr Color32 kTransparentWhite {255, 255, 255, 0};

int SelectedPicture() { return Painter::Shell.ChosenPicture().value_or(0); }
}

std::shared_ptr<Texture> Painter::MakeCanvasTexture(int w, int h, std::string name)
{
    auto t = std::make_shared<Texture>(w, h, TextureFormat::ARGB32);
    t->name = std::move(name);
    t->filterMode = FilterMode::Bilinear;
    t->wrapMode = WrapMode::Clamp;
    return t;
}

void Painter::PaintData::SetData(Vector2 vFrom, Vector2 vTo, float vRad, Vector2 size)
{
    from = vFrom;
    to = vTo;
    rad = vRad;
    stY = std::clamp(std::min(from.y, to.y) - rad, 0.0f, size.y);
    stX = std::clamp(std::min(from.x, to.x) - rad, 0.0f, size.x);
    endY = std::clamp(std::max(from.y, to.y) + rad, 0.0f, size.y);
    endX = std::clamp(std::max(from.x, to.x) + rad, 0.0f, size.x);
}

// Creation: make room for the banner under the drawing area, size the
// render targets to it, and put the display quad over it.
void Painter::Awake()
{
    instance = this;
    if (!CustomSize || !MainCanvas || !Maincam || !FinalRendererTexture || !StarRendererTexture || !CustomRenderTex
        || !OriginalRendererTexture) {
        Debug::Log("The colouring canvas is missing parts of its scene; it will not paint");
        return;
    }
    Vector2 offset = CustomSize->offsetMin();
    CustomSize->SetOffsetMin({offset.x, BannerReserve(MainCanvas->rect().height)});

    Rect area = CustomSize->rect();
    int w = static_cast<int>(std::floor(area.width));
    int h = static_cast<int>(std::floor(area.height));
    CustomRenderTex->Recreate(w, h);
    StarRendererTexture->Recreate(w, h);
    OriginalRendererTexture->Recreate(w, h);
    FinalRendererTexture->Recreate(w, h);

    Rect canvas = MainCanvas->rect();
    transform().localScale = {area.width / canvas.width, area.height / canvas.height, 1};
    Vector3 screen = CustomSize->position();
    Vector3 world = Maincam->ScreenToWorldPoint({screen.x, screen.y - 2, 0});
    world.z = 0;
    transform().SetPosition(world);
}

float Painter::BannerReserve(float canvasHeight)
{
    if (Screen::height() <= 0 || canvasHeight <= 0)
        return 3;
    return (Screen::dpi() / 160.0f * 50.0f) / (static_cast<float>(Screen::height()) / canvasHeight) + 3.0f;
}

void Painter::OnDestroy()
{
    if (instance == this)
        instance = nullptr;
}

void Painter::OnEnable()
{
    m_ready = false;
    StartRoutine(Initialization());
}

// Opening a picture, over three frames:
//   1. show its line art in the outline display; the scene draws it into
//      the outline target this frame
//   2. read that target back as the outline picture
//   3. build the quad, the star layer and the colour layer; presses paint
Routine Painter::Initialization()
{
    m_ready = false;
    StopReplay();
    // A snapshot of the previous picture is no step of this one.
    m_pressOpen = false;
    m_pressPending = false;
    // Every picture opens whole.
    ResetView();
    std::optional<int32_t> chosen = Shell.ChosenPicture();
    int id = chosen.value_or(-1);
    std::optional<std::shared_ptr<Sprite>> lineArt = chosen && Shell.LineArtOf ? Shell.LineArtOf(id) : std::nullopt;
    if (!lineArt || !CustomSize) {
        Debug::Log("The colouring canvas has no picture to open (picture " + std::to_string(id) + ")");
        co_return;
    }
    // Decoding a stored layer takes longer than a frame.
    auto decodeLater = [](const std::string& key) {
        return std::async(kLaunch, [layer = TakeStoredLayer(key)] { return DecodeStoredLayer(layer); });
    };
    m_openingColour = decodeLater(ColourLayerKey(SelectedPicture()));
    m_openingStar = decodeLater(StarLayerKey(SelectedPicture()));
    // The outline display is drawn only while a picture opens: its target is
    // read back once, and redrawing it every frame would cost for nothing.
    GameObject* outlineDisplay = nullptr;
    if (TargetTex) {
        TargetTex->sprite = *lineArt;
        if (auto* canvas = TargetTex->gameObject().GetComponentInParent<Canvas>(); canvas && canvas->targetTexture) {
            outlineDisplay = &canvas->gameObject();
            outlineDisplay->SetActive(true);
        }
    }
    Rect area = CustomSize->rect();
    OriginalTexture = MakeCanvasTexture(static_cast<int>(area.width), static_cast<int>(area.height), "CustomTexture");
    co_await EndOfFrame();

    RenderTexture::active = CustomRenderTex.get();
    Graphics::ReadPixels(*OriginalTexture, 0, 0, OriginalTexture->Width(), OriginalTexture->Height(), 0, 0);
    OriginalTexture->Apply();
    RenderTexture::active = nullptr;
    if (outlineDisplay)
        outlineDisplay->SetActive(false);
    co_await EndOfFrame();

    CreateQuad();
    SetTexture();
    RendererTexturetoTexture2D();
    LoadRecord();
    m_ready = true;
}

void Painter::CreateQuad()
{
    if (!Maincam)
        return;
    auto* filter = gameObject().GetComponent<MeshFilter>();
    if (!filter)
        filter = &gameObject().AddComponent<MeshFilter>();
    if (!filter->mesh)
        filter->mesh = std::make_shared<Mesh>();
    Mesh& mesh = *filter->mesh;
    if (auto* renderer = gameObject().GetComponent<MeshRenderer>(); renderer && renderer->material && CustomSize) {
        Material& m = *renderer->material;
        m.SetTexture("_MainTex", nullptr);
        Rect area = CustomSize->rect();
        m.SetVector("_Size", {area.width, area.height, 0, 0});
        m.SetTexture("_OriginalTex", CustomRenderTex);
        m.SetVector(CanvasView::kMaterialProperty, m_view.MaterialValue());
    }
    MakeScreenQuad(mesh, *Maincam);
    if (!gameObject().GetComponent<MeshCollider>())
        gameObject().AddComponent<MeshCollider>();
}

std::unique_ptr<Texture> Painter::TakeStoredLayerOfPicture(std::future<std::unique_ptr<Texture>>& opening, const std::string& key)
{
    if (!opening.valid())
        return ReadTextureFromStore(key);
    return opening.get();
}

void Painter::SetTexture()
{
    std::unique_ptr<Texture> saved = TakeStoredLayerOfPicture(m_openingStar, StarLayerKey(SelectedPicture()));
    int w = OriginalTexture->Width(), h = OriginalTexture->Height();
    drawingTexture = MakeCanvasTexture(w, h, "drawingTexture");
    StarTexture = MakeCanvasTexture(w, h, "Starexture");
    DefaultStarPixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), kTransparentWhite);
    if (saved) {
        if (saved->Width() != w || saved->Height() != h) {
            // A star layer saved on another screen: stretched to this canvas,
            // nearest so glitter stays either on or off.
            auto resized = MakeCanvasTexture(w, h, "Starexture");
            saved->filterMode = FilterMode::Point;
            StretchCopy(*resized, *saved);
            StarTexture = resized;
        } else {
            StarTexture = std::shared_ptr<Texture>(std::move(saved));
            StarTexture->name = "Starexture";
        }
        StarTexture->Apply();
        return;
    }
    StarTexture->SetPixels32(DefaultStarPixels);
    StarTexture->Apply();
}

void Painter::RendererTexturetoTexture2D()
{
    std::unique_ptr<Texture> saved = TakeStoredLayerOfPicture(m_openingColour, ColourLayerKey(SelectedPicture()));
    Graphics::Blit(saved ? *saved : *OriginalTexture, *FinalRendererTexture);
    Graphics::Blit(*StarTexture, *StarRendererTexture);
    StarTexutrePixels = StarTexture->GetPixels32();
    if (auto* renderer = gameObject().GetComponent<MeshRenderer>(); renderer && renderer->material) {
        renderer->material->SetTexture("_MainTex", FinalRendererTexture);
        renderer->material->SetTexture("_StarBackgroundTex", StarRendererTexture);
    }
    LoadOutline(OriginalTexture->GetPixels32(), OriginalTexture->Width(), OriginalTexture->Height());
    m_regions = std::async(kLaunch, [outline = Pixels, w = texWidth, h = texHeight] {
        return PictureRegions(outline, w, h);
    }).share();
}

void Painter::LoadOutline(std::vector<Color32> pixels, int w, int h)
{
    Pixels = std::move(pixels);
    texWidth = w;
    texHeight = h;
    size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    PixelState.assign(count, 0);
    // No press has happened on this picture yet: no region is locked.
    LockPixelState.assign(count, 0);
    PrepareFillableRuns();
}

std::optional<Vector2> Painter::PointerToCanvas(Vector2 screen)
{
    if (!Maincam)
        return std::nullopt;
    Ray ray = Maincam->ScreenPointToRay({screen.x, screen.y, 0});
    if (!Physics::Raycast(ray, hit, std::numeric_limits<float>::infinity(), paintLayerMask))
        return std::nullopt;
    return CanvasPosition(m_view.ToCanvas(hit.textureCoord), texWidth, texHeight);
}

Vector2 Painter::CanvasPosition(Vector2 uv, int width, int height)
{
    float w = static_cast<float>(width), h = static_cast<float>(height);
    float x = std::clamp(uv.x * w, 0.0f, std::nextafter(w, 0.0f));
    float y = std::clamp(uv.y * h, 0.0f, std::nextafter(h, 0.0f));
    return {x, y};
}

void Painter::Update()
{
    if (!m_ready)
        return;
    if (m_replay) {
        // A press on the picture ends the replay; the interface works on.
        if (Input::GetMouseButtonDown(0) && !IsPointerOverUIObject()) {
            StopReplay();
            m_swallowPress = true;
        } else {
            UpdateReplay();
        }
    }
    if (m_replay || m_swallowPress) {
        // Nothing paints while a replay plays, nor does the press that
        // stopped one; a press on the interface meanwhile ends with it.
        if (!Input::GetMouseButton(0)) {
            PointerOverUIObject = false;
            m_swallowPress = false;
        }
        return;
    }
    UpdateView();
    MouseDraw();
}

void Painter::BucketButton()
{
    mode = Mode::FloodFill;
    DrawMode = ::DrawMode::Default;
    AnimationGlitter = false;
    ShowPaletteOfTool();
}

void Painter::BrushButton(bool isBrush)
{
    mode = isBrush ? Mode::Brush : Mode::Futre;
    DrawMode = ::DrawMode::Default;
    AnimationGlitter = false;
    BrushSize = 15;
    if (Mat)
        Mat->SetFloat("_isBrush", isBrush ? 1.0f : 0.0f);
    ShowPaletteOfTool();
}

void Painter::PenButton()
{
    mode = Mode::Pen;
    DrawMode = ::DrawMode::Default;
    AnimationGlitter = false;
    BrushSize = 5;
    ShowPaletteOfTool();
}

void Painter::GlitterButton()
{
    mode = Mode::Brush;
    DrawMode = ::DrawMode::Glitter;
    AnimationGlitter = false;
    PaintColor = Color::White();
    BrushSize = 15;
    ShowPaletteOfTool();
}

void Painter::GlitterAnimButton()
{
    mode = Mode::Brush;
    DrawMode = ::DrawMode::AnimationGlitter;
    AnimationGlitter = true;
    BrushSize = 15;
    ShowPaletteOfTool();
}

void Painter::PatternButton()
{
    mode = Mode::Brush;
    DrawMode = ::DrawMode::Pattern;
    AnimationGlitter = false;
    PaintColor = Color::White();
    BrushSize = 15;
    ShowPaletteOfTool();
}

// Every tool button ends here: the palette shows the swatches of the new
// kind of paint and highlights the tool.
void Painter::ShowPaletteOfTool()
{
    if (Palette.Show)
        Palette.Show(DrawMode);
}

void Painter::SetMode(bool State) { mode = State ? Mode::FloodFill : Mode::Brush; }

void Painter::RemapReferences(const CloneMap& map)
{
    map.Remap(MainCanvas);
    map.Remap(Maincam);
    map.Remap(CustomSize);
    map.Remap(TargetTex);
}
