#include "platform/audio/SdlAudioOutput.h"

#include "platform/audio/AudioMixer.h"

#include <SDL.h>

#include <cstring>

namespace {
// Runs on SDL's audio thread: no allocation, no logging, no scene.
void Fill(void* userdata, Uint8* stream, int bytes)
{
    auto* mixer = static_cast<AudioMixer*>(userdata);
    int frames = bytes / static_cast<int>(sizeof(float) * AudioMixer::kOutputChannels);
    mixer->Render(static_cast<float*>(static_cast<void*>(stream)), frames);
}
}

std::unique_ptr<SdlAudioOutput> SdlAudioOutput::Open(AudioMixer& mixer, std::string& reason)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        reason = SDL_GetError();
        return nullptr;
    }
    // The dummy driver accepts everything and plays nothing, on a clock of its
    // own; the silent back end follows the game's clock instead.
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!driver || std::strcmp(driver, "dummy") == 0) {
        reason = "the audio driver is \"dummy\"";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    SDL_AudioSpec want {};
    want.freq = mixer.OutputFrequency();
    want.format = AUDIO_F32SYS;
    want.channels = AudioMixer::kOutputChannels;
    want.samples = 1024; // about 23 ms: short enough for taps to feel immediate
    want.callback = Fill;
    want.userdata = &mixer;
    SDL_AudioSpec have {};
    // No changes allowed: SDL converts to whatever the card wants.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::unique_ptr<SdlAudioOutput> output(new SdlAudioOutput());
    output->m_device = device;
    SDL_PauseAudioDevice(device, 0);
    return output;
}

SdlAudioOutput::~SdlAudioOutput()
{
    SDL_CloseAudioDevice(m_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
