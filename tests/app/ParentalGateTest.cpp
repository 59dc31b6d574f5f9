#include "app/GameManager.h"
#include "app/ParentalGate.h"
#include "doubles/MemoryLinkOpener.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "support/TempDir.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The digits a grown-up reads in the gate's prompt ("seven, two, five"), or
// nothing when a word is not a digit.
std::optional<std::vector<int>> DigitsReadFrom(const std::string& prompt)
{
    static const char* const words[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
    std::vector<int> digits;
    size_t start = 0;
    while (start <= prompt.size()) {
        size_t end = prompt.find(", ", start);
        std::string word = prompt.substr(start, end == std::string::npos ? std::string::npos : end - start);
        int found = -1;
        for (int d = 0; d < 10; ++d) {
            if (word == words[d])
                found = d;
        }
        if (found < 0)
            return std::nullopt;
        digits.push_back(found);
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    return digits;
}

class ParentalGateTest : public ::testing::Test {
protected:
    void SetUp() override { game.RunFrames(60); } // the home screen has faded in
    static GameManager& gm() { return *GameManager::instance; }
    static ParentalGate& Gate() { return *gm().parentalGate; }
    static GameObject& GatePanel() { return Gate().gameObject(); }
    std::string Prompt() { return game.Find("GatePrompt")->GetComponent<Text>()->text; }
    // The number as a grown-up reads it; it must be the one the gate asks.
    std::vector<int> ReadNumber()
    {
        std::optional<std::vector<int>> digits = DigitsReadFrom(Prompt());
        EXPECT_TRUE(digits) << "the prompt is not three digits in words: " << Prompt();
        if (!digits)
            return {};
        EXPECT_EQ(*digits, std::vector<int>(Gate().Asked().begin(), Gate().Asked().end())) << Prompt();
        return *digits;
    }
    void TapKey(int digit) { game.TapObject("GateKey " + std::to_string(digit)); }
    void PassGate()
    {
        for (int digit : ReadNumber())
            TapKey(digit);
    }
    const std::vector<std::string>& Opened() { return game.links().Opened(); }

    TempDir dir;
    TestGame game {dir.Path()};
};

// Each action behind the gate: how the player reaches its control, the
// control, and the link it opens (none: the ad-settings panel opens).
struct GuardedAction {
    const char* name;
    const char* openFirst; // a control tapped first, or null
    int framesAfter;
    const char* control;
    const char* link;
    // Whether the action ends with the tap feedback on its control.
    bool feedback;
};
const GuardedAction kGuarded[] = {
    {"rate button", "RateUsButton", 30, "RateButton", "market://details?id=org.colourmeadow.game", true},
    {"rate star", "RateUsButton", 30, "Star", "market://details?id=org.colourmeadow.game", true},
    {"new game", nullptr, 0, "NewGameButton", "https://colourmeadow.org/new", false},
    {"privacy", "SettingsButton", 30, "PrivacyPolicyButton", "https://colourmeadow.org/privacy", true},
    {"download", "MoreGameButton", 30, "DownloadButton", "https://colourmeadow.org/jigsaw", false},
    {"promotional tile", "DrawButton", 180, "Image 7", "https://colourmeadow.org/games", false},
    {"ad settings", "SettingsButton", 30, "AdSettingsButton", nullptr, true},
};

class GuardedActionTest : public ParentalGateTest, public ::testing::WithParamInterface<GuardedAction> {
protected:
    void Reach()
    {
        if (GetParam().openFirst) {
            game.TapObject(GetParam().openFirst);
            game.RunFrames(GetParam().framesAfter);
        }
    }
    // Taps the control and checks that only the gate came of it.
    void AskAndExpectTheGateAlone()
    {
        game.TapObject(GetParam().control);
        ASSERT_TRUE(GatePanel().activeSelf()) << "the gate opens at the tap";
        ASSERT_TRUE(Gate().IsOpen());
        EXPECT_TRUE(Opened().empty()) << "no link before the gate is passed";
        EXPECT_FALSE(gm().AdSettingsPanel->activeSelf());
        game.RunFrames(30);
    }
    void ExpectClosedAndNothingDone()
    {
        game.RunFrames(30);
        EXPECT_FALSE(GatePanel().activeSelf());
        EXPECT_TRUE(Opened().empty());
        EXPECT_FALSE(gm().AdSettingsPanel->activeSelf());
    }
};

// The close button and a wrong digit each close the gate and drop the
// action; the right three digits, on the third opening, let it run as it
// does without a gate: the link opens once, the ad-settings panel drops in
// where the options panel was, and the tap feedback lands on the control.
TEST_P(GuardedActionTest, OnlyTheRightDigitsLetTheActionGoOn)
{
    const GuardedAction& c = GetParam();
    Reach();
    GameObject* control = game.Find(c.control);
    ASSERT_TRUE(control);

    AskAndExpectTheGateAlone();
    ParentalGate::Number first = Gate().Asked();
    game.TapObject("GateClose");
    ExpectClosedAndNothingDone();

    AskAndExpectTheGateAlone();
    EXPECT_NE(Gate().Asked(), first) << "a new number at every opening";
    ParentalGate::Number second = Gate().Asked();
    std::vector<int> digits = ReadNumber();
    ASSERT_EQ(digits.size(), 3u);
    TapKey(digits[0]);
    EXPECT_EQ(Gate().Entered(), 1);
    TapKey((digits[1] + 1) % 10);
    ExpectClosedAndNothingDone();

    AskAndExpectTheGateAlone();
    EXPECT_NE(Gate().Asked(), second);
    PassGate();
    EXPECT_FALSE(Gate().IsOpen());
    if (c.link) {
        EXPECT_EQ(Opened(), (std::vector<std::string> {c.link}));
    } else {
        EXPECT_TRUE(Opened().empty());
        EXPECT_TRUE(gm().AdSettingsPanel->activeSelf());
        EXPECT_FALSE(gm().OptionsPanel->activeSelf()) << "closed at once, as the ad settings open";
    }
    if (c.feedback) {
        EXPECT_EQ(gm().UIEventSource->currentSelectedGameObject(), control) << "the feedback lands on the control that asked";
        EXPECT_TRUE(gm().EffectTween.IsActive());
    } else {
        EXPECT_FALSE(gm().EffectTween.IsActive()) << "this action has no tap feedback";
    }
    game.RunFrames(30);
    EXPECT_FALSE(GatePanel().activeSelf());
    EXPECT_EQ(Opened().size(), c.link ? 1u : 0u) << "once";
}

std::string ActionName(const ::testing::TestParamInfo<GuardedAction>& action)
{
    std::string name;
    for (const char* p = action.param.name; *p; ++p)
        name += *p == ' ' ? '_' : *p;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Actions, GuardedActionTest, ::testing::ValuesIn(kGuarded), ActionName);

// While the gate is open nothing under it takes a tap: not the activity
// buttons under its box, not the sound switch beside it on its shade.
TEST_F(ParentalGateTest, WhileOpenTapsReachOnlyTheGate)
{
    Vector2 draw = gm().DrawButton->gameObject().transformAs<RectTransform>()->ScreenRect().center();
    Vector2 sound = gm().SoundButton->gameObject().transformAs<RectTransform>()->ScreenRect().center();
    bool soundWasOn = game.Find("SoundButton")->GetComponent<Toggle>()->isOn();
    game.TapObject("NewGameButton");
    game.RunFrames(30);
    ASSERT_TRUE(Gate().IsOpen());
    game.Tap(draw.x, 960 - draw.y);
    game.Tap(sound.x, 960 - sound.y);
    game.RunFrames(30);
    EXPECT_FALSE(gm().IsMoving()) << "the draw button did not start the gallery";
    EXPECT_EQ(game.Find("SoundButton")->GetComponent<Toggle>()->isOn(), soundWasOn);
    EXPECT_TRUE(Gate().IsOpen()) << "a tap beside the keys neither passes nor closes the gate";
    EXPECT_EQ(Gate().Entered(), 0);
    EXPECT_TRUE(Opened().empty());
}

// Above every panel and below the fader alone.
TEST_F(ParentalGateTest, SitsAboveEveryPanelAndBelowTheFader)
{
    const int gate = GatePanel().GetSiblingIndex();
    for (GameObject* panel : {gm().RateUsPanel, gm().OptionsPanel, gm().AdSettingsPanel, gm().AdWatchPanel, gm().MoreGamePanel}) {
        ASSERT_EQ(panel->parent(), GatePanel().parent()) << panel->name;
        EXPECT_GT(gate, panel->GetSiblingIndex()) << panel->name;
    }
    ASSERT_EQ(gm().DisablePanel->gameObject().parent(), GatePanel().parent());
    EXPECT_EQ(gate + 1, gm().DisablePanel->gameObject().GetSiblingIndex());
}

// Pausing and resuming the application leaves the question as it was; the
// digits entered before still count.
TEST_F(ParentalGateTest, PauseAndResumeKeepTheGateAndItsNumber)
{
    game.TapObject("NewGameButton");
    game.RunFrames(30);
    std::vector<int> digits = ReadNumber();
    ASSERT_EQ(digits.size(), 3u);
    const std::string prompt = Prompt();
    TapKey(digits[0]);
    game.engine().SetApplicationPaused(true);
    game.RunFrames(30);
    game.engine().SetApplicationPaused(false);
    game.RunFrames(30);
    ASSERT_TRUE(Gate().IsOpen());
    EXPECT_EQ(Prompt(), prompt);
    EXPECT_EQ(Gate().Entered(), 1);
    TapKey(digits[1]);
    TapKey(digits[2]);
    EXPECT_EQ(Opened(), (std::vector<std::string> {"https://colourmeadow.org/new"}));
}

// The gate alone, without its box or keys: the number and its words.
class ParentalGateAloneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gate = &engine.CreateObject("ParentalGate").AddComponent<ParentalGate>();
        gate->Prompt = &engine.CreateObject("GatePrompt").AddComponent<Text>();
        gate->gameObject().SetActive(false);
        engine.Start();
    }
    // The shared source goes on as it was for the tests after this one.
    void TearDown() override { Random::Global() = m_random; }
    ParentalGate::Number Open()
    {
        gate->Ask([this] { ++passed; });
        EXPECT_TRUE(gate->IsOpen());
        return gate->Asked();
    }

    Engine engine;
    ParentalGate* gate = nullptr;
    int passed = 0;

private:
    Random m_random = Random::Global();
};

