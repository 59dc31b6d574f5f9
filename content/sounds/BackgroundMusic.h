#pragma once

#include <memory>

class AudioClip;

// The looping background music: a gentle tune over soft chords, 24 s, with
// no seam where it wraps.
[[nodiscard]] std::shared_ptr<AudioClip> MakeBackgroundMusic();
