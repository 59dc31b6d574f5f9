#include "platform/run/GameSession.h"

#include "platform/audio/AudioDevice.h"
#include "platform/core/Log.h"
#include "platform/services/Services.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/EventSystem.h"

GameSession::GameSession(int width, int height, std::optional<double> fixedStep, AudioBackend audio,
    const std::function<void(Engine&)>& buildScene)
    : m_frame(width, height)
    , m_audio(AudioDevice::Open(audio))
    , m_engine(std::make_unique<Engine>())
{
    m_engine->SetFixedStep(fixedStep);
    m_engine->uiInputHook = [] {
        if (EventSystem* es = EventSystem::Current())
            es->Process();
    };
    // Off-screen displays first (other parts read them back at the end of
    // the frame), then the world through the cameras, the interface on top;
    // each only where something changed.
    m_engine->renderHook = [this] { m_composer.Compose(m_frame); };
    buildScene(*m_engine);
    m_engine->Start();
}

GameSession::~GameSession()
{
    m_engine->Shutdown();
    m_engine.reset();
    m_audio.reset();
    if (PreferenceStore* prefs = Services().prefs; prefs && !prefs->FlushAtExit())
        Debug::Log("Settings could not all be saved when the game stopped");
}

void GameSession::RunFrame()
{
    m_engine->RunFrame();
    if (m_audio)
        m_audio->Update(m_engine->time().deltaTime);
    ++m_frames;
    // A store that cannot be written says so once and retries on its own
    // schedule, so this costs nothing in the frames between.
    PreferenceStore* prefs = Services().prefs;
    if (prefs && (prefs->HasUnflushedChanges() || prefs->IsSavingPaused()))
        (void)prefs->Flush();
}

void GameSession::RunFrames(int count)
{
    for (int i = 0; i < count; ++i)
        RunFrame();
}
