#pragma once

// The subsystems below the shell (the canvas, the glow screen, the sound and
// the ads) never call up into it directly: each owns hooks for what it asks
// of the shell, and this fills them in. Every hook forwards to the controller
// and the catalogue while they exist and does nothing once they are gone, so
// it can be called again whenever a controller wakes.
void ConnectSubsystemHooks();
