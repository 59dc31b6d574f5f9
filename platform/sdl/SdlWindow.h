#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class InputState;
class Texture;
struct IntRect;
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

// The desktop window: shows the framebuffer and turns mouse and touch into
// pointers. The left button is the primary pointer, the right or middle
// button the pan pointer, the wheel turns in notches; fingers become the
// primary and second pointers. SDL also reports touches as the mouse and the
// mouse as touches; those copies are dropped, so nothing counts twice.
//
// Frames reach the screen through a graphics-card renderer with vsync where
// there is one. Where the only OpenGL draws on the processor (a virtual
// display, a machine without a graphics driver) they are written straight
// into the window instead, which costs a fraction of that; the host's timed
// wait paces them. COLOUR_MEADOW_PRESENT=renderer or =surface picks one.
class SdlWindow {
public:
    [[nodiscard]] static std::unique_ptr<SdlWindow> Open(const std::string& title, int width, int height);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    struct FrameEvents {
        bool quit = false;
        std::optional<bool> paused; // set when the window was hidden or shown again
        // Full paths of the files dropped on the window, in the order dropped.
        std::vector<std::string> droppedFiles;
    };
    // Drains the event queue into `input` (pointer positions in framebuffer
    // pixels, origin bottom-left).
    FrameEvents Pump(InputState& input);
    // Shows the `changed` areas of the framebuffer (its pixels, origin
    // bottom-left); the rest of the window keeps what it showed. The first
    // call, and the first after the window lost its picture (uncovered,
    // restored, resized), shows all of it whatever `changed` says.
    void Present(const Texture& framebuffer, std::span<const IntRect> changed);
    float Dpi() const { return m_dpi; }

private:
    SdlWindow() = default;
    bool OpenRenderer(bool evenOnProcessor);
    void PresentThroughRenderer(const Texture& framebuffer, std::span<const IntRect> areas);
    void PresentIntoSurface(const Texture& framebuffer, std::span<const IntRect> areas);

    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    // The window's own pixels, when there is no renderer; refetched after
    // the window changed size.
    SDL_Surface* m_surface = nullptr;
    bool m_showAll = true;
    bool m_reportedNoSurface = false;
    int m_width = 0;
    int m_height = 0;
    float m_dpi = 96;
    bool m_pointerDown = false;
    // The mouse button that holds the pan pointer (SDL_BUTTON_*), or 0.
    int m_panButton = 0;
};
