#pragma once

#include "platform/core/Math.h"

#include <cstdint>
#include <span>
#include <string_view>

class Material;
class Texture;

// A running 64-bit digest of what a drawing reads: two drawings that add the
// same values in the same order draw the same pixels. Cheap enough to take
// over every renderer and graphic each frame, which is how the frame
// composer tells a frame in which nothing visible changed.
//
// Numbers go in by their bits, so -0 and 0 (or two NaNs with different
// payloads) count as different: a needless redraw, never a missed one.
class RenderSignature {
public:
    void Add(uint64_t value)
    {
        // One multiply-rotate round per word (as in the murmur and xx
        // families): every input bit reaches the whole state.
        m_state = (m_state ^ (value * kMix1)) * kMix2;
        m_state ^= m_state >> 29;
    }
    void Add(int value) { Add(static_cast<uint64_t>(static_cast<int64_t>(value))); }
    void Add(bool value) { Add(uint64_t {value ? 1u : 2u}); }
    void Add(float value);
    void Add(double value);
    void Add(Vector2 v);
    void Add(Vector3 v);
    void Add(Vector4 v);
    void Add(Color c);
    void Add(Color32 c);
    void Add(const Rect& r);
    void Add(std::string_view text);
    // Raw bytes, for arrays of plain numbers (mesh vertices, line points).
    void AddBytes(std::span<const std::byte> bytes);
    template <class T>
    void AddArray(std::span<const T> values)
    {
        Add(static_cast<uint64_t>(values.size()));
        AddBytes(std::as_bytes(values));
    }
    // Which object is meant, not what it holds.
    void AddIdentity(const void* object) { Add(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object))); }
    // A texture as drawing sees it: which one, its pixels (by version), its
    // size and how it is sampled. Null counts as its own value.
    void AddTexture(const Texture* texture);
    // A material as a pass sees it: which one, its shader, its properties
    // (by revision) and the pixels of every texture it holds.
    void AddMaterial(const Material* material);

    uint64_t Value() const { return m_state; }

private:
    static constexpr uint64_t kMix1 = 0x9E3779B97F4A7C15ull;
    static constexpr uint64_t kMix2 = 0xBF58476D1CE4E5B9ull;
    uint64_t m_state = 0x243F6A8885A308D3ull;
};
