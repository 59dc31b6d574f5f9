#pragma once

#include "platform/core/Engine.h"
#include "platform/graphics/Texture.h"

#include <functional>
#include <optional>

class PreferenceStore;
class AudioDevice;
enum class AudioBackend;

// One running scene: the engine with its event system and renderer hooked
// up, drawing into a framebuffer of the screen's size. The program and the
// scene-level tests both run the game through it.
class GameSession {
public:
    // `fixedStep` null means real time. The platform services must be set up
    // (Services()) before the session is made.
    GameSession(int width, int height, std::optional<double> fixedStep, AudioBackend audio,
        const std::function<void(Engine&)>& buildScene);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // One frame, then any settings changed during it are flushed.
    void RunFrame();
    void RunFrames(int count);

    Engine& engine() { return *m_engine; }
    Texture& Frame() { return m_frame; }
    int64_t FramesRun() const { return m_frames; }

private:
    Texture m_frame;
    std::unique_ptr<AudioDevice> m_audio;
    std::unique_ptr<Engine> m_engine;
    int64_t m_frames = 0;
};
