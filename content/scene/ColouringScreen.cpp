/*
 * Builds the camera and the colouring panel, and hands their parts to the Painter that does the
 * work. BuildCamera must run first, because the panel's builder copies the camera pointer into the
 * painter; the engine, the game manager and the canvas must be set in `parts` as well. The panel
 * is built from back to front: bars and drawing area, the outline's own canvas, the painter's
 * quad, the palette, the buttons and last the save sign. Button taps go straight to the painter.
 */
#include "app/GameManager.h"
#include "canvas/Painter.h"
#include "content/scene/Assets.h"
#include "content/scene/ColouringLayout.h"
#include "content/scene/Palette.h"
#include "content/scene/SaveSignBuilder.h"
#include "content/scene/SceneBuilder.h"
#include "content/scene/UiKit.h"
#include "content/shaders/CanvasShaders.h"
#include "platform/core/Engine.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/MeshFilter.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

using namespace UiKit;

namespace {
using ColouringLayout::kBarWidth;
using ColouringLayout::kStripColour;
using ColouringLayout::kTopBar;
using ColouringLayout::kTopEdge;
using ColouringLayout::kTopGap;
constexpr float kIcon = ColouringLayout::kTopButton;
// The buttons hang 16 units below the top, so 16 + 96 = 112 must stay inside the bar's 124. A
// larger button stops the build here instead of spilling onto the picture.
static_assert(kIcon >= ColouringLayout::kMinControl && 16 + kIcon < kTopBar);

Button& IconButton(Engine& e, const char* name, GameObject* parent, Vector2 anchor, Vector2 position, const char* art)
{
    return AddButton(Node(e, name, parent, anchor, position, {kIcon, kIcon}), Assets::SpriteAt(art));
}
}

void BuildCamera(SceneParts& parts)
{
    GameObject& cam = parts.engine->CreateObject("Main Camera");
    cam.transform().localPosition = {0, 0, -10};
    Camera& camera = cam.AddComponent<Camera>();
    camera.orthographic = true;
    camera.orthographicSize = 5;
    camera.isMainCamera = true;
    // The same colour as the bars, so places that nothing covers match them.
    camera.backgroundColor = kStripColour;
    parts.camera = &camera;
}

