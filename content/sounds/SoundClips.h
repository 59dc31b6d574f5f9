#pragma once

class SoundManager;

// Synthesises every clip of the game at start-up and fills the sound
// manager's records and its music. Deterministic: every run sounds the same.
void AssignSoundClips(SoundManager& manager);
