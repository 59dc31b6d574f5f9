/*
 * Takes a render target through release, re-creation and a negative size, and checks that
 * destroying the active target leaves the static pointer null.
 */
#include "platform/graphics/RenderTexture.h"

#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(RenderTextureTest, ReleaseAndRecreateChangeSizeAndClear)
{
    RenderTexture target(4, 3);
    // A non-zero pixel, so that the all-zero check after Recreate has something to catch.
    target.SetPixel(1, 1, {9, 9, 9, 9});

    target.Release();
    EXPECT_FALSE(target.IsCreated());
    EXPECT_EQ(target.Width(), 0);
    EXPECT_TRUE(target.Pixels().empty());

    target.Recreate(6, 2);
    EXPECT_TRUE(target.IsCreated());
    EXPECT_EQ(target.Width(), 6);
    EXPECT_EQ(target.Height(), 2);
    for (const auto& pixel : target.Pixels())
        ASSERT_EQ(pixel, Color32(0, 0, 0, 0));
}

TEST(RenderTextureTest, NegativeSizeBecomesEmptyAndDestroyedActiveTargetIsCleared)
{
    // The echo setting is static, so it goes back on below for later tests.
    Debug::SetEchoToStderr(false);
    RenderTexture broken(-3, 5);
    EXPECT_EQ(broken.Width(), 0);
    EXPECT_TRUE(broken.Pixels().empty());
    Debug::SetEchoToStderr(true);

    auto target = std::make_unique<RenderTexture>(2, 2);
    RenderTexture::active = target.get();
    target.reset();
    EXPECT_EQ(RenderTexture::active, nullptr);
}

}
