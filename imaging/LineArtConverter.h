#pragma once

#include "imaging/ConversionProgress.h"

#include <cstdint>
#include <memory>
#include <string>

class Texture;
class WorkerPool;

// How a family's page becomes a colouring page. Sizes given as a share are
// of the result's longest side, so a page looks the same at any resolution.
struct LineArtStyle {
    // Pages with a longer side above this many pixels are shrunk to it before
    // anything else: the canvas is 350 to 1000 pixels wide, so more would
    // cost time and memory and show nothing.
    int workingSide = 1536;
    // Pages smaller than this are enlarged to it, so that lines and gaps come
    // out smooth when the canvas fits the page.
    int smallestSide = 768;
    // Lines as wide as the built-in art's: a share of the longest side, and
    // at least minLineWeight pixels, so that they stay walls when the canvas
    // shrinks the page to a phone's drawing area.
    float lineWeight = 0.012f;
    int minLineWeight = 3;
    // Gaps in outlines up to this many pixels of the page are closed.
    int closeGaps = 4;
    // Dark specks smaller than a square of this side are removed (dust on a
    // scan, dots of noise).
    float speckSide = 0.004f;
    // In photos, scraps of edge with fewer pixels than this share of the
    // longest side are dropped before the gaps are closed.
    float edgeScrap = 0.02f;
    // Regions smaller than a square of this side are filled in: too small to
    // colour, and a trap for the bucket.
    float pocketSide = 0.012f;
    // In photos, the smoothing that decides how fine an outline still counts.
    float photoSmoothing = 0.0013f;
    // A drawing or scan is mostly paper with few middle tones: at least this
    // share of the page within 15 % of its local paper brightness...
    float drawingPaperShare = 0.55f;
    // ... and at most this share between paper and ink.
    float drawingMiddleShare = 0.15f;
    // A line around the page, so that a region meeting the page's edge is
    // closed there too and the bucket does not run into the white around the
    // page on a canvas of another shape.
    bool frame = true;
};

enum class PageKind { Drawing, Photo };

struct ConvertedPage {
    // Black (0, 0, 0, 255) lines on white (255, 255, 255, 255), the page's
    // aspect, row 0 at the bottom; null when the work was cancelled.
    std::unique_ptr<Texture> picture;
    PageKind kind = PageKind::Drawing;
};

// Turns a page (a drawing, a scan or a photo) into line art the bucket can
// colour: every region it shows is closed, so a 4-connected flood whose walls
// are the pixels with red, green and blue all below 200 stays inside it.
//
//   1. Grey at working size: alpha over white, luminance, shrunk by box
//      average (or enlarged bilinearly) to the working size.
//   2. Paper: the local paper brightness (a wide maximum, smoothed), so that
//      a phone photo of a page with a shadow across it reads as evenly lit.
//   3. Kind: mostly paper with few middle tones is a drawing, else a photo.
//   4. Lines: a drawing is thresholded against its paper (Otsu's threshold
//      on the paper-relative brightness, plus anything near black); a photo
//      has its edges found (EdgeFinder) and small scraps of edge dropped.
//   5. Clean-up: dark specks removed, gaps closed.
//   6. Weight: the lines are thinned to their skeleton and drawn again with a
//      round pen of the line weight; a drawing keeps its own lines where
//      they are heavier.
//   7. Frame, then pockets too small to colour filled in.
//
// Runs on any thread; the frame loop polls `progress` (a ConversionProgress,
// or a part of one) and may cancel through it. `pool` (may be null) spreads
// the heavier steps over its threads.
class LineArtConverter {
public:
    [[nodiscard]] static ConvertedPage Convert(const Texture& page, const LineArtStyle& style = {},
        ProgressSpan progress = {}, WorkerPool* pool = nullptr);
    // The same at the working size of a page of declaredWidth x
    // declaredHeight pixels, for a page its decoder shrank while reading it:
    // the shrunk sides are rounded, and the line art must still have the
    // size WorkingSize promises for the page as its file declares it.
    [[nodiscard]] static ConvertedPage ConvertAs(const Texture& page, int declaredWidth, int declaredHeight,
        const LineArtStyle& style = {}, ProgressSpan progress = {}, WorkerPool* pool = nullptr);

    // Names the style's settings in a few hex digits, so that line art made
    // with other settings or an older converter is never mistaken for the
    // current one.
    [[nodiscard]] static std::string StyleKey(const LineArtStyle& style);

    // The size Convert gives a page of width x height pixels.
    static void WorkingSize(int width, int height, const LineArtStyle& style, int* workingWidth, int* workingHeight);
};
