#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/graphics/Texture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Checks that guard memory hold in every build, Release included: the call is
// refused and logged once, and nothing outside the memory is touched.
namespace {

size_t LinesMentioning(const std::string& text)
{
    size_t count = 0;
    for (const std::string& line : Debug::Lines())
        count += line.find(text) != std::string::npos;
    return count;
}

class VerifyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Debug::SetEchoToStderr(false);
        Debug::ClearLines();
    }
    void TearDown() override { Debug::SetEchoToStderr(true); }
};

TEST_F(VerifyTest, TexturePixelsOutsideOrOfTheWrongCountAreRefused)
{
    Texture t(2, 2);
    t.SetPixel(1, 1, Color32 {9, 9, 9, 9});
    std::vector<Color32> tooFew(3, Color32 {1, 2, 3, 4});
    for (int i = 0; i < 3; ++i)
        t.SetPixels32(tooFew);
    EXPECT_EQ(t.GetPixel(1, 1), (Color32 {9, 9, 9, 9})) << "the texture is left as it was";
    EXPECT_EQ(LinesMentioning("SetPixels32 needs exactly"), 1u) << "logged once, not at every call";

    t.SetPixel(2, 0, Color32 {5, 5, 5, 5});
    t.SetPixel(-1, 1, Color32 {5, 5, 5, 5});
    EXPECT_EQ(t.GetPixel(0, 2), (Color32 {}));
    EXPECT_EQ(t.GetPixel(1, 1), (Color32 {9, 9, 9, 9}));
    EXPECT_EQ(LinesMentioning("SetPixel outside"), 1u);
    EXPECT_EQ(LinesMentioning("GetPixel outside"), 1u);
}

TEST_F(VerifyTest, AChildListKeepsItsShapeWhileItIsWalked)
{
    Engine engine;
    GameObject& parent = engine.CreateObject("parent");
    GameObject& a = engine.CreateObject("a", &parent);
    engine.CreateObject("b", &parent);
    GameObject& elsewhere = engine.CreateObject("elsewhere");
    std::vector<std::string> visited;
    parent.ForEachChild([&](GameObject& child) {
        visited.push_back(child.name);
        if (child.name == "a") {
            a.SetParent(&elsewhere);   // refused: it would pull the list from under the walk
            a.SetSiblingIndex(1);      // refused
            engine.CreateObject("c", &parent); // added at the end, safely
        }
    });
    EXPECT_EQ(visited, (std::vector<std::string> {"a", "b"}));
    ASSERT_EQ(parent.ChildCount(), 3u);
    EXPECT_EQ(&parent.GetChild(0), &a);
    EXPECT_EQ(parent.GetChild(2).name, "c");
    EXPECT_EQ(LinesMentioning("Refused"), 2u);

    // Out of the walk the same moves are fine; a cycle never is.
    a.SetParent(&elsewhere);
    EXPECT_EQ(a.parent(), &elsewhere);
    elsewhere.SetParent(&a);
    EXPECT_EQ(elsewhere.parent(), nullptr);
    EXPECT_EQ(LinesMentioning("own descendant"), 1u);
}

}
