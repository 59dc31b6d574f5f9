/*
 * Keeps a material's properties in a small list searched by name, and hands one of its shader's
 * passes to GL for drawing. Setters go through FindOrAdd, which takes a new revision number, while
 * getters go through Find, which changes nothing. The shader pointer is non-null once the
 * constructor has run, so SetPass uses it without a test.
 */
#include "platform/graphics/Material.h"

#include "platform/core/Log.h"
#include "platform/graphics/GL.h"

#include <atomic>

namespace {
std::shared_ptr<const Shader> NoPasses()
{
    static const auto empty = std::make_shared<const Shader>(Shader {"<none>", {}});
    return empty;
}

std::atomic<bool> g_reportedMissingPass { false };

template <class Properties>
auto* FindIn(Properties& properties, std::string_view name)
{
    for (auto& p : properties) {
        if (p.name == name)
            return &p;
    }
    // The cast gives both returns one type, const or not, as auto* deduction needs.
    return static_cast<decltype(&properties[0])>(nullptr);
}
}

namespace {
// Revisions are unique across materials, so a shader's cache of parsed
// properties keyed by revision can never mistake a new material for an old one.
std::atomic<uint64_t> g_nextRevision {1};
}

Material::Material(std::shared_ptr<const Shader> shader)
    : m_shader(std::move(shader))
    , m_revision(g_nextRevision++)
{
    if (!m_shader) {
        Debug::Log("Material: created without a shader; it draws nothing");
        m_shader = NoPasses();
    }
}

const Material::Property* Material::Find(std::string_view propertyName) const { return FindIn(m_properties, propertyName); }

Material::Property& Material::FindOrAdd(std::string_view propertyName)
{
    // Taken before the lookup, so setting an equal value also counts as a change.
    m_revision = g_nextRevision++;
    if (Property* p = FindIn(m_properties, propertyName))
        return *p;
    // Adding may move the list's storage, so a reference returned earlier must not be kept across
    // calls.
    return m_properties.emplace_back(Property {std::string(propertyName), {}, nullptr});
}

// Overwrites all four components: after the colour (1, 0.5, 0, 1), setting 0.25 leaves (0.25, 0,
// 0, 0). A texture under the same name stays.
void Material::SetFloat(std::string_view propertyName, float value) { FindOrAdd(propertyName).value = {value, 0, 0, 0}; }

float Material::GetFloat(std::string_view propertyName) const
{
    const Property* p = Find(propertyName);
    return p ? p->value.x : 0.0f;
}

void Material::SetVector(std::string_view propertyName, Vector4 value) { FindOrAdd(propertyName).value = value; }

Vector4 Material::GetVector(std::string_view propertyName) const
{
    const Property* p = Find(propertyName);
    return p ? p->value : Vector4 {};
}

void Material::SetColor(std::string_view propertyName, Color value)
{
    FindOrAdd(propertyName).value = {value.r, value.g, value.b, value.a};
}

Color Material::GetColor(std::string_view propertyName) const
{
    Vector4 v = GetVector(propertyName);
    return {v.x, v.y, v.z, v.w};
}

void Material::SetTexture(std::string_view propertyName, std::shared_ptr<Texture> texture)
{
    FindOrAdd(propertyName).texture = std::move(texture);
}

Texture* Material::GetTexture(std::string_view propertyName) const
{
    const Property* p = Find(propertyName);
    return p ? p->texture.get() : nullptr;
}

bool Material::HasProperty(std::string_view propertyName) const { return Find(propertyName) != nullptr; }

bool Material::SetPass(int pass)
{
    // The range tests come first because a negative pass cast to size_t would index far outside
    // the list. An entry within range can still be empty.
    if (pass < 0 || pass >= PassCount() || !m_shader->passes[static_cast<size_t>(pass)]) {
        // The flag is shared by all materials, so one failure silences the message for the rest.
        if (!g_reportedMissingPass.exchange(true))
            Debug::Log("Material '" + name + "': shader '" + m_shader->name + "' has no pass " + std::to_string(pass)
                + "; lines are not drawn until a valid pass is set");
        // Without this, a pass set earlier would stay active.
        GL::ClearActivePass();
        return false;
    }
    GL::SetActivePass(*this, m_shader->passes[static_cast<size_t>(pass)]);
    return true;
}
