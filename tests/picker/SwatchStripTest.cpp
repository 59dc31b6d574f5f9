/*
 * Checks how a swatch strip measures itself and places its children when Setup is called. The
 * fixture builds a strip with known margins, spacing and swatch size but leaves Setup to the
 * tests, so that each can change a setting first. The expected positions are worked out by hand
 * from those numbers. A separate test without the fixture covers a strip that has no children.
 */
#include "picker/SwatchStrip.h"

#include "picker/ColorInfo.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A 100 x 500 strip with five swatches of assorted sizes, each with a
// ColorInfo, not yet laid out. No canvas: the layout works in the strip's
// own units.
class SwatchStripTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameObject& object = engine.CreateObject("Strip", nullptr, std::make_unique<RectTransform>());
        object.transformAs<RectTransform>()->sizeDelta = {100, 500};
        strip = &object.AddComponent<SwatchStrip>();
        strip->drawMode = DrawMode::Pattern;
        strip->itemSpacing = 10;
        strip->verticalMargin = 20;
        strip->horizontalMargin = 5;
        strip->Size = {60, 70};
        for (int i = 0; i < 5; ++i) {
            GameObject& swatch = engine.CreateObject("swatch", &object, std::make_unique<RectTransform>());
            auto& rt = *swatch.transformAs<RectTransform>();
            // Widths of 10 to 14 differ from the target size, so a swatch that Setup failed to
            // resize would show.
            rt.sizeDelta = {static_cast<float>(10 + i), 30};
            // Neither value matches a computed position, so the tests can tell the coordinate that
            // is kept from the one that is laid out.
            rt.anchoredPosition = {3, 99};
            swatch.AddComponent<ColorInfo>();
        }
    }
    Engine engine;
    SwatchStrip* strip = nullptr;
};

TEST_F(SwatchStripTest, AVerticalStripStacksItsSwatchesFromTheBottomAndNamesThem)
{
    strip->Setup();
    // The margins count on both sides: 100 - 2 * 5 = 90 and 500 - 2 * 20 = 460.
    EXPECT_EQ(strip->Width(), 90);
    EXPECT_EQ(strip->Height(), 460);
    EXPECT_EQ(strip->ChildWidth(), 60) << "measured after sizing";
    EXPECT_EQ(strip->ChildHeight(), 70);
    EXPECT_FALSE(strip->Horizontal());
    // Asserted rather than expected, because the loop indexes both lists.
    ASSERT_EQ(strip->rtChildren.size(), 5u);
    ASSERT_EQ(strip->_pagePositions.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE("swatch " + std::to_string(i));
        RectTransform& rt = *strip->rtChildren[i];
        // The list has to follow the child order, since names and IDs are taken from the index.
        EXPECT_EQ(&rt.gameObject(), &strip->gameObject().GetChild(i));
        EXPECT_EQ(rt.sizeDelta, (Vector2 {60, 70}));
        // -460/2 + 70/2 + 80 i: the lowest swatch sits on the bottom margin.
        EXPECT_EQ(rt.anchoredPosition, (Vector2 {3, -195 + 80 * static_cast<float>(i)})) << "x is kept";
        EXPECT_EQ(strip->_pagePositions[i], rt.anchoredPosition);
        EXPECT_EQ(rt.gameObject().name, std::to_string(i));
        const ColorInfo* info = rt.gameObject().GetComponent<ColorInfo>();
        EXPECT_EQ(info->ID, static_cast<int>(i));
        EXPECT_EQ(info->drawMode, DrawMode::Pattern);
    }
}

TEST_F(SwatchStripTest, AHorizontalStripOnlyLinesUpItsSwatches)
{
    // Must be set before Setup, which picks the axis from it.
    strip->vertical = false;
    strip->Setup();
    EXPECT_TRUE(strip->Horizontal());
    EXPECT_TRUE(strip->_pagePositions.empty()) << "no snap targets";
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE("swatch " + std::to_string(i));
        // -90/2 + 60/2 + 70 i, y kept.
        EXPECT_EQ(strip->rtChildren[i]->anchoredPosition, (Vector2 {-15 + 70 * static_cast<float>(i), 99}));
        // The horizontal layout leaves the names alone; only the vertical one numbers its
        // swatches.
        EXPECT_EQ(strip->rtChildren[i]->gameObject().name, "swatch");
    }
}

TEST(SwatchStripEmpty, AStripWithoutSwatchesReportsItAndHasNothingToSnapTo)
{
    // Clears lines logged by earlier tests, so the last line checked below can only come from this
    // one.
    Debug::ClearLines();
    Debug::SetEchoToStderr(false);
    Engine engine;
    GameObject& object = engine.CreateObject("Strip", nullptr, std::make_unique<RectTransform>());
    SwatchStrip& strip = object.AddComponent<SwatchStrip>();
    // A leftover target from an earlier layout, which Setup has to drop even though there is
    // nothing to lay out.
    strip._pagePositions = {{1, 2}};
    strip.Setup();
    Debug::SetEchoToStderr(true);
    EXPECT_TRUE(strip.rtChildren.empty());
    EXPECT_TRUE(strip._pagePositions.empty());
    EXPECT_EQ(strip.ChildHeight(), 0);
    ASSERT_FALSE(Debug::Lines().empty());
    EXPECT_NE(Debug::Lines().back().find("no swatches"), std::string::npos) << Debug::Lines().back();
}

}
