/*
 * Opens an SDL window, turns SDL's events into queued input, and shows a framebuffer. Open settles
 * on one of two ways to show frames: a renderer with a streaming texture, or the window's own
 * surface. Present picks between them by whether m_renderer is set. Input positions and
 * framebuffer rows count from the bottom, SDL's from the top, so both are flipped on the way. Pump
 * sets m_showAll when the window's contents may be lost, which makes Present take the whole frame
 * instead of the changed areas.
 */
#include "platform/sdl/SdlWindow.h"

#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/graphics/Raster.h"
#include "platform/graphics/Texture.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// The OpenGL renderer's own name for itself when it draws on the processor
// (Mesa's software rasterisers), else empty. Those take several cores to
// show a frame that the window could take as it is.
std::string ProcessorRasterizer(SDL_Renderer* renderer)
{
    SDL_RendererInfo info {};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name)
        return {};
    // Covers all names that begin so, such as "opengles2"; other drivers are not asked for an
    // OpenGL name.
    if (std::strncmp(info.name, "opengl", 6) != 0)
        return {};
    using GetString = const GLubyte*(APIENTRY*)(GLenum);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const GLubyte* name = getString ? getString(GL_RENDERER) : nullptr;
    if (!name)
        return {};
    std::string text(reinterpret_cast<const char*>(name));
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
        if (text.find(soft) != std::string::npos)
            return text;
    }
    return {};
}
}

std::unique_ptr<SdlWindow> SdlWindow::Open(const std::string& title, int width, int height)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Debug::Log(std::string("Cannot start the video system: ") + SDL_GetError()
            + " (run with --headless where there is no display)");
        return nullptr;
    }
    // From here w owns what is opened: an early return runs the destructor, which closes what
    // exists and gives back the subsystems started above.
    std::unique_ptr<SdlWindow> w(new SdlWindow());
    w->m_width = width;
    w->m_height = height;
    w->m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_SHOWN);
    if (!w->m_window) {
        Debug::Log(std::string("Cannot open the window: ") + SDL_GetError());
        return nullptr;
    }
    const char* chosen = std::getenv("COLOUR_MEADOW_PRESENT");
    std::string choice = chosen ? chosen : "";
    if (!choice.empty() && choice != "renderer" && choice != "surface") {
        Debug::Log("COLOUR_MEADOW_PRESENT is '" + choice + "', neither 'renderer' nor 'surface'; choosing as usual");
        choice.clear();
    }
    // "surface" skips the renderer altogether. "renderer" accepts one that draws on the processor,
    // yet the surface remains the fallback if OpenRenderer fails.
    if (choice == "surface" || !w->OpenRenderer(choice == "renderer")) {
        // Left alone, SDL backs the window's pixels with a renderer of its
        // own, the very cost this path avoids.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        w->m_surface = SDL_GetWindowSurface(w->m_window);
        if (!w->m_surface) {
            Debug::Log(std::string("Cannot draw into the window: ") + SDL_GetError());
            return nullptr;
        }
        Debug::Log("Frames are written straight into the window, about 60 a second");
    }
    float ddpi = 0;
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(w->m_window), &ddpi, nullptr, nullptr) == 0 && ddpi > 0)
        w->m_dpi = ddpi;
    return w;
}

// Tries for an accelerated renderer with vsync first, and for any other only with evenOnProcessor.
// On failure m_renderer is null again, which is what Present and the destructor go by.
bool SdlWindow::OpenRenderer(bool evenOnProcessor)
{
    m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!m_renderer && evenOnProcessor)
        m_renderer = SDL_CreateRenderer(m_window, -1, 0);
    if (!m_renderer)
        return false;
    if (std::string soft = ProcessorRasterizer(m_renderer); !soft.empty() && !evenOnProcessor) {
        Debug::Log("OpenGL here is '" + soft + "', which draws on the processor; frames go straight into the window instead");
        // SDL does not allow a renderer and a window surface on the same window, so this one must
        // go before Open asks for the surface.
        SDL_DestroyRenderer(m_renderer);
        m_renderer = nullptr;
        return false;
    }
    m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, m_width, m_height);
    if (!m_texture) {
        Debug::Log(std::string("Cannot create the window's frame: ") + SDL_GetError());
        SDL_DestroyRenderer(m_renderer);
        m_renderer = nullptr;
        return false;
    }
    // Asking for vsync does not guarantee it, so the flags are read back from the renderer that
    // was made.
    SDL_RendererInfo info {};
    SDL_GetRendererInfo(m_renderer, &info);
    const bool vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    Debug::Log(std::string("Frames are shown through the ") + (info.name ? info.name : "SDL") + " renderer"
        + (vsync ? ", in step with the display" : ", about 60 a second"));
    return true;
}

