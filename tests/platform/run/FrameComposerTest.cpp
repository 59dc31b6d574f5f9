/*
 * Checks that composing a frame from its changes gives the same picture as drawing it whole. Two
 * identical scenes run in lockstep, one in Changes mode and one in EveryFrame mode; a test alters
 * both alike, runs a frame of each and compares their pixels, often also checking through the
 * reported areas or a planted mark how much was drawn. Each scene has its own engine, whose render
 * hook calls the composer, and that engine must be current before the scene is run or changed.
 * MergeAreas is tested apart, on plain rectangles.
 */
#include "platform/run/FrameComposer.h"

#include "platform/core/Engine.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/FontRasterizer.h"
#include "platform/graphics/LineRenderer.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/MeshFilter.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/ParticleRenderer.h"
#include "platform/graphics/ParticleSystem.h"
#include "platform/graphics/PostProcess.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Sprite.h"
#include "platform/graphics/WorldRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace {

// The frame: the world shows in the left half, the interface in the right
// half (and a strip over the world), one unit per pixel both ways.
constexpr int kWidth = 64;
// Also the reference height of the screen canvases and twice the main camera's orthographicSize;
// the three must agree for one unit to stay one pixel.
constexpr int kHeight = 48;
const Color32 kWhite {255, 255, 255, 255};

// Glyphs as columns whose opacity follows the character codes, so a
// different text, size or wrap is a different picture.
class StripeFont final : public FontRasterizer {
public:
    // A character is three columns wide and the text is cut at wrapWidth instead of being broken
    // into lines: "Hello" is 15 pixels wide at a wrapWidth of 28 and 7 at a wrapWidth of 7. The
    // alignment is not used, so it can show only through where the caller places the texture.
    std::unique_ptr<Texture> Render(const std::string& utf8, int pixelSize, FontWeight weight, int wrapWidth,
        TextAlign) override
    {
        int width = std::min(static_cast<int>(utf8.size()) * 3, std::max(wrapWidth, 1));
        auto t = std::make_unique<Texture>(std::max(width, 1), std::max(pixelSize, 1));
        for (int y = 0; y < t->Height(); ++y) {
            for (int x = 0; x < t->Width(); ++x) {
                // Columns 0 to 2 take the first character, 3 to 5 the second. An 'H' has code 72,
                // so its opacity is 72, or 144 in bold; doubling an ASCII code gives 254 at most
                // and still fits the byte.
                auto c = static_cast<uint8_t>(utf8[static_cast<size_t>(x / 3) % utf8.size()]);
                t->SetPixel(x, y, Color32 {255, 255, 255, static_cast<uint8_t>(weight == FontWeight::Bold ? c * 2 : c)});
            }
        }
        t->Apply();
        return t;
    }
};

// Samples _MainTex at the texture coordinate, times _Color.
void TexturedPass(const SpanInput& in, Color32* row)
{
    const Texture* texture = in.material.GetTexture("_MainTex");
    Color tint = in.material.GetColor("_Color");
    for (int i = 0; i < in.count; ++i) {
        Vector2 uv = in.uv0 + in.uvStep * static_cast<float>(i);
        // A material without _MainTex samples as white, so that its _Color shows plain. The line,
        // the particles and several quads rely on this.
        Color c = texture ? texture->Sample(uv.x, uv.y) : Color::White();
        row[i] = Color32(c * tint * in.vertexColor);
    }
}

// _Color, its green rising with the time (three times a second from 0 to 1)
// while _Animate is set; only then is the time read.
void PulsePass(const SpanInput& in, Color32* row)
{
    Color c = in.material.GetColor("_Color");
    // With the scene's step of 1/60 s, green gains 3 / 60 = 0.05 a frame, about 13 of 255 levels,
    // so successive frames differ visibly. It wraps after 20 frames. Moving the read of the time
    // out of this branch would break the tests that expect a resting picture while _Animate is 0.
    if (in.material.GetFloat("_Animate") > 0)
        c.g = std::fmod(static_cast<float>(in.time) * 3.0f, 1.0f);
    for (int i = 0; i < in.count; ++i)
        row[i] = Color32(c * in.vertexColor);
}

std::shared_ptr<Texture> Checker(Color32 a, Color32 b)
{
    auto t = std::make_shared<Texture>(4, 4);
    for (int y = 0; y < 4; ++y) {
        // Pixel (0, 0) has an even sum and takes b, its neighbour (1, 0) takes a.
        for (int x = 0; x < 4; ++x)
            t->SetPixel(x, y, (x + y) % 2 ? a : b);
    }
    t->Apply();
    return t;
}

std::shared_ptr<Material> MaterialOf(SpanFunction pass, Color color)
{
    // A new shader and material on every call, so a property set on one user's material cannot
    // change another's picture.
    auto m = std::make_shared<Material>(std::make_shared<const Shader>(Shader {"Test", {pass}}));
    m->SetColor("_Color", color);
    return m;
}

// A small scene with one of everything that draws: a screen canvas of
// images, a raw image, a text, groups and a mask; a second canvas above it;
// an off-screen canvas shown by a raw image; a camera drawing meshes, a line
// and particles into the frame (with a bloom it can switch on); a second
// camera drawing into a texture the interface shows.
struct Scene {
    // The mode is set before any frame runs, and the interface is built before the world because
    // BuildWorld hangs EyeView under the canvas. The render hook captures this, so a Scene must
    // stay at its address for as long as its engine can run frames.
    explicit Scene(FrameComposer::Mode mode)
    {
        // A fixed step gives both scenes the same time at the same frame number, however long the
        // drawing takes; without it pulses and particles would drift apart and the pictures could
        // not be compared.
        engine.SetFixedStep(1.0 / 60.0);
        composer.SetMode(mode);
        BuildInterface();
        BuildWorld();
        engine.renderHook = [this] { composer.Compose(frame); };
        engine.Start();
    }

