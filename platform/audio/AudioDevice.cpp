#include "platform/audio/AudioDevice.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/SdlAudioOutput.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"

#include <algorithm>
#include <cmath>

namespace {
// A game without sound is still a game; say so once per run, not per device.
void ReportSilenceOnce(const std::string& reason)
{
    static bool reported = false;
    if (reported)
        return;
    reported = true;
    Debug::Log("No audio device (" + reason + "); the game plays on silently");
}

float MixerVolume(float volume) { return std::isfinite(volume) ? Mathf::Clamp01(volume) : 0.0f; }

// About 6 ms: long enough to take the click out of a cut, short enough that
// the cut still sounds immediate.
constexpr uint32_t kFadeFrames = 256;
// How long a fading voice is handed over: well past any callback's period, so
// the audio thread has surely played its fade by then.
constexpr uint64_t kFadeHandOverFrames = AudioDevice::kFrequency / 2;
}

AudioDevice::AudioDevice() = default;

AudioDevice::~AudioDevice()
{
    // The callback reads the mixer until the output is closed.
    m_output.reset();
    m_mixer.reset();
}

std::unique_ptr<AudioDevice> AudioDevice::Open(AudioBackend backend)
{
    std::unique_ptr<AudioDevice> device(new AudioDevice());
    device->m_mixer = std::make_unique<AudioMixer>(kFrequency);
    if (backend == AudioBackend::Speakers) {
        std::string reason;
        device->m_output = SdlAudioOutput::Open(*device->m_mixer, reason);
        if (!device->m_output)
            ReportSilenceOnce(reason);
    }
    return device;
}

void AudioDevice::Update(float deltaTime)
{
    uint64_t consumed = 0;
    if (m_output) {
        uint64_t rendered = m_mixer->FramesRendered();
        consumed = rendered - m_framesSeen;
        m_framesSeen = rendered;
    } else {
        // Whole frames only, carrying the rest, so that 1/60 s steps add up
        // to exactly 44100 frames a second.
        double step = std::isfinite(deltaTime) && deltaTime > 0 ? static_cast<double>(deltaTime) : 0.0;
        double exact = step * kFrequency + m_silentCarry;
        double whole = std::floor(exact);
        m_silentCarry = exact - whole;
        consumed = static_cast<uint64_t>(whole);
        m_framesSeen += consumed;
    }

    std::vector<MixVoice> voices;
    std::vector<const AudioSource*> ended;
    std::vector<Published> published;
    for (AudioSource* source : AudioSource::All()) {
        if (!source->m_playing)
            continue;
        if (!source->isActiveAndEnabled() || !source->clip || source->clip->samples() == 0) {
            source->Stop();
            continue;
        }
        const AudioClip& clip = *source->clip;
        if (source->m_published && consumed > 0) {
            double frames = static_cast<double>(clip.samples());
            source->m_position += static_cast<double>(consumed) * clip.frequency() / kFrequency;
            if (source->m_position >= frames) {
                if (!source->loop) {
                    source->Stop();
                    ended.push_back(source);
                    continue;
                }
                source->m_position = std::fmod(source->m_position, frames);
            }
        }
        source->m_published = true;
        if (m_output) {
            MixVoice voice {clip.SampleBuffer(), clip.channels(), clip.frequency(), source->m_position, MixerVolume(source->volume),
                source->loop, false, source->m_playId};
            voices.push_back(voice);
            published.push_back({source, std::move(voice)});
        }
    }
    if (!m_output)
        return;
    FadeOutStopped(published, ended, consumed);
    m_published = std::move(published);
    voices.insert(voices.end(), m_fading.begin(), m_fading.end());
    m_mixer->Publish(std::move(voices), m_framesSeen);
}

void AudioDevice::FadeOutStopped(const std::vector<Published>& now, const std::vector<const AudioSource*>& endedAtTheirEnd, uint64_t consumed)
{
    // The fades handed over long enough ago are done.
    std::erase_if(m_fading, [&](const MixVoice& v) { return m_framesSeen - v.fadeFrom > kFadeHandOverFrames; });
    for (MixVoice& v : m_fading)
        AudioMixer::Advance(v, static_cast<double>(consumed), kFrequency);
    for (Published& last : m_published) {
        // Still playing the same sound, or over because its clip ran out: nothing to fade.
        bool goesOn = std::any_of(now.begin(), now.end(), [&](const Published& p) { return p.voice.id == last.voice.id; });
        if (goesOn || std::find(endedAtTheirEnd.begin(), endedAtTheirEnd.end(), last.source) != endedAtTheirEnd.end())
            continue;
        MixVoice fading = std::move(last.voice);
        AudioMixer::Advance(fading, static_cast<double>(consumed), kFrequency);
        if (fading.finished)
            continue;
        fading.fadeFrames = kFadeFrames;
        // Only for the hand-over's lifetime here; the mixer keeps its own start.
        fading.fadeFrom = m_framesSeen;
        m_fading.push_back(std::move(fading));
    }
}

std::vector<PlayingSource> AudioDevice::PlayingSources()
{
    std::vector<PlayingSource> playing;
    for (const AudioSource* source : AudioSource::All()) {
        if (!source->isPlaying() || !source->isActiveAndEnabled())
            continue;
        playing.push_back(PlayingSource {source, source->gameObject().name, source->clip ? source->clip->name : std::string(),
            source->volume, source->loop, source->time()});
    }
    return playing;
}
