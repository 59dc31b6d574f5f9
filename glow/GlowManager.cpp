/*
 * Turns pointer input into strokes of two stacked lines, and builds the colour buttons. Update
 * runs MousePaint, which creates both lines on a press, feeds them through DrawLine and
 * PixelToWorld while the pointer is held, and on release smooths them and hands their renderers to
 * StrokeLayer. ClearLine, Undo and OnDisable find the strokes as children of this object through
 * LiveStrokes, and wind OrderCount back as they remove them. Setup must run before drawing,
 * because PixelToWorld needs the renderer it fetches.
 */
#include "glow/GlowManager.h"

#include "ads/AdManager.h"
#include "fireworks/Line.h"
#include "glow/SaveSign.h"
#include "glow/SetGlowColor.h"
#include "sound/SoundManager.h"
#include "platform/core/ColorSpace.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/LineLayer.h"
#include "platform/graphics/LineRenderer.h"
#include "platform/graphics/MeshCollider.h"
#include "platform/graphics/MeshFilter.h"
#include "platform/graphics/Renderer.h"
#include "platform/graphics/ScreenQuad.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"

GlowManager* GlowManager::instance = nullptr;

namespace {
constexpr int kGeneratedColors = 31;
constexpr float kHueStep = 12;

// The start and end of a stroke's line in one colour.
void SetPlainColor(LineRenderer& renderer, Color color)
{
    renderer.SetStartColor(color);
    renderer.SetEndColor(color);
}

void SetWidth(LineRenderer& renderer, float width)
{
    renderer.startWidth = width;
    renderer.endWidth = width;
}
}

void GlowManager::Awake() { instance = this; }

void GlowManager::OnDestroy()
{
    // Only the current holder clears the pointer, so an instance that took over in its own Awake
    // is kept when an older one is destroyed.
    if (instance == this)
        instance = nullptr;
}

void GlowManager::Initialized()
{
    CreateQuad();
    BuildColorButtons();
}

void GlowManager::Setup()
{
    myRenderer = gameObject().GetComponent<Renderer>();
    CreateQuad();
    if (Glowcam)
        Glowcam->postProcessEnabled = true;
    OrderCount = 0;
    // Builds the buttons only while the list is empty, so showing the screen again does not add a
    // second set.
    if (ColorRect && ColorRect->content && ColorRect->content->ChildCount() == 0)
        BuildColorButtons();
}

// The quad covers the screen, just in front of the drawing plane as the
// main camera sees it, so that pointer rays hit it everywhere.
void GlowManager::CreateQuad()
{
    auto* filter = gameObject().GetComponent<MeshFilter>();
    if (filter && filter->mesh) {
        if (!Maincam) {
            Debug::Log("GlowManager has no main camera to place its screen quad with; the quad stays as it was");
        } else {
            MakeScreenQuad(*filter->mesh, *Maincam);
        }
    }
    if (!gameObject().GetComponent<MeshCollider>())
        gameObject().AddComponent<MeshCollider>();
}

// Buttons are stacked upwards from the bottom of the list's content, the
// gradient button first, each h = template height + 10 apart.
void GlowManager::BuildColorButtons()
{
    if (!ColorRect || !ColorRect->content || !GlowBrushTemplate) {
        Debug::Log("GlowManager has no colour list or button template; the glow screen shows no colour buttons");
        return;
    }
    auto* templateRect = GlowBrushTemplate->transformAs<RectTransform>();
    if (!templateRect) {
        Debug::Log("The glow colour button template is not an interface object; the glow screen shows no colour buttons");
        return;
    }
    RectTransform& content = *ColorRect->content;
    const float h = templateRect->rect().height + ButtonGap;
    const size_t n = PaintColors.size();
    content.sizeDelta = {0, h * static_cast<float>(n)};
    const float contentHeight = content.rect().height;
    for (size_t i = 0; i < n; ++i) {
        GameObject& button = Instantiate(*GlowBrushTemplate, &content.gameObject());
        Image* image = button.GetComponentInChildren<Image>(true);
        if (i == 0) {
            if (image)
                image->sprite = GradientTool;
            if (auto* setter = button.GetComponentInChildren<SetGlowColor>(true))
                setter->isGradient = true;
        } else if (image) {
            image->color = PaintColors[i];
        }
        // Subtracting half the content height spreads the offsets evenly around zero. With a
        // template height of 90, h is 100; for 31 colours and a content height of 3100, button 0
        // lands at 50 - 1550 = -1500 and button 30 at 3050 - 1550 = 1500.
        if (auto* rect = button.transformAs<RectTransform>())
            rect->anchoredPosition = {ButtonX, h * static_cast<float>(i) + h / 2 - contentHeight / 2};
    }
}