    // Runs one frame; true when it changed the picture.
    bool Frame()
    {
        // Two scenes, and so two engines, are alive in a test; the other one may have been made
        // current last.
        engine.MakeCurrent();
        engine.RunFrame();
        return !composer.ChangedAreas().empty();
    }

    // Creates an interface object with a RectTransform, placed by its centre relative to its
    // parent's centre. Back, at {16, 0} and 32 by 48 in size, covers x 32 to 64 of the frame and
    // its full height.
    GameObject& Node(const char* name, GameObject* parent, Vector2 position, Vector2 size)
    {
        GameObject& o = engine.CreateObject(name, parent, std::make_unique<RectTransform>());
        auto& rt = *o.transformAs<RectTransform>();
        rt.anchoredPosition = position;
        rt.sizeDelta = size;
        return o;
    }
    // Dereferences the cast unchecked, so the object must have been created with a RectTransform,
    // as Node does.
    static RectTransform& Rt(GameObject& o) { return *o.transformAs<RectTransform>(); }
    // Without a texture the image has no sprite, and its colour or its material decides what
    // shows.
    static Image& AddImage(GameObject& o, std::shared_ptr<Texture> texture, Color color)
    {
        auto& image = o.AddComponent<Image>();
        if (texture)
            image.sprite = Sprite::Whole(std::move(texture));
        image.color = color;
        return image;
    }

    void BuildInterface()
    {
        canvas = &engine.CreateObject("Canvas", nullptr, std::make_unique<RectTransform>());
        canvas->AddComponent<Canvas>().referenceHeight = kHeight;
        // The canvas's centre is (32, 24); the right half is x 0..32 from it.
        AddImage(Node("Back", canvas, {16, 0}, {32, 48}), Checker({200, 220, 240, 255}, {180, 200, 230, 255}),
            Color::White());
        // Two nested groups, the outer one at 0.8, so that disabling it, or making the inner one
        // ignore its parents, alters the picture.
        GameObject& outer = Node("Outer", canvas, {16, 8}, {32, 16});
        outerGroup = &outer.AddComponent<CanvasGroup>();
        outerGroup->alpha = 0.8f;
        groupNode = &Node("Group", &outer, {0, 0}, {32, 16});
        group = &groupNode->AddComponent<CanvasGroup>();
        tinted = &AddImage(Node("Tinted", groupNode, {-6, 0}, {10, 10}), Checker({255, 0, 0, 255}, {0, 0, 255, 255}),
            {1, 1, 1, 0.9f});
        // Overlaps Tinted on purpose: from the group's centre, Tinted spans x -11 to -1 and Cover
        // -4 to 4. Without the overlap a change of sibling order would not show.
        cover = &AddImage(Node("Cover", groupNode, {0, 2}, {8, 8}), nullptr, {0, 0.6f, 0, 1});
        GameObject& maskNode = Node("Mask", canvas, {16, -10}, {20, 8});
        mask = &maskNode.AddComponent<RectMask2D>();
        // Larger than its mask and off its centre: it spans x -2 to 14 while the mask ends at 10.
        // Widening the mask by 6 moves that edge to 13 and uncovers three more columns.
        AddImage(Node("Masked", &maskNode, {6, 0}, {16, 12}), nullptr, {0.9f, 0.4f, 0, 1});
        label = &Node("Label", canvas, {16, 17}, {28, 10}).AddComponent<Text>();
        label->text = "Hello";
        label->fontSize = 5;
        label->color = {0.1f, 0.1f, 0.3f, 1};
        shaded = &AddImage(Node("Shaded", canvas, {26, -20}, {8, 6}), nullptr, Color::White());
        // _Animate is not set here, so this graphic rests until a test sets it.
        shaded->material = MaterialOf(&PulsePass, {0.8f, 0.2f, 0.6f, 1});
        hidden = &Node("Hidden", canvas, {8, -20}, {6, 6});
        AddImage(*hidden, nullptr, {1, 1, 0, 1});
        // Starts inactive so that a case can switch it on.
        hidden->SetActive(false);
        // Over the world: a strip along the top.
        strip = &AddImage(Node("Strip", canvas, {-16, 21}, {32, 4}), nullptr, {1, 1, 1, 0.5f});

        // An off-screen canvas, shown through a raw image.
        offscreenTexture = std::make_shared<RenderTexture>(12, 12);
        GameObject& offscreen = engine.CreateObject("Offscreen", nullptr, std::make_unique<RectTransform>());
        offscreen.AddComponent<Canvas>().targetTexture = offscreenTexture;
        drawnOffscreen = &AddImage(Node("Drawn", &offscreen, {0, 0}, {8, 8}), nullptr, {0.2f, 0.7f, 0.3f, 1});
        // As large as the off-screen target, 12 by 12, so its pixels appear one to one.
        shown = &Node("Shown", canvas, {6, -2}, {12, 12}).AddComponent<RawImage>();
        shown->texture = offscreenTexture;

        // Another screen canvas above the first, over its middle.
        GameObject& overlay = engine.CreateObject("Overlay", nullptr, std::make_unique<RectTransform>());
        overlayCanvas = &overlay.AddComponent<Canvas>();
        overlayCanvas->referenceHeight = kHeight;
        // Badge covers part of Tinted, so moving this canvas below the first one changes the
        // picture.
        overlayCanvas->sortingOrder = 1;
        AddImage(Node("Badge", &overlay, {12, 4}, {8, 8}), nullptr, {0.5f, 0, 0.5f, 1});
    }

