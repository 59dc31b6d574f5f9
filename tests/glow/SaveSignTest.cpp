/*
 * Plays the sign that tells whether a picture was saved, frame by frame on a small canvas, and
 * watches which parts are visible and where they are. Each test starts a showing with ShowSaved()
 * or ShowNotSaved(), steps the engine until the sign reports Nothing or a chosen moment is
 * reached, and compares with the gallery icon's resting place. That place is recorded in SetUp()
 * after the first frame, before any showing moves the icon. The fixed step makes a frame count a
 * length of time.
 */
#include "glow/SaveSign.h"

#include "content/scene/SaveSignBuilder.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/graphics/Texture.h"
#include "platform/services/ContentPaths.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

namespace {

// The sign as a screen builds it, on a bare 540 x 960 canvas on a fixed
// 1/60 s step, its gallery icon in the upper right.
class SaveSignTest : public ::testing::Test {
protected:
    // Five seconds of frames. A sign that failed to end would stop here and break the 3 second
    // limit in the outcome test, where an open loop would hang.
    static constexpr int kMostFrames = 60 * 5;

    void SetUp() override
    {
        Debug::SetEchoToStderr(false);
        // The screen size is shared by the whole process, so the old one is kept here and put back
        // in TearDown() for the tests that follow.
        m_screen = {Screen::width(), Screen::height()};
        Screen::Set(540, 960, 160);
        ContentPaths::SetDirectory(CONTENT_BUILD_DIR);
        engine.SetFixedStep(1.0 / 60.0);
        GameObject& canvas = engine.CreateObject("Canvas", nullptr, std::make_unique<RectTransform>());
        canvas.AddComponent<Canvas>();
        screen = &engine.CreateObject("Screen", &canvas, std::make_unique<RectTransform>());
        screen->transformAs<RectTransform>()->Stretch();
        SaveSignPlace place;
        place.anchor = {1, 1};
        place.position = {-280, -230};
        sign = &BuildSaveSign(engine, *screen, place);
        engine.Start();
        // One frame runs before the icon's position is read, so what is recorded is the place it
        // has once the engine is running.
        engine.RunFrame();
        albumRest = sign->Album->anchoredPosition;
    }
    void TearDown() override
    {
        Screen::Set(m_screen.first, m_screen.second, 160);
        Debug::SetEchoToStderr(true);
    }

    static std::shared_ptr<Texture> Picture() { return std::make_shared<Texture>(54, 96, TextureFormat::RGB24); }
    // Asks about the whole chain of parents, so a part counts as hidden when something above it is
    // switched off. A null part counts as hidden too.
    static bool Shows(const GameObject* part) { return part && part->activeInHierarchy(); }
    template <class T>
    static bool Shows(const T* part)
    {
        // The same question for a component, asked of the object it sits on.
        return part && part->gameObject().activeInHierarchy();
    }
    static Rect On(const RectTransform& rect) { return rect.ScreenRect(); }
    static bool Inside(const Rect& inner, const Rect& outer)
    {
        return inner.x >= outer.x && inner.y >= outer.y && inner.xMax() <= outer.xMax() && inner.yMax() <= outer.yMax();
    }
    // Frames until the sign has gone, `each` called after every one; the
    // seconds it took.
    template <class Each>
    float RunToTheEnd(Each&& each)
    {
        int frames = 0;
        // The callback also runs after the frame in which the sign ends, so callers must expect
        // parts that are already hidden.
        while (sign->showing() != SaveSign::Showing::Nothing && frames < kMostFrames) {
            engine.RunFrame();
            ++frames;
            each();
        }
        return static_cast<float>(frames) / 60;
    }
    float RunToTheEnd()
    {
        return RunToTheEnd([] {});
    }

