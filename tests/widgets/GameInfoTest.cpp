/*
 * Checks a game entry: that it shows the icon and name it is given, and that a tap on its button
 * reaches the link only through the parental gate. SetUp builds a template entry and a closed
 * gate, and MakeEntry copies the template under the canvas for each test. A test taps the copy,
 * answers the gate with PassGate where one is expected, and reads the opened links back from the
 * memory link opener, which serves as the platform's link service meanwhile.
 */
#include "widgets/GameInfo.h"

#include "app/ParentalGate.h"
#include "doubles/MemoryLinkOpener.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Screen.h"
#include "platform/graphics/Sprite.h"
#include "platform/graphics/Texture.h"
#include "platform/services/Services.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "support/Tap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One entry made from a template whose download button already carries a
// listener of its own, as a template copied from another screen might, and
// the grown-ups' gate its downloads pass (a bare gate, passed through its
// operations).
class GameInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Services() is global state that now points at a fixture member, so TearDown has to clear
        // it before the fixture is destroyed.
        Services().links = &links;
        Screen::Set(540, 960, 160);
        engine.SetFixedStep(1.0 / 60.0);
        engine.uiInputHook = [] { EventSystem::Current()->Process(); };
        engine.CreateObject("EventSystem").AddComponent<EventSystem>();
        canvas = &Ui("Canvas", nullptr, {0, 0});
        canvas->AddComponent<Canvas>();

        GameObject& entry = engine.CreateTemplate("Entry", std::make_unique<RectTransform>());
        entry.transformAs<RectTransform>()->sizeDelta = {400, 400};
        GameInfo& info = entry.AddComponent<GameInfo>();
        info.Icon = &Ui("Icon", &entry, {200, 200}).AddComponent<Image>();
        info.GameName = &Ui("Name", &entry, {300, 60}).AddComponent<Text>();
        GameObject& download = Ui("Download", &entry, {200, 80});
        download.transformAs<RectTransform>()->anchoredPosition = {0, -150};
        download.AddComponent<Image>();
        info.Download = &download.AddComponent<Button>();
        // Counts its calls: a copy that kept this listener would raise the counter on its first
        // tap.
        info.Download->onClick.AddListener("Test.Stale", [this] { ++staleCalls; });
        GameObject& gateObject = engine.CreateObject("ParentalGate");
        gate = &gateObject.AddComponent<ParentalGate>();
        gateObject.SetActive(false);
        // Set on the template, so the copies refer to this same gate and PassGate can answer for
        // them.
        info.Gate = gate;
        entryTemplate = &entry;
        engine.Start();
    }
    void TearDown() override { Services() = PlatformServices {}; }

    GameObject& Ui(const std::string& name, GameObject* parent, Vector2 size)
    {
        GameObject& o = engine.CreateObject(name, parent, std::make_unique<RectTransform>());
        o.transformAs<RectTransform>()->sizeDelta = size;
        return o;
    }
    GameInfo& MakeEntry()
    {
        GameInfo& info = Instantiate(*entryTemplate->GetComponent<GameInfo>(), canvas);
        engine.RunFrame();
        return info;
    }

    void PassGate()
    {
        // A failed ASSERT leaves only this helper, and the calling test runs on. The digits come
        // from the gate itself, so the helper fits whatever it asks.
        ASSERT_TRUE(gate->IsOpen()) << "the tap asks a grown-up";
        for (int digit : gate->Asked())
            gate->Press(digit);
    }

    // Declared before the engine and therefore destroyed after it, as members go in reverse order:
    // the opener outlasts the engine's objects.
    MemoryLinkOpener links;
    Engine engine;
    ParentalGate* gate = nullptr;
    GameObject* canvas = nullptr;
    const GameObject* entryTemplate = nullptr;
    int staleCalls = 0;
};

TEST_F(GameInfoTest, ShowsTheGameAndEachTapOpensItsLinkOnce)
{
    GameInfo& info = MakeEntry();
    auto icon = Sprite::Whole(std::make_shared<Texture>(4, 4));
    info.SetGameInfo(icon, "Meadow Puzzles", "https://example.org/puzzles");
    EXPECT_EQ(info.Icon->sprite, icon);
    EXPECT_EQ(info.GameName->text, "Meadow Puzzles");

    Tap(engine, *info.Download);
    EXPECT_TRUE(links.Opened().empty());
    PassGate();
    EXPECT_EQ(links.Opened(), (std::vector<std::string> {"https://example.org/puzzles"}));
    Tap(engine, *info.Download);
    PassGate();
    EXPECT_EQ(links.Opened().size(), 2u);
    EXPECT_EQ(staleCalls, 0) << "the template's own listener was removed";

    // Called directly, it opens the link without the gate being answered again: two taps and this
    // call make three.
    info._Download();
    EXPECT_EQ(links.Opened().size(), 3u);
}

TEST_F(GameInfoTest, AnEntryWithoutALinkIgnoresTaps)
{
    GameInfo& info = MakeEntry();
    // One tap comes before SetGameInfo has run and one after it, so both states are covered.
    Tap(engine, *info.Download);
    info.SetGameInfo(nullptr, "Nameless", "");
    Tap(engine, *info.Download);
    info._Download();
    EXPECT_TRUE(links.Opened().empty());
    EXPECT_FALSE(gate->gameObject().activeSelf()) << "no grown-up is asked about nothing";
    EXPECT_EQ(staleCalls, 0);
}

// An entry that has no gate to ask keeps its link closed.
TEST_F(GameInfoTest, AnEntryWithoutAGateOpensNothing)
{
    GameInfo& info = MakeEntry();
    // Clears the gate on this copy only. The fixture's gate lives on, so the last check can show
    // that it was not opened either.
    info.Gate = nullptr;
    info.SetGameInfo(nullptr, "Meadow Puzzles", "https://example.org/puzzles");
    Tap(engine, *info.Download);
    EXPECT_TRUE(links.Opened().empty());
    EXPECT_FALSE(gate->gameObject().activeSelf());
}

} // namespace
