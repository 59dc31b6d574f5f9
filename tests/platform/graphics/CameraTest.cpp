/*
 * Checks how an orthographic camera converts between screen pixels, world points and rays, and
 * which camera counts as the main one. The fixture fixes a screen of 800 by 600 and a camera at
 * (3, -2, -10) with a half height of 5, and the expected numbers follow from those. Single tests
 * then change the target texture, the near plane or the set of cameras.
 */
#include "platform/graphics/Camera.h"

#include "platform/core/Engine.h"
#include "platform/core/Screen.h"
#include "platform/graphics/RenderTexture.h"

#include <gtest/gtest.h>

namespace {

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The screen size is static state shared with other tests, so it is saved before being
        // replaced and put back in TearDown.
        m_screen = {Screen::width(), Screen::height(), Screen::dpi()};
        Screen::Set(800, 600, 160);
        camera.transform().localPosition = {3, -2, -10};
        camera.orthographicSize = 5;
    }
    void TearDown() override { Screen::Set(m_screen.width, m_screen.height, m_screen.dpi); }

    Engine engine;
    // Must stay declared after engine, whose CreateObject initialises it.
    Camera& camera = engine.CreateObject("Main Camera").AddComponent<Camera>();

private:
    struct {
        int width;
        int height;
        float dpi;
    } m_screen {};
};

TEST_F(CameraTest, ScreenMapsToTheViewAroundTheCameraKeepingTheAspect)
{
    // 10 units high, 800 / 600 * 10 wide, centred on (3, -2).
    ExpectNear(camera.ScreenToWorldPoint({400, 300, 10}), {3, -2, 0}, 1e-5f);
    ExpectNear(camera.ScreenToWorldPoint({0, 0, 1}), {3 - 20.0f / 3, -7, -9}, 1e-5f);
    ExpectNear(camera.ScreenToWorldPoint({800, 600, 0}), {3 + 20.0f / 3, 3, -10}, 1e-5f);
}

TEST_F(CameraTest, WorldToScreenUndoesScreenToWorld)
{
    const Vector3 points[] = {{0, 0, 0}, {800, 600, 5}, {123.5f, 456.25f, 0.3f}, {-40, 700, 20}};
    for (Vector3 p : points) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y << "," << p.z);
        ExpectNear(camera.WorldToScreenPoint(camera.ScreenToWorldPoint(p)), p, 1e-3f);
    }
}

TEST_F(CameraTest, ATargetTextureSetsThePixelSize)
{
    RenderTexture target(300, 500);
    camera.targetTexture = &target;
    EXPECT_EQ(camera.PixelWidth(), 300);
    EXPECT_EQ(camera.PixelHeight(), 500);
    // Half the width is now 5 * 300 / 500 = 3, so the right edge lies at x = 6.
    ExpectNear(camera.ScreenToWorldPoint({300, 500, 0}), {3 + 3, 3, -10}, 1e-5f);
}

TEST_F(CameraTest, RayStartsOnTheNearPlaneAndLooksAlongZ)
{
    camera.nearClipPlane = 0.5f;
    Ray ray = camera.ScreenPointToRay({400, 0, 0});
    // Screen y 0 is the bottom edge, -2 - 5 = -7, and the near plane lies at -10 + 0.5 = -9.5.
    ExpectNear(ray.origin, {3, -7, -9.5f}, 1e-5f);
    ExpectNear(ray.direction, {0, 0, 1}, 0);
}

TEST_F(CameraTest, MainIsTheFirstActiveEnabledCameraMarkedMain)
{
    // The fixture's own camera already exists, yet none is current.
    EXPECT_EQ(Camera::Current(), nullptr);
    // The hidden and disabled cameras come before the marked one, so taking the first marked
    // camera without checking its state would fail.
    auto& hidden = engine.CreateObject("Hidden").AddComponent<Camera>();
    hidden.isMainCamera = true;
    hidden.gameObject().SetActive(false);
    auto& disabled = engine.CreateObject("Disabled").AddComponent<Camera>();
    disabled.isMainCamera = true;
    disabled.SetEnabled(false);
    auto& marked = engine.CreateObject("Marked").AddComponent<Camera>();
    marked.isMainCamera = true;
    engine.Start();

    EXPECT_EQ(Camera::Current(), &marked);
}

}
