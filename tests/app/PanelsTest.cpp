/*
 * Plays the built home scene headlessly and checks its pop-up panels and ad cards: how they open
 * and close, what their buttons lead to, and whether their layout holds in pixels. Small geometry
 * helpers turn scene objects into screen rectangles, which the tests compare with one another. The
 * table kPanels lets the layout tests walk the same panels in turn, opening each, running 30
 * frames so it settles, measuring it and switching it off before the next. PanelsTest runs at the
 * one size TestGame has, while PanelsWindowTest builds a SizedGame for each window size. Both
 * reach the panels through GameManager::instance, so the game has to be built before a test asks
 * for one.
 */
#include "ads/AdManager.h"
#include "app/GameManager.h"
#include "app/ParentalGate.h"
#include "content/scene/AdScreens.h"
#include "content/scene/PanelArt.h"
#include "content/scene/SceneBuilder.h"
#include "doubles/AdsMemorySdk.h"
#include "doubles/MemoryLinkOpener.h"
#include "doubles/MemoryPhotoGallery.h"
#include "doubles/MemoryReachability.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/Screen.h"
#include "platform/graphics/FontRasterizer.h"
#include "platform/graphics/Sprite.h"
#include "platform/run/GameSession.h"
#include "platform/sdl/SdlFont.h"
#include "platform/services/ContentPaths.h"
#include "platform/services/FileNotifications.h"
#include "platform/services/Services.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "support/TempDir.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Screen rectangles, in pixels with the origin at the bottom-left.
Rect ScreenRectOf(const GameObject& o) { return o.transformAs<RectTransform>()->ScreenRect(); }

// The half pixel of slack absorbs rounding in the layout. With an outer left edge at 10, an inner
// edge at 9.6 still counts as inside and one at 9.4 does not.
bool Inside(const Rect& inner, const Rect& outer)
{
    const float slack = 0.5f;
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack && inner.xMax() <= outer.xMax() + slack
        && inner.yMax() <= outer.yMax() + slack;
}

// The comparisons are strict, so rectangles that merely share an edge do not overlap: one ending
// at x = 10 and one starting there are apart.
bool Overlap(const Rect& a, const Rect& b)
{
    return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
}

std::string Describe(const Rect& r)
{
    return "[" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + " x "
        + std::to_string(r.height) + "]";
}

// Whether the object takes taps for an operation, as the scene dump tells it.
bool IsControl(const GameObject& o)
{
    for (auto& c : o.Components()) {
        // A fresh set of fields for each component, so that what one component wrote is not read
        // as the answer of the next.
        DumpFields fields;
        c->Describe(fields);
        if (!fields.bound.empty())
            return true;
    }
    return false;
}

// Visits the object first and then its children, depth first. It does not look at whether an
// object is active, so a caller that cares has to filter, as SmallControls does.
void ForEachObject(GameObject& o, const std::function<void(GameObject&)>& fn)
{
    fn(o);
    for (auto& child : o.Children())
        ForEachObject(*child, fn);
}

// Every control on screen smaller than `least` pixels either way.
std::vector<std::string> SmallControls(Engine& engine, float screenWidth, float screenHeight, float least)
{
    std::vector<std::string> small;
    for (GameObject* root : engine.RootObjects()) {
        ForEachObject(*root, [&](GameObject& o) {
            // The RectTransform check has to come before ScreenRectOf, which dereferences the
            // transform without looking. Inactive objects are left out because they cannot be
            // tapped.
            if (!o.activeInHierarchy() || !o.transformAs<RectTransform>() || !IsControl(o))
                return;
            Rect r = ScreenRectOf(o);
            // Only controls wholly outside the screen are skipped, such as those on a page
            // scrolled away. One that is partly visible is still measured by its full rectangle.
            if (r.xMax() <= 0 || r.yMax() <= 0 || r.x >= screenWidth || r.y >= screenHeight)
                return;
            // Half a pixel is forgiven here too: with a least of 72, a side of 71.5 passes and one
            // of 71.4 is reported.
            if (r.width < least - 0.5f || r.height < least - 0.5f)
                small.push_back(o.Path() + " is " + std::to_string(r.width) + " x " + std::to_string(r.height));
        });
    }
    return small;
}

