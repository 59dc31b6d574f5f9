#pragma once

#include "platform/core/Math.h"

class Engine;
class GameObject;
class SaveSign;

// Where a screen puts the save sign's gallery icon, canvas units.
struct SaveSignPlace {
    Vector2 anchor {0.5f, 0.5f}; // a point of the screen, in fractions of it
    Vector2 position {};         // of the icon's centre from the anchor
    float size = 150;            // of the icon, square
};

// The sign that a picture was saved (glow/SaveSign.h), made the last child
// of `screen`, which it covers, so that it shows over the screen's
// interface. It takes no pointer hits and rests hidden until shown.
SaveSign& BuildSaveSign(Engine& engine, GameObject& screen, const SaveSignPlace& place);