// Goes from the dependent to its owner: texture, renderer, window. m_surface is not freed, since
// it belongs to SDL along with the window.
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

// Drains the whole event queue; a quit does not stop the events behind it from being handled. When
// several events set paused, the last one counts.
SdlWindow::FrameEvents SdlWindow::Pump(InputState& input)
{
    FrameEvents out;
    int winW = m_width, winH = m_height;
    SDL_GetWindowSize(m_window, &winW, &winH);
    // Window and frame sizes can differ, so positions are scaled before y is flipped. With an 800
    // by 600 frame in a 1600 by 1200 window, the mouse at (400, 300) scales to (200, 150) and
    // becomes (200, 450).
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
                // Remembers which button began the pan: until that one is released, the other of
                // the two starts nothing. Zero means no pan, as SDL numbers buttons from 1.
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
            // Flipped means the system reverses scrolling; negating gives back the wheel's own
            // direction.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                notches = -notches;
            input.QueueWheel(toFrame(e.wheel.mouseX, e.wheel.mouseY), notches);
            break;
        }
        case SDL_FINGERDOWN:
            // Touches that SDL makes up from the mouse are skipped, as the mouse's own events are
            // handled above.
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
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                m_surface = nullptr; // SDL made a new one
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_RESTORED
                || e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                m_showAll = true;
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            m_showAll = true;
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            out.paused = true;
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            out.paused = false;
            m_showAll = true;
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

// Areas are in framebuffer coordinates, with x1 and y1 just past the end. With nothing to show it
// returns without touching the screen.
void SdlWindow::Present(const Texture& framebuffer, std::span<const IntRect> changed)
{
    // This comes before m_showAll is cleared, so a full redraw that is due waits for a frame of
    // the right size.
    if (framebuffer.Width() != m_width || framebuffer.Height() != m_height)
        return;
    const IntRect whole = IntRect::Of(framebuffer);
    std::span<const IntRect> areas = m_showAll ? std::span<const IntRect>(&whole, 1) : changed;
    if (areas.empty())
        return;
    if (m_renderer)
        PresentThroughRenderer(framebuffer, areas);
    else
        PresentIntoSurface(framebuffer, areas);
    m_showAll = false;
}

void SdlWindow::PresentThroughRenderer(const Texture& framebuffer, std::span<const IntRect> areas)
{
    // The texture keeps the framebuffer's rows in their order, bottom-up; the
    // copy flips them. Only the changed areas are uploaded.
    const Color32* pixels = framebuffer.Pixels().data();
    for (const IntRect& area : areas) {
        // Clipped to the frame, because the pointer arithmetic below has no bounds check of its
        // own.
        const IntRect a {std::max(area.x0, 0), std::max(area.y0, 0), std::min(area.x1, m_width), std::min(area.y1, m_height)};
        if (a.IsEmpty())
            continue;
        SDL_Rect rect {a.x0, a.y0, a.x1 - a.x0, a.y1 - a.y0};
        const Color32* first = pixels + static_cast<size_t>(a.y0) * static_cast<size_t>(m_width) + static_cast<size_t>(a.x0);
        // The pitch is that of the whole framebuffer, not of the area: the area's next row starts
        // m_width pixels further on. With m_width 800 and an area from (10, 2), first is pixel 2 *
        // 800 + 10 = 1610.
        SDL_UpdateTexture(m_texture, &rect, first, m_width * 4);
    }
    // The back buffer is undefined after a present, so the whole texture is drawn again; it still
    // holds the areas uploaded earlier.
    SDL_RenderClear(m_renderer);
    // Texture rows run bottom-up; the window's run top-down.
    SDL_RenderCopyEx(m_renderer, m_texture, nullptr, nullptr, 0, nullptr, SDL_FLIP_VERTICAL);
    SDL_RenderPresent(m_renderer);
}

