#pragma once

#include "platform/core/Engine.h"
#include "platform/graphics/Texture.h"
#include "platform/run/FrameComposer.h"

#include <functional>
#include <optional>
#include <span>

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

    // The parts of Frame() the last frame changed (frame pixels, origin
    // bottom-left); empty when it shows the same picture as the frame
    // before, so there is nothing to present.
    std::span<const IntRect> ChangedAreas() const { return m_composer.ChangedAreas(); }
    // Composes every frame whole, changed or not (to compare against, and
    // to rule the composer out when a picture looks wrong).
    void SetComposeEveryFrame(bool everyFrame)
    {
        m_composer.SetMode(everyFrame ? FrameComposer::Mode::EveryFrame : FrameComposer::Mode::Changes);
    }

private:
    Texture m_frame;
    FrameComposer m_composer {Color32 {255, 255, 255, 255}};
    std::unique_ptr<AudioDevice> m_audio;
    std::unique_ptr<Engine> m_engine;
    int64_t m_frames = 0;
};
