#pragma once

#include "platform/core/Math.h"

class GridLayoutGroup;

// One page of the gallery: the one description its grid, its viewport, the
// number of tiles a page takes and CalculateLayoutInputVertical all derive
// from. Sizes are canvas units (the canvas is 1200 units high whatever the
// window's shape). The tiles are square and as large as maxCell allows while
// the rows of a full page, with a row spacing above, between and below them,
// fit the viewport; so a page of more tiles shrinks them instead of cutting
// rows off.
struct GalleryPage {
    int tilesPerPage = 8;
    int columns = 2;
    float canvasHeight = 1200;
    // The title row above the viewport, and the row of page marks and arrows
    // below it.
    float titleRow = 130;
    float marksRow = 170;
    float maxCell = 200;
    // Between columns (x) and between rows (y).
    Vector2 spacing {48, 20};

    float ViewportHeight() const { return canvasHeight - titleRow - marksRow; }
    // Rows of `tiles` tiles: the last one may be part full.
    int Rows(int tiles) const;
    // The side of a tile.
    float Cell() const;
    // The height of the rows of `tiles` tiles with a row spacing above,
    // between and below them.
    float GridHeight(int tiles) const;
    // Sets a page's grid to these columns, cells and spacing, its tiles
    // starting at the top of the viewport, a short last page too.
    void Arrange(GridLayoutGroup& grid) const;
};

// The game's gallery page.
inline const GalleryPage kGalleryPage;
