#pragma once

#include "platform/core/Liveness.h"
#include "platform/core/Math.h"
#include "platform/graphics/Shader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Texture;

// A shader with named properties ("_MainTex", "_From", ...). Numbers,
// vectors and colours share one slot per name (a float is a vector's x, a
// colour is stored as the vector r, g, b, a); textures are held shared.
// A copy has its own properties that point at the same textures.
class Material {
public:
    // A null shader is logged and replaced by one with no passes.
    explicit Material(std::shared_ptr<const Shader> shader);
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;

    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const; // 0 when unset
    void SetVector(std::string_view name, Vector4 value);
    Vector4 GetVector(std::string_view name) const; // zero when unset
    void SetColor(std::string_view name, Color value);
    Color GetColor(std::string_view name) const; // transparent black when unset
    // A null texture clears the slot; the name still counts as a property.
    void SetTexture(std::string_view name, std::shared_ptr<Texture> texture);
    Texture* GetTexture(std::string_view name) const; // null when unset or cleared
    // True once any Set call has used the name.
    bool HasProperty(std::string_view name) const;
    // Every texture the properties hold, in the order they were first set;
    // their pixels can change without a Set call, so whoever caches what
    // the material draws checks their versions too.
    template <class Fn>
    void ForEachTexture(Fn&& fn) const
    {
        for (const Property& p : m_properties) {
            if (p.texture)
                fn(std::as_const(*p.texture));
        }
    }

    // Makes pass `pass` the one GL primitives are drawn with. False (logged
    // once) when the shader has no such pass; nothing is drawn until a valid
    // pass is set again. Lines read this material's properties as they are
    // when they are drawn, so it must stay alive while they are.
    bool SetPass(int pass);
    const Shader& shader() const { return *m_shader; }
    int PassCount() const { return static_cast<int>(m_shader->passes.size()); }

    // Changes with every Set call (unique across all materials), so a
    // shader can parse the properties once and reuse them while it stays.
    uint64_t Revision() const { return m_revision; }

    // Lets immediate drawing notice that a material it was given is gone.
    Liveness Life() const { return m_life.life; }

    std::string name;

private:
    // A handful of properties per material: a linear scan over a small
    // vector beats hashing the name for every lookup.
    struct Property {
        std::string name;
        Vector4 value {};
        std::shared_ptr<Texture> texture;
    };
    // Every material, copies too, gets its own flag, killed when it dies.
    struct OwnLife {
        Liveness life = Liveness::Make();
        OwnLife() = default;
        OwnLife(const OwnLife&) {}
        OwnLife& operator=(const OwnLife&) { return *this; }
        ~OwnLife() { life.Kill(); }
    };

    const Property* Find(std::string_view name) const;
    Property& FindOrAdd(std::string_view name);

    std::shared_ptr<const Shader> m_shader;
    std::vector<Property> m_properties;
    uint64_t m_revision = 0;
    OwnLife m_life;
};