void BuildColouringScreen(SceneParts& parts)
{
    Engine& e = *parts.engine;
    GameManager& gm = *parts.gameManager;

    GameObject& panel = Fill(e, "painterPanel", parts.canvas);
    gm.painterPanel = &panel;

    // The bars around the drawing area; the area itself has no interface
    // over it, so the canvas quad drawn by the camera shows through.
    GameObject& top = Node(e, "TopBar", &panel, {0.5f, 1}, {0, 0}, {0, kTopBar});
    // Stretched along the top edge, so the width of 0 given above means the full width of the
    // panel.
    RectOf(top).SetAnchors({0, 1}, {1, 1});
    AddImage(top, Assets::WhiteSprite(), kStripColour, false);

    GameObject& area = Fill(e, "CustomSize", &panel);
    RectOf(area).SetOffsetMin({kBarWidth, 0});
    // Insets from the panel's edges: on a 675 x 1200 canvas they leave an area of 435 x 1076
    // units. The bottom offset is 0, so the banner's room is not taken off here.
    RectOf(area).SetOffsetMax({-kBarWidth, -kTopBar});

    // The four textures start at 1 x 1, and the painter receives all of them below. This one is
    // also the outline canvas's target, so what that canvas draws is what the painter reads.
    auto customRender = std::make_shared<RenderTexture>(1, 1);
    customRender->name = "CustomRenderTex";
    auto colourLayer = std::make_shared<RenderTexture>(1, 1);
    colourLayer->name = "FinalRendererTexture";
    auto starLayer = std::make_shared<RenderTexture>(1, 1);
    starLayer->name = "StarRendererTexture";
    auto originalRender = std::make_shared<RenderTexture>(1, 1);
    originalRender->name = "OriginalRendererTexture";

    // The outline display: the picture's line art fitted into the drawing
    // area, keeping its aspect, centred on white, drawn into CustomRenderTex.
    GameObject& outline = e.CreateObject("OutlineCanvas", &panel, std::make_unique<RectTransform>());
    outline.AddComponent<Canvas>().targetTexture = customRender;
    // Made before the picture so that it lies behind it and fills the margins the picture's aspect
    // leaves.
    GameObject& white = Fill(e, "OutlineBackground", &outline);
    AddImage(white, Assets::WhiteSprite(), Color::White(), false);
    GameObject& picture = Fill(e, "TargetTex", &outline);
    // No sprite yet: the painter gets this image through TargetTex.
    Image& targetTex = AddImage(picture, nullptr, Color::White(), true);
    // The canvas shows it while a picture opens.
    outline.SetActive(false);

    GameObject& quad = e.CreateObject("Painter", &panel);
    quad.layer = 0;
    quad.AddComponent<MeshFilter>();
    auto& renderer = quad.AddComponent<MeshRenderer>();
    renderer.material = std::make_shared<Material>(CanvasDisplayShader());
    renderer.material->name = "CanvasDisplay";
    Painter& painter = quad.AddComponent<Painter>();
    // The painter keeps plain pointers to these scene objects, so they must live as long as it
    // does; the textures and the material are shared.
    painter.MainCanvas = &RectOf(*parts.canvas);
    painter.Maincam = parts.camera;
    painter.CustomSize = &RectOf(area);
    painter.TargetTex = &targetTex;
    painter.CustomRenderTex = customRender;
    painter.FinalRendererTexture = colourLayer;
    painter.StarRendererTexture = starLayer;
    painter.OriginalRendererTexture = originalRender;
    painter.Mat = std::make_shared<Material>(BrushShader());
    painter.Mat->name = "Brush";
    // The brush starts in plain mode, with the pattern switched off.
    painter.Mat->SetFloat("_isBrush", 1);
    painter.Mat->SetFloat("_UsePattern", 0);
    gm.painter = &painter;

    // The tool strip on the left and the palette carousel on the right.
    BuildPalette(e, panel, painter);

    Painter* p = &painter;
    IconButton(e, "BackButton", &panel, {0, 1}, {kTopEdge, -16}, "art/btn_back.png").onClick.AddListener("Painter.Back", [p] { p->Back(); });
    IconButton(e, "ClearButton", &panel, {1, 1}, {-kTopEdge, -16}, "art/btn_clear.png").onClick.AddListener("Painter.Clear", [p] { p->Clear(); });
    // One button and one gap further in than the clear button: 14 + 96 + 16 = 126 units from the
    // right edge.
    IconButton(e, "UndoButton", &panel, {1, 1}, {-kTopEdge - kIcon - kTopGap, -16}, "art/btn_undo.png").onClick.AddListener("Painter.Undo", [p] { p->Undo(); });
    // Keep it (the camera, as on the glow screen) and watch it again.
    constexpr float half = (kIcon + kTopGap) / 2;
    // The pair's middle is (110 - 222) / 2 = -56 and half a step is (96 + 16) / 2 = 56, so the
    // camera sits at -112 and the replay button at 0, with 16 units between them.
    IconButton(e, "CameraButton", &panel, {0.5f, 1}, {ColouringLayout::kKeepPairMiddle - half, -16}, "art/btn_save.png")
        .onClick.AddListener("Painter.SavePicture", [p] { p->SavePicture(); });
    IconButton(e, "ReplayButton", &panel, {0.5f, 1}, {ColouringLayout::kKeepPairMiddle + half, -16}, "art/btn_replay.png")
        .onClick.AddListener("Painter.Replay", [p] { p->Replay(); });
    // Over everything: the gallery icon a kept picture flies into, in the
    // middle of the picture, where a child is looking.
    SaveSignPlace album;
    album.anchor = {0.5f, 0.5f};
    // The area below the bar has its middle half a bar lower than the panel's: on a 1200-unit
    // panel it is 1076 / 2 = 538, which is 600 - 62.
    album.position = {0, -kTopBar / 2};
    album.size = ColouringLayout::kAlbumIcon;
    // Built after everything else in the panel, which is what puts it on top.
    painter.SavedSign = &BuildSaveSign(e, panel, album);

    // Hidden only once the whole panel is in place; the game manager holds the pointer to show it
    // with.
    panel.SetActive(false);
}