// The part of the screen inside a panel's stitched border: the box's body
// carries the stretched panel art.
GameObject& BodyOf(GameObject* panel) { return panel->GetChild(0).GetChild(0); }

// The size in the object's own units, before any scaling to the screen. ScreenRectOf gives pixels,
// so the two must not be mixed without the scale that OnScreen works out.
Vector2 SizeOf(const GameObject& o)
{
    Rect r = o.transformAs<RectTransform>()->rect();
    return {r.width, r.height};
}

// A rectangle given in an object's units from its centre, on screen.
Rect OnScreen(const GameObject& o, const Rect& local)
{
    Rect screen = ScreenRectOf(o);
    // The scale comes from the width alone and serves both axes, so the object must be scaled
    // evenly and have a width above zero. An object 200 units wide drawn 300 px wide has scale
    // 1.5, and a local x of -80 lands 120 px left of its centre.
    float scale = screen.width / SizeOf(o).x;
    Vector2 c = screen.center();
    return {c.x + local.x * scale, c.y + local.y * scale, local.width * scale, local.height * scale};
}

// InsideStitches gets the body's size in its own units and its answer is read as measured from the
// body's centre, which is the form OnScreen expects.
Rect StitchesOnScreen(const GameObject& body) { return OnScreen(body, PanelArt::InsideStitches(SizeOf(body))); }

