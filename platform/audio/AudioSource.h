#pragma once

#include "platform/core/Component.h"

#include <cstdint>
#include <memory>
#include <vector>

class AudioClip;

// The player of a sound object: plays its clip, non-positionally, while its
// object is active. The audio device moves every playing source on by what
// the output consumed each frame; a source that reaches the end of a clip
// that does not loop stops by itself (isPlaying turns false).
class AudioSource : public ComponentOf<AudioSource> {
public:
    AudioSource();
    AudioSource(const AudioSource& other);
    ~AudioSource() override;

    const char* TypeName() const override { return "AudioSource"; }

    std::shared_ptr<AudioClip> clip;
    // 0 to 1; values outside are clamped when the mixer reads them.
    float volume = 1;
    bool loop = false;
    // Plays the clip when the source is enabled, if it has one.
    bool playOnAwake = true;

    // From the start (or from where `SetTime` put a stopped source). A
    // source without a clip, or on an inactive object, does not play.
    void Play();
    void Stop();
    bool isPlaying() const { return m_playing; }
    // Playback position in seconds.
    float time() const;
    void SetTime(float seconds);

    // Every source in existence, in creation order (main thread).
    static const std::vector<AudioSource*>& All();

    void Describe(DumpFields& out) const override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AudioDevice;

    double m_position = 0; // frames of the clip
    bool m_playing = false;
    // Whether the device has handed this playback to the mixer yet: until it
    // has, the output's progress is not this sound's progress.
    bool m_published = false;
    // A new number for every Play, so the mixer can tell playbacks apart.
    uint64_t m_playId = 0;
};
