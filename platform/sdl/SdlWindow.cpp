#include "platform/sdl/SdlWindow.h"

#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/graphics/Texture.h"

#include <SDL.h>

std::unique_ptr<SdlWindow> SdlWindow::Open(const std::string& title, int width, int height)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Debug::Log(std::string("Cannot start the video system: ") + SDL_GetError()
            + " (run with --headless where there is no display)");
        return nullptr;
    }
    std::unique_ptr<SdlWindow> w(new SdlWindow());
    w->m_width = width;
    w->m_height = height;
    w->m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_SHOWN);
    if (!w->m_window) {
        Debug::Log(std::string("Cannot open the window: ") + SDL_GetError());
        return nullptr;
    }
    w->m_renderer = SDL_CreateRenderer(w->m_window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!w->m_renderer)
        w->m_renderer = SDL_CreateRenderer(w->m_window, -1, SDL_RENDERER_SOFTWARE);
    if (!w->m_renderer) {
        Debug::Log(std::string("Cannot draw into the window: ") + SDL_GetError());
        return nullptr;
    }
    w->m_texture = SDL_CreateTexture(w->m_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!w->m_texture) {
        Debug::Log(std::string("Cannot create the window's frame: ") + SDL_GetError());
        return nullptr;
    }
    float ddpi = 0;
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(w->m_window), &ddpi, nullptr, nullptr) == 0 && ddpi > 0)
        w->m_dpi = ddpi;
    return w;
}

SdlWindow::~SdlWindow()
{
    if (m_texture)
        SDL_DestroyTexture(m_texture);
    if (m_renderer)
        SDL_DestroyRenderer(m_renderer);
    if (m_window)
        SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

unsigned long SdlWindow::NativeId() const { return SDL_GetWindowID(m_window); }

SdlWindow::FrameEvents SdlWindow::Pump(InputState& input)
{
    FrameEvents out;
    int winW = m_width, winH = m_height;
    SDL_GetWindowSize(m_window, &winW, &winH);
    auto toFrame = [&](int x, int y) {
        float fx = static_cast<float>(x) * static_cast<float>(m_width) / static_cast<float>(winW > 0 ? winW : 1);
        float fy = static_cast<float>(y) * static_cast<float>(m_height) / static_cast<float>(winH > 0 ? winH : 1);
        return Vector2 {fx, static_cast<float>(m_height) - fy};
    };
    // Fingers arrive in 0..1 of the window.
    auto fingerToFrame = [&](float x, float y) {
        return Vector2 {x * static_cast<float>(m_width), static_cast<float>(m_height) * (1.0f - y)};
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            out.quit = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID)
                break; // a finger, which comes as its own event
            if (e.button.button == SDL_BUTTON_LEFT) {
                m_pointerDown = true;
                input.QueuePointerDown(toFrame(e.button.x, e.button.y));
            } else if ((e.button.button == SDL_BUTTON_RIGHT || e.button.button == SDL_BUTTON_MIDDLE) && !m_panButton) {
                m_panButton = e.button.button;
                input.QueuePointerDown(toFrame(e.button.x, e.button.y), PointerId::Pan);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID)
                break;
            if (e.button.button == SDL_BUTTON_LEFT && m_pointerDown) {
                m_pointerDown = false;
                input.QueuePointerUp(toFrame(e.button.x, e.button.y));
            } else if (e.button.button == m_panButton) {
                m_panButton = 0;
                input.QueuePointerUp(toFrame(e.button.x, e.button.y), PointerId::Pan);
            }
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID)
                break;
            input.QueuePointerMove(toFrame(e.motion.x, e.motion.y));
            if (m_panButton)
                input.QueuePointerMove(toFrame(e.motion.x, e.motion.y), PointerId::Pan);
            break;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID)
                break;
            float notches = e.wheel.preciseY;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                notches = -notches;
            input.QueueWheel(toFrame(e.wheel.mouseX, e.wheel.mouseY), notches);
            break;
        }
        case SDL_FINGERDOWN:
            if (e.tfinger.touchId != SDL_MOUSE_TOUCHID)
                input.QueueFingerDown(e.tfinger.fingerId, fingerToFrame(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERMOTION:
            if (e.tfinger.touchId != SDL_MOUSE_TOUCHID)
                input.QueueFingerMove(e.tfinger.fingerId, fingerToFrame(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERUP:
            if (e.tfinger.touchId != SDL_MOUSE_TOUCHID)
                input.QueueFingerUp(e.tfinger.fingerId, fingerToFrame(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN)
                out.paused = true;
            else if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN)
                out.paused = false;
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            out.paused = true;
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            out.paused = false;
            break;
        case SDL_DROPFILE:
            // SDL hands over a copy of the path, which is ours to free.
            if (e.drop.file) {
                out.droppedFiles.emplace_back(e.drop.file);
                SDL_free(e.drop.file);
            }
            break;
        default:
            break;
        }
    }
    return out;
}

void SdlWindow::Present(const Texture& framebuffer)
{
    if (framebuffer.Width() != m_width || framebuffer.Height() != m_height)
        return;
    SDL_UpdateTexture(m_texture, nullptr, framebuffer.Pixels().data(), m_width * 4);
    SDL_RenderClear(m_renderer);
    // Texture rows run bottom-up; the window's run top-down.
    SDL_RenderCopyEx(m_renderer, m_texture, nullptr, nullptr, 0, nullptr, SDL_FLIP_VERTICAL);
    SDL_RenderPresent(m_renderer);
}
