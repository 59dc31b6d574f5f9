/*
 * Creates sound clips and copies samples in and out of them. Create checks the format and size
 * before the constructor allocates a silent buffer. Reads and writes both start at a frame offset
 * and treat the buffer as a ring. A write first detaches the clip from a buffer that someone else
 * still holds, so earlier holders keep the old samples.
 */
#include "platform/audio/AudioClip.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <cstdint>

namespace {
// Half a gigabyte of floats; far past any clip of the game, short of what
// would exhaust a phone.
constexpr int64_t kMaxValues = int64_t {1} << 27;
constexpr int kMaxChannels = 8;
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int lengthSamples, int channels, int frequency)
{
    // Zero frames are accepted and give an empty clip, which GetData and SetData then refuse.
    if (lengthSamples < 0 || channels < 1 || channels > kMaxChannels || frequency <= 0) {
        Debug::Log("Cannot create the audio clip \"" + name + "\": " + std::to_string(lengthSamples) + " frames, "
            + std::to_string(channels) + " channels at " + std::to_string(frequency)
            + " Hz (frames must not be negative, channels 1 to 8, frequency positive)");
        return nullptr;
    }
    // Widened before multiplying, since a large frame count times 8 channels overflows an int. In
    // stereo the limit is 67108864 frames.
    if (int64_t {lengthSamples} * channels > kMaxValues) {
        Debug::Log("Cannot create the audio clip \"" + name + "\": " + std::to_string(lengthSamples)
            + " frames is too long to hold in memory");
        return nullptr;
    }
    return std::make_shared<AudioClip>(Private(), std::move(name), lengthSamples, channels, frequency);
}

AudioClip::AudioClip(Private, std::string clipName, int frames, int channels, int frequency)
    : name(std::move(clipName))
    , m_frames(frames)
    , m_channels(channels)
    , m_frequency(frequency)
    , m_data(std::make_shared<std::vector<float>>(static_cast<size_t>(frames) * static_cast<size_t>(channels), 0.0f))
{
}

// Divided in double because a float cannot hold every frame count above 16777216 exactly. Create
// guarantees a frequency above zero.
float AudioClip::length() const { return static_cast<float>(static_cast<double>(m_frames) / m_frequency); }

bool AudioClip::GetData(std::span<float> data, int offsetSamples) const
{
    if (m_frames == 0 || offsetSamples < 0 || offsetSamples >= m_frames) {
        Debug::Log("Cannot read the audio clip \"" + name + "\" from frame " + std::to_string(offsetSamples) + ": it has "
            + std::to_string(m_frames) + " frames");
        return false;
    }
    const std::vector<float>& values = *m_data;
    // Frames become value indexes here: in a stereo clip of 4 frames, offset 3 starts at value 6,
    // and after value 7 the copy goes on at 0.
    size_t at = static_cast<size_t>(offsetSamples) * static_cast<size_t>(m_channels);
    for (float& v : data) {
        v = values[at];
        if (++at == values.size())
            at = 0;
    }
    return true;
}

bool AudioClip::SetData(std::span<const float> data, int offsetSamples)
{
    if (m_frames == 0 || offsetSamples < 0 || offsetSamples >= m_frames) {
        Debug::Log("Cannot write the audio clip \"" + name + "\" from frame " + std::to_string(offsetSamples) + ": it has "
            + std::to_string(m_frames) + " frames");
        return false;
    }
    // A sound may be playing this buffer on the audio thread: give the clip a
    // fresh copy and let the old one go when the mixer drops it.
    if (m_data.use_count() > 1)
        m_data = std::make_shared<std::vector<float>>(*m_data);
    // Bound only after the possible replacement above; taken earlier, it would refer to the old
    // buffer.
    std::vector<float>& values = *m_data;
    // Without this cap, longer input would wrap round and overwrite the values written first.
    size_t count = std::min(data.size(), values.size());
    size_t at = static_cast<size_t>(offsetSamples) * static_cast<size_t>(m_channels);
    for (size_t i = 0; i < count; ++i) {
        values[at] = data[i];
        if (++at == values.size())
            at = 0;
    }
    return true;
}
