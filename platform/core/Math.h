/*
 * Provides plain value types for positions, rectangles and colours, with the small arithmetic they
 * need. Operators return new values and leave their operands alone. Color and Color32 convert into
 * each other implicitly, through a clamp and truncation in one direction and a division by 255 in
 * the other. Mathf adds scalar helpers, including roundings that stay within given integer bounds.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// Small value types shared by the whole game. Colours are floats 0..1 (Color)
// or bytes 0..255 (Color32); vectors are 32-bit floats like the rest of the
// engine, so results match what the game logic computes.

struct Vector2 {
    float x = 0;
    float y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    // Exact comparison of the components with no tolerance, so results of different calculations
    // may differ by a rounding error.
    constexpr bool operator==(const Vector2&) const = default;
    float Magnitude() const { return std::sqrt(x * x + y * y); }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).Magnitude(); }
};

struct Vector3 {
    float x = 0;
    float y = 0;
    float z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // Implicit on purpose of use: a Vector2 can be passed where a Vector3 is expected and lands on
    // z = 0.
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr bool operator==(const Vector3&) const = default;
    constexpr Vector2 XY() const { return {x, y}; }
    float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    // Avoids the square root; compare it with a squared distance.
    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    Vector3 Normalized() const
    {
        float m = Magnitude();
        // A vector of length 1e-5 or less gives zero instead of a division by a tiny or zero
        // length, so the result is not certain to have length 1.
        return m > 1e-5f ? *this / m : Vector3{};
    }
    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
    static constexpr Vector3 One() { return {1, 1, 1}; }
    // Multiplies axis by axis, unlike Dot, which sums the products.
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
};

struct Vector4 {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;
    constexpr bool operator==(const Vector4&) const = default;
};

struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // The low edges are inside and the high edges outside: with x = 0 and width = 10, 0 is
    // contained and 10 is not. Rectangles that share an edge therefore do not both claim a point
    // on it, and a zero or negative size contains nothing.
    constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    constexpr bool operator==(const Rect&) const = default;
};

// Declared early because Color has a constructor that takes a Color32, while Color32 needs the
// complete Color.
struct Color32;

struct Color {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;

    // Leaves alpha at 0, so a default colour is transparent, while the constructor with three
    // components gives alpha 1.
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr Color(Color32 c);
    constexpr bool operator==(const Color&) const = default;
    constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    // t is not clamped, so values outside 0..1 go beyond a or b; components that leave 0..1 are
    // cut off when converted to Color32.
    static constexpr Color Lerp(Color a, Color b, float t)
    {
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }
};

// Trivial on purpose: pixel arrays of it are copied with memcpy and cleared
// with memset. Value-initialise (Color32 {}) for zero.
struct Color32 {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;

    // Leaves the bytes uninitialised in a plain local declaration; this is what keeps the type
    // trivial.
    Color32() = default;
    constexpr Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
    // Clamp to 0..1, scale by 255 and truncate, as the game's colour rules require.
    constexpr Color32(Color c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}
    constexpr bool operator==(const Color32&) const = default;

    static constexpr uint8_t ToByte(float v)
    {
        // Clamping comes first because converting an out-of-range float to a byte is undefined.
        // Truncation turns 0.5 into 127 (from 127.5), and only 1 or more reaches 255.
        float clamped = v < 0 ? 0 : (v > 1 ? 1 : v);
        return static_cast<uint8_t>(clamped * 255.0f);
    }
};

// Defined here because it reads the members of Color32, which is incomplete inside Color.
constexpr Color::Color(Color32 c)
    : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f)
{
}

namespace Mathf {
constexpr float PI = 3.14159265358979f;
constexpr float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
constexpr float Lerp(float a, float b, float t) { return a + (b - a) * t; }
constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// The rounded value must fit in an int; CeilClamped and FloorClamped take values that may not. For
// -1.5 this gives -1 and FloorToInt gives -2.
inline int CeilToInt(float v) { return static_cast<int>(std::ceil(v)); }
inline int FloorToInt(float v) { return static_cast<int>(std::floor(v)); }
// ceil(v) and floor(v) limited to lo..hi, safe for values far outside the
// int range; NaN gives lo.
inline int CeilClamped(float v, int lo, int hi)
{
    float c = std::ceil(v);
    // Written as a negated comparison so that NaN, which fails every comparison, also returns lo.
    if (!(c > static_cast<float>(lo)))
        return lo;
    // Compared as floats before the cast. With hi at the largest int, the float bound rounds up to
    // 2147483648, and >= still catches that value, which an int cannot hold.
    if (c >= static_cast<float>(hi))
        return hi;
    return static_cast<int>(c);
}
inline int FloorClamped(float v, int lo, int hi)
{
    float f = std::floor(v);
    // The negation sends NaN to lo, as in CeilClamped.
    if (!(f > static_cast<float>(lo)))
        return lo;
    if (f >= static_cast<float>(hi))
        return hi;
    return static_cast<int>(f);
}
}