void GlowManager::OnEnable()
{
    if (AdManager::instance)
        AdManager::instance->HideBanner();
    if (!ColorRect || !ColorRect->content || ColorRect->content->ChildCount() == 0)
        return;
    // Opening the screen acts like a tap on the first button, which is the gradient one. Before
    // the buttons exist there is nothing to tap, hence the return above.
    if (auto* first = ColorRect->content->gameObject().GetChild(0).GetComponentInChildren<SetGlowColor>(true))
        first->Tap();
}

void GlowManager::OnDisable()
{
    for (GameObject* stroke : LiveStrokes())
        gameObject().engine().Destroy(*stroke);
    // WhiteLine and ColorLine may belong to a stroke just destroyed, so they must not outlive this
    // loop.
    ForgetStroke();
    OrderCount = 0;
    // Closing the screen stops the export routine; the interface must not
    // stay hidden.
    if (Saving)
        NativeToolkit_OnImageSaved();
}

void GlowManager::Update() { MousePaint(); }

void GlowManager::MousePaint()
{
    // No pointer and no stroke: nothing below would happen, and the hit
    // test walks the whole interface, finished strokes included.
    const bool pointerActive = Input::GetMouseButtonDown(0) || Input::GetMouseButton(0) || Input::GetMouseButtonUp(0);
    if (!pointerActive && !WhiteLine && !ColorLine)
        return;
    // A stroke cut off here keeps its raw polyline: it gets neither BezierInterpolate nor
    // FinishEffect. Moving back off the interface with the button still held does not resume it,
    // since only a new press creates lines.
    if (IsPointerOverUIObject()) {
        FinishStroke();
        return;
    }
    if (Input::GetMouseButtonDown(0)) {
        NewPos = Input::mousePosition().XY();
        OrderCount += 1;
        if (!LineTemplate) {
            if (!m_reportedNoTemplate)
                Debug::Log("GlowManager has no line template; strokes are not drawn");
            m_reportedNoTemplate = true;
        } else {
            GameObject& white = Instantiate(*LineTemplate, &gameObject());
            white.name = "White line ";
            // The coloured line is a child of the white one, so a stroke is a single child of this
            // object. LiveStrokes relies on that, and destroying the white object takes both lines
            // away.
            GameObject& colour = Instantiate(*LineTemplate, &white);
            colour.name = "Color line ";
            WhiteLine = white.GetComponent<Line>();
            ColorLine = colour.GetComponent<Line>();
            if (auto* renderer = colour.GetComponent<LineRenderer>()) {
                if (GradientMode)
                    renderer->SetColorGradient(GradientColor);
                else
                    SetPlainColor(*renderer, DrawColor);
                SetWidth(*renderer, ColorLineSize);
                renderer->sortingOrder = OrderCount;
            }
            colour.layer = ColorLineLayer;
        }
        OrderCount += 1;
        if (WhiteLine) {
            GameObject& white = WhiteLine->gameObject();
            if (auto* renderer = white.GetComponent<LineRenderer>()) {
                SetPlainColor(*renderer, Color::White());
                SetWidth(*renderer, WhiteLineSize);
                renderer->sortingOrder = OrderCount;
            }
            white.layer = WhiteLineLayer;
        }
    }
    // Not an else branch: if the button already counts as held in the frame of the press, the
    // first point is taken at once. Should Start not have run on the new lines yet, they keep the
    // point and show it later.
    if (Input::GetMouseButton(0)) {
        // Held without a stroke, for example after the interface cut it off.
        if (!WhiteLine || !ColorLine)
            return;
        NewPos = Input::mousePosition().XY();
        DrawLine(NewPos);
    }
    if (Input::GetMouseButtonUp(0)) {
        // Smoothing has to come before FinishStroke, which hands the renderers to StrokeLayer as
        // final and clears both pointers.
        if (WhiteLine)
            WhiteLine->BezierInterpolate();
        if (ColorLine)
            ColorLine->BezierInterpolate();
        FinishStroke();
        if (Shell.FinishEffect)
            Shell.FinishEffect(DrawColor);
    }
}

void GlowManager::DrawLine(Vector2 start)
{
    // Both lines receive the same point and Scale, so they follow the same path and the white core
    // stays centred on the colour.
    Vector3 point = PixelToWorld(static_cast<int>(start.x), static_cast<int>(start.y));
    if (WhiteLine)
        WhiteLine->UpdateLine(point, true, Scale);
    if (ColorLine)
        ColorLine->UpdateLine(point, true, Scale);
}

