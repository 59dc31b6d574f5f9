#include "app/GameManager.h"
#include "app/ParentalGate.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/services/MemoryLinkOpener.h"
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
