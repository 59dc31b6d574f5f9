/*
 * Turns each kind of value into 64-bit words for the inline Add(uint64_t), which mixes them into
 * one running state. Each round starts from what the last one left, so the digest depends on order
 * as well as content. Composite values recurse into their parts; textures and materials go in as
 * address, version and settings, not pixels.
 */
#include "platform/graphics/RenderSignature.h"

#include "platform/graphics/Material.h"
#include "platform/graphics/Texture.h"

#include <cstring>

void RenderSignature::Add(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Add(uint64_t {bits});
}

void RenderSignature::Add(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Add(bits);
}

void RenderSignature::Add(Vector2 v)
{
    Add(v.x);
    Add(v.y);
}

void RenderSignature::Add(Vector3 v)
{
    Add(v.x);
    Add(v.y);
    Add(v.z);
}

void RenderSignature::Add(Vector4 v)
{
    Add(v.x);
    Add(v.y);
    Add(v.z);
    Add(v.w);
}

void RenderSignature::Add(Color c)
{
    Add(c.r);
    Add(c.g);
    Add(c.b);
    Add(c.a);
}

void RenderSignature::Add(Color32 c)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &c, sizeof bits);
    Add(uint64_t {bits});
}

void RenderSignature::Add(const Rect& r)
{
    Add(r.x);
    Add(r.y);
    Add(r.width);
    Add(r.height);
}

void RenderSignature::Add(std::string_view text)
{
    // Without the length, one 16-byte text and two 8-byte texts would feed the same words.
    Add(static_cast<uint64_t>(text.size()));
    AddBytes(std::as_bytes(std::span<const char>(text.data(), text.size())));
}

void RenderSignature::AddBytes(std::span<const std::byte> bytes)
{
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes.data() + i, 8);
        Add(word);
    }
    if (i < bytes.size()) {
        uint64_t word = 0;
        std::memcpy(&word, bytes.data() + i, bytes.size() - i);
        // The 1 to 7 bytes left never reach the word's last byte in memory. On a little-endian
        // machine that is the top byte, so the count goes there: "abc" becomes 0x0300000000636261.
        Add(word ^ (uint64_t {bytes.size() - i} << 56));
    }
}

void RenderSignature::AddTexture(const Texture* texture)
{
    AddIdentity(texture);
    if (!texture)
        return;
    Add(texture->Version());
    Add(texture->Width());
    Add(texture->Height());
    // Assigning these public fields leaves the version alone.
    Add(static_cast<int>(texture->filterMode));
    Add(static_cast<int>(texture->wrapMode));
}

void RenderSignature::AddMaterial(const Material* material)
{
    AddIdentity(material);
    if (!material)
        return;
    AddIdentity(&material->shader());
    Add(material->Revision());
    // Texture::Apply moves only the texture's own version, so the material's revision cannot stand
    // in for it.
    material->ForEachTexture([this](const Texture& texture) { AddTexture(&texture); });
}
