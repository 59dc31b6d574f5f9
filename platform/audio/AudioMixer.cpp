/*
 * Turns published voice lists into clamped stereo samples on the audio thread, while the main
 * thread prepares the next list. Publish and Render exchange three slots by index, so the lock is
 * held only for a swap and no voice is copied under it. Render takes a waiting list, catches its
 * voices up, fixes their fade starts, then lets Mix advance them in place. The running frame count
 * ties this together: it stamps lists, measures their lateness and times the fades.
 */
#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {
float Lerp(float a, float b, double t) { return a + (b - a) * static_cast<float>(t); }

// Wraps or ends a position that has run past the clip; false once a
// non-looping voice is done.
bool SettlePosition(MixVoice& voice, double frames)
{
    // The remainder keeps its fraction: position 10.5 in a looping clip of 4 frames becomes 2.5,
    // even after several laps.
    if (voice.position < frames)
        return true;
    if (voice.loop) {
        voice.position = std::fmod(voice.position, frames);
        return true;
    }
    voice.finished = true;
    return false;
}
}

AudioMixer::AudioMixer(int outputFrequency) : m_outputFrequency(outputFrequency) {}

void AudioMixer::Publish(std::vector<MixVoice> voices, uint64_t framesRenderedAtPublish)
{
    // The writing slot is never read by the audio thread, so the voices it
    // held (and the buffers only they kept alive) are freed here, on the
    // main thread.
    Slot& slot = m_slots[m_writing];
    slot.voices = std::move(voices);
    slot.stamp = framesRenderedAtPublish;
    std::lock_guard lock(m_handOff);
    // If the audio thread has not taken the previous list, it comes back as the writing slot and
    // is replaced by the next Publish, so the newest list wins.
    std::swap(m_writing, m_pending);
    m_hasPending = true;
}

void AudioMixer::Render(float* out, int frames)
{
    bool adopted = false;
    if (m_handOff.try_lock()) {
        if (m_hasPending) {
            std::swap(m_playing, m_pending);
            m_hasPending = false;
            adopted = true;
        }
        m_handOff.unlock();
    }
    Slot& slot = m_slots[m_playing];
    uint64_t rendered = m_framesRendered.load(std::memory_order_relaxed);
    // Only a newly taken list needs this, since Mix has already advanced a kept one. With stamp
    // 1024 and 3072 frames rendered, a 22050 Hz voice at 44100 Hz output skips 1024 clip frames.
    if (adopted && rendered > slot.stamp) {
        // The voices were measured a few callbacks ago; skip what has played since.
        for (MixVoice& v : slot.voices)
            Advance(v, static_cast<double>(rendered - slot.stamp), m_outputFrequency);
    }
    if (adopted) {
        for (MixVoice& v : slot.voices) {
            if (v.fadeFrames > 0)
                v.fadeFrom = FadeStartOf(v.id, rendered);
        }
    }
    Mix(slot.voices, std::span<float>(out, static_cast<size_t>(frames) * kOutputChannels), m_outputFrequency, rendered);
    m_framesRendered.store(rendered + static_cast<uint64_t>(frames), std::memory_order_release);
}

uint64_t AudioMixer::FadeStartOf(uint64_t id, uint64_t now)
{
    // Id 0 never matches, so an untracked voice gets a new start each time. Once 32 newer fades
    // have overwritten an entry, its id would start fading again from `now`.
    for (const FadeStart& f : m_fadeStarts) {
        if (f.id == id && id != 0)
            return f.from;
    }
    m_fadeStarts[m_nextFadeStart] = {id, now};
    m_nextFadeStart = (m_nextFadeStart + 1) % std::size(m_fadeStarts);
    return now;
}

void AudioMixer::Mix(std::span<MixVoice> voices, std::span<float> out, int outputFrequency, uint64_t firstFrame)
{
    std::fill(out.begin(), out.end(), 0.0f);
    size_t outFrames = out.size() / kOutputChannels;
    for (MixVoice& v : voices) {
        if (v.finished || !v.samples || v.channels < 1 || outputFrequency <= 0)
            continue;
        const std::vector<float>& data = *v.samples;
        size_t channels = static_cast<size_t>(v.channels);
        size_t frames = data.size() / channels;
        if (frames == 0)
            continue;
        double clipFrames = static_cast<double>(frames);
        double step = static_cast<double>(v.frequency) / outputFrequency;
        size_t right = channels > 1 ? 1 : 0;
        for (size_t i = 0; i < outFrames; ++i) {
            if (!SettlePosition(v, clipFrames))
                break;
            float gain = v.volume;
            // With fadeFrames 400 and fadeFrom 1000, frame 1100 plays at 0.75 of the volume and
            // frame 1400 ends the voice.
            if (v.fadeFrames > 0) {
                uint64_t frame = firstFrame + i;
                uint64_t into = frame > v.fadeFrom ? frame - v.fadeFrom : 0;
                if (into >= v.fadeFrames) {
                    v.finished = true;
                    break;
                }
                gain *= 1.0f - static_cast<float>(into) / static_cast<float>(v.fadeFrames);
            }
            size_t i0 = static_cast<size_t>(v.position);
            double frac = v.position - static_cast<double>(i0);
            // In a 4-frame clip, position 3.5 blends frame 3 with frame 0 when looping, which
            // hides the seam, or with itself when not.
            size_t i1 = i0 + 1;
            if (i1 >= frames)
                i1 = v.loop ? 0 : i0;
            const float* a = &data[i0 * channels];
            const float* b = &data[i1 * channels];
            out[2 * i] += Lerp(a[0], b[0], frac) * gain;
            out[2 * i + 1] += Lerp(a[right], b[right], frac) * gain;
            v.position += step;
        }
        // A clip that ends exactly with the buffer is marked finished now, not on the next call.
        if (!v.finished)
            SettlePosition(v, clipFrames);
    }
    for (float& s : out)
        s = std::clamp(s, -1.0f, 1.0f);
}

void AudioMixer::Advance(MixVoice& voice, double outputFrames, int outputFrequency)
{
    if (voice.finished || !voice.samples || voice.channels < 1 || outputFrequency <= 0)
        return;
    size_t frames = voice.samples->size() / static_cast<size_t>(voice.channels);
    if (frames == 0) {
        voice.finished = true;
        return;
    }
    voice.position += outputFrames * voice.frequency / outputFrequency;
    SettlePosition(voice, static_cast<double>(frames));
}
