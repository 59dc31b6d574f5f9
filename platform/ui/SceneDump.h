#pragma once

#include "platform/core/Math.h"

#include <optional>
#include <string>

class GameObject;

// The scene as JSON, one entry per object in hierarchy order, for tests:
// path, name, active, rect (UI objects, window pixels from the top-left),
// components, and what components describe of themselves (interactable,
// isOn, alpha, text, color, bound operations).
std::string SceneDumpJson(int screenHeight);
[[nodiscard]] bool WriteSceneDump(const std::string& path, int screenHeight);

// The centre, in screen pixels (origin bottom-left), of the first active UI
// object called `name` that is on screen, or of the first active control
// bound to the operation `name` ("Painter.BucketButton").
std::optional<Vector2> FindTapTarget(const std::string& name, int screenWidth, int screenHeight);