    // Builds the main camera's view of the left half, then a second camera far to the right that
    // draws into a texture. Needs the canvas from BuildInterface for EyeView.
    void BuildWorld()
    {
        GameObject& cam = engine.CreateObject("Camera");
        cam.transform().localPosition = {kWidth / 2.0f, kHeight / 2.0f, -10};
        camera = &cam.AddComponent<Camera>();
        camera->orthographicSize = kHeight / 2.0f;
        camera->backgroundColor = {0.1f, 0.1f, 0.1f, 1};
        // All layers but the eye's. A renderer moved to kEyeLayer therefore disappears from this
        // camera.
        camera->cullingMask = ~(1 << kEyeLayer);
        auto bloom = std::make_shared<PostProcess>();
        bloom->downsample = 1;
        bloom->radius = 2;
        bloom->threshold = 0.3f;
        camera->postProcess = bloom;
        // The bloom is configured but off; cases turn it on, so that its appearance is itself a
        // change to detect.
        camera->postProcessEnabled = false;

        quadTexture = Checker({255, 255, 0, 255}, {0, 128, 255, 255});
        quad = &Quad("Quad", {2, 2, 14, 14}, quadTexture, {1, 1, 1, 1});
        behind = &Quad("Behind", {10, 10, 12, 12}, nullptr, {1, 0.3f, 0.3f, 1});
        // Quad and Behind overlap from 10 to 16 both ways at the same depth. Behind is created
        // later and would come out on top; the lower order puts it underneath.
        behind->sortingOrder = -1;

        line = &engine.CreateObject("Line").AddComponent<LineRenderer>();
        line->material = MaterialOf(&TexturedPass, Color::White());
        // The count comes first, so that the points set by index below exist.
        line->SetPositionCount(2);
        line->SetPosition(0, {4, 32, 0});
        line->SetPosition(1, {24, 38, 0});
        line->startWidth = line->endWidth = 3;
        line->SetStartColor({0, 1, 0, 1});
        line->SetEndColor({0, 0, 1, 1});

        GameObject& sparks = engine.CreateObject("Sparks");
        sparks.transform().localPosition = {14, 28, 0};
        particles = &sparks.AddComponent<ParticleSystem>();
        particles->main.playOnAwake = false;
        // 0.2 s is about 12 frames at 1/60 s: enough for several frames with live particles, and
        // far below the 60-frame limit in the test that waits for them to die.
        particles->main.startLifetime = 0.2f;
        particles->main.startSpeed = ParticleRange::Constant(20);
        particles->main.startSize = ParticleRange::Constant(3);
        particles->shape.angle = 0; // straight up, the same in both scenes
        // Nothing is emitted by itself, so the scene rests until a test calls Emit.
        particles->emission.enabled = false;
        sparks.AddComponent<ParticleRenderer>().material = MaterialOf(&TexturedPass, Color::White());

        // A camera drawing one quad into a texture the interface shows.
        eyeTexture = std::make_shared<RenderTexture>(8, 8);
        GameObject& eyeObject = engine.CreateObject("Eye");
        // At x = 100 the eye looks at a place outside the main camera's 0 to 64. With a half
        // height of 4 and an 8 by 8 target it sees x 96 to 104 and y 0 to 8, again one unit per
        // pixel, with Seen in the middle.
        eyeObject.transform().localPosition = {100, 4, -10};
        eye = &eyeObject.AddComponent<Camera>();
        eye->orthographicSize = 4;
        // A raw pointer: the camera is handed no share in the texture, which eyeTexture keeps
        // alive.
        eye->targetTexture = eyeTexture.get();
        eye->cullingMask = 1 << kEyeLayer;
        eye->depth = -1;
        seen = &Quad("Seen", {98, 2, 4, 4}, nullptr, {0, 1, 1, 1});
        seen->gameObject().layer = kEyeLayer;
        eyeView = &Node("EyeView", canvas, {26, -12}, {8, 8}).AddComponent<RawImage>();
        eyeView->texture = eyeTexture;
    }

    // Adds a quad in world units at depth 0. With a null texture _MainTex stays unset and
    // TexturedPass draws the plain colour.
    MeshRenderer& Quad(const char* name, Rect r, std::shared_ptr<Texture> texture, Color color)
    {
        auto mesh = std::make_shared<Mesh>();
        mesh->vertices = {{r.x, r.y, 0}, {r.xMax(), r.y, 0}, {r.xMax(), r.yMax(), 0}, {r.x, r.yMax(), 0}};
        mesh->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        mesh->triangles = {0, 1, 2, 0, 2, 3};
        GameObject& object = engine.CreateObject(name);
        object.AddComponent<MeshFilter>().mesh = mesh;
        auto& renderer = object.AddComponent<MeshRenderer>();
        renderer.material = MaterialOf(&TexturedPass, color);
        if (texture)
            renderer.material->SetTexture("_MainTex", std::move(texture));
        return renderer;
    }
    // The quad's own mesh, to be edited in place: a change to its vertices replaces no pointer,
    // and the composer still has to notice it.
    Mesh& QuadMesh() { return *quad->gameObject().GetComponent<MeshFilter>()->mesh; }

    // A layer index, not a mask; shift 1 by it to get the bit for a cullingMask.
    static constexpr int kEyeLayer = 3;
    Engine engine;
    Texture frame {kWidth, kHeight};
    FrameComposer composer {kWhite};

    // The plain pointers below are filled in by the two Build methods and own nothing; the objects
    // belong to the engine. They are handles through which a test changes one input, and one must
    // not be used once its object has been destroyed.
    GameObject* canvas = nullptr;
    CanvasGroup* outerGroup = nullptr;
    GameObject* groupNode = nullptr;
    CanvasGroup* group = nullptr;
    Image* tinted = nullptr;
    Image* cover = nullptr;
    RectMask2D* mask = nullptr;
    Text* label = nullptr;
    Image* shaded = nullptr;
    GameObject* hidden = nullptr;
    Image* strip = nullptr;
    std::shared_ptr<RenderTexture> offscreenTexture;
    Image* drawnOffscreen = nullptr;
    RawImage* shown = nullptr;
    Canvas* overlayCanvas = nullptr;
    Camera* camera = nullptr;
    std::shared_ptr<Texture> quadTexture;
    MeshRenderer* quad = nullptr;
    MeshRenderer* behind = nullptr;
    LineRenderer* line = nullptr;
    ParticleSystem* particles = nullptr;
    std::shared_ptr<RenderTexture> eyeTexture;
    Camera* eye = nullptr;
    MeshRenderer* seen = nullptr;
    RawImage* eyeView = nullptr;
};

