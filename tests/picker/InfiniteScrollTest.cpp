/*
 * Runs the palette carousel inside a small scene and checks what it does to the painter, the tool
 * icons and the sounds. The fixture builds the scene in SetUp and drives it by queued pointer
 * events, tool button calls or a velocity set by hand, then steps frames and reads the results
 * back. A choice of swatch passes from the strip to the carousel, then to the painter's colour or
 * pattern texture and to the icon of the tool. Several tests therefore let the strip settle before
 * they act, since positions and tints change while a snap runs. The palette generator tests at the
 * end need no scene and use a bare InfiniteScroll.
 */
#include "picker/InfiniteScroll.h"

#include "canvas/Painter.h"
#include "content/scene/Palette.h"
#include "content/scene/UiKit.h"
#include "content/shaders/CanvasShaders.h"
#include "picker/ColorInfo.h"
#include "picker/SwatchStrip.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/ColorSpace.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/Sprite.h"
#include "platform/services/ContentPaths.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiRenderer.h"
#include "sound/SoundManager.h"
#include "support/Tap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

// Lets ExpectColour print a colour as its four channels, so that a failure shows the whole colour
// and not just the channel that differed.
static std::ostream& operator<<(std::ostream& os, const Color& c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

namespace {

// Longer than any test, so every effect played is still there to be
// counted: soft effects overlap, a plain one replaces the one before.
SoundManager::Clip Quiet(const std::string& name)
{
    // 30,000 samples on one channel at 1,000 samples a second make 30 seconds of sound.
    auto clip = AudioClip::Create(name, 30 * 1000, 1, 1000);
    // The buffer holds as many values as the clip has samples; the two sizes have to change
    // together.
    std::vector<float> values(static_cast<size_t>(30 * 1000), 0.05f);
    EXPECT_TRUE(clip->SetData(values, 0));
    return clip;
}

// Compares channel by channel with a tolerance for float arithmetic. The default of 1e-5 is far
// below one byte step, 1/255 or about 0.0039, so two colours that differ on screen do not pass as
// equal.
void ExpectColour(Color actual, Color expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.r, expected.r, tolerance) << actual << " vs " << expected;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << actual << " vs " << expected;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << actual << " vs " << expected;
    EXPECT_NEAR(actual.a, expected.a, tolerance) << actual << " vs " << expected;
}

// The real palette column and tool strip on a 540 x 960 screen (0.8 pixels
// per canvas unit), next to a painter with the real brush material and a
// sound manager with quiet clips, on a fixed 1/60 s step. The carousel has
// started: the colour strip is shown and snapping to swatch 6.
class InfiniteScrollTest : public ::testing::Test {
protected:
    // The order matters: the sound manager has its clips and the painter its material before the
    // palette is built, because starting the carousel already plays a sound and paints with a
    // swatch. BuildPalette takes the painter, so the painter has to exist first.
    void SetUp() override
    {
        // The painter has no picture in this scene and says so.
        Debug::SetEchoToStderr(false);
        ContentPaths::SetDirectory(CONTENT_BUILD_DIR);
        Screen::Set(540, 960, 160);
        engine.SetFixedStep(1.0 / 60.0);
        // The event system is looked up when the hook runs, not when it is set, so the hook may be
        // installed before the object on the next line exists.
        engine.uiInputHook = [] { EventSystem::Current()->Process(); };
        engine.CreateObject("EventSystem").AddComponent<EventSystem>();

        SoundManager& sounds = engine.CreateObject("SoundManager").AddComponent<SoundManager>();
        sounds.paintSound.SelectColor = Quiet("select colour");
        // The position in this list decides which tool plays the clip, and the clip names are what
        // the tests compare. Swapping two entries makes the ToolCase table fail.
        sounds.toolSound = {Quiet("pen mode"), Quiet("fill mode"), Quiet("brush mode"), Quiet("pattern mode"),
            Quiet("glitter mode"), Quiet("animation glitter mode")};

        GameObject& canvas = engine.CreateObject("Canvas", nullptr, std::make_unique<RectTransform>());
        canvas.AddComponent<Canvas>();
        panel = &UiKit::Fill(engine, "painterPanel", &canvas);
        painter = &engine.CreateObject("Painter", panel).AddComponent<Painter>();
        painter->Mat = std::make_shared<Material>(BrushShader());
        // These two floats are the state of a soft brush with plain colours. Tests look for
        // changes from it: the pen, for instance, turns _isBrush to 0, and a glitter swatch turns
        // _UsePattern to 1.
        painter->Mat->SetFloat("_isBrush", 1);
        painter->Mat->SetFloat("_UsePattern", 0);
        carousel = &BuildPalette(engine, *panel, *painter);
        engine.Start();
        engine.RunFrame();
    }
    // The echo setting is static and outlives the fixture, so it is put back for the tests that
    // run afterwards.
    void TearDown() override { Debug::SetEchoToStderr(true); }

    void Frames(int count)
    {
        // Each frame advances the fixed step of 1/60 s, so the 30 frames of Settle are half a
        // second of scene time.
        for (int i = 0; i < count; ++i)
            engine.RunFrame();
    }
    // Long enough for a snap and a tint to finish.
    void Settle() { Frames(30); }

    // Clip names of the effects playing, oldest first.
    std::vector<std::string> Heard() const
    {
        // Effects are found as root objects named "Sound" or "Sound2" that carry an AudioSource
        // with a clip. The result follows the order of the engine's root objects, which the tests
        // rely on when they read the last entries as the newest sounds.
        std::vector<std::string> names;
        for (GameObject* o : engine.RootObjects()) {
            // An object already marked as destroyed can still be in the list; counting it would
            // report a sound that has been replaced.
            if ((o->name != "Sound" && o->name != "Sound2") || o->IsDestroyed())
                continue;
            if (auto* source = o->GetComponent<AudioSource>(); source && source->clip)
                names.push_back(source->clip->name);
        }
        return names;
    }
    int SelectColourCount() const
    {
        int count = 0;
        for (auto& name : Heard())
            count += name == "select colour" ? 1 : 0;
        return count;
    }

    // Looked up anew at each call, because choosing another kind of paint changes which strip the
    // carousel shows.
    SwatchStrip& Shown() const { return *carousel->swatchstrip; }
    RectTransform& StripRect() const { return *Shown().gameObject().transformAs<RectTransform>(); }
    // Canvas units from one swatch to the next.
    float Pitch() const { return Shown().ChildHeight() + Shown().ItemSpacing(); }
    // The centre of the viewport in screen pixels, where the chosen swatch comes to rest and where
    // the drags begin.
    Vector2 RestPoint() const { return carousel->viewport->ScreenRect().center(); }
    // Indexed by swatch ID. rtChildren keeps that order even after swatches have moved round the
    // strip, while the order of the child objects changes.
    Vector2 SwatchCentre(int id) const { return Shown().rtChildren[static_cast<size_t>(id)]->ScreenRect().center(); }
    const Animator* AnimatorOf(Image* icon) const { return icon->gameObject().GetComponent<Animator>(); }
    std::string LookOf(Image* icon) const
    {
        // An animator without an active state reads as "none", which matches neither "Selected"
        // nor "Normal", so the comparison fails with a readable text.
        const Animator::State* state = AnimatorOf(icon)->ActiveState();
        return state ? state->parameter : "none";
    }

    // Presses at the rest point, moves the finger by `distance` pixels over
    // `frames` frames, holds it still until the strip has no speed left, and
    // lets go.
    void DragAndHold(float distance, int frames)
    {
        Vector2 p = RestPoint();
        engine.input().QueuePointerDown(p);
        engine.RunFrame();
        for (int i = 1; i <= frames; ++i) {
            // Each position is computed from the starting point and not from the previous one, so
            // rounding does not add up and the last move lands exactly at `distance`. With 100
            // pixels over 10 frames the finger is at 10, 20 and so on up to 100.
            engine.input().QueuePointerMove({p.x, p.y + distance * static_cast<float>(i) / static_cast<float>(frames)});
            engine.RunFrame();
        }
        // Without this pause the strip would leave the finger with speed and coast on, and the
        // swatch it snaps to would no longer follow from the distance alone.
        Frames(12);
        engine.input().QueuePointerUp({p.x, p.y + distance});
        // The release is handled in this frame, and the snap is decided in it too: callers check
        // the page and the sound count directly after this method returns.
        engine.RunFrame();
    }

    // The scene objects live in this engine; the pointers below only refer to them. Each test gets
    // a new engine, so no strip position or chosen tool carries over.
    Engine engine;
    GameObject* panel = nullptr;
    Painter* painter = nullptr;
    InfiniteScroll* carousel = nullptr;
};

TEST_F(InfiniteScrollTest, FirstShowSnapsToTheSeventhSwatchAndPaintsWithIt)
{
    // Checked before Settle, because the swatch is chosen, with its sound, when the snap begins
    // and not when it ends.
    EXPECT_EQ(Heard(), (std::vector<std::string> {"select colour"})) << "no tool sound on the first show";
    Settle();
    ASSERT_EQ(carousel->swatchstrip, carousel->ColorsSwatchStrip);
    ASSERT_EQ(carousel->m_Colors.size(), 39u);
    EXPECT_EQ(carousel->_currentPage, 6);
    EXPECT_EQ(Shown().CurrentPage(), 6);
    EXPECT_EQ(Shown().rtChildren.size(), 39u);
    Vector2 rest = Shown()._pagePositions[6];
    // The strip moves opposite to the swatch's place in it: a swatch at height y inside the strip
    // reaches the ring when the strip itself stands at -y.
    EXPECT_FLOAT_EQ(StripRect().anchoredPosition.y, -rest.y);
    EXPECT_NEAR(SwatchCentre(6).y, RestPoint().y, 1e-3) << "the chosen swatch rests at the ring";

    ExpectColour(painter->PaintColor, carousel->m_Colors[6]);
    EXPECT_EQ(painter->Mat->GetFloat("_UsePattern"), 0);
    EXPECT_EQ(painter->Mat->GetFloat("_isBrush"), 1);
    EXPECT_EQ(carousel->OldBrushColorid, 6);
    ExpectColour(carousel->tools.Brush->color, carousel->m_Colors[6]);
    EXPECT_EQ(LookOf(carousel->tools.Brush), "Selected");
    EXPECT_EQ(LookOf(carousel->tools.Pen), "Normal");
    // The other tools show the colours they will paint with.
    ExpectColour(carousel->tools.Pen->color, carousel->m_Colors[1]);
    // The swatches 1, 8 and 10 are the ones ToolCase expects when the pen, Futre or the bucket is
    // pressed; the icons show them before those tools have been used.
    ExpectColour(carousel->tools.Futre->color, carousel->m_Colors[8]);
    ExpectColour(carousel->tools.Bucket->color, carousel->m_Colors[10]);
    ExpectColour(carousel->tools.AnimTools->color, carousel->m_Colors[6]);

    GameObject& port = carousel->viewport->gameObject();
    ASSERT_EQ(port.ChildCount(), 6u) << "four strips and two decorations";
    // Children 0 to 3 are the strips, with colours at 0 and glitter at 1; children 4 and 5 are the
    // decorations, which stay active whichever strip is shown.
    for (size_t i = 0; i < port.ChildCount(); ++i)
        EXPECT_EQ(port.GetChild(i).activeSelf(), i == 0 || i >= 4) << port.GetChild(i).name;
}

struct ToolCase {
    const char* name;
    void (*press)(Painter&);
    int swatch;
    const char* sound;
    // A pointer to member, because the case table is built before a carousel exists; the test
    // applies it to the carousel of its own fixture.
    Image* InfiniteScroll::Tools::*icon;
};

class InfiniteScrollToolTest : public InfiniteScrollTest, public ::testing::WithParamInterface<ToolCase> {};

// Pressing a tool while colours are already shown still counts as a new show: the strip goes to
// that tool's swatch and both sounds play.
TEST_P(InfiniteScrollToolTest, ShowingTheColourStripAgainReturnsToTheToolsSwatchWithItsSound)
{
    const ToolCase& c = GetParam();
    Settle();
    // The sound of the first show is still playing, as its clip lasts 30 seconds, so the list
    // grows from one entry to three and has to be compared with this count.
    size_t before = Heard().size();
    c.press(*painter);
    std::vector<std::string> heard = Heard();
    ASSERT_EQ(heard.size(), before + 2) << "a plain sound replaces the one before; only these two are new";
    EXPECT_EQ(heard[heard.size() - 2], "select colour");
    EXPECT_EQ(heard.back(), c.sound);
    EXPECT_EQ(carousel->_currentPage, c.swatch);
    ExpectColour(painter->PaintColor, carousel->m_Colors[static_cast<size_t>(c.swatch)]);
    EXPECT_EQ(painter->Mat->GetFloat("_isBrush"), 0) << "only the brush paints with a soft edge";
    Settle();
    EXPECT_FLOAT_EQ(StripRect().anchoredPosition.y, -Shown()._pagePositions[static_cast<size_t>(c.swatch)].y);
    EXPECT_EQ(LookOf(carousel->tools.*(c.icon)), "Selected");
    EXPECT_EQ(LookOf(carousel->tools.Brush), "Normal");
}

// The lambda at the end turns the case name into the test's name. GoogleTest needs these names to
// be unique and made of letters and digits, so a new case must not have spaces in its name.
INSTANTIATE_TEST_SUITE_P(InfiniteScrollTools, InfiniteScrollToolTest,
    ::testing::Values(ToolCase {"Pen", [](Painter& p) { p.PenButton(); }, 1, "pen mode", &InfiniteScroll::Tools::Pen},
        ToolCase {"Futre", [](Painter& p) { p.BrushButton(false); }, 8, "brush mode", &InfiniteScroll::Tools::Futre},
        ToolCase {"Bucket", [](Painter& p) { p.BucketButton(); }, 10, "fill mode", &InfiniteScroll::Tools::Bucket}),
    [](const ::testing::TestParamInfo<ToolCase>& param) { return std::string(param.param.name); });

TEST_F(InfiniteScrollTest, ASpeedExactlyAtTheThresholdCoastsAndTheNextSlowerFrameSnaps)
{
    Settle();
    int before = SelectColourCount();
    // Arms the snap by hand, as the end of a drag would, and sets the speed to the exact limit.
    // The first frame must treat "equal to the threshold" as still coasting.
    carousel->_lerp = true;
    carousel->velocity = {0, carousel->snap.VelocityThreshold};
    engine.RunFrame();
    EXPECT_TRUE(carousel->_lerp);
    EXPECT_EQ(SelectColourCount(), before);
    // Makes sure that the second frame really starts below the limit; without this the snap
    // expected next would have no cause.
    ASSERT_LT(std::fabs(carousel->velocity.y), carousel->snap.VelocityThreshold) << "coasting slowed it down";
    engine.RunFrame();
    EXPECT_FALSE(carousel->_lerp);
    EXPECT_EQ(SelectColourCount(), before + 1);
    // The snap takes over from coasting, so the leftover speed is cleared; otherwise it would go
    // on pushing the strip away from its target.
    EXPECT_EQ(carousel->velocity, (Vector2 {}));
}

TEST_F(InfiniteScrollTest, TwoSwatchesEquallyFarFromTheRestPointGiveTheLowerOne)
{
    Settle();
    const auto& positions = Shown()._pagePositions;
    // With the strip at minus this point, the rest position lies exactly halfway between swatches
    // 6 and 7, which makes the two distances equal.
    Vector2 middle = (positions[6] + positions[7]) * 0.5f;
    StripRect().anchoredPosition = {-middle.x, -middle.y};
    EXPECT_EQ(carousel->GetNearestPage(), 6);
    // Higher IDs sit higher in the freshly laid out strip, so lowering it by 0.01 brings swatch 7
    // nearer and takes swatch 6 further away. That is enough to end the tie.
    StripRect().anchoredPosition.y -= 0.01f;
    EXPECT_EQ(carousel->GetNearestPage(), 7);
}

TEST_F(InfiniteScrollTest, AfterASnapCoastingNeverSnapsAgainUntilTheNextDragEnds)
{
    Settle();
    int before = SelectColourCount();
    // Pitch is in canvas units and the finger moves in pixels; OffsetY, 0.8 on this screen,
    // converts between them.
    DragAndHold(2 * Pitch() * carousel->OffsetY, 10);
    EXPECT_EQ(SelectColourCount(), before + 1);
    EXPECT_FALSE(carousel->_lerp);
    int page = carousel->_currentPage;
    Settle();

    // Thrown by something else: it coasts, slows down below the threshold
    // and stops, but no drag ended, so nothing snaps.
    carousel->velocity = {0, 900};
    // Four seconds, enough for the thrown strip to pass below the threshold and come to a complete
    // stop.
    Frames(240);
    EXPECT_EQ(carousel->velocity, (Vector2 {}));
    EXPECT_EQ(SelectColourCount(), before + 1);
    EXPECT_EQ(carousel->_currentPage, page);

    // A second drag shows that snapping was waiting for a drag to end and had not been switched
    // off for good.
    DragAndHold(-Pitch() * carousel->OffsetY, 10);
    EXPECT_EQ(SelectColourCount(), before + 2);
}

TEST_F(InfiniteScrollTest, ASnapPaintsWithTheSwatchButLeavesTheSoftEdgeATapSetsIt)
{
    Settle();
    // 0.25 is a value the tools do not set, as they use 0 or 1, so a write by the snap would show
    // whichever of the two it wrote.
    painter->Mat->SetFloat("_isBrush", 0.25f);
    // Two swatches up: the strip moves up, so the swatch two below the
    // resting one comes to the ring.
    DragAndHold(2 * Pitch() * carousel->OffsetY, 10);
    EXPECT_EQ(carousel->_currentPage, 4);
    ExpectColour(painter->PaintColor, carousel->m_Colors[4]);
    EXPECT_EQ(carousel->OldBrushColorid, 4);
    EXPECT_EQ(painter->Mat->GetFloat("_isBrush"), 0.25f);
    Settle();
    ExpectColour(carousel->tools.Brush->color, carousel->m_Colors[4]);
    EXPECT_NEAR(SwatchCentre(4).y, RestPoint().y, 1e-3);

    // The centre is read after Settle; during the snap the swatch would have moved on before the
    // tap reached it. Swatch 5 is the next one above the resting swatch 4.
    Tap(engine, SwatchCentre(5));
    EXPECT_EQ(carousel->_currentPage, 5);
    ExpectColour(painter->PaintColor, carousel->m_Colors[5]);
    EXPECT_EQ(painter->Mat->GetFloat("_isBrush"), 1);
    EXPECT_EQ(carousel->OldBrushColorid, 5);
}

TEST_F(InfiniteScrollTest, ATapOnAGlitterSwatchPaintsWithItsPictureAndRetexturesTheGlitterIcon)
{
    Settle();
    painter->GlitterButton();
    ASSERT_EQ(carousel->swatchstrip, carousel->GlitterSwatchStrip);
    EXPECT_EQ(carousel->_currentPage, 6) << "first show";
    EXPECT_EQ(LookOf(carousel->tools.Glitter), "Selected");
    Settle();
    GameObject& port = carousel->viewport->gameObject();
    for (size_t i = 0; i < port.ChildCount(); ++i)
        EXPECT_EQ(port.GetChild(i).activeSelf(), i == 1 || i >= 4) << port.GetChild(i).name;

    // Both values are set to something a glitter swatch must change, so the checks below cannot
    // pass on what GlitterButton left behind.
    painter->Mat->SetFloat("_isBrush", 1);
    painter->PaintColor = {1, 0, 0, 1};
    Tap(engine, SwatchCentre(7));
    EXPECT_EQ(carousel->_currentPage, 7);
    ExpectColour(painter->PaintColor, Color::White());
    EXPECT_EQ(painter->Mat->GetFloat("_UsePattern"), 1);
    EXPECT_EQ(painter->Mat->GetFloat("_isBrush"), 0);
    const Texture* picture = carousel->m_Glitter[7]->texture.get();
    EXPECT_EQ(painter->Mat->GetTexture("_PatternTex"), picture);
    ASSERT_TRUE(carousel->tools.Glitter->material);
    EXPECT_EQ(carousel->tools.Glitter->material->GetTexture("_CustomTex"), picture);
    // The pattern icon has its own material; if the two icons shared one, the glitter picture
    // would turn up here as well.
    EXPECT_EQ(carousel->tools.Patterne->material->GetTexture("_CustomTex"), nullptr);
}

TEST_F(InfiniteScrollTest, ASwatchSnappedOnAnotherKindOfPaintIsNotTheBrushsColour)
{
    Settle();
    painter->GlitterButton();
    Settle();
    // The strip goes up by two swatches, from 6 to 4. This is page 4 of the glitter strip and must
    // not be taken for colour 4.
    DragAndHold(2 * Pitch() * carousel->OffsetY, 10);
    EXPECT_EQ(carousel->_currentPage, 4);
    EXPECT_EQ(painter->Mat->GetTexture("_PatternTex"), carousel->m_Glitter[4]->texture.get());
    EXPECT_EQ(carousel->OldBrushColorid, 6) << "the brush keeps its colour for when it paints colours again";

    // Going back to the brush uses the remembered colour swatch 6, although the page last chosen
    // on any strip was 4.
    painter->BrushButton(true);
    EXPECT_EQ(carousel->swatchstrip, carousel->ColorsSwatchStrip);
    EXPECT_EQ(carousel->_currentPage, 6);
    ExpectColour(painter->PaintColor, carousel->m_Colors[6]);
    EXPECT_EQ(painter->Mat->GetFloat("_UsePattern"), 0);
}

TEST_F(InfiniteScrollTest, DraggingFarMovesSwatchesRoundKeepingTheirIdsAndSnapsToWhereTheyAreNow)
{
    Settle();
    const float pitch = Pitch();
    EXPECT_FLOAT_EQ(carousel->OffsetY, 960.0f / 1200.0f) << "pixels per canvas unit";
    // A copy, because the strip rewrites its positions as swatches move round; the check on swatch
    // 3 further down needs the original layout.
    std::vector<Vector2> laidOut = Shown()._pagePositions;
    // 42 swatches up, half a swatch a frame: the strip has 39, so the swatch
    // that ends at the ring is 6 - 42 + 39 = 3, now one round further down.
    DragAndHold(42 * pitch * carousel->OffsetY, 84);
    EXPECT_EQ(carousel->_currentPage, 3);
    Settle();

    SwatchStrip& strip = Shown();
    GameObject& stripObject = strip.gameObject();
    // IDs, names and positions have to stay in step: a snap looks up its target in _pagePositions
    // by ID, so an entry left at the old place would send the strip a whole round away.
    for (size_t i = 0; i < strip.rtChildren.size(); ++i) {
        SCOPED_TRACE("swatch " + std::to_string(i));
        GameObject& swatch = strip.rtChildren[i]->gameObject();
        EXPECT_EQ(swatch.name, std::to_string(i));
        EXPECT_EQ(swatch.GetComponent<ColorInfo>()->ID, static_cast<int>(i));
        EXPECT_EQ(strip._pagePositions[i], strip.rtChildren[i]->anchoredPosition);
    }
    // Siblings are compared by their order under the strip, not by ID. After a swatch has gone
    // round, its neighbours in the strip no longer have neighbouring IDs.
    for (size_t i = 1; i < stripObject.ChildCount(); ++i) {
        SCOPED_TRACE("sibling " + std::to_string(i));
        float below = stripObject.GetChild(i - 1).transformAs<RectTransform>()->anchoredPosition.y;
        float above = stripObject.GetChild(i).transformAs<RectTransform>()->anchoredPosition.y;
        EXPECT_NEAR(above - below, pitch, 1e-2) << "one swatch and one gap apart, lowest first";
    }
    // One round is the number of swatches times the pitch, gaps included, so the spacing stays
    // even across the seam where the last ID meets the first.
    EXPECT_NEAR(strip._pagePositions[3].y, laidOut[3].y - 39 * pitch, 1e-2) << "swatch 3 went round once";
    EXPECT_FLOAT_EQ(StripRect().anchoredPosition.y, -strip._pagePositions[3].y);
    EXPECT_NEAR(SwatchCentre(3).y, RestPoint().y, 1e-2);
    ExpectColour(painter->PaintColor, carousel->m_Colors[3]);
}

// The widest gap between neighbouring swatches inside the viewport, and
// below its first and above its last swatch, in pixels.
float WidestGap(const SwatchStrip& strip, Rect view)
{
    // Sorted by lower edge, so that one pass upwards finds the gaps whatever order the swatches
    // have in rtChildren.
    std::vector<std::pair<float, float>> spans;
    for (const RectTransform* rt : strip.rtChildren) {
        Rect r = rt->ScreenRect();
        spans.emplace_back(r.y, r.yMax());
    }
    std::sort(spans.begin(), spans.end());
    // `covered` is the height up to which the view has been accounted for, starting at its lower
    // edge. In a view from 0 to 100 with swatches at -5 to 40 and 48 to 95, the gaps are 0 below,
    // 8 between and 5 above, so the result is 8.
    float covered = view.y, widest = 0;
    for (auto& [from, to] : spans) {
        if (to < view.y || from > view.yMax())
            continue;
        widest = std::max(widest, from - covered);
        covered = std::max(covered, to);
    }
    // Also covers the space above the highest swatch. With no swatch in the view `covered` is
    // still at the lower edge, and the result is the full height of the view, so an empty strip
    // counts as the largest hole.
    return std::max(widest, view.yMax() - covered);
}

TEST_F(InfiniteScrollTest, AFlungStripOfPicturesNeverShowsAHole)
{
    Settle();
    painter->GlitterButton();
    Settle();
    ASSERT_EQ(Shown().rtChildren.size(), 18u) << "the shortest strip";
    // The regular spacing between two swatches, in pixels, is the largest gap allowed; anything
    // wider means that a swatch was not moved round in time.
    const float gap = Shown().ItemSpacing() * carousel->OffsetY;
    Rect view = carousel->viewport->ScreenRect();
    for (float direction : {1.0f, -1.0f}) {
        SCOPED_TRACE(direction > 0 ? "up" : "down");
        Vector2 p = RestPoint();
        engine.input().QueuePointerDown(p);
        engine.RunFrame();
        // Four moves of 60 pixels in consecutive frames, with no pause before the release, so the
        // strip keeps its speed and coasts through the frames checked below.
        for (int i = 0; i < 4; ++i) {
            p.y += direction * 60;
            engine.input().QueuePointerMove(p);
            engine.RunFrame();
            EXPECT_LE(WidestGap(Shown(), view), gap + 0.01f);
        }
        engine.input().QueuePointerUp(p);
        for (int frame = 0; frame < 240; ++frame) {
            engine.RunFrame();
            EXPECT_LE(WidestGap(Shown(), view), gap + 0.01f) << "frame " << frame;
        }
    }
}

// Every swatch keeps its ID and its entry in _pagePositions, and the strip
// runs from its lowest swatch to its highest one swatch and one gap apart.
void ExpectStripInOrder(const SwatchStrip& strip)
{
    // Checks the index side first: position i in rtChildren must still be the swatch with ID i,
    // whatever its place among the siblings.
    for (size_t i = 0; i < strip.rtChildren.size(); ++i) {
        SCOPED_TRACE("swatch " + std::to_string(i));
        EXPECT_EQ(strip.rtChildren[i]->gameObject().GetComponent<ColorInfo>()->ID, static_cast<int>(i));
        EXPECT_EQ(strip._pagePositions[i], strip.rtChildren[i]->anchoredPosition);
    }
    const GameObject& object = strip.gameObject();
    const float pitch = strip.ChildHeight() + strip.ItemSpacing();
    for (size_t i = 1; i < object.ChildCount(); ++i) {
        SCOPED_TRACE("sibling " + std::to_string(i));
        float below = object.GetChild(i - 1).transformAs<RectTransform>()->anchoredPosition.y;
        float above = object.GetChild(i).transformAs<RectTransform>()->anchoredPosition.y;
        // Wider than the tolerance after a single drag, as a fast throw shifts the swatches over
        // long distances and leaves more float rounding.
        EXPECT_NEAR(above - below, pitch, 0.05f);
    }
}

struct FlickCase {
    const char* name;
    // Pixels a frame of the finger (moves of the finger, `moves` of them),
    // or, with no moves, canvas units a second the strip is thrown at.
    float speed;
    // Zero selects the throw: the test then sets the velocity directly and `speed` is read in
    // canvas units a second instead of pixels a frame.
    int moves;
    bool pictures;
};
// Without this GoogleTest would print the raw bytes of the struct, which say nothing about the
// case.
void PrintTo(const FlickCase& c, std::ostream* os) { *os << c.name; }

class InfiniteScrollFlickTest : public InfiniteScrollTest, public ::testing::WithParamInterface<FlickCase> {};

// Each swatch of the strip moved in a frame, up then down: from a finger
// several swatches a frame fast up to a throw longer than the whole strip.
TEST_P(InfiniteScrollFlickTest, AFastFlickNeverEmptiesTheStrip)
{
    const FlickCase& c = GetParam();
    Settle();
    if (c.pictures) {
        painter->PatternButton();
        Settle();
    }
    const float gap = Shown().ItemSpacing() * carousel->OffsetY;
    // The length of one full round in pixels, the distance after which the strip looks the same
    // again.
    const float stripPixels = static_cast<float>(Shown().rtChildren.size()) * Pitch() * carousel->OffsetY;
    Rect view = carousel->viewport->ScreenRect();
    for (float direction : {1.0f, -1.0f}) {
        SCOPED_TRACE(direction > 0 ? "up" : "down");
        if (c.moves > 0) {
            // Keeps the case meaningful: if the swatches became larger, the finger would cross
            // less than one a frame and the test would no longer cover a jump over several.
            ASSERT_GT(c.speed, Pitch() * carousel->OffsetY) << "more than one swatch a frame";
            // Starts 10 pixels inside the edge that the finger moves away from, so the press lands
            // on the strip and the finger has the height of the view ahead of it.
            Vector2 p {RestPoint().x, direction > 0 ? view.y + 10 : view.yMax() - 10};
            engine.input().QueuePointerDown(p);
            engine.RunFrame();
            float widest = 0;
            for (int i = 0; i < c.moves; ++i) {
                p.y += direction * c.speed;
                engine.input().QueuePointerMove(p);
                engine.RunFrame();
                widest = std::max(widest, WidestGap(Shown(), view));
            }
            EXPECT_LE(widest, gap + 0.05f) << "while the finger moves";
            engine.input().QueuePointerUp(p);
        } else {
            // At 300,000 units a second one frame covers 5,000 units, or 4,000 pixels at 0.8
            // pixels a unit; at 150,000 it is 2,000 pixels. A swatch must then move by more than
            // one round in a single frame.
            ASSERT_GT(c.speed / 60 * carousel->OffsetY, stripPixels) << "further than the whole strip in one frame";
            carousel->velocity = {0, direction * c.speed};
            // No finger drag takes place in this branch, so the direction flag is set to agree
            // with the sign of the velocity.
            carousel->positiveDrag = direction > 0;
        }
        float widest = 0;
        for (int frame = 0; frame < 120; ++frame) {
            engine.RunFrame();
            widest = std::max(widest, WidestGap(Shown(), view));
        }
        EXPECT_LE(widest, gap + 0.5f) << "while it coasts";
        // The strip may still have speed after two seconds; stopping it keeps that speed out of
        // the order check and out of the pass in the other direction.
        carousel->StopMovement();
        ExpectStripInOrder(Shown());
    }
    // The snap still finds the swatch that came to the ring.
    DragAndHold(Pitch() * carousel->OffsetY, 10);
    Settle();
    EXPECT_NEAR(SwatchCentre(carousel->_currentPage).y, RestPoint().y, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(InfiniteScrollFlicks, InfiniteScrollFlickTest,
    ::testing::Values(FlickCase {"ColoursTwoSwatchesAFrame", 200, 4, false},
        FlickCase {"PicturesFourSwatchesAFrame", 380, 2, true}, FlickCase {"ThrownColours", 300000, 0, false},
        FlickCase {"ThrownPictures", 150000, 0, true}),
    [](const ::testing::TestParamInfo<FlickCase>& param) { return std::string(param.param.name); });

struct TintCase {
    const char* name;
    void (*press)(Painter&);
    // Passed to LerpTo with the swatch, so it has to name the same kind of paint that `press`
    // selects.
    DrawMode drawMode;
    Image* InfiniteScroll::Tools::*icon;
    // A colour the icon is drawn in that is not its paint.
    Color32 drawn;
};
void PrintTo(const TintCase& c, std::ostream* os) { *os << c.name; }

class InfiniteScrollTintTest : public InfiniteScrollTest, public ::testing::WithParamInterface<TintCase> {};

// Pixels of `frame` inside `area` within `tolerance` of `colour` on every
// channel.
int CountNear(const Texture& frame, Rect area, Color32 colour, int tolerance = 10)
{
    int count = 0;
    // The area is cut to the frame, so an icon partly outside it does not lead to reads beyond the
    // texture. The upper bounds are exclusive.
    for (int y = std::max(0, static_cast<int>(area.y)); y < std::min(frame.Height(), static_cast<int>(area.yMax())); ++y) {
        for (int x = std::max(0, static_cast<int>(area.x)); x < std::min(frame.Width(), static_cast<int>(area.xMax())); ++x) {
            Color32 p = frame.GetPixel(x, y);
            // The channels are widened to int before the subtraction, so a darker pixel gives a
            // negative difference and not a wrapped one. Alpha is not compared.
            if (std::abs(p.r - colour.r) <= tolerance && std::abs(p.g - colour.g) <= tolerance
                && std::abs(p.b - colour.b) <= tolerance)
                ++count;
        }
    }
    return count;
}

// Near-black and white are the hard swatches: a whole icon tinted with
// them turns into a silhouette or washes out. Only the paint part takes the
// colour; the ink outline and the rest keep what they were drawn with.
TEST_P(InfiniteScrollTintTest, OnlyThePaintOfTheToolIconTakesTheColour)
{
    const TintCase& c = GetParam();
    const Color32 ink {0x3D, 0x33, 0x55, 255};
    Settle();
    c.press(*painter);
    Settle();
    // Swatch 37 is the grey at 0.1 and swatch 38 is white, the last two of the 39 colours.
    for (int swatch : {37, 38}) {
        SCOPED_TRACE(swatch == 37 ? "near black" : "white");
        carousel->LerpTo(swatch, c.drawMode);
        Settle();
        Image* icon = carousel->tools.*(c.icon);
        const Color32 chosen(carousel->m_Colors[static_cast<size_t>(swatch)]);
        // The same size as the screen set in SetUp, so the icon's screen rectangle can be used
        // directly as pixel coordinates.
        Texture frame(540, 960);
        RenderCanvases(frame);
        Rect area = icon->rectTransform().ScreenRect();
        // The ink stays distinct from the near-black swatch: its channels are 61, 51 and 85, while
        // 0.1 is about 25, so the tolerances of 10 and 4 do not overlap and the outline cannot be
        // counted as paint.
        EXPECT_GE(CountNear(frame, area, ink), 150) << "the outline";
        EXPECT_GE(CountNear(frame, area, c.drawn), 20) << "the rest of the icon";
        EXPECT_GE(CountNear(frame, area, chosen, 4), 20) << "the paint";
    }
}

INSTANTIATE_TEST_SUITE_P(InfiniteScrollTints, InfiniteScrollTintTest,
    ::testing::Values(TintCase {"Bucket", [](Painter& p) { p.BucketButton(); }, DrawMode::Default,
                          &InfiniteScroll::Tools::Bucket, {0x43, 0xB6, 0xF0, 255}},
        TintCase {"Brush", [](Painter& p) { p.BrushButton(true); }, DrawMode::Default, &InfiniteScroll::Tools::Brush,
            {0xBF, 0xE6, 0xFF, 255}},
        TintCase {"Futre", [](Painter& p) { p.BrushButton(false); }, DrawMode::Default, &InfiniteScroll::Tools::Futre,
            {0xC9, 0xC2, 0xDA, 255}},
        TintCase {"Pen", [](Painter& p) { p.PenButton(); }, DrawMode::Default, &InfiniteScroll::Tools::Pen,
            {0xFF, 0x9F, 0xB5, 255}},
        TintCase {"AnimatedGlitter", [](Painter& p) { p.GlitterAnimButton(); }, DrawMode::AnimationGlitter,
            &InfiniteScroll::Tools::AnimTools, {0x43, 0xB6, 0xF0, 255}}),
    [](const ::testing::TestParamInfo<TintCase>& param) { return std::string(param.param.name); });

TEST_F(InfiniteScrollTest, ComingBackToTheScreenShowsThePaintersKindOfPaint)
{
    Settle();
    panel->SetActive(false);
    // Set while the panel is inactive and without pressing a button, so the strip can change only
    // because the panel becomes active again.
    painter->DrawMode = DrawMode::Pattern;
    panel->SetActive(true);
    EXPECT_EQ(carousel->swatchstrip, carousel->PatterneSwatchStrip);
    // The pattern strip has not been shown before in this scene, so it opens at swatch 6 like the
    // other first shows.
    EXPECT_EQ(carousel->_currentPage, 6);
    EXPECT_EQ(painter->Mat->GetTexture("_PatternTex"), carousel->m_Patterne[6]->texture.get());
    EXPECT_EQ(LookOf(carousel->tools.Patterne), "Selected");
}

struct HighlightCase {
    DrawMode drawMode;
    Mode mode;
    Image* InfiniteScroll::Tools::*icon;
    // The bucket beside the kind of paint it pours.
    Image* InfiniteScroll::Tools::*pouring = nullptr;
};

TEST_F(InfiniteScrollTest, TheHighlightFollowsTheToolForColoursAndTheKindOfPaintOtherwise)
{
    using T = InfiniteScroll::Tools;
    // With plain colours the tool decides the highlight. With the other kinds the paint's own icon
    // lights up whatever the tool, and the bucket joins it when the mode is FloodFill.
    const HighlightCase cases[] = {
        {DrawMode::Default, Mode::FloodFill, &T::Bucket},
        {DrawMode::Default, Mode::Pen, &T::Pen},
        {DrawMode::Default, Mode::Futre, &T::Futre},
        {DrawMode::Glitter, Mode::Pen, &T::Glitter},
        {DrawMode::AnimationGlitter, Mode::FloodFill, &T::AnimTools, &T::Bucket},
        {DrawMode::Pattern, Mode::Brush, &T::Patterne},
        {DrawMode::Glitter, Mode::FloodFill, &T::Glitter, &T::Bucket},
        {DrawMode::Pattern, Mode::FloodFill, &T::Patterne, &T::Bucket},
    };
    const std::pair<const char*, Image* T::*> icons[] = {{"Futre", &T::Futre}, {"Brush", &T::Brush}, {"Pen", &T::Pen},
        {"Bucket", &T::Bucket}, {"Patterne", &T::Patterne}, {"Glitter", &T::Glitter}, {"AnimTools", &T::AnimTools}};
    // The cases run one after another on the same carousel, so each must also clear the highlight
    // left by the one before.
    for (const HighlightCase& c : cases) {
        SCOPED_TRACE("draw mode " + std::to_string(static_cast<int>(c.drawMode)) + ", tool "
            + std::to_string(static_cast<int>(c.mode)));
        painter->mode = c.mode;
        carousel->DoAnimationTools(c.drawMode);
        for (auto& [name, icon] : icons) {
            Image* image = carousel->tools.*icon;
            // Going through the seven icons also catches one that stays lit by mistake. A null
            // `pouring` matches none of them, since a pointer to a real member does not compare
            // equal to null.
            EXPECT_EQ(LookOf(image), icon == c.icon || icon == c.pouring ? "Selected" : "Normal") << name;
            // The "Normal" parameter is expected to be set on the selected icon too, which is why
            // LookOf reads the active state instead of this flag.
            EXPECT_TRUE(AnimatorOf(image)->GetBool("Normal")) << name;
        }
    }
}

TEST(InfiniteScrollPalette, MakesThirtyNineColoursOfHuePairsGreysAndWhite)
{
    InfiniteScroll palette;
    palette.MakeColors();
    ASSERT_EQ(palette.m_Colors.size(), 39u);
    // The middle channel at hue 20, saturation 0.7 and brightness 0.95: the lowest channel is 0.95
    // * 0.3 = 0.285, the range above it is 0.665, and 20 of the 60 degrees give about 0.507.
    const float ramp = 0.285f + 20 * 0.665f / 60;
    // Hues go in steps of 20 degrees, each as a light shade at 0.95 and a dark one at 0.6, so 18
    // hues fill indexes 0 to 35. Index 12 is hue 120, light; index 35 is hue 340, dark. The greys
    // and white follow at 36 to 38.
    const std::pair<int, Color> expected[] = {
        {0, {0.95f, 0.285f, 0.285f, 1}}, {1, {0.6f, 0.18f, 0.18f, 1}}, {2, {0.95f, ramp, 0.285f, 1}},
        {12, {0.285f, 0.95f, 0.285f, 1}}, {24, {0.285f, 0.285f, 0.95f, 1}}, {35, {0.6f, 0.18f, 0.32f, 1}},
        {36, {0.6f, 0.6f, 0.6f, 1}}, {37, {0.1f, 0.1f, 0.1f, 1}}, {38, {1, 1, 1, 1}},
    };
    for (auto& [index, colour] : expected) {
        SCOPED_TRACE("index " + std::to_string(index));
        ExpectColour(palette.m_Colors[static_cast<size_t>(index)], colour);
    }
    std::vector<Color> first = palette.m_Colors;
    // The 36 hue colours take the generator through the full 360 degrees, so the second run starts
    // from the same state and repeats the list.
    palette.MakeColors();
    EXPECT_EQ(palette.m_Colors, first) << "the generator is back where it began";
}

TEST(InfiniteScrollPalette, APaletteOfTenKeepsItsLengthAndTheNextRunWalksOn)
{
    InfiniteScroll full;
    full.MakeColors();
    InfiniteScroll palette;
    // MakeColors fills a list that already has entries at its given length; the 39 entries come
    // from starting with an empty one.
    palette.m_Colors.assign(10, Color {});
    palette.MakeColors();
    ASSERT_EQ(palette.m_Colors.size(), 10u);
    EXPECT_EQ(palette.m_Colors, std::vector<Color>(full.m_Colors.begin(), full.m_Colors.begin() + 10));
    palette.MakeColors();
    // Ten colours use five hues, 0 to 80, so the second run goes on with the light and the dark
    // shade of hue 100.
    ExpectColour(palette.m_Colors[0], HsbToRgb(100, 0.7f, 0.95f, 1));
    ExpectColour(palette.m_Colors[1], HsbToRgb(100, 0.7f, 0.6f, 1));
}

TEST(InfiniteScrollPalette, AGreyLeavesTheGeneratorAlone)
{
    InfiniteScroll palette;
    palette.h = 140;
    palette.v = 0.6f;
    // Index 37 gives a fixed grey, so the state set above must come through unchanged.
    ExpectColour(palette.GenerateColor(37), {0.1f, 0.1f, 0.1f, 1});
    EXPECT_EQ(palette.h, 140);
    EXPECT_EQ(palette.s, 0.7f);
    EXPECT_EQ(palette.v, 0.6f);
    // The colour comes from the generator's state and not from the index: in a fresh run index 5
    // would be the dark shade of hue 40, but here it is hue 140.
    ExpectColour(palette.GenerateColor(5), HsbToRgb(140, 0.7f, 0.6f, 1));
    EXPECT_EQ(palette.h, 160) << "a dark shade steps on to the next hue";
    EXPECT_EQ(palette.v, 0.95f);
}

TEST(InfiniteScrollPalette, ChannelsBecomeBytesAndHexText)
{
    // Values are limited to the range 0 to 1 and then cut off, not rounded: 0.999 * 255 is 254.745
    // and gives 254. NaN gives 0.
    const std::pair<float, int> bytes[] = {{1.2f, 255}, {-0.5f, 0}, {0.999f, 254}, {1.0f, 255}, {0.0f, 0}, {NAN, 0}};
    for (auto& [value, byte] : bytes)
        EXPECT_EQ(InfiniteScroll::ToByte(value), byte) << value;
    InfiniteScroll palette;
    palette.MakeColors();
    // 0.95 * 255 is 242.25, cut to 242 or F2, and 0.285 * 255 is 72.675, cut to 72 or 48. Rounding
    // would give 49 for the last two channels.
    EXPECT_EQ(InfiniteScroll::ToRGBHex(palette.m_Colors[0]), "#F24848");
    EXPECT_EQ(InfiniteScroll::ToRGBHex({0, 0.5f, 1, 0}), "#007FFF") << "alpha is left out";
}

}