// The quad is taken to be centred on the world origin: its centre is not
// added.
Vector3 GlowManager::PixelToWorld(int x, int y)
{
    const int w = Screen::width(), h = Screen::height();
    // Also keeps a screen without pixels from causing a division by zero below. The message is
    // logged once, as this can be reached on every frame of a stroke.
    if (!myRenderer || w <= 0 || h <= 0) {
        if (!m_reportedNoRenderer)
            Debug::Log("GlowManager maps the pointer before Setup gave it the screen quad; points land on the origin");
        m_reportedNoRenderer = true;
        return {};
    }
    // Maps the pixel's share of the screen to the same share of the quad, with the screen centre
    // at the origin. For a quad of 10 by 20 and a screen of 1000 by 2000, pixel (750, 500) gives
    // 10 * 0.25 = 2.5 and 20 * -0.25 = -5.
    const Vector3 size = myRenderer->bounds().size;
    return {size.x * (static_cast<float>(x) / static_cast<float>(w) - 0.5f),
        size.y * (static_cast<float>(y) / static_cast<float>(h) - 0.5f), 0};
}

bool GlowManager::IsPointerOverUIObject() const
{
    const EventSystem* events = EventSystem::Current();
    return events && events->IsPointerOverAnything(Input::mousePosition().XY());
}

void GlowManager::GeneratColor()
{
    PaintColors.assign(kGeneratedColors, Color {});
    for (int i = 1; i < kGeneratedColors; ++i)
        PaintColors[static_cast<size_t>(i)] = HsbToRgb(kHueStep * static_cast<float>(i - 1), 1, 1, 1);
    // The loop also gave element 30 a hue, 12 * 29 = 348; white replaces it here.
    PaintColors.back() = Color::White();
}

void GlowManager::ClearLine()
{
    std::vector<GameObject*> strokes = LiveStrokes();
    // With nothing to clear, no sound is played.
    if (strokes.empty())
        return;
    SoundManager::PlayEffect(SoundManager::TrashBin);
    for (GameObject* stroke : strokes)
        gameObject().engine().Destroy(*stroke);
    ForgetStroke();
    OrderCount = 0;
}

void GlowManager::Undo()
{
    std::vector<GameObject*> strokes = LiveStrokes();
    if (strokes.empty())
        return;
    SoundManager::PlayEffect(SoundManager::Undo);
    GameObject* last = strokes.back();
    // True when the stroke still being drawn is the one undone. Its pointers are dropped, so a
    // pointer that is still held adds no points to a destroyed line.
    if (WhiteLine && &WhiteLine->gameObject() == last)
        ForgetStroke();
    gameObject().engine().Destroy(*last);
    // Gives back the two sorting orders of the removed stroke: after three strokes OrderCount is
    // 6, undo makes it 4, and the next stroke takes 5 and 6 again.
    OrderCount -= 2;
}

void GlowManager::Back()
{
    if (AdManager::instance)
        AdManager::instance->ShowInterstitial();
    // Switches off what Setup switched on for this screen.
    if (Glowcam)
        Glowcam->postProcessEnabled = false;
    if (Shell.Leave)
        Shell.Leave();
}

std::vector<GameObject*> GlowManager::LiveStrokes() const
{
    // Destroyed objects stay among the children until they are really removed, so they are
    // filtered out; two undos in one frame thus take two different strokes. Returning a separate
    // list lets callers destroy strokes while walking it.
    std::vector<GameObject*> strokes;
    gameObject().ForEachChild([&](GameObject& child) {
        if (!child.IsDestroyed())
            strokes.push_back(&child);
    });
    return strokes;
}

void GlowManager::FinishStroke()
{
    // MousePaint may call this on many frames while the pointer is over the interface. Because the
    // pointers are cleared at the end, each line is handed over once and later calls add nothing.
    if (StrokeLayer) {
        for (Line* line : {WhiteLine, ColorLine}) {
            if (auto* renderer = line ? line->gameObject().GetComponent<LineRenderer>() : nullptr)
                StrokeLayer->Add(*renderer);
        }
    }
    ForgetStroke();
}

void GlowManager::ForgetStroke()
{
    WhiteLine = nullptr;
    ColorLine = nullptr;
}

void GlowManager::RemapReferences(const CloneMap& map)
{
    map.Remap(Maincam);
    map.Remap(Glowcam);
    map.Remap(LineTemplate);
    map.Remap(WhiteLine);
    map.Remap(ColorLine);
    map.Remap(ColorRect);
    map.Remap(GlowBrushTemplate);
    map.Remap(myRenderer);
    map.Remap(MainCanvas);
    map.Remap(SavedSign);
    map.Remap(StrokeLayer);
}

void GlowManager::Describe(DumpFields& out) const
{
    out.Set("gradientMode", GradientMode ? "true" : "false");
    out.Set("orderCount", std::to_string(OrderCount));
    out.Set("saving", Saving ? "true" : "false");
}
