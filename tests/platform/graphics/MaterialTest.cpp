/*
 * Checks that a material stores named values, textures and a shader whose passes can be selected.
 * The fixture builds a fresh two-pass shader, material and 2 x 2 texture for each test, so nothing
 * set in one test reaches the next. Tests write through the setters, then read back through the
 * getters and HasProperty, which tells a name that was never set from one that holds zero or null.
 */
#include "platform/graphics/Material.h"

#include "platform/core/Log.h"
#include "platform/graphics/Texture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

void NoOpPass(const SpanInput&, Color32*) {}

class MaterialTest : public ::testing::Test {
protected:
    void SetUp() override { Debug::SetEchoToStderr(false); }
    // The echo switch is static, not part of the fixture, so it is turned back on for whatever
    // test runs next.
    void TearDown() override { Debug::SetEchoToStderr(true); }

    std::shared_ptr<Shader> shader = std::make_shared<Shader>(Shader {"two passes", {&NoOpPass, &NoOpPass}});
    Material material {shader};
    std::shared_ptr<Texture> texture = std::make_shared<Texture>(2, 2);
};

TEST_F(MaterialTest, UnsetPropertiesReadAsZero)
{
    EXPECT_FALSE(material.HasProperty("_Size"));
    EXPECT_EQ(material.GetFloat("_Size"), 0.0f);
    EXPECT_EQ(material.GetVector("_From"), Vector4 {});
    EXPECT_EQ(material.GetColor("_Color"), Color::Clear());
    EXPECT_EQ(material.GetTexture("_MainTex"), nullptr);
}

TEST_F(MaterialTest, PropertiesKeepTheLastValueSetUnderEachName)
{
    material.SetFloat("_Size", 3);
    material.SetVector("_From", {1, 2, 3, 4});
    material.SetColor("_Color", {0.1f, 0.2f, 0.3f, 0.4f});
    material.SetTexture("_MainTex", texture);
    material.SetFloat("_Size", 5);
    material.SetVector("_To", {5, 6, 7, 8});

    EXPECT_EQ(material.GetFloat("_Size"), 5.0f);
    EXPECT_EQ(material.GetVector("_From"), (Vector4 {1, 2, 3, 4}));
    EXPECT_EQ(material.GetVector("_To"), (Vector4 {5, 6, 7, 8}));
    EXPECT_EQ(material.GetColor("_Color"), Color(0.1f, 0.2f, 0.3f, 0.4f));
    // A colour is a vector under the same name.
    EXPECT_EQ(material.GetVector("_Color"), (Vector4 {0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(material.GetTexture("_MainTex"), texture.get());
    // Names one character longer and one shorter than the stored "_Size" must both miss, so a
    // lookup has to compare whole names.
    EXPECT_FALSE(material.HasProperty("_Size2"));
    EXPECT_FALSE(material.HasProperty("_Siz"));
}

TEST_F(MaterialTest, ClearingATextureKeepsTheNameButDropsTheTexture)
{
    material.SetTexture("_MainTex", texture);
    material.SetTexture("_MainTex", nullptr);
    EXPECT_EQ(material.GetTexture("_MainTex"), nullptr);
    EXPECT_TRUE(material.HasProperty("_MainTex"));
    // The remaining owner is the fixture's own pointer, so the material has released its share.
    EXPECT_EQ(texture.use_count(), 1);
}

TEST_F(MaterialTest, CopiesShareTexturesButNotValues)
{
    material.SetFloat("_Size", 2);
    material.SetTexture("_MainTex", texture);

    Material copy = material;
    copy.SetFloat("_Size", 9);
    copy.SetColor("_Color", Color::White());

    EXPECT_EQ(material.GetFloat("_Size"), 2.0f);
    EXPECT_FALSE(material.HasProperty("_Color"));
    EXPECT_EQ(copy.GetTexture("_MainTex"), texture.get());
}

TEST_F(MaterialTest, SetPassAcceptsOnlyPassesTheShaderHas)
{
    EXPECT_TRUE(material.SetPass(1));
    // With two passes the valid indices are 0 and 1, so 2 is the first one past the end.
    EXPECT_FALSE(material.SetPass(2));
    EXPECT_FALSE(material.SetPass(-1));

    Material withoutShader(nullptr);
    // A material built from null still returns a shader that can be read, one with an empty pass
    // list.
    EXPECT_EQ(withoutShader.shader().passes.size(), 0u);
    EXPECT_FALSE(withoutShader.SetPass(0));
}

}
