#pragma once

#include "platform/run/Options.h"

#include <functional>

class Engine;

// Runs the game as the options say: the data folder, the debug log, the
// preference store and the services, the window or the headless
// framebuffer, scripted input, screenshots and scene dumps. `buildScene`
// authors every object of the scene into the engine before the first frame.
// Returns the process exit status: 0 on success, 1 when a script step fails
// or the window cannot open, 2 for a malformed script.
int RunGame(const Options& options, const std::function<void(Engine&)>& buildScene);
