#pragma once

// The browser's sound output (Web Audio) stands in for the desktop's sound
// card behind platform/audio/SdlAudioOutput.h: the same Open and close, fed by
// the same mixer. Browsers start sound only after a gesture, so the audio
// context is resumed by the first touch, click or key.
namespace BrowserAudio {
// Once a frame, after the game's frame: mixes what the audio context will
// play next, keeping a short lead over what it is playing now. Nothing is
// mixed while it is suspended (before the first touch, in a hidden tab).
void Pump();
}