bool SamePixels(const Texture& a, const Texture& b)
{
    // The sizes are compared first because std::equal reads as many pixels from b as a has.
    return a.Width() == b.Width() && a.Height() == b.Height()
        && std::equal(a.Pixels().begin(), a.Pixels().end(), b.Pixels().begin());
}

// The scene twice, in lockstep: one composed where it changed, the other
// drawn whole every frame as the plain renderers do, which is what the first
// must always show.
class FrameComposerTest : public ::testing::Test {
protected:
    // Runs after both scenes are constructed but before their first frame, so the font is in place
    // when something is drawn. TearDown takes the pointer back before the font member is
    // destroyed.
    void SetUp() override { FontRasterizer::SetCurrent(&font); }
    void TearDown() override { FontRasterizer::SetCurrent(nullptr); }

    // One frame of both; true when the composed one changed its picture.
    bool Frame()
    {
        // The result of the whole-drawing scene is dropped, since in its mode each frame reports
        // the full frame as changed.
        everyFrame.Frame();
        return changes.Frame();
    }
    // Changes both scenes the same way.
    void Change(const std::function<void(Scene&)>& change)
    {
        // The change runs once on each scene, with that scene's engine current, because it may
        // create, copy or destroy objects. A change that captures state has to do the same thing
        // on both runs, or the pictures differ for a reason the composer has no part in.
        for (Scene* s : {&changes, &everyFrame}) {
            s->engine.MakeCurrent();
            change(*s);
        }
    }
    bool ShowsWhatDrawingEverythingShows() const { return SamePixels(changes.frame, everyFrame.frame); }

    StripeFont font;
    // Constructed alike except for the mode, and sharing no textures or materials, so editing one
    // scene's texture cannot reach the other.
    Scene changes {FrameComposer::Mode::Changes};
    Scene everyFrame {FrameComposer::Mode::EveryFrame};
};

TEST_F(FrameComposerTest, AFrameInWhichNothingChangedIsNotDrawn)
{
    ASSERT_TRUE(Frame()) << "the first frame draws everything";
    EXPECT_TRUE(ShowsWhatDrawingEverythingShows());
    for (int i = 0; i < 5; ++i) {
        // A mark the composer would paint over if it drew anything.
        changes.frame.SetPixel(40, 40, Color32 {255, 0, 255, 255});
        EXPECT_FALSE(Frame()) << "frame " << i;
        EXPECT_EQ(changes.frame.GetPixel(40, 40), (Color32 {255, 0, 255, 255})) << "frame " << i << " was drawn again";
    }
}

TEST_F(FrameComposerTest, EveryFrameModeDrawsTheWholeFrameEachTime)
{
    // Nothing is changed in this loop, yet each frame must report a single area that covers the
    // whole frame.
    for (int i = 0; i < 3; ++i) {
        Frame();
        ASSERT_EQ(everyFrame.composer.ChangedAreas().size(), 1u);
        EXPECT_EQ(everyFrame.composer.ChangedAreas()[0], IntRect::Of(everyFrame.frame));
    }
    everyFrame.composer.SetMode(FrameComposer::Mode::Changes);
    EXPECT_TRUE(everyFrame.Frame()) << "the first frame after a change of mode draws everything";
    EXPECT_FALSE(everyFrame.Frame());
}

TEST_F(FrameComposerTest, AMoveRedrawsOnlyWhereTheGraphicWasAndIs)
{
    // Two frames first, so that the full drawing of the first frame is past and only the move can
    // cause a redraw.
    Frame();
    Frame();
    Change([](Scene& s) { Scene::Rt(s.tinted->gameObject()).anchoredPosition.x += 3; });
    const Color32 mark {255, 0, 255, 255};
    changes.frame.SetPixel(2, 2, mark); // far from the move, in the world
    ASSERT_TRUE(Frame());
    EXPECT_EQ(changes.frame.GetPixel(2, 2), mark) << "the world was drawn again";
    int64_t changed = 0;
    // The areas do not overlap, as MergeAreasTest demands, so the sum is a count of pixels. The
    // limit is 64 * 48 / 4 = 768; a 10 by 10 image moved by 3 touches 13 * 10 = 130.
    for (const IntRect& a : changes.composer.ChangedAreas())
        changed += static_cast<int64_t>(a.x1 - a.x0) * (a.y1 - a.y0);
    EXPECT_LT(changed, kWidth * kHeight / 4);
    // The mark exists in one scene only and would fail the comparison below, so the true pixel is
    // put back.
    changes.frame.SetPixel(2, 2, everyFrame.frame.GetPixel(2, 2));
    EXPECT_TRUE(ShowsWhatDrawingEverythingShows());
}

// A change in the world (a stroke on the canvas) draws the interface again
// only over the pixels the world changed, not over the whole frame.
TEST_F(FrameComposerTest, AWorldChangeRedrawsOnlyThePixelsItChanged)
{
    Frame();
    Frame();
    Texture before = changes.frame;
    Change([](Scene& s) {
        // One texel of a 4 by 4 texture stretched over 14 units, so the change stays inside the
        // quad's 14 by 14 pixels, 196 of 3072.
        s.quadTexture->SetPixel(0, 0, {255, 0, 0, 255});
        s.quadTexture->Apply();
    });
    const Color32 mark {255, 0, 255, 255};
    changes.frame.SetPixel(kWidth - 2, kHeight - 2, mark); // far from the quad
    ASSERT_TRUE(Frame());
    ASSERT_FALSE(SamePixels(before, everyFrame.frame)) << "the change does not show, so this case proves nothing";
    EXPECT_EQ(changes.frame.GetPixel(kWidth - 2, kHeight - 2), mark) << "the whole frame was drawn again";
    int64_t changed = 0;
    for (const IntRect& a : changes.composer.ChangedAreas())
        changed += static_cast<int64_t>(a.x1 - a.x0) * (a.y1 - a.y0);
    // Guards against an empty list, which would pass the upper limit below without showing
    // anything.
    EXPECT_GT(changed, 0);
    EXPECT_LT(changed, kWidth * kHeight / 4);
    changes.frame.SetPixel(kWidth - 2, kHeight - 2, everyFrame.frame.GetPixel(kWidth - 2, kHeight - 2));
    EXPECT_TRUE(ShowsWhatDrawingEverythingShows());
}

