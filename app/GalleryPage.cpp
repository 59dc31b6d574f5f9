/*
 * Works out the gallery's rows, tile size and grid height from one page description, and applies
 * them to a grid.
 */
#include "app/GalleryPage.h"

#include "platform/ui/GridLayoutGroup.h"

#include <algorithm>

int GalleryPage::Rows(int tiles) const
{
    const int perRow = std::max(1, columns);
    // Rounds up: 5 tiles in 2 columns make (5 + 1) / 2 = 3 rows.
    return (std::max(0, tiles) + perRow - 1) / perRow;
}

float GalleryPage::Cell() const
{
    const int rows = std::max(1, Rows(tilesPerPage));
    // With the defaults, 4 rows in 900 units give (900 - 5 * 20) / 4 = 200.
    const float fits = (ViewportHeight() - static_cast<float>(rows + 1) * spacing.y) / static_cast<float>(rows);
    return std::max(1.0f, std::min(maxCell, fits));
}

float GalleryPage::GridHeight(int tiles) const
{
    const auto rows = static_cast<float>(Rows(tiles));
    return rows * Cell() + (rows + 1) * spacing.y;
}

void GalleryPage::Arrange(GridLayoutGroup& grid) const
{
    grid.cellSize = {Cell(), Cell()};
    grid.spacing = spacing;
    grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid.constraintCount = std::max(1, columns);
    grid.childAlignment = GridLayoutGroup::Alignment::UpperCenter;
}
