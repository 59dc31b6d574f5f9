#include "canvas/CanvasView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

void ExpectNear(Vector2 got, Vector2 want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
}

// The part of the canvas on show lies inside the canvas.
void ExpectInsidePicture(const CanvasView& view)
{
    Vector2 low = view.ToCanvas({0, 0}), high = view.ToCanvas({1, 1});
    EXPECT_GE(low.x, 0);
    EXPECT_GE(low.y, 0);
    EXPECT_LE(high.x, 1 + 1e-6f);
    EXPECT_LE(high.y, 1 + 1e-6f);
}

TEST(CanvasViewTest, ZoomKeepsThePartUnderTheAnchorStill)
{
    struct Case {
        Vector2 Anchor;
        float Factor;
    };
    const Case cases[] = {
        {{0.5f, 0.5f}, 3},
        {{0.1f, 0.8f}, 2},
        {{0, 0}, 4},
        {{1, 1}, 1.5f},
        {{0.3f, 0.6f}, 1.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "about " << c.Anchor.x << "," << c.Anchor.y << " by " << c.Factor);
        CanvasView view;
        Vector2 before = view.ToCanvas(c.Anchor);
        view.ZoomAbout(c.Anchor, c.Factor);
        EXPECT_FLOAT_EQ(view.Zoom(), c.Factor);
        ExpectNear(view.ToCanvas(c.Anchor), before, "the anchor's part of the picture");
        ExpectNear(view.ToQuad(view.ToCanvas({0.25f, 0.75f})), {0.25f, 0.75f}, "ToQuad undoes ToCanvas");
        ExpectInsidePicture(view);
        // A second zoom about another anchor keeps that one still too.
        Vector2 other {0.7f, 0.2f};
        Vector2 under = view.ToCanvas(other);
        view.ZoomAbout(other, 1.1f);
        if (view.Zoom() < CanvasView::kMaxZoom)
            ExpectNear(view.ToCanvas(other), under, "the second anchor");
    }
}

TEST(CanvasViewTest, ZoomStaysBetweenTheWholePictureAndFourTimes)
{
    CanvasView view;
    view.ZoomAbout({0.5f, 0.5f}, 0.5f);
    EXPECT_EQ(view.Zoom(), 1);
    EXPECT_EQ(view.Offset(), (Vector2 {0, 0}));
    view.ZoomAbout({0.9f, 0.9f}, 10);
    EXPECT_EQ(view.Zoom(), CanvasView::kMaxZoom);
    ExpectInsidePicture(view);
    // Out again by the steps that went in: the whole picture, exactly, so
    // the view at 1x is the one that was never zoomed.
    CanvasView stepped;
    for (int i = 0; i < 4; ++i)
        stepped.ZoomAbout({0.37f, 0.61f}, 1.05f);
    for (int i = 0; i < 4; ++i)
        stepped.ZoomAbout({0.52f, 0.18f}, 1 / 1.05f);
    EXPECT_EQ(stepped.Zoom(), 1);
    EXPECT_EQ(stepped.ToCanvas({0.3f, 0.7f}), (Vector2 {0.3f, 0.7f}));
}

// An anchor near an edge, or a pan past it, stops at the edge: the picture
// never leaves its frame.
TEST(CanvasViewTest, PanStopsAtThePicturesEdges)
{
    CanvasView view;
    view.Pan({0.3f, -0.2f});
    EXPECT_EQ(view.Offset(), (Vector2 {0, 0})) << "the whole picture does not move";

    view.ZoomAbout({0.5f, 0.5f}, 2); // shows 0.25..0.75
    ExpectNear(view.Offset(), {0.25f, 0.25f}, "zoomed about the middle");
    view.Pan({0.2f, 0}); // the finger drags the picture right: the view moves left
    ExpectNear(view.Offset(), {0.15f, 0.25f}, "panned by a fifth of the quad at 2x");
    view.Pan({5, -5});
    ExpectNear(view.Offset(), {0, 0.5f}, "held at the left and top edges");
    ExpectInsidePicture(view);
    view.Pan({-5, 5});
    ExpectNear(view.Offset(), {0.5f, 0}, "and at the right and bottom ones");
    ExpectInsidePicture(view);
    // Zooming back out about any anchor keeps the picture inside its frame.
    view.ZoomAbout({1, 1}, 0.6f);
    ExpectInsidePicture(view);
}

TEST(CanvasViewTest, NonsenseLeavesTheViewAsItWas)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    CanvasView view;
    view.ZoomAbout({0.4f, 0.4f}, 2);
    const Vector2 offset = view.Offset();
    view.ZoomAbout({0.5f, 0.5f}, nan);
    view.ZoomAbout({0.5f, 0.5f}, 0);
    view.ZoomAbout({0.5f, 0.5f}, -2);
    view.ZoomAbout({nan, 0.5f}, 2);
    view.ZoomAbout({0.5f, inf}, 2);
    view.Pan({nan, 0});
    view.Pan({0, -inf});
    EXPECT_EQ(view.Zoom(), 2);
    EXPECT_EQ(view.Offset(), offset);
}

TEST(CanvasViewTest, TheShaderGetsTheOffsetAndTheShownShare)
{
    CanvasView view;
    EXPECT_EQ(view.MaterialValue(), (Vector4 {0, 0, 1, 1}));
    view.ZoomAbout({0, 1}, 4);
    Vector4 v = view.MaterialValue();
    EXPECT_FLOAT_EQ(v.x, 0);
    EXPECT_FLOAT_EQ(v.y, 0.75f);
    EXPECT_FLOAT_EQ(v.z, 0.25f);
    EXPECT_FLOAT_EQ(v.w, 0.25f);
    view.Reset();
    EXPECT_EQ(view.MaterialValue(), (Vector4 {0, 0, 1, 1}));
}

}
