#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

// Sound data in memory: float samples in [-1, 1], channels interleaved, at
// `frequency` frames a second. A clip is shared (std::shared_ptr) by the
// scene content that sets it and by every sound playing it. The samples sit
// in their own shared buffer so the mixer can keep reading one while the main
// thread rewrites the clip: SetData copies the buffer when the mixer holds it.
class AudioClip {
    struct Private {
        explicit Private() = default;
    };

public:
    // Null (after logging) for a negative length, fewer than one channel, a
    // frequency that is not positive, or a size past what a clip may hold.
    // Every clip is held in memory; none is streamed.
    [[nodiscard]] static std::shared_ptr<AudioClip> Create(std::string name, int lengthSamples, int channels, int frequency);

    AudioClip(Private, std::string name, int frames, int channels, int frequency);

    std::string name;

    // Frames (one value per channel each).
    int samples() const { return m_frames; }
    int channels() const { return m_channels; }
    int frequency() const { return m_frequency; }
    // Seconds: frames / frequency.
    float length() const;

    // Copies data.size() values starting at frame `offsetSamples`, wrapping
    // past the end to the start as a looping read would. False (after
    // logging) for an offset outside the clip or an empty clip.
    bool GetData(std::span<float> data, int offsetSamples) const;
    // Writes the values from frame `offsetSamples`, wrapping past the end to
    // the start; values beyond one full cover of the clip are dropped. False
    // (after logging) for an offset outside the clip or an empty clip.
    bool SetData(std::span<const float> data, int offsetSamples);

    // The buffer the mixer reads; replaced, never changed, while shared.
    std::shared_ptr<const std::vector<float>> SampleBuffer() const { return m_data; }

private:
    int m_frames;
    int m_channels;
    int m_frequency;
    std::shared_ptr<std::vector<float>> m_data;
};
