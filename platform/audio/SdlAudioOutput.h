#pragma once

#include <cstdint>
#include <memory>
#include <string>

class AudioMixer;

// The sound card through SDL: stereo float at the mixer's rate, filled by
// the mixer on SDL's audio thread. This header keeps SDL out of everything
// else.
class SdlAudioOutput {
public:
    // Null when no device can be used (no sound card, SDL's dummy driver);
    // `reason` says why, for the caller's one log line.
    [[nodiscard]] static std::unique_ptr<SdlAudioOutput> Open(AudioMixer& mixer, std::string& reason);
    // Stops the callback before the mixer can go away.
    ~SdlAudioOutput();
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

private:
    SdlAudioOutput() = default;
    uint32_t m_device = 0;
};
