#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

// One sound as the mixer plays it: the clip's samples (kept alive by the
// shared buffer), where it is, how loud, whether it wraps.
struct MixVoice {
    std::shared_ptr<const std::vector<float>> samples;
    int channels = 1;
    int frequency = 44100;
    // In frames of the clip; fractional when the clip's rate is not the output's.
    double position = 0;
    float volume = 1;
    bool loop = false;
    // Set by Mix when a non-looping voice has run past its last frame.
    bool finished = false;
    // Tells one playback from another across hand-offs (0: untracked).
    uint64_t id = 0;
    // A sound stopped in mid-play fades out over this many output frames
    // instead of ending on a click (0: it plays on). The fade starts at
    // output frame `fadeFrom`; the mixer sets that when it first takes the
    // voice, and keeps it for the same `id` in later hand-offs.
    uint32_t fadeFrames = 0;
    uint64_t fadeFrom = 0;
};

// Mixes the voices the main thread publishes into the output's stereo
// float frames. The hand-off is a triple buffer: the main thread fills a
// slot of its own, then swaps it into the pending slot under a mutex that
// only it ever waits on; the audio thread takes the pending slot with a
// try_lock, and keeps the voices it has when the main thread happens to hold
// the lock. Voice lists are only built and freed on the main thread, so the
// audio thread never allocates or frees memory.
class AudioMixer {
public:
    static constexpr int kOutputChannels = 2;

    explicit AudioMixer(int outputFrequency);
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Main thread. `voices` are as they stood when the output had rendered
    // `framesRenderedAtPublish` frames; the audio thread makes up for what it
    // has rendered since when it takes them.
    void Publish(std::vector<MixVoice> voices, uint64_t framesRenderedAtPublish);
    // Frames the output has consumed so far; safe from any thread.
    uint64_t FramesRendered() const { return m_framesRendered.load(std::memory_order_acquire); }

    // Audio thread: fills `frames` stereo frames of `out`.
    void Render(float* out, int frames);

    // Writes the sum of every voice into `out` (interleaved stereo at
    // `outputFrequency`, out.size() / 2 frames), clamped to [-1, 1], and
    // advances the voices. Mono clips play on both sides; of clips with more
    // than two channels the first two are heard. Other rates are resampled
    // linearly. A non-looping voice that runs out, or a fading one whose fade
    // is over, is marked finished and plays silence from then on.
    // `firstFrame` is the output frame that out[0] is, for the fades.
    static void Mix(std::span<MixVoice> voices, std::span<float> out, int outputFrequency, uint64_t firstFrame = 0);
    // Moves a voice on by `outputFrames` frames of the output, without
    // producing sound (catching up, or the silent back end).
    static void Advance(MixVoice& voice, double outputFrames, int outputFrequency);

    int OutputFrequency() const { return m_outputFrequency; }

private:
    // Where each recent fade began, so that a fading voice handed over again
    // goes on fading instead of starting over. A fixed ring: the audio
    // thread never allocates.
    struct FadeStart {
        uint64_t id = 0;
        uint64_t from = 0;
    };
    uint64_t FadeStartOf(uint64_t id, uint64_t now);

    struct Slot {
        std::vector<MixVoice> voices;
        uint64_t stamp = 0;
    };

    int m_outputFrequency;
    Slot m_slots[3];
    int m_writing = 0;   // main thread only
    int m_pending = 1;   // under m_handOff
    int m_playing = 2;   // audio thread only
    bool m_hasPending = false;
    std::mutex m_handOff;
    std::atomic<uint64_t> m_framesRendered {0};
    FadeStart m_fadeStarts[32];
    size_t m_nextFadeStart = 0;
};
