#pragma once

class GlowManager;
struct SceneParts;

// Builds the glow drawing screen: the GlowPanel under the main canvas
// (inactive at launch, set as GameManager::GlowPanel) with the night-sky
// screen quad that carries the GlowManager, the colour list, the back,
// undo, clear and save buttons, and the save sign over them all (set as
// GlowManager::SavedSign); the glow camera "Glowcam", which alone
// draws the two stroke layers, with its bloom switched off until the screen
// opens; and the line and colour-button templates. Call after the colouring
// screen and before the fader, so the fader covers it.
GlowManager& BuildGlowScreen(SceneParts& parts);