// Drawn from the seeded random source, so a seeded run asks the same
// numbers again; never the same number twice running; every digit comes up.
TEST_F(ParentalGateAloneTest, EveryOpeningAsksANewNumberFromTheSeededSource)
{
    std::vector<ParentalGate::Number> asked;
    Random::Global().Seed(7);
    // Enough openings that equal neighbours would come up by chance.
    for (int i = 0; i < 3000; ++i) {
        asked.push_back(Open());
        EXPECT_EQ(gate->Prompt->text, ParentalGate::Spell(asked.back()));
        gate->Close();
        ASSERT_FALSE(gate->gameObject().activeSelf()) << "without a box it closes at once";
    }
    std::vector<int> seen(10, 0);
    for (size_t i = 0; i < asked.size(); ++i) {
        if (i > 0) {
            EXPECT_NE(asked[i], asked[i - 1]) << "opening " << i;
        }
        for (int d : asked[i]) {
            ASSERT_TRUE(d >= 0 && d <= 9) << d;
            ++seen[static_cast<size_t>(d)];
        }
    }
    for (int d = 0; d < 10; ++d)
        EXPECT_GT(seen[static_cast<size_t>(d)], 600) << "digit " << d;
    Random::Global().Seed(7);
    EXPECT_EQ(Open(), asked[0]) << "the same seed asks the same number";
    EXPECT_EQ(passed, 0);
}

TEST_F(ParentalGateAloneTest, TheNumberReadsAsDigitsInWords)
{
    const struct {
        ParentalGate::Number number;
        const char* words;
    } cases[] = {
        {{7, 2, 5}, "seven, two, five"},
        {{0, 0, 9}, "zero, zero, nine"},
        {{1, 3, 4}, "one, three, four"},
        {{6, 8, 6}, "six, eight, six"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(ParentalGate::Spell(c.number), c.words);
    }
}

// A second request while one is asked is dropped; the first one's number
// and action stand.
TEST_F(ParentalGateAloneTest, ASecondRequestWhileAskingIsDropped)
{
    ParentalGate::Number number = Open();
    int second = 0;
    gate->Ask([&second] { ++second; });
    EXPECT_EQ(gate->Asked(), number);
    for (int d : number)
        gate->Press(d);
    EXPECT_EQ(passed, 1);
    EXPECT_EQ(second, 0);
    EXPECT_FALSE(gate->IsOpen());
    gate->Press(number[0]);
    EXPECT_EQ(passed, 1) << "keys do nothing once it has closed";
}

} // namespace
