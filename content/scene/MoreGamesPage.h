#pragma once

#include "platform/core/Math.h"

class GameObject;
class MoreGameManager;
struct SceneParts;

// Where the page lays itself out in the menu panel's box, in box units from
// the box's centre (y up): inside the box art's stitched border, and below
// the title row.
struct MoreGamesArea {
    Rect inside;
    float top = 0;
};

// The more-games page inside the menu panel's box: a paged scroll view that
// shows one cross-promoted game per page (a card with its icon, name and
// download button), and the page marks between two arrows below it. The
// pages are made from the catalogue the first time the panel opens.
MoreGameManager& BuildMoreGamesPage(SceneParts& parts, GameObject& box, const MoreGamesArea& area);