// A world that changes over most of the frame every frame is drawn the
// cheaper way: aside and compared, with the interface drawn over its changes
// only, when little of the interface lies over them (a twinkling picture
// between bars of controls); straight into the frame, the whole interface
// over it, when the change is everywhere (a sky).
TEST_F(FrameComposerTest, AWideWorldChangeIsDrawnTheCheaperWay)
{
    struct Case {
        const char* name;
        std::function<void(Scene&)> change;
        // Whether the composer is expected to report the whole frame as its one changed area.
        bool straight;
    };
    const Case cases[] = {
        {"a twinkling quad over most of the frame, little interface over it",
            [](Scene& s) {
                // 40 of 64 columns at full height is 62.5 % of the frame, but only 8 of those
                // columns reach into the interface's half.
                s.QuadMesh().vertices = {{0, 0, 0}, {40, 0, 0}, {40, 48, 0}, {0, 48, 0}};
                s.quad->material = MaterialOf(&PulsePass, {0.2f, 0.2f, 0.9f, 1});
                s.quad->material->SetFloat("_Animate", 1);
            },
            false},
        {"the background changing everywhere",
            [](Scene& s) {
                // A step of 0.01 is about 2.5 of 255 levels, enough to alter the background's
                // pixels each time; fmod keeps the value below 1.
                s.camera->backgroundColor.r = std::fmod(s.camera->backgroundColor.r + 0.01f, 1.0f);
            },
            true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scenes are not rebuilt between cases, so the second case runs with the first one's
        // wide quad still pulsing.
        Frame();
        Frame();
        for (int i = 0; i < 10; ++i) {
            SCOPED_TRACE(i);
            Change(c.change);
            ASSERT_TRUE(Frame());
            ASSERT_TRUE(ShowsWhatDrawingEverythingShows());
            if (i < 2)
                continue; // the first wide change is compared before the choice
            const auto areas = changes.composer.ChangedAreas();
            // An exact match is needed: several areas that together cover the frame count as not
            // drawn straight.
            const bool whole = areas.size() == 1 && areas[0] == IntRect {0, 0, kWidth, kHeight};
            EXPECT_EQ(whole, c.straight);
        }
    }
}

// A world that changes all over, frame after frame (a sky, fireworks), is
// drawn straight into the frame instead of aside and compared; the picture
// stays right through that, when the world comes to rest while the interface
// moves on, and when its changes become small again.
TEST_F(FrameComposerTest, AWorldChangingAllOverStaysRightWhenDrawnStraight)
{
    Frame();
    Frame();
    auto background = [](float shade) {
        // shade is captured by value because the returned function runs after this call has ended.
        return [shade](Scene& s) { s.camera->backgroundColor = {shade, 0.2f, 0.3f, 1}; };
    };
    // The first half with a pass that reads the time, so that the world is
    // drawn again every frame whatever else changes.
    Change([](Scene& s) {
        s.quad->material = MaterialOf(&PulsePass, {0.2f, 0.2f, 0.9f, 1});
        s.quad->material->SetFloat("_Animate", 1);
    });
    for (int i = 0; i < 40; ++i) {
        // The pulse stops halfway; from here on the background alone changes the world all over.
        if (i == 20)
            Change([](Scene& s) { s.quad->material->SetFloat("_Animate", 0); });
        SCOPED_TRACE(i);
        Change(background(0.01f * static_cast<float>(i)));
        // Moves the graphic at i = 3, 10, 17, 24, 31 and 38, six pixels in all, which the three
        // moves by -2 below take back.
        if (i % 7 == 3)
            Change([](Scene& s) { Scene::Rt(s.tinted->gameObject()).anchoredPosition.x += 1; });
        EXPECT_TRUE(Frame());
        ASSERT_TRUE(ShowsWhatDrawingEverythingShows());
    }
    // The world at rest, under a moving graphic, then changed in one pixel.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Change([](Scene& s) { Scene::Rt(s.tinted->gameObject()).anchoredPosition.x -= 2; });
        Frame();
        ASSERT_TRUE(ShowsWhatDrawingEverythingShows());
    }
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        Change([i](Scene& s) {
            s.quadTexture->SetPixel(0, 0, {static_cast<uint8_t>(5 * i), 0, 0, 255});
            s.quadTexture->Apply();
        });
        Frame();
        ASSERT_TRUE(ShowsWhatDrawingEverythingShows());
    }
    int64_t changed = 0;
    for (const IntRect& a : changes.composer.ChangedAreas())
        changed += static_cast<int64_t>(a.x1 - a.x0) * (a.y1 - a.y0);
    EXPECT_LT(changed, kWidth * kHeight / 4) << "small changes are found again";
}

// Each case changes one thing a renderer or a graphic reads. The frame after
// it must be drawn, and show exactly what drawing everything shows.
struct InputCase {
    // Becomes the last part of the test's name, so it must be unique and made of characters a test
    // name may hold, with no spaces.
    const char* name;
    std::function<void(Scene&)> change;
};
// GoogleTest finds this by argument lookup and prints the name in its messages instead of the
// struct's raw bytes.
void PrintTo(const InputCase& c, std::ostream* out) { *out << c.name; }

class FrameComposerInputTest : public FrameComposerTest, public ::testing::WithParamInterface<InputCase> {};

