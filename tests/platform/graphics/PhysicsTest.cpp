#include "platform/graphics/Physics.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/MeshCollider.h"
#include "platform/graphics/MeshFilter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedWidth = Screen::width();
        m_savedHeight = Screen::height();
        Screen::Set(kWidth, kHeight, 160);
        Debug::SetEchoToStderr(false);
        camera.transform().localPosition = {1, 2, -10};
        camera.isMainCamera = true;
    }
    void TearDown() override
    {
        Screen::Set(m_savedWidth, m_savedHeight, 160);
        Debug::SetEchoToStderr(true);
    }

    // A quad whose corners are the screen's corners, `depth` in front of the
    // camera, uv 0..1 from the bottom-left.
    GameObject& ScreenQuad(const char* name, float depth)
    {
        auto mesh = std::make_shared<Mesh>();
        const Vector3 corners[] = {{0, 0, depth}, {kWidth, 0, depth}, {kWidth, kHeight, depth}, {0, kHeight, depth}};
        for (Vector3 c : corners)
            mesh->vertices.push_back(camera.ScreenToWorldPoint(c));
        mesh->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        mesh->triangles = {0, 1, 2, 0, 2, 3};
        GameObject& object = engine.CreateObject(name);
        object.AddComponent<MeshFilter>().mesh = mesh;
        object.AddComponent<MeshCollider>();
        return object;
    }
    bool Cast(Vector2 screen, RaycastHit& hit, float maxDistance = Physics::Infinity, int mask = Physics::AllLayers)
    {
        return Physics::Raycast(camera.ScreenPointToRay({screen.x, screen.y, 0}), hit, maxDistance, mask);
    }

    Engine engine;
    Camera& camera = engine.CreateObject("Camera").AddComponent<Camera>();

private:
    int m_savedWidth = 0;
    int m_savedHeight = 0;
};

TEST_F(PhysicsTest, RayThroughTheCentreHitsTheMiddleOfTheTexture)
{
    GameObject& quad = ScreenQuad("Quad", 10);
    engine.Start();

    RaycastHit hit;
    ASSERT_TRUE(Cast({kWidth / 2, kHeight / 2}, hit));
    EXPECT_NEAR(hit.textureCoord.x, 0.5f, 1e-5f);
    EXPECT_NEAR(hit.textureCoord.y, 0.5f, 1e-5f);
    EXPECT_NEAR(hit.distance, 10 - camera.nearClipPlane, 1e-4f);
    EXPECT_NEAR(hit.point.z, 0, 1e-4f);
    EXPECT_EQ(hit.gameObject, &quad);
    EXPECT_EQ(hit.collider, quad.GetComponent<MeshCollider>());
}

TEST_F(PhysicsTest, RaysAtTheCornersHitTheTextureCorners)
{
    ScreenQuad("Quad", 10);
    engine.Start();
    const struct {
        Vector2 screen;
        Vector2 uv;
    } cases[] = {
        {{0, 0}, {0, 0}},
        {{kWidth, 0}, {1, 0}},
        {{kWidth, kHeight}, {1, 1}},
        {{0, kHeight}, {0, 1}},
        {{kWidth * 0.25f, kHeight * 0.75f}, {0.25f, 0.75f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "screen " << c.screen.x << "," << c.screen.y);
        RaycastHit hit;
        ASSERT_TRUE(Cast(c.screen, hit));
        EXPECT_NEAR(hit.textureCoord.x, c.uv.x, 1e-5f);
        EXPECT_NEAR(hit.textureCoord.y, c.uv.y, 1e-5f);
    }
}

TEST_F(PhysicsTest, MissesLeaveTheHitAlone)
{
    GameObject& quad = ScreenQuad("Quad", 10);
    engine.Start();
    RaycastHit hit;
    hit.distance = -1;

    EXPECT_FALSE(Cast({-1, kHeight / 2}, hit)) << "beside the quad";
    EXPECT_FALSE(Cast({kWidth / 2, kHeight / 2}, hit, 5)) << "shorter than the distance to it";
    EXPECT_FALSE(Physics::Raycast({{1, 2, 5}, {0, 0, 1}}, hit)) << "starting behind it";
    EXPECT_FALSE(Physics::Raycast({{1, 2, -5}, {0, 0, 0}}, hit)) << "without a direction";
    quad.GetComponent<MeshCollider>()->SetEnabled(false);
    EXPECT_FALSE(Cast({kWidth / 2, kHeight / 2}, hit)) << "a disabled collider";
    quad.GetComponent<MeshCollider>()->SetEnabled(true);
    quad.SetActive(false);
    EXPECT_FALSE(Cast({kWidth / 2, kHeight / 2}, hit)) << "an inactive object";
    EXPECT_EQ(hit.distance, -1);
}

TEST_F(PhysicsTest, NearestHitAmongTheLayersInTheMask)
{
    GameObject& nearQuad = ScreenQuad("Near", 4);
    GameObject& farQuad = ScreenQuad("Far", 8);
    nearQuad.layer = 5;
    farQuad.layer = 9;
    engine.Start();
    const struct {
        const char* name;
        int mask;
        GameObject* expected;
    } cases[] = {
        {"all layers", Physics::AllLayers, &nearQuad},
        {"both layers", (1 << 5) | (1 << 9), &nearQuad},
        {"only the far layer", 1 << 9, &farQuad},
        {"all but the near layer", ~(1 << 5), &farQuad},
        {"neither layer", 1 << 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        bool found = Cast({100, 100}, hit, Physics::Infinity, c.mask);
        EXPECT_EQ(found, c.expected != nullptr);
        EXPECT_EQ(hit.gameObject, c.expected);
    }
}

TEST_F(PhysicsTest, ASharedMeshReplacesTheFiltersMeshAndFollowsTheTransform)
{
    GameObject& quad = ScreenQuad("Quad", 10);
    auto unit = std::make_shared<Mesh>();
    unit->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    unit->uv = {{0, 0}, {1, 0}, {0, 1}};
    unit->triangles = {0, 1, 2};
    quad.GetComponent<MeshCollider>()->sharedMesh = unit;
    quad.transform().localPosition = {10, 20, 3};
    quad.transform().localScale = {4, 2, 1};
    engine.Start();

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({{11, 20.5f, -1}, {0, 0, 2}}, hit));
    EXPECT_NEAR(hit.textureCoord.x, 0.25f, 1e-5f);
    EXPECT_NEAR(hit.textureCoord.y, 0.25f, 1e-5f);
    EXPECT_NEAR(hit.distance, 4, 1e-5f);
    EXPECT_FALSE(Cast({kWidth / 2, kHeight / 2}, hit));
}

}
