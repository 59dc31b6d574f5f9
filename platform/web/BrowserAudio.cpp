#include "platform/web/BrowserAudio.h"

#include "platform/audio/AudioMixer.h"
#include "platform/audio/SdlAudioOutput.h"

#include <emscripten.h>

#include <vector>

// clang-format off
// Returns 0 when the browser has no Web Audio.
EM_JS(int, cm_audio_open, (int frequency), {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context)
        return 0;
    let context;
    try {
        context = new Context({sampleRate: frequency, latencyHint: "interactive"});
    } catch (e) {
        context = new Context();
    }
    Module.cmAudio = {context: context, scheduledUntil: 0};
    const resume = () => {
        if (context.state !== "running")
            context.resume();
    };
    for (const type of ["pointerdown", "pointerup", "touchend", "keydown"])
        window.addEventListener(type, resume, {capture: true, passive: true});
    return 1;
});

EM_JS(void, cm_audio_close, (), {
    if (!Module.cmAudio)
        return;
    Module.cmAudio.context.close();
    Module.cmAudio = null;
});

// How many frames to mix now so that `lead` seconds stay queued; 0 while the
// context is not running.
EM_JS(int, cm_audio_frames_wanted, (double lead, int frequency), {
    const audio = Module.cmAudio;
    if (!audio || audio.context.state !== "running")
        return 0;
    const now = audio.context.currentTime;
    // After a stall the queue ran dry: start again a little ahead of now.
    if (audio.scheduledUntil < now + 0.005)
        audio.scheduledUntil = now + 0.01;
    const missing = now + lead - audio.scheduledUntil;
    return missing > 0 ? Math.ceil(missing * frequency) : 0;
});

// Queues `frames` interleaved stereo float frames to play right after the
// ones queued before.
EM_JS(void, cm_audio_queue, (const float* samples, int frames, int frequency), {
    const audio = Module.cmAudio;
    const context = audio.context;
    const buffer = context.createBuffer(2, frames, frequency);
    const left = buffer.getChannelData(0);
    const right = buffer.getChannelData(1);
    const first = samples >> 2;
    for (let i = 0; i < frames; ++i) {
        left[i] = HEAPF32[first + 2 * i];
        right[i] = HEAPF32[first + 2 * i + 1];
    }
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(context.destination);
    source.start(audio.scheduledUntil);
    audio.scheduledUntil += frames / frequency;
});
// clang-format on

namespace {
// The queue's length: long enough to ride out a slow frame (a fill of a large
// picture), short enough that a tap's sound still feels immediate.
constexpr double kLeadSeconds = 0.07;
// Mixed in blocks of at least this many frames, so the browser gets few,
// larger buffers.
constexpr int kBlockFrames = 512;

AudioMixer* g_mixer = nullptr;
std::vector<float> g_block;
}

std::unique_ptr<SdlAudioOutput> SdlAudioOutput::Open(AudioMixer& mixer, std::string& reason)
{
    if (g_mixer) {
        reason = "the page already plays the game's sound";
        return nullptr;
    }
    if (!cm_audio_open(mixer.OutputFrequency())) {
        reason = "this browser has no Web Audio";
        return nullptr;
    }
    g_mixer = &mixer;
    std::unique_ptr<SdlAudioOutput> output(new SdlAudioOutput());
    output->m_device = 1;
    return output;
}

SdlAudioOutput::~SdlAudioOutput()
{
    cm_audio_close();
    g_mixer = nullptr;
}

namespace BrowserAudio {
void Pump()
{
    if (!g_mixer)
        return;
    int wanted = cm_audio_frames_wanted(kLeadSeconds, g_mixer->OutputFrequency());
    if (wanted <= 0)
        return;
    int frames = wanted < kBlockFrames ? kBlockFrames : wanted;
    g_block.resize(static_cast<size_t>(frames) * AudioMixer::kOutputChannels);
    g_mixer->Render(g_block.data(), frames);
    cm_audio_queue(g_block.data(), frames, g_mixer->OutputFrequency());
}
}