// To add a case, pick a change that shows in the picture, since the test rejects one that does
// not. Where a case needs preparation, it calls s.Frame() in between, so the preparation is
// already drawn and the last step alone has to be noticed. Change runs the case on both scenes, so
// such extra frames keep them in step.
const InputCase kInputCases[] = {
    // The interface.
    {"ImageMoves", [](Scene& s) { Scene::Rt(s.tinted->gameObject()).anchoredPosition.y += 2; }},
    {"ImageResizes", [](Scene& s) { Scene::Rt(s.tinted->gameObject()).sizeDelta.x += 3; }},
    {"ImageScales", [](Scene& s) { Scene::Rt(s.cover->gameObject()).localScale = {1.5f, 1.5f, 1}; }},
    {"ParentMoves", [](Scene& s) { Scene::Rt(*s.groupNode).anchoredPosition.x -= 2; }},
    {"ImageColour", [](Scene& s) { s.tinted->color = {0.5f, 1, 1, 1}; }},
    {"ImageStateTint", [](Scene& s) { s.cover->SetStateTint({0.5f, 0.5f, 0.5f, 1}); }},
    {"ImageSprite", [](Scene& s) { s.cover->sprite = Sprite::Whole(Checker({0, 0, 0, 255}, {255, 255, 255, 255})); }},
    {"SpriteTexturePixels",
        [](Scene& s) {
            Texture& texture = *s.tinted->sprite->texture;
            texture.SetPixel(1, 1, Color32 {0, 255, 0, 255});
            texture.Apply();
        }},
    {"SpriteRect", [](Scene& s) { s.tinted->sprite->rect = {0, 0, 2, 4}; }},
    {"PreserveAspect",
        [](Scene& s) {
            // The whole sprite is as square as its image, so keeping the aspect would alter
            // nothing. Cut to 2 by 4 it is narrower than the 10 by 10 image, and the setting
            // shows.
            s.tinted->sprite->rect = {0, 0, 2, 4};
            s.Frame();
            s.tinted->preserveAspect = true;
        }},
    {"ImageMaterialProperty", [](Scene& s) { s.shaded->material->SetColor("_Color", {0, 0, 1, 1}); }},
    {"ImageMaterialTexture",
        [](Scene& s) {
            // Given a texture, then the texture's pixels change.
            auto texture = Checker({10, 20, 30, 255}, {40, 50, 60, 255});
            s.strip->material = MaterialOf(&TexturedPass, Color::White());
            s.strip->material->SetTexture("_MainTex", texture);
            s.Frame();
            texture->SetPixel(0, 0, Color32 {250, 250, 0, 255});
            texture->SetPixel(3, 0, Color32 {250, 250, 0, 255});
            texture->Apply();
        }},
    {"RawImageUv", [](Scene& s) { s.shown->uvRect = {0.5f, 0.5f, 0.5f, 0.5f}; }},
    {"RawImageTexture", [](Scene& s) { s.shown->texture = Checker({9, 9, 9, 255}, {99, 99, 99, 255}); }},
    {"Text", [](Scene& s) { s.label->text = "Bye!"; }},
    {"TextSize", [](Scene& s) { s.label->fontSize = 3; }},
    {"TextWeight", [](Scene& s) { s.label->weight = FontWeight::Regular; }},
    {"TextAlignment", [](Scene& s) { s.label->alignment = TextAnchor::MiddleLeft; }},
    {"TextAlignmentUp", [](Scene& s) { s.label->alignment = TextAnchor::UpperCenter; }},
    {"TextWraps", [](Scene& s) { Scene::Rt(s.label->gameObject()).sizeDelta.x = 7; }},
    {"GroupAlpha", [](Scene& s) { s.group->alpha = 0.4f; }},
    {"GroupDisabled", [](Scene& s) { s.outerGroup->SetEnabled(false); }},
    {"GroupIgnoresParents", [](Scene& s) { s.group->ignoreParentGroups = true; }},
    {"GroupHidesAll", [](Scene& s) { s.outerGroup->alpha = 0; }},
    {"MaskResizes", [](Scene& s) { Scene::Rt(s.mask->gameObject()).sizeDelta.x += 6; }},
    {"MaskDisabled", [](Scene& s) { s.mask->SetEnabled(false); }},
    {"ObjectHidden", [](Scene& s) { s.cover->gameObject().SetActive(false); }},
    {"ObjectShown", [](Scene& s) { s.hidden->SetActive(true); }},
    {"GraphicDisabled", [](Scene& s) { s.tinted->SetEnabled(false); }},
    {"SiblingOrder", [](Scene& s) { s.cover->transform().SetAsFirstSibling(); }},
    {"CanvasOrder", [](Scene& s) { s.overlayCanvas->sortingOrder = -1; }},
    {"ObjectCreated",
        [](Scene& s) {
            // The copy goes directly under the canvas, outside both groups that hold the original.
            GameObject& copy = s.engine.Instantiate(s.cover->gameObject(), s.canvas);
            Scene::Rt(copy).anchoredPosition = {4, -14};
        }},
    {"ObjectDestroyed",
        [](Scene& s) {
            s.engine.Destroy(s.cover->gameObject());
            s.Frame(); // removals take effect at the end of the frame
        }},
    {"OffscreenCanvasContent", [](Scene& s) { s.drawnOffscreen->color = {1, 0, 0, 1}; }},
    {"OffscreenTargetResized", [](Scene& s) { s.offscreenTexture->Recreate(6, 6); }},
    // The world.
    {"RendererMoves", [](Scene& s) { s.quad->transform().localPosition.x += 2; }},
    {"RendererScales", [](Scene& s) { s.quad->transform().localScale = {0.5f, 1, 1}; }},
    {"MeshVertex", [](Scene& s) { s.QuadMesh().vertices[2].x += 3; }},
    {"MeshUv", [](Scene& s) { s.QuadMesh().uv[2] = {0.5f, 0.5f}; }},
    {"MeshTriangles", [](Scene& s) { s.QuadMesh().triangles.resize(3); }},
    {"MeshSwapped",
        [](Scene& s) {
            auto& filter = *s.quad->gameObject().GetComponent<MeshFilter>();
            // A copy, so the old mesh keeps its contents and the change lies in which mesh the
            // filter holds.
            auto mesh = std::make_shared<Mesh>(*filter.mesh);
            mesh->vertices[0].y -= 2;
            filter.mesh = mesh;
        }},
    {"MaterialColour", [](Scene& s) { s.quad->material->SetColor("_Color", {0.3f, 1, 0.3f, 1}); }},
    {"MaterialTexturePixels",
        [](Scene& s) {
            s.quadTexture->SetPixel(0, 0, Color32 {255, 0, 0, 255});
            s.quadTexture->Apply();
        }},
    {"TextureSampling", [](Scene& s) { s.quadTexture->filterMode = FilterMode::Point; }},
    {"MaterialSwapped", [](Scene& s) { s.quad->material = MaterialOf(&TexturedPass, {0, 0, 0, 1}); }},
    {"RendererDisabled", [](Scene& s) { s.quad->SetEnabled(false); }},
    {"RendererHidden", [](Scene& s) { s.quad->gameObject().SetActive(false); }},
    {"RendererLayer", [](Scene& s) { s.quad->gameObject().layer = Scene::kEyeLayer; }},
    {"SortingOrder", [](Scene& s) { s.behind->sortingOrder = 1; }},
    {"LinePoint", [](Scene& s) { s.line->SetPosition(1, {28, 30, 0}); }},
    {"LinePointAdded",
        [](Scene& s) {
            s.line->SetPositionCount(3);
            s.line->SetPosition(2, {10, 44, 0});
        }},
    {"LinePointsReplaced",
        [](Scene& s) {
            const Vector3 points[] = {{6, 40, 0}, {40, 12, 0}};
            s.line->SetPositions(points);
        }},
    {"LineGradient", [](Scene& s) { s.line->SetColorGradient(Gradient::Blend({1, 0.5f, 0, 1}, {1, 0, 1, 1})); }},
    {"LineWidth", [](Scene& s) { s.line->endWidth = 6; }},
    {"LineColour", [](Scene& s) { s.line->SetEndColor({1, 0, 0, 1}); }},
    {"LineSpace",
        [](Scene& s) {
            // Moving the transform does not move points given in world space; the shift shows once
            // useWorldSpace is off.
            s.line->transform().localPosition = {3, -4, 0};
            s.line->useWorldSpace = false;
        }},
    {"ParticlesEmitted", [](Scene& s) { s.particles->Emit(3); }},
    {"CameraMoves", [](Scene& s) { s.camera->transform().localPosition.x -= 2; }},
    {"CameraSize", [](Scene& s) { s.camera->orthographicSize = 20; }},
    {"CameraBackground", [](Scene& s) { s.camera->backgroundColor = {0, 0, 0.5f, 1}; }},
    {"CameraStopsClearing", [](Scene& s) { s.camera->clearColor = false; }},
    {"CameraCulling", [](Scene& s) { s.camera->cullingMask = 0; }},
    {"CameraDisabled", [](Scene& s) { s.camera->SetEnabled(false); }},
    {"PostProcessOn", [](Scene& s) { s.camera->postProcessEnabled = true; }},
    {"PostProcessSetting",
        [](Scene& s) {
            s.camera->postProcessEnabled = true;
            // Draws a frame with the bloom already on, so that the intensity is the one input left
            // to notice.
            s.Frame();
            s.camera->postProcess->intensity = 4;
        }},
    {"TargetCameraMoves", [](Scene& s) { s.eye->transform().localPosition.x += 1; }},
    {"TargetCameraBackground", [](Scene& s) { s.eye->backgroundColor = {1, 0, 1, 1}; }},
};

