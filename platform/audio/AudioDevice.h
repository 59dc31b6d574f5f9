#pragma once

#include "platform/audio/AudioMixer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SdlAudioOutput;
class AudioSource;

enum class AudioBackend {
    // The sound card through SDL; silent, after one log line, where there is
    // none (no device, SDL_AUDIODRIVER=dummy, headless runs).
    Speakers,
    // No output at all, and no log line: playback follows the frame time.
    Silent,
};

// What a test sees of one sound that is playing.
struct PlayingSource {
    const AudioSource* source = nullptr;
    std::string objectName;
    std::string clipName;
    float volume = 1;
    bool loop = false;
    float time = 0;
};

// The game's sound output. Once a frame, on the main thread, `Update` moves
// every playing source on by what the output consumed since the last frame
// (the real count of frames the sound card took, or the frame time when
// silent), stops the ones that reached the end of a clip that does not loop,
// and hands the rest to the mixer on the audio callback. Stereo float at
// 44.1 kHz; clips of other rates are resampled.
class AudioDevice {
public:
    static constexpr int kFrequency = 44100;

    [[nodiscard]] static std::unique_ptr<AudioDevice> Open(AudioBackend backend = AudioBackend::Speakers);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Once a frame, after the engine's frame; `deltaTime` is that frame's step
    // (used only by the silent back end).
    void Update(float deltaTime);

    // Every source that is playing on an active object, in creation order.
    // Works with or without a device; a test double for scene checks.
    static std::vector<PlayingSource> PlayingSources();

private:
    AudioDevice();
    // A sound that stopped in mid-play (cut by another, its object
    // destroyed) is handed to the mixer a while longer, fading out, so it
    // ends without a click.
    struct Published;
    void FadeOutStopped(const std::vector<Published>& now, const std::vector<const AudioSource*>& endedAtTheirEnd, uint64_t consumed);

    std::unique_ptr<AudioMixer> m_mixer;
    std::unique_ptr<SdlAudioOutput> m_output; // null when silent
    uint64_t m_framesSeen = 0;
    double m_silentCarry = 0; // fraction of a frame the silent clock owes
    // The voices handed to the mixer last frame, by source (compared, never
    // followed: the source may be gone).
    struct Published {
        const AudioSource* source = nullptr;
        MixVoice voice;
    };
    std::vector<Published> m_published;
    std::vector<MixVoice> m_fading;
};