    Engine engine;
    GameObject* screen = nullptr;
    SaveSign* sign = nullptr;
    Vector2 albumRest {};

private:
    std::pair<int, int> m_screen;
};

TEST_F(SaveSignTest, EachOutcomeShowsItsOwnPartsThenGoesAndLetsThePictureGo)
{
    const struct {
        const char* name;
        SaveSign::Showing outcome;
        bool withPicture;
        bool flash, photo, tick, notSaved;
    } cases[] = {
        {"saved", SaveSign::Showing::Saved, true, true, true, true, false},
        {"saved, no picture to show", SaveSign::Showing::Saved, false, true, false, true, false},
        {"not saved", SaveSign::Showing::NotSaved, false, false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Texture> picture = c.withPicture ? Picture() : nullptr;
        // A weak pointer watches the picture without keeping it alive. In the cases without a
        // picture it is expired from the start.
        std::weak_ptr<Texture> held = picture;
        if (c.outcome == SaveSign::Showing::Saved)
            sign->ShowSaved(std::move(picture));
        else
            sign->ShowNotSaved();
        EXPECT_EQ(sign->showing(), c.outcome);
        // The parts come and go at different times, so each flag gathers whether its part was
        // visible after any frame of the run.
        bool flash = false, photo = false, tick = false, notSaved = false, album = false;
        const float seconds = RunToTheEnd([&] {
            flash |= Shows(sign->Flash);
            photo |= Shows(sign->Photo);
            tick |= Shows(sign->Tick);
            notSaved |= Shows(sign->NotSavedMark);
            album |= Shows(sign->Album);
        });
        EXPECT_EQ(flash, c.flash);
        EXPECT_EQ(photo, c.photo);
        EXPECT_EQ(tick, c.tick);
        EXPECT_EQ(notSaved, c.notSaved);
        EXPECT_TRUE(album) << "the gallery icon says it either way";
        // At 60 frames a second the showing must last more than 90 frames and fewer than 180.
        EXPECT_GT(seconds, 1.5f) << "long enough to be seen";
        EXPECT_LT(seconds, 3.0f) << "and then out of the way";

        EXPECT_EQ(sign->showing(), SaveSign::Showing::Nothing);
        // activeSelf() is asked here because the parts themselves must be switched off, not just
        // hidden by a parent.
        for (const GameObject* part : {&sign->Flash->gameObject(), &sign->Photo->gameObject(), &sign->Album->gameObject()})
            EXPECT_FALSE(part->activeSelf()) << part->name;
        EXPECT_TRUE(held.expired()) << "the picture is let go";
        EXPECT_EQ(sign->Album->anchoredPosition, albumRest);
        EXPECT_EQ(sign->Album->localScale.x, 1);
    }
}

TEST_F(SaveSignTest, TheFlashFadesAndThePictureShrinksIntoTheGalleryIconBeforeTheTick)
{
    sign->ShowSaved(Picture());
    engine.RunFrame();
    ASSERT_TRUE(Shows(sign->Flash));
    float flash = sign->Flash->color.a;
    EXPECT_GT(flash, 0.8f) << "a flash at first";
    const Rect whole = On(*screen->transformAs<RectTransform>());
    const Rect first = On(*sign->Photo);
    EXPECT_NEAR(first.width, whole.width, 1) << "the picture starts as big as the screen";
    EXPECT_NEAR(first.height, whole.height, 1);

    // The icon's centre is taken once, as the fixed target the picture's distance is measured to
    // on every frame.
    const Vector2 album = On(*sign->Album).center();
    float height = first.height;
    float distance = Vector2::Distance(first.center(), album);
    Rect last = first;
    bool tickWithPhoto = false;
    RunToTheEnd([&] {
        if (Shows(sign->Flash)) {
            // The flash may hold its strength for a frame but must not brighten again.
            EXPECT_LE(sign->Flash->color.a, flash);
            flash = sign->Flash->color.a;
        }
        // This check stands before the early return, while the values below it need a visible
        // picture.
        tickWithPhoto |= Shows(sign->Tick) && Shows(sign->Photo);
        if (!Shows(sign->Photo))
            return;
        // After the loop this holds the last rectangle in which the picture was seen, which is the
        // one that must lie inside the icon.
        last = On(*sign->Photo);
        // Size and distance may only shrink from frame to frame; the 0.001 allows for rounding in
        // the float arithmetic.
        EXPECT_LE(last.height, height + 0.001f);
        EXPECT_LE(Vector2::Distance(last.center(), album), distance + 0.001f);
        height = last.height;
        distance = Vector2::Distance(last.center(), album);
    });
    EXPECT_FALSE(tickWithPhoto) << "the tick comes once the picture is in";
    EXPECT_TRUE(Inside(last, On(*sign->Album))) << "it ends inside the icon, at " << last.x << ", " << last.y << " size "
                                                << last.width << " x " << last.height;
}

TEST_F(SaveSignTest, NotSavedShakesTheIconSideToSideAndLeavesItWhereItWas)
{
    sign->ShowNotSaved();
    bool left = false, right = false;
    RunToTheEnd([&] {
        if (!Shows(sign->Album))
            return;
        const Vector2 at = sign->Album->anchoredPosition;
        EXPECT_EQ(at.y, albumRest.y);
        // The icon has to pass more than 5 units to each side of its rest, so a drift to one side
        // alone fails. Its height must not change at all.
        left |= at.x < albumRest.x - 5;
        right |= at.x > albumRest.x + 5;
    });
    EXPECT_TRUE(left && right) << "a shake of the head";
    EXPECT_EQ(sign->Album->anchoredPosition, albumRest);
}

TEST_F(SaveSignTest, ANewShowReplacesTheOneRunningAndHideOrClosingTheScreenEndsItAtOnce)
{
    sign->ShowSaved(Picture());
    // Forty-five frames are 0.75 s, far enough in for the tick to be up.
    for (int i = 0; i < 45; ++i)
        engine.RunFrame();
    ASSERT_TRUE(Shows(sign->Tick));
    sign->ShowNotSaved();
    EXPECT_EQ(sign->showing(), SaveSign::Showing::NotSaved);
    // No frame runs between the new show and these checks: the old parts must go within the call
    // itself.
    EXPECT_FALSE(Shows(sign->Tick));
    EXPECT_FALSE(Shows(sign->Photo));
    EXPECT_FALSE(Shows(sign->Flash));
    EXPECT_TRUE(Shows(sign->NotSavedMark));

    // Mid-shake: the icon's place stays the one it rests at.
    for (int i = 0; i < 30; ++i)
        engine.RunFrame();
    // The icon has to be off its rest here, or the next show would prove nothing. A show that took
    // the present position as the rest would leave the icon displaced after Hide().
    ASSERT_NE(sign->Album->anchoredPosition, albumRest);
    sign->ShowNotSaved();
    sign->Hide();
    EXPECT_EQ(sign->showing(), SaveSign::Showing::Nothing);
    EXPECT_FALSE(Shows(sign->Album));
    EXPECT_EQ(sign->Album->anchoredPosition, albumRest);

    sign->ShowSaved(Picture());
    engine.RunFrame();
    // Switching the screen off must end the showing, so that switching it on again does not resume
    // it. The group's alpha has to be back at 1, or the next showing would start faded.
    screen->SetActive(false);
    screen->SetActive(true);
    engine.RunFrame();
    EXPECT_EQ(sign->showing(), SaveSign::Showing::Nothing) << "not back half-played";
    EXPECT_FALSE(Shows(sign->Album));
    EXPECT_FALSE(Shows(sign->Flash));
    EXPECT_FLOAT_EQ(sign->Group->alpha, 1);
}

}