TEST_P(FrameComposerInputTest, AChangedInputIsDrawn)
{
    Frame();
    Frame();
    // If the scene were still changing by itself, a redraw after the change would prove nothing
    // about the change.
    ASSERT_FALSE(Frame()) << "the scene is at rest before the change";
    ASSERT_TRUE(ShowsWhatDrawingEverythingShows());
    Texture before = changes.frame;
    Change(GetParam().change);
    // Kept for later, so that a case whose change does not show fails first, with its own message.
    bool drawn = Frame();
    ASSERT_FALSE(SamePixels(before, everyFrame.frame)) << "the change does not show, so this case proves nothing";
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(ShowsWhatDrawingEverythingShows()) << "the frame shows a stale picture";
}

INSTANTIATE_TEST_SUITE_P(Inputs, FrameComposerInputTest, ::testing::ValuesIn(kInputCases),
    [](const ::testing::TestParamInfo<InputCase>& param) { return std::string(param.param.name); });

TEST_F(FrameComposerTest, APassThatReadsTheTimeIsDrawnEveryFrameUntilItStops)
{
    // Each case gives something that draws a material with the pulse pass.
    struct Case {
        const char* name;
        // Installs a new pulse material in one scene and returns it, so that the test can switch
        // its animation on and off.
        std::function<Material&(Scene&)> give;
    };
    // Takes the owner's shared pointer by reference and replaces what it holds. The returned
    // reference stays good while that slot keeps the material.
    auto pulse = [](std::shared_ptr<Material>& slot) -> Material& {
        slot = MaterialOf(&PulsePass, {0.2f, 0.2f, 0.9f, 1});
        return *slot;
    };
    const Case cases[] = {
        {"a graphic", [&](Scene& s) -> Material& { return pulse(s.shaded->material); }},
        {"a renderer", [&](Scene& s) -> Material& { return pulse(s.quad->material); }},
        {"a graphic of an off-screen canvas", [&](Scene& s) -> Material& { return pulse(s.drawnOffscreen->material); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Index 0 belongs to the changes scene and 1 to the other; the lambdas below tell them
        // apart by address.
        Material* materials[2] = {&c.give(changes), &c.give(everyFrame)};
        Frame();
        // The new material has been drawn once and _Animate is still unset, so holding a pass that
        // could read the time must not by itself cause a redraw.
        ASSERT_FALSE(Frame());
        Change([&](Scene& s) { materials[&s == &changes ? 0 : 1]->SetFloat("_Animate", 1); });
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            Texture before = changes.frame;
            EXPECT_TRUE(Frame());
            EXPECT_FALSE(SamePixels(before, everyFrame.frame)) << "the pulse moved on";
            EXPECT_TRUE(ShowsWhatDrawingEverythingShows());
        }
        Change([&](Scene& s) { materials[&s == &changes ? 0 : 1]->SetFloat("_Animate", 0); });
        // One more drawing is due, because green falls back from its pulsing value to the 0.2 in
        // _Color.
        EXPECT_TRUE(Frame()) << "the pulse stops";
        EXPECT_FALSE(Frame()) << "and the picture rests";
        EXPECT_TRUE(ShowsWhatDrawingEverythingShows());
    }
}

TEST_F(FrameComposerTest, LiveParticlesChangeThePictureEveryFrameUntilTheyDie)
{
    Frame();
    ASSERT_FALSE(Frame());
    Change([](Scene& s) { s.particles->Emit(4); });
    int drawn = 0;
    // The limit of 60 frames ends the loop should the particles never die.
    while (changes.particles->ParticleCount() > 0 && drawn < 60) {
        // This includes the frame in which the last particles die, since taking them out of the
        // picture changes it too.
        ASSERT_TRUE(Frame()) << "frame " << drawn << " with live particles";
        ++drawn;
        ASSERT_TRUE(ShowsWhatDrawingEverythingShows()) << "frame " << drawn;
    }
    // The 0.2 s lifetime is about 12 frames; asking for more than 5 shows that the loop ran
    // without fixing the exact number.
    EXPECT_GT(drawn, 5);
    EXPECT_FALSE(Frame()) << "the last went in the frame before";
    EXPECT_TRUE(ShowsWhatDrawingEverythingShows());
}

TEST_F(FrameComposerTest, AnOffscreenTargetSomeoneElseDrewIntoIsDrawnAgain)
{
    Frame();
    ASSERT_FALSE(Frame());
    Change([](Scene& s) {
        // Writes red into the target from outside the canvas, while nothing the canvas itself
        // draws has changed.
        ClearTexture(*s.offscreenTexture, Color32 {255, 0, 0, 255});
        s.offscreenTexture->Apply();
    });
    // The result is not checked here; what counts is that the target and the frame match those of
    // the scene drawn whole.
    Frame();
    EXPECT_TRUE(SamePixels(*changes.offscreenTexture, *everyFrame.offscreenTexture))
        << "the canvas owns its target and covers what was drawn into it";
    EXPECT_TRUE(ShowsWhatDrawingEverythingShows());
}

TEST_F(FrameComposerTest, ACameraThatDrawsOverItsOwnTargetDrawsEveryFrame)
{
    // Without a clear, each drawing blends over the last one.
    Change([](Scene& s) {
        s.eye->clearColor = false;
        // A low alpha, so that one drawing does not hide what the last one left and repeated
        // drawings go on changing the picture.
        s.seen->material->SetColor("_Color", {0.2f, 0.2f, 0.2f, 0.2f});
    });
    // Takes in the change of settings itself, so that the frames below have only the repeated
    // blending to report.
    Frame();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Frame());
        EXPECT_TRUE(ShowsWhatDrawingEverythingShows());
    }
}

