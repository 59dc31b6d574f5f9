/*
 * Keeps the playback state of sound sources and a registry of them all, but produces no sound
 * itself. Play, Stop and SetTime only change the position and flags that the audio device works
 * from, and each clears m_published so the change counts as not yet handed over. Enabling and
 * disabling the component drive Play and Stop.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioClip.h"
#include "platform/core/GameObject.h"
#include "platform/core/JsonQuote.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <cmath>

namespace {
std::vector<AudioSource*>& Registry()
{
    static std::vector<AudioSource*> sources;
    return sources;
}
}

AudioSource::AudioSource() { Registry().push_back(this); }

// Position, playing flag and play id keep their defaults, while the clip is shared with the
// original.
AudioSource::AudioSource(const AudioSource& other)
    : ComponentOf(other)
    , clip(other.clip)
    , volume(other.volume)
    , loop(other.loop)
    , playOnAwake(other.playOnAwake)
{
    // A copy starts stopped; playOnAwake starts it when it wakes.
    Registry().push_back(this);
}

AudioSource::~AudioSource()
{
    auto& sources = Registry();
    sources.erase(std::remove(sources.begin(), sources.end(), this), sources.end());
}

const std::vector<AudioSource*>& AudioSource::All() { return Registry(); }

void AudioSource::Play()
{
    if (!clip) {
        Debug::Log("AudioSource on \"" + (HasOwner() ? gameObject().name : std::string("?")) + "\" has no clip to play");
        return;
    }
    if (!enabled() || !HasOwner() || !gameObject().activeInHierarchy()) {
        Debug::Log("AudioSource on \"" + (HasOwner() ? gameObject().name : std::string("?"))
            + "\" cannot play while its object is inactive; activate it first");
        return;
    }
    // A stopped source keeps its position, so SetTime(2) before Play starts a 44100 Hz clip at
    // frame 88200.
    if (m_playing)
        m_position = 0;
    // Counting starts at 1 because the mixer treats id 0 as untracked.
    static uint64_t plays = 0;
    m_playId = ++plays;
    m_playing = true;
    m_published = false;
}

void AudioSource::Stop()
{
    m_playing = false;
    m_published = false;
    m_position = 0;
}

float AudioSource::time() const
{
    if (!clip || clip->frequency() <= 0)
        return 0;
    return static_cast<float>(m_position / clip->frequency());
}

void AudioSource::SetTime(float seconds)
{
    if (!clip || !std::isfinite(seconds) || seconds < 0) {
        Debug::Log("AudioSource: cannot seek to " + std::to_string(seconds) + " s; keeping the current position");
        return;
    }
    double frames = static_cast<double>(seconds) * clip->frequency();
    // Seeking to 5 s in a 44100 Hz clip of 44100 samples lands on 44099, the last one; an empty
    // clip gives 0.
    m_position = std::min(frames, static_cast<double>(std::max(clip->samples() - 1, 0)));
    // The mixer picks up the new position with the next hand-off.
    m_published = false;
}

void AudioSource::OnEnable()
{
    if (playOnAwake && clip)
        Play();
}

// Stop also rewinds, so enabling again starts the clip over instead of resuming it.
void AudioSource::OnDisable() { Stop(); }

void AudioSource::Describe(DumpFields& out) const
{
    out.Set("clip", clip ? JsonQuote(clip->name) : "null");
    out.Set("isPlaying", m_playing ? "true" : "false");
    out.Set("volume", std::to_string(volume));
}
