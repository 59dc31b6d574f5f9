#pragma once

struct SceneParts;
class FireworksManager;

// Authors the fireworks drawing screen under parts.canvas: "FireWorksPanel"
// (inactive until the transition shows it) with its back button, the
// screen quad with the night sky and the FireworksManager on it (Maincam =
// parts.camera), and the stroke, flying-firework and burst templates with
// their particle pictures. Sets parts.gameManager->FireWorksPanel when there
// is a controller. Build it before the fader, which must cover it. The glow
// camera belongs to the glow screen: set the returned manager's Glowcam.
FireworksManager& BuildFireworksScreen(SceneParts& parts);