// Checks three promises of MergeAreas: neighbouring areas become one, the list stays short, and
// every pixel of the input inside the frame lies in exactly one result.
TEST(MergeAreasTest, JoinsNeighboursKeepsFewAndCoversEverything)
{
    const IntRect whole {0, 0, 200, 200};
    struct Case {
        const char* name;
        std::vector<IntRect> areas;
        size_t most; // areas at most afterwards
    };
    // The gap of 2 pixels is to be closed. In the chained case the area that bridges the other two
    // comes last, with gaps of 5 on both sides, so earlier areas must be looked at again. The last
    // case covers 180 * 200 = 36000 of 40000 pixels and must become one area.
    std::vector<Case> cases = {
        {"apart", {{0, 0, 10, 10}, {100, 100, 110, 110}}, 2},
        {"overlapping", {{0, 0, 10, 10}, {5, 5, 15, 15}}, 1},
        {"a few pixels apart", {{0, 0, 10, 10}, {12, 0, 20, 10}}, 1},
        {"chained", {{0, 0, 10, 10}, {30, 0, 40, 10}, {15, 0, 25, 10}}, 1},
        {"clipped to the frame", {{-5, -5, 5, 5}, {195, 195, 205, 205}}, 2},
        {"empty ones dropped", {{3, 3, 3, 9}, {50, 50, 60, 60}}, 1},
        {"nearly all the frame", {{0, 0, 180, 200}, {190, 0, 200, 10}}, 1},
    };
    Case many {"many small", {}, 8};
    // Twenty 4 by 4 squares, 40 apart in 5 columns and 4 rows, too far apart to count as
    // neighbours: i = 7 gives column 2, row 1, so {80, 40, 84, 44}. They have to be joined all the
    // same, to at most 8.
    for (int i = 0; i < 20; ++i)
        many.areas.push_back({(i % 5) * 40, (i / 5) * 40, (i % 5) * 40 + 4, (i / 5) * 40 + 4});
    cases.push_back(many);
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<IntRect> merged = c.areas;
        MergeAreas(merged, whole);
        EXPECT_LE(merged.size(), c.most);
        for (const IntRect& a : c.areas) {
            // Clipped to the 200 by 200 frame, because the parts of an input area outside it are
            // meant to be dropped.
            for (int y = std::max(a.y0, 0); y < std::min(a.y1, 200); ++y) {
                for (int x = std::max(a.x0, 0); x < std::min(a.x1, 200); ++x) {
                    int covering = 0;
                    for (const IntRect& m : merged)
                        covering += x >= m.x0 && x < m.x1 && y >= m.y0 && y < m.y1 ? 1 : 0;
                    // Exactly one, not at least one: overlapping results would make the tests that
                    // add up areas count pixels twice.
                    ASSERT_EQ(covering, 1) << "pixel " << x << "," << y;
                }
            }
        }
        for (const IntRect& m : merged) {
            EXPECT_GE(m.x0, 0);
            EXPECT_LE(m.x1, 200);
        }
    }
}

}