// The lines a label's text breaks into on screen: each line of its text
// wraps at the label's width as the label draws it.
int DrawnLines(const Text& label)
{
    FontRasterizer* font = FontRasterizer::Current();
    // Without a font nothing can be measured. Zero differs from every result of LinesOfText, which
    // is at least 1, so a test comparing the two fails instead of passing unmeasured.
    if (!font)
        return 0;
    const RectTransform& rt = label.rectTransform();
    const Transform* root = &rt;
    // Climbs to the topmost RectTransform, because the scale from units to pixels is read from the
    // root and not from the label.
    while (root->parent() && root->parent()->IsRectTransform())
        root = root->parent();
    float scale = static_cast<const RectTransform*>(root)->rootScreenScale;
    // Font size and wrap width must be brought to pixels by the same scale, or the lines would
    // break elsewhere than on screen. At scale 1.5 a font size of 40 becomes 60 px.
    int pixelSize = static_cast<int>(std::lround(label.fontSize * scale));
    // Cut down to a whole pixel, not rounded: 301 units at scale 1.5 give 451. The text gets no
    // more room than the label has, so a line that barely fits may count as wrapped.
    int wrap = static_cast<int>(rt.rect().width * scale);
    int lines = 0;
    size_t start = 0;
    // The comparison includes the end of the text, so empty text still goes round once, and a text
    // ending in a newline has its empty last line counted, just as LinesOfText counts it.
    while (start <= label.text.size()) {
        size_t end = label.text.find('\n', start);
        std::string line = label.text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Each written line is rendered twice, with wrap width 0 as the height of a single line
        // and then with the label's width. The ratio of the heights is the number of lines it
        // breaks into.
        auto alone = font->Render(line, pixelSize, label.weight, 0);
        auto wrapped = font->Render(line, pixelSize, label.weight, wrap);
        // Rounding evens out small differences in height: 95 px against 48 px gives 1.98 and
        // counts as 2 lines. If either rendering yields nothing, the line counts as one.
        lines += alone && wrapped ? static_cast<int>(std::lround(static_cast<float>(wrapped->Height()) / static_cast<float>(alone->Height()))) : 1;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// The lines as written: the newlines plus one, so empty text has one line. Where DrawnLines gives
// more, the label has wrapped on its own.
int LinesOfText(const std::string& text) { return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Googletest builds a new fixture for each test, so every test starts from its own freshly started
// game and its own temporary folder.
class PanelsTest : public ::testing::Test {
protected:
    void SetUp() override { game.RunFrames(60); } // the home screen has faded in
    GameManager& gm() { return *GameManager::instance; }
    // The first child of a panel is the box that the animations scale or move. The panel object
    // around it is what gets switched on and off, so tests look at both.
    RectTransform& BoxOf(GameObject* panel) { return *panel->GetChild(0).transformAs<RectTransform>(); }
    // Taps the centre of an object that may share its name with others.
    void TapAt(const GameObject& o)
    {
        Vector2 c = ScreenRectOf(o).center();
        // Screen rectangles count y from the bottom, while Tap counts it from the top of the 960
        // px screen. A centre 100 px above the bottom edge is therefore tapped at y = 860.
        game.Tap(c.x, 960 - c.y);
    }
    // Lets the gate grow in, then taps the number it asks, as a grown-up would.
    void PassGate()
    {
        // A failed ASSERT leaves only this helper, not the test that called it, so the checks
        // after PassGate still run and may fail as well.
        ASSERT_TRUE(gm().parentalGate->IsOpen()) << "the gate asks first";
        game.RunFrames(30);
        // The keys are found by name and tapped in the order asked: 4 then 7 means tapping
        // "GateKey 4" and then "GateKey 7".
        for (int digit : gm().parentalGate->Asked())
            game.TapObject("GateKey " + std::to_string(digit));
    }
    // The tick's name is built from its button's: under PersonalizedAdsButton it looks for
    // PersonalizedAdsButtonTick. Renaming one in the scene without the other breaks this lookup.
    GameObject& Tick(const char* choice) { return *BodyOf(gm().AdSettingsPanel).FindChild(choice)->FindChild(std::string(choice) + "Tick"); }
    Image& Face(const char* choice) { return *BodyOf(gm().AdSettingsPanel).FindChild(choice)->GetComponent<Image>(); }
    AdScreens& Cards() { return *game.Find("AdsCanvas")->GetComponent<AdScreens>(); }

    // Must be declared before the game: the game is given this folder's path when it is built, and
    // members are destroyed in reverse order, so the folder outlives the game.
    TempDir dir;
    TestGame game {dir.Path()};
};

// Looks at three moments: fully open at scale 1, just after the close tap, and after the
// animation, when the panel is off and its box is left at scale 0.
TEST_F(PanelsTest, ScalePanelsGrowInAndShrinkAwayBeforeSwitchingOff)
{
    game.TapObject("RateUsButton");
    ASSERT_TRUE(gm().RateUsPanel->activeSelf());
    game.RunFrames(30);
    EXPECT_FLOAT_EQ(BoxOf(gm().RateUsPanel).localScale.x, 1);
    game.TapObject("RateUsClose");
    EXPECT_TRUE(gm().RateUsPanel->activeSelf()) << "still there while it shrinks";
    game.RunFrames(30);
    EXPECT_FALSE(gm().RateUsPanel->activeSelf());
    EXPECT_FLOAT_EQ(BoxOf(gm().RateUsPanel).localScale.x, 0);
}

TEST_F(PanelsTest, DropPanelsFallIntoPlaceAndRiseAway)
{
    gm().ShowOption(true);
    // No frames are run between opening and measuring, so the box is still at its starting place.
    // The height is in the panel's units, the same as anchoredPosition, and not in pixels.
    float h = gm().OptionsPanel->transformAs<RectTransform>()->rect().height;
    EXPECT_FLOAT_EQ(BoxOf(gm().OptionsPanel).anchoredPosition.y, h) << "starts one panel height above";
    game.RunFrames(30);
    EXPECT_FLOAT_EQ(BoxOf(gm().OptionsPanel).anchoredPosition.y, 0);
    game.TapObject("OptionsClose");
    game.RunFrames(30);
    EXPECT_FALSE(gm().OptionsPanel->activeSelf());
    EXPECT_FLOAT_EQ(BoxOf(gm().OptionsPanel).anchoredPosition.y, h);
}

TEST_F(PanelsTest, OpeningAdSettingsClosesOptionsAtOnce)
{
    game.TapObject("SettingsButton");
    game.RunFrames(30);
    game.TapObject("AdSettingsButton");
    EXPECT_TRUE(gm().OptionsPanel->activeSelf()) << "the grown-ups' gate asks over it";
    EXPECT_FALSE(gm().AdSettingsPanel->activeSelf());
    PassGate();
    // No extra frames are run after the last digit. An options panel closing with its animation
    // would still be active here, as the rate-us panel is just after its close tap.
    EXPECT_FALSE(gm().OptionsPanel->activeSelf()) << "gone at once, without its animation";
    EXPECT_TRUE(gm().AdSettingsPanel->activeSelf());
}

TEST_F(PanelsTest, LinksOpenOnlyWhenSetAndTheNewGameLinkHasNoFeedback)
{
    game.TapObject("RateUsButton");
    game.RunFrames(30);
    game.TapObject("RateButton");
    // Must be checked before the gate is passed, as it shows that the tap alone opens no link.
    EXPECT_TRUE(game.links().Opened().empty());
    PassGate();
    ASSERT_FALSE(game.links().Opened().empty());
    EXPECT_EQ(game.links().Opened().back(), "market://details?id=org.colourmeadow.game");
    game.RunFrames(30);
    game.TapObject("RateUsClose");
    game.RunFrames(30);

    // An empty link is the case under test. The record of opened links is cleared too, since the
    // store link from the first half would otherwise hide whether this tap opened anything.
    gm().UrlNewGame.clear();
    game.links().Clear();
    // Taken before the tap, so that a shake in progress three frames later would show up as a
    // different scale.
    Vector3 before = gm().NewGameButton->transform().localScale;
    game.TapObject("NewGameButton");
    game.RunFrames(3);
    EXPECT_TRUE(game.links().Opened().empty());
    EXPECT_FALSE(gm().parentalGate->gameObject().activeSelf()) << "no grown-up is asked about nothing";
    EXPECT_EQ(gm().NewGameButton->transform().localScale, before) << "no shake";
    // The same button with a link set. It shows that the silence before came from the empty link
    // and not from a button that does nothing.
    gm().UrlNewGame = "https://example.org/new";
    game.TapObject("NewGameButton");
    PassGate();
    EXPECT_EQ(game.links().Opened(), (std::vector<std::string> {"https://example.org/new"}));
    game.RunFrames(3);
    EXPECT_EQ(gm().NewGameButton->transform().localScale, before) << "no shake";
}

TEST_F(PanelsTest, EveryStarRatesAsTheRateButtonDoes)
{
    game.TapObject("RateUsButton");
    game.RunFrames(30);
    // All the stars share one name, so they are gathered from the body's children and tapped by
    // position; a lookup by name could not tell them apart.
    std::vector<GameObject*> stars;
    for (auto& child : BodyOf(gm().RateUsPanel).Children()) {
        if (child->name == "Star")
            stars.push_back(child.get());
    }
    ASSERT_EQ(stars.size(), 5u);
    for (size_t i = 0; i < stars.size(); ++i) {
        SCOPED_TRACE("star " + std::to_string(i + 1));
        // Cleared for every star, because the check below compares the whole list and expects
        // exactly one link.
        game.links().Clear();
        TapAt(*stars[i]);
        PassGate();
        EXPECT_EQ(game.links().Opened(), (std::vector<std::string> {"market://details?id=org.colourmeadow.game"}));
        game.RunFrames(30);
    }
}

// The stored setting decides the tick and the highlight when the panel
// opens; a tap on the other choice moves both at once, while the panel is
// still closing.
TEST_F(PanelsTest, AdSettingsShowTheStoredChoiceAndFollowATapAtOnce)
{
    const char* kPersonalised = "PersonalizedAdsButton";
    const char* kNonPersonalised = "NonPersonalizedAdsButton";
    // In each row, chosen is what the panel must show on opening, with null for no tick on either
    // button, and tapped is a choice that is not yet shown as chosen, so the tap has something to
    // change.
    const struct {
        const char* name;
        int stored; // -1: nothing stored
        const char* chosen;
        const char* tapped;
    } cases[] = {
        {"personalised stored", 0, kPersonalised, kNonPersonalised},
        {"non-personalised stored", 1, kNonPersonalised, kPersonalised},
        {"nothing stored", -1, nullptr, kPersonalised},
    };
    auto expectShown = [&](const char* chosen) {
        // Both buttons are checked each time, so a tap that lit the new choice without clearing
        // the old one would fail.
        for (const char* choice : {kPersonalised, kNonPersonalised}) {
            // The null test comes first because comparing a std::string with a null pointer is
            // undefined. With null, neither button counts as chosen.
            bool isChosen = chosen && std::string(choice) == chosen;
            EXPECT_EQ(Tick(choice).activeSelf(), isChosen) << choice;
            EXPECT_EQ(Face(choice).sprite->texture->name, isChosen ? "art/btn_choice_on.png" : "art/btn_choice_off.png") << choice;
        }
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The key is deleted for the last row instead of being given a value, so the panel finds
        // nothing stored, whatever the earlier rows left behind.
        if (c.stored < 0)
            game.prefs().DeleteKey(AdManager::kPersonalizeAdsKey);
        else
            game.prefs().SetInt(AdManager::kPersonalizeAdsKey, c.stored);
        gm().ShowAdSettingPanel(true);
        game.RunFrames(30);
        expectShown(c.chosen);

        TapAt(*BodyOf(gm().AdSettingsPanel).FindChild(c.tapped));
        // No frames are run after the tap, so the new choice is checked while the panel can still
        // be seen. An ASSERT is used because the checks that follow mean little on a panel already
        // gone.
        ASSERT_TRUE(gm().AdSettingsPanel->activeSelf()) << "still closing";
        expectShown(c.tapped);
        game.RunFrames(30);
        // The panel must be off before the next row, which relies on a real opening to read the
        // stored setting again.
        ASSERT_FALSE(gm().AdSettingsPanel->activeSelf());
    }
}

// Opens each panel and lets its animation end.
struct PanelCase {
    const char* name;
    // The table is built before any game exists, so it cannot hold pointers to panels. Lambdas
    // without captures convert to plain function pointers and look the panel up in whichever
    // GameManager is current.
    GameObject* (*panel)(GameManager&);
    void (*show)(GameManager&);
    // Names to look up below the panel's body, in the same spelling as the scene gives them.
    const char* title;
    const char* close;
};
// A panel added here is picked up by every test that loops over the table. The gate's row passes a
// callback that does nothing, since those tests measure the gate without answering it.
const PanelCase kPanels[] = {
    {"rate us", [](GameManager& g) { return g.RateUsPanel; }, [](GameManager& g) { g.ShowRateUsPanel(true); }, "RateUsTitle", "RateUsClose"},
    {"options", [](GameManager& g) { return g.OptionsPanel; }, [](GameManager& g) { g.ShowOption(true); }, "OptionsTitle", "OptionsClose"},
    {"ad settings", [](GameManager& g) { return g.AdSettingsPanel; }, [](GameManager& g) { g.ShowAdSettingPanel(true); },
        "AdSettingsTitle", "AdSettingsClose"},
    {"watch ad", [](GameManager& g) { return g.AdWatchPanel; }, [](GameManager& g) { g.ShowWatchAd(true); }, "AdWatchTitle", "AdWatchClose"},
    {"more games", [](GameManager& g) { return g.MoreGamePanel; }, [](GameManager& g) { g.ShowMoreGame(true); }, "MoreGameTitle",
        "MoreGameClose"},
    {"grown-ups' gate", [](GameManager& g) { return &g.parentalGate->gameObject(); }, [](GameManager& g) { g.AskGrownUp([] {}); },
        "GateTitle", "GateClose"},
};

// Titles keep clear of the close button and inside the box; the other
// controls of a box, and the more-games page marks, stay inside its
// stitched border; a title's text needs no lines beyond those written.
TEST_F(PanelsTest, PanelTitlesClearTheCloseButtonAndControlsStayInsideTheStitches)
{
    for (const PanelCase& c : kPanels) {
        SCOPED_TRACE(c.name);
        GameObject* panel = c.panel(gm());
        c.show(gm());
        game.RunFrames(30);
        GameObject& body = BodyOf(panel);
        GameObject* title = body.FindChild(c.title);
        GameObject* close = body.FindChild(c.close);
        // Both lookups are asserted first, since everything below dereferences them. A misspelt
        // name in kPanels ends the test here.
        ASSERT_TRUE(title && close);
        const Rect box = ScreenRectOf(body);
        // Two bounds are used: the title and the controls must stay within the stitches, while the
        // close button may sit across them as long as it stays within the box.
        const Rect stitches = StitchesOnScreen(body);
        EXPECT_FALSE(Overlap(ScreenRectOf(*title), ScreenRectOf(*close)))
            << "title " << Describe(ScreenRectOf(*title)) << " close " << Describe(ScreenRectOf(*close));
        EXPECT_TRUE(Inside(ScreenRectOf(*title), stitches)) << Describe(ScreenRectOf(*title));
        EXPECT_TRUE(Inside(ScreenRectOf(*close), box)) << Describe(ScreenRectOf(*close));
        const Text& titleText = *title->GetComponent<Text>();
        // A title written with one newline must draw as 2 lines. A third would mean that a phrase
        // was too wide for its label and wrapped.
        EXPECT_EQ(DrawnLines(titleText), LinesOfText(titleText.text)) << titleText.text;
        std::vector<GameObject*> inside;
        for (auto& child : body.Children()) {
            // The close button is left out because it has the looser bound above. The page marks
            // are named outright, so they are measured whether or not they count as a control.
            if (child.get() != close && (IsControl(*child) || child->name == "MoreGamePageMarks"))
                inside.push_back(child.get());
            if (child->name == "MoreGamePageMarks") {
                ASSERT_GT(child->ChildCount(), 1u) << "one mark a page";
                // The marks are added one by one as well as their holder, since children can reach
                // beyond their parent's rectangle.
                for (auto& mark : child->Children())
                    inside.push_back(mark.get());
            }
        }
        // With nothing collected the loop below would pass without checking anything.
        EXPECT_FALSE(inside.empty());
        for (GameObject* o : inside)
            EXPECT_TRUE(Inside(ScreenRectOf(*o), stitches)) << o->Path() << " " << Describe(ScreenRectOf(*o)) << " stitches " << Describe(stitches);
        // Closed at once: the close animations have tests of their own.
        c.panel(gm())->SetActive(false);
    }
}

// Each more-games page's download button sits on its card's white face, and
// the card inside the page view.
TEST_F(PanelsTest, DownloadButtonsSitOnTheirCards)
{
    gm().ShowMoreGame(true);
    game.RunFrames(30);
    GameObject* content = game.Find("MoreGameContent");
    ASSERT_TRUE(content);
    // Asking for more than one page keeps the loop from passing on an empty list and makes sure
    // there is a page besides the first.
    ASSERT_GT(content->ChildCount(), 1u);
    const Rect view = ScreenRectOf(*game.Find("MoreGameScrollView"));
    const Rect stitches = StitchesOnScreen(BodyOf(gm().MoreGamePanel));
    EXPECT_TRUE(Inside(view, stitches)) << Describe(view);
    for (auto& entry : content->Children()) {
        SCOPED_TRACE(entry->name);
        GameObject* card = entry->FindChild("Card");
        ASSERT_TRUE(card);
        GameObject* download = card->FindChild("DownloadButton");
        ASSERT_TRUE(download);
        Rect onScreen = ScreenRectOf(*card);
        // The face is worked out in the card's own units and then scaled to pixels, so the button
        // is held to the white part of the art and not to the card's whole rectangle.
        Rect faceOnScreen = OnScreen(*card, PanelArt::TileFace(SizeOf(*card)));
        EXPECT_TRUE(Inside(ScreenRectOf(*download), faceOnScreen)) << Describe(ScreenRectOf(*download)) << " face " << Describe(faceOnScreen);
        // Cards share the view's height; each sits inside it, pages apart.
        EXPECT_GE(onScreen.y, view.y - 0.5f);
        EXPECT_LE(onScreen.yMax(), view.yMax() + 0.5f);
    }
}

// 72 px is the least a child's finger needs at 540 x 960: every control of
// home, of each panel over it and of both ad cards.
TEST_F(PanelsTest, EveryControlIsBigEnoughForAFinger)
{
    // The search covers the whole scene, not just the panel that was opened, so any active control
    // behind it is measured again at each stop.
    auto expectAllBigEnough = [&](const char* stop) {
        SCOPED_TRACE(stop);
        std::vector<std::string> small = SmallControls(game.engine(), 540, 960, 72);
        EXPECT_TRUE(small.empty()) << ::testing::PrintToString(small);
    };
    expectAllBigEnough("home");
    for (const PanelCase& c : kPanels) {
        c.show(gm());
        game.RunFrames(30);
        expectAllBigEnough(c.name);
        // Closed at once: the close animations have tests of their own.
        c.panel(gm())->SetActive(false);
    }
    AdsScreenState rewarded;
    rewarded.ShownCard = AdsScreenState::Card::RewardedVideo;
    // Asks for the close button to be shown, as SmallControls passes over inactive controls and
    // would otherwise not measure it.
    rewarded.CloseShown = true;
    Cards().Present(rewarded);
    game.RunFrames(1);
    expectAllBigEnough("rewarded video");
    AdsScreenState interstitial;
    interstitial.ShownCard = AdsScreenState::Card::Interstitial;
    interstitial.CloseShown = true;
    Cards().Present(interstitial);
    game.RunFrames(1);
    expectAllBigEnough("interstitial");
    Cards().Present({});
}

// The real scene headless in a window of any size, with the services
// TestGame gives it (TestGame itself is 540 x 960).
class SizedGame {
public:
    SizedGame(int width, int height)
        : m_width(width)
        , m_height(height)
    {
        // The screen, the services, the ads and the font are global and are set before the
        // session, which builds the scene against them. At 160 dots per inch one dp is one pixel,
        // so the banner's 50 dp are 50 px.
        Screen::Set(width, height, 160);
        ContentPaths::SetDirectory(CONTENT_BUILD_DIR);
        m_prefs = PreferenceStore::OpenInMemory();
        // The clock returns one fixed time, so nothing in these tests depends on when they run.
        m_notifications = std::make_unique<FileNotifications>(m_dir.File("notifications.json"), [] { return 1'800'000'000.0; });
        // The services are handed over as plain pointers to this object's members, so a SizedGame
        // must stay where it was built and outlive their use.
        Services() = PlatformServices {m_prefs.get(), m_notifications.get(), &m_links, &m_reachability, &m_photos};
        AdsSdk::SetCurrent(&m_ads);
        m_font = SdlFont::Open();
        FontRasterizer::SetCurrent(m_font.get());
        m_session = std::make_unique<GameSession>(width, height, 1.0 / 60.0, AudioBackend::Silent, BuildScene);
        m_session->RunFrames(60);
    }
    ~SizedGame()
    {
        // The session goes first, while the services, ads and font its objects may use are still
        // in place. The globals are then cleared so that they do not point at members about to be
        // destroyed.
        m_session.reset();
        AdsSdk::SetCurrent(nullptr);
        FontRasterizer::SetCurrent(nullptr);
        Services() = PlatformServices {};
    }
    void RunFrames(int count) { m_session->RunFrames(count); }
    Engine& engine() { return m_session->engine(); }
    Rect Window() const { return {0, 0, static_cast<float>(m_width), static_cast<float>(m_height)}; }

private:
    int m_width;
    int m_height;
    TempDir m_dir;
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<FileNotifications> m_notifications;
    MemoryLinkOpener m_links;
    MemoryReachability m_reachability {true};
    MemoryPhotoGallery m_photos;
    AdsMemorySdk m_ads;
    std::unique_ptr<FontRasterizer> m_font;
    std::unique_ptr<GameSession> m_session;
};

struct WindowSize {
    int width;
    int height;
};

// Googletest finds this overload by the argument's type and uses it to show the parameter in
// messages. Without it the struct would be printed as raw bytes.
void PrintTo(const WindowSize& size, std::ostream* out) { *out << size.width << " x " << size.height; }

// Becomes part of the test's name, where Googletest allows no spaces, hence "540x960" and not the
// spaced form that PrintTo writes.
std::string SizeName(const ::testing::TestParamInfo<WindowSize>& info)
{
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

// The layouts hold on phones of 9:16 and of 9:19.5, at two densities, and in
// a short wide window.
class PanelsWindowTest : public ::testing::TestWithParam<WindowSize> {
protected:
    GameManager& gm() { return *GameManager::instance; }
    // The parameter is already set when the fixture is constructed, so it can be read in this
    // initializer. Each test thus gets a new game in its own window size.
    SizedGame game {GetParam().width, GetParam().height};
};

// The side buttons stay on screen above the banner (50 dp, 50 px here),
// their round art clear of each other and of the activity buttons.
TEST_P(PanelsWindowTest, HomeSideButtonsSitAboveTheBannerAndApart)
{
    const float banner = 50;
    Button* side[] = {gm().RateUsButton, gm().SettingsButton, gm().MoreGameButton, gm().NewGameButton};
    Button* activities[] = {gm().DrawButton, gm().GlowButton, gm().FireWorksButton};
    for (Button* b : side) {
        SCOPED_TRACE(b->gameObject().name);
        Rect r = ScreenRectOf(b->gameObject());
        // The origin is at the bottom, so r.y is the button's lower edge and must be no lower than
        // the banner's top.
        EXPECT_GE(r.y, banner) << Describe(r);
        EXPECT_TRUE(Inside(r, game.Window())) << Describe(r);
        for (Button* a : activities)
            EXPECT_FALSE(Overlap(r, ScreenRectOf(a->gameObject()))) << a->gameObject().name;
        for (Button* other : side) {
            if (other == b)
                continue;
            Rect o = ScreenRectOf(other->gameObject());
            Vector2 d = r.center() - o.center();
            // The buttons are compared as circles, whose centres must be at least the sum of their
            // radii apart. Two 100 px buttons offset by 80 and 60 are 100 px apart and pass,
            // although their square rectangles overlap.
            EXPECT_GE(std::sqrt(d.x * d.x + d.y * d.y), (r.width + o.width) * 0.5f) << other->gameObject().name;
        }
    }
}

// Every panel's box fits the window, and its texts need no lines beyond
// those written into them.
TEST_P(PanelsWindowTest, PanelsFitTheWindowAndKeepTheirLines)
{
    for (const PanelCase& c : kPanels) {
        SCOPED_TRACE(c.name);
        c.show(gm());
        game.RunFrames(30);
        GameObject& body = BodyOf(c.panel(gm()));
        EXPECT_TRUE(Inside(ScreenRectOf(body), game.Window())) << Describe(ScreenRectOf(body));
        // Only labels directly on the body are measured; a caption inside a button is a level
        // deeper and is not reached. Children without text have no lines to compare.
        for (auto& child : body.Children()) {
            const Text* text = child->GetComponent<Text>();
            if (!text || text->text.empty())
                continue;
            EXPECT_EQ(DrawnLines(*text), LinesOfText(text->text)) << child->name << ": " << text->text;
        }
        // Closed at once: the close animations have tests of their own.
        c.panel(gm())->SetActive(false);
    }
}

// The rewarded-video card's title breaks only where its phrases end, before
// and after the reward, and stays below the close button.
TEST_P(PanelsWindowTest, RewardedCardTitleBreaksBetweenPhrases)
{
    AdScreens& cards = *game.engine().Find("AdsCanvas")->GetComponent<AdScreens>();
    AdsScreenState state;
    state.ShownCard = AdsScreenState::Card::RewardedVideo;
    for (bool paid : {false, true}) {
        SCOPED_TRACE(paid ? "paid" : "counting");
        state.CloseShown = paid;
        // The counting state has 4 seconds left and the paid state none, so both wordings of the
        // title are laid out.
        state.SecondsLeft = paid ? 0 : 4;
        cards.Present(state);
        game.RunFrames(1);
        const Text& title = *cards.RewardedTitle;
        // A title written as one line that happened to fit would pass the comparison below, so
        // this makes sure the breaks are written into the text.
        EXPECT_GE(LinesOfText(title.text), 2) << "written in phrases: " << title.text;
        EXPECT_EQ(DrawnLines(title), LinesOfText(title.text)) << title.text;
        Rect r = ScreenRectOf(title.gameObject());
        EXPECT_TRUE(Inside(r, game.Window())) << Describe(r);
        // Compared in both states, so the title keeps clear of the close button's place even while
        // CloseShown is false.
        EXPECT_FALSE(Overlap(r, ScreenRectOf(*cards.RewardedCloseButton)));
    }
    cards.Present({});
}

// Every test of the suite runs once per size, so three tests and four sizes make twelve runs. The
// 540 x 1170 window is the 9:19.5 one: 540 / 9 = 60 and 1170 / 60 = 19.5.
INSTANTIATE_TEST_SUITE_P(Windows, PanelsWindowTest,
    ::testing::Values(WindowSize {540, 960}, WindowSize {720, 1280}, WindowSize {540, 1170}, WindowSize {960, 540}),
    SizeName);

} // namespace