namespace {
// One row of framebuffer pixels (RGBA bytes) into a row of the window's.
void ConvertRow(const Color32* in, void* out, int count, uint32_t format)
{
    switch (format) {
    case SDL_PIXELFORMAT_ABGR8888: // RGBA bytes on little-endian machines
        if constexpr (SDL_BYTEORDER == SDL_LIL_ENDIAN) {
            std::memcpy(out, in, static_cast<size_t>(count) * 4);
            return;
        }
        break;
    case SDL_PIXELFORMAT_ARGB8888:
    case SDL_PIXELFORMAT_RGB888: {
        // Packs one 32-bit word per pixel and writes the alpha as opaque: red 0x12, green 0x34,
        // blue 0x56 gives 0xFF123456.
        auto* words = static_cast<uint32_t*>(out);
        for (int i = 0; i < count; ++i)
            words[i] = 0xFF000000u | uint32_t {in[i].r} << 16 | uint32_t {in[i].g} << 8 | uint32_t {in[i].b};
        return;
    }
    default:
        break;
    }
    SDL_ConvertPixels(count, 1, SDL_PIXELFORMAT_RGBA32, in, count * 4, format, out, count * SDL_BYTESPERPIXEL(format));
}
}

// Writes the areas into the window's surface and has SDL show them. m_surface remembers the
// surface last drawn into; Pump clears it on a resize, and a surface that differs gets the whole
// frame.
void SdlWindow::PresentIntoSurface(const Texture& framebuffer, std::span<const IntRect> areas)
{
    SDL_Surface* surface = m_surface ? m_surface : SDL_GetWindowSurface(m_window);
    if (!surface) {
        if (!m_reportedNoSurface)
            Debug::Log(std::string("Cannot draw into the window: ") + SDL_GetError() + "; it shows nothing until it can");
        m_reportedNoSurface = true;
        return;
    }
    // A new surface starts blank.
    const IntRect whole = IntRect::Of(framebuffer);
    // areas only points at whole, which is why whole is declared outside the if.
    if (surface != m_surface)
        areas = std::span<const IntRect>(&whole, 1);
    m_surface = surface;
    if (surface->w != m_width || surface->h != m_height) {
        // A window shown at another scale (a high-density screen): SDL
        // stretches a copy of the whole frame into it.
        SDL_Surface* copy = SDL_CreateRGBSurfaceWithFormat(0, m_width, m_height, 32, surface->format->format);
        if (!copy) {
            Debug::Log(std::string("Cannot scale the frame to the window: ") + SDL_GetError());
            return;
        }
        // The copy has the surface's pixel format, so ConvertRow does any conversion and the blit
        // only has to scale. Row 0 of the copy takes the framebuffer's last row.
        for (int y = 0; y < m_height; ++y)
            ConvertRow(&framebuffer.Pixels()[static_cast<size_t>(m_height - 1 - y) * static_cast<size_t>(m_width)],
                static_cast<uint8_t*>(copy->pixels) + static_cast<ptrdiff_t>(y) * copy->pitch, m_width, copy->format->format);
        SDL_BlitScaled(copy, nullptr, surface, nullptr);
        SDL_FreeSurface(copy);
        SDL_UpdateWindowSurface(m_window);
        return;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return;
    const int bytes = surface->format->BytesPerPixel;
    std::vector<SDL_Rect> rects;
    rects.reserve(areas.size());
    for (const IntRect& area : areas) {
        const IntRect a {std::max(area.x0, 0), std::max(area.y0, 0), std::min(area.x1, m_width), std::min(area.y1, m_height)};
        if (a.IsEmpty())
            continue;
        // The window's rows run top-down.
        for (int y = a.y0; y < a.y1; ++y) {
            const Color32* in = &framebuffer.Pixels()[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(a.x0)];
            // Framebuffer row 0 lands on the window's last row. The steps are in bytes, since a
            // row may be padded and a pixel need not take four.
            auto* out = static_cast<uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(m_height - 1 - y) * surface->pitch
                + static_cast<ptrdiff_t>(a.x0) * bytes;
            ConvertRow(in, out, a.x1 - a.x0, surface->format->format);
        }
        // The same flip for the rectangle: in a frame 600 high, rows 100 up to 150 become a top of
        // 450 and a height of 50.
        rects.push_back({a.x0, m_height - a.y1, a.x1 - a.x0, a.y1 - a.y0});
    }
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    if (!rects.empty())
        SDL_UpdateWindowSurfaceRects(m_window, rects.data(), static_cast<int>(rects.size()));
}
