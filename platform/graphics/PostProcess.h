#pragma once

#include "platform/core/Math.h"

#include <vector>

class Texture;

// What a camera does to its target after it drew (Camera::postProcess): a
// bloom that makes bright pixels glow onto their surroundings.
//
// 1. Pixels whose brightest channel is above `threshold` keep the part of
//    their colour above it (eased in over `softKnee`); the rest is dark.
// 2. That light is averaged down to 1 / `downsample` of the target's size
//    and blurred there (three box blurs each way, close to a gaussian).
// 3. The blur is scaled up again (bilinear) and added onto the target,
//    times `intensity`.
// The target's alpha only ever rises, so glow shows on a transparent target
// too. Settings that are not numbers are logged once and replaced by their
// defaults. The gathering, the blur along the rows and the adding back work
// in bands of rows on the shared worker pool once the target is large
// enough to pay; every value is worked out by the same steps however it is
// banded, so the picture never depends on the banding.
class PostProcess {
public:
    // Brightness 0..1 of the brightest channel where the glow starts, so
    // saturated colours (pure red, pure blue) glow as much as white does.
    float threshold = 0.5f;
    // 0..1: the glow fades in from threshold * (1 - softKnee) instead of
    // starting hard at the threshold. Below that nothing glows.
    float softKnee = 0.5f;
    // How much of the blurred light is added back; 0 switches the bloom off.
    float intensity = 1;
    // How far the glow reaches, in target pixels: the spread (standard
    // deviation) of the blur; it fades out about three times that far.
    float radius = 12;
    // The blur runs at 1 / downsample of the target's size (1 to 16); at 4
    // a 540 x 960 frame takes about two milliseconds on one core.
    int downsample = 4;

    void Apply(Texture& target);

private:
    struct Settings {
        float threshold;
        float knee;
        float intensity;
        float radius;
        int downsample;
    };
    // Light of one small pixel: red, green, blue, and that of the brightest
    // channel, which becomes the alpha the light adds. Four lanes, so the
    // compiler can keep each in one vector register.
    struct Light {
        float r, g, b, most;
        Light operator+(const Light& o) const { return {r + o.r, g + o.g, b + o.b, most + o.most}; }
        Light operator-(const Light& o) const { return {r - o.r, g - o.g, b - o.b, most - o.most}; }
        Light operator*(float f) const { return {r * f, g * f, b * f, most * f}; }
    };
    Settings Checked() const;
    void Gather(const Texture& target, const Settings& s);
    // One target row into the small row `light`; `keep` (256 factors) and
    // `darkest` as Gather makes them.
    void GatherRow(const Color32* row, int width, Light* light, int ds, const float* keep, int darkest) const;
    void Blur(const Settings& s);
    void AddBack(Texture& target, const Settings& s);
    // One target row; `rowLight` holds the small row's light between.
    // `litBefore` (one more than a small row) is scratch.
    void AddBackRow(Color32* out, int y, int width, float ds, float scale, Light* rowLight, int* litBefore) const;

    int m_width = 0; // of the small buffers
    int m_height = 0;
    std::vector<Light> m_light;
    std::vector<Light> m_scratch;
    std::vector<Light> m_row; // a running sum for every small column
    struct Tap {
        int left; // the small columns a target column blends
        int right;
        float t;
    };
    std::vector<Tap> m_taps;
    struct Group {
        int left; // the first and last small columns four target columns blend
        int right;
    };
    std::vector<Group> m_groups;
};
