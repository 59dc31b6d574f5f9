#pragma once

#include "platform/run/Options.h"

#include <functional>

class Engine;

// Runs the game in the page, as RunGame does on the desktop: the data folder
// (kept in IndexedDB), the preference store and the browser's services, the
// canvas fitted to the window, the fingers and the mouse, sound, and one
// frame each time the browser draws (requestAnimationFrame). Returns at once;
// the page drives the frames from then on.
void RunGameInBrowser(const Options& options, std::function<void(Engine&)> buildScene);
