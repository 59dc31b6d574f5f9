/*
 * Runs the game from start to exit: it prepares the script, data folder, log, services, optional
 * window and font, then loops over frames until something asks it to stop. In each turn window
 * events and scripted input reach the engine first, the session then runs one frame, and only
 * afterwards are requested screenshots and dumps written and the picture presented. Script input
 * passes through an adapter that shares the engine and the frame texture with the loop.
 * Process-wide settings point at objects local to the run, so they are set before the session
 * exists and cleared after it is gone.
 */
#include "platform/run/GameHost.h"

#include "platform/audio/AudioDevice.h"
#include "platform/codec/Png.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Screen.h"
#include "platform/graphics/Texture.h"
#include "platform/run/GameSession.h"
#include "platform/run/HostFiles.h"
#include "platform/run/ScriptRunner.h"
#include "platform/sdl/SdlFont.h"
#include "platform/sdl/SdlWindow.h"
#include "platform/services/Application.h"
#include "platform/services/DesktopLinkOpener.h"
#include "platform/services/DesktopReachability.h"
#include "platform/services/FileNotifications.h"
#include "platform/services/FolderPhotoGallery.h"
#include "platform/services/Services.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/SceneDump.h"

#include <SDL.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// {"frame_ms": [...], "composed": N, "cpu_s": ...}: the wall time of every
// frame's work (the frame and its presentation, not the wait for the next),
// how many of the frames changed the picture, and the processor time the
// process used in all.
bool WriteFrameStats(const std::string& path, const std::vector<double>& frameMs, int64_t composed)
{
    // This clock adds up the time of all the process's threads, so cpu_s can exceed the wall time
    // of the run.
    timespec cpu {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "Cannot write the frame times to %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    std::fputs("{\"frame_ms\": [", out);
    for (size_t i = 0; i < frameMs.size(); ++i)
        std::fprintf(out, "%s%.3f", i ? ", " : "", frameMs[i]);
    std::fprintf(out, "], \"composed\": %lld, \"cpu_s\": %.3f}\n", static_cast<long long>(composed),
        static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) / 1e9);
    // Output is buffered, so a full disk may show only when fclose flushes. The fclose call stands
    // first in its condition so that the file is closed even after an earlier write error.
    bool ok = std::ferror(out) == 0;
    ok = std::fclose(out) == 0 && ok;
    if (!ok)
        std::fprintf(stderr, "Cannot write the frame times to %s\n", path.c_str());
    return ok;
}

// Creates each prefix that ends at a slash, then the whole path: "/a/b" tries "/a" and "/a/b",
// skipping the empty prefix before the first slash. An empty path creates nothing and returns
// false, because stat fails on it.
bool MakeDirectories(const std::string& path)
{
    std::string partial;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            partial = path.substr(0, i);
            if (!partial.empty() && mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    // mkdir also reports EEXIST for a plain file of that name, so only this check tells whether
    // the path is really a folder.
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Feeds scripted input into the engine and takes the screenshots and dumps
// it asks for once the frame has been drawn.
class Host final : public ScriptHost {
public:
    // The engine and the frame are held by reference and must outlive the host; step is in
    // seconds.
    Host(Engine& engine, Texture& frame, double step) : m_engine(engine), m_frame(frame), m_step(step) {}

    void PointerDown(Vector2 p, PointerId pointer) override
    {
        m_engine.input().QueuePointerDown(p, pointer);
        Last(pointer) = p;
    }
    void PointerMove(Vector2 p, PointerId pointer) override
    {
        m_engine.input().QueuePointerMove(p, pointer);
        Last(pointer) = p;
    }
    // A release carries no position of its own, so it happens where the last down or move put that
    // pointer.
    void PointerUp(PointerId pointer) override { m_engine.input().QueuePointerUp(Last(pointer), pointer); }
    void Wheel(Vector2 p, float notches) override { m_engine.input().QueueWheel(p, notches); }
    std::optional<Vector2> FindTapTarget(const std::string& name) override
    {
        // The leading :: picks the free function; without it the name would resolve to this
        // method, which takes one argument.
        return ::FindTapTarget(name, m_frame.Width(), m_frame.Height());
    }
    void SetPaused(bool paused) override { m_engine.SetApplicationPaused(paused); }
    // Only queued here: the script runs before the frame is drawn, so FlushRequests writes the
    // file once the picture is complete.
    void RequestScreenshot(const std::string& path) override { m_screenshots.push_back(path); }
    void RequestDump(const std::string& path) override { m_dumps.push_back(path); }
    int WindowHeight() const override { return m_frame.Height(); }
    double FrameStep() const override { return m_step; }

    // Returns false when a file could not be written.
    bool FlushRequests()
    {
        // The save comes before "&& ok", so one failure does not stop the remaining files from
        // being written. The lists are cleared either way, so a failed request is not tried again.
        bool ok = true;
        for (auto& p : m_screenshots)
            ok = SaveScreenshot(p) && ok;
        for (auto& p : m_dumps)
            ok = WriteSceneDump(p, m_frame.Height()) && ok;
        m_screenshots.clear();
        m_dumps.clear();
        return ok;
    }
    bool SaveScreenshot(const std::string& path)
    {
        if (SavePngFile(path, m_frame))
            return true;
        Debug::Log("Cannot save the screenshot " + path);
        return false;
    }

private:
    Engine& m_engine;
    Texture& m_frame;
    double m_step;
    // The pointer's numeric value is used as an index without a check, so it must stay within 0 to
    // 2.
    Vector2& Last(PointerId pointer) { return m_last[static_cast<size_t>(pointer)]; }
    // Where each pointer was last put, for its release.
    Vector2 m_last[3] {};
    std::vector<std::string> m_screenshots;
    std::vector<std::string> m_dumps;
};

}

// Returns 2 when the script cannot be loaded, 1 when setup, the script or an output file fails,
// and 0 otherwise.
int RunGame(const Options& options, const std::function<void(Engine&)>& buildScene)
{
    // Loaded before anything else, so a bad script ends the run before a folder is made or a log
    // opened.
    std::optional<Script> script;
    if (!options.scriptPath.empty()) {
        auto loaded = LoadScriptFile(options.scriptPath);
        if (auto* error = std::get_if<ScriptError>(&loaded)) {
            std::fprintf(stderr, "%s: %s\n", options.scriptPath.c_str(), error->message.c_str());
            return 2;
        }
        script = std::get<Script>(std::move(loaded));
    }

    if (!MakeDirectories(options.dataDir)) {
        std::fprintf(stderr, "Cannot create the data folder %s: %s\n", options.dataDir.c_str(), std::strerror(errno));
        return 1;
    }
    Debug::SetLogFile(options.dataDir + "/debug.log");
    // Must come before SDL starts its video or audio, which is when it reads these variables. The
    // final 1 replaces values already in the environment.
    if (options.headless) {
        // No window and no sound card: SDL must not look for either.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    // A given seed makes the random sequence repeatable, and a given 0 counts as a seed; without
    // one the clock supplies it.
    uint64_t seed = options.seed ? *options.seed
                                 : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    Random::Global().Seed(seed);

    auto prefs = PreferenceStore::Open(options.dataDir + "/prefs.sqlite3");
    if (!prefs) {
        Debug::Log("The preference store could not be opened; this run keeps its settings in memory only");
        prefs = PreferenceStore::OpenInMemory();
    }
    FileNotifications notifications(options.dataDir + "/notifications.json", [] { return Time::WallClockSeconds(); });
    DesktopLinkOpener links(options.dataDir + "/opened-urls.log",
                            options.headless ? DesktopLinkOpener::Launch::LogOnly : DesktopLinkOpener::Launch::WithDesktop);
    DesktopReachability reachability(options.offline);
    FolderPhotoGallery photos(options.picturesDir);
    // These are plain addresses of objects local to this function, so they are reset before it
    // returns at the end.
    Services() = PlatformServices {prefs.get(), &notifications, &links, &reachability, &photos};
    HostFiles::SetDataFolder(options.dataDir);
    Application::ClearQuitRequest();

    // SDL expects this call before it is initialised when the program does not enter through SDL's
    // own main.
    SDL_SetMainReady();
    std::unique_ptr<SdlWindow> window;
    float dpi = 160;
    if (!options.headless) {
        window = SdlWindow::Open(Application::productName(), options.width, options.height);
        if (!window)
            return 1;
        dpi = window->Dpi();
    }
    Screen::Set(options.width, options.height, dpi);
    auto font = SdlFont::Open();
    FontRasterizer::SetCurrent(font.get());

    int exitStatus = 0;
    {
        // The enclosing block destroys the session, runner and host before the font, services and
        // log they may use are withdrawn below.
        GameSession session(options.width, options.height, options.fixedDt,
            options.headless ? AudioBackend::Silent : AudioBackend::Speakers, buildScene);
        // Drawing every frame whole, to compare pictures with and without
        // the composer's skipping.
        if (const char* every = std::getenv("COLOUR_MEADOW_COMPOSE_EVERY_FRAME"); every && *every) {
            if (std::strcmp(every, "1") == 0)
                session.SetComposeEveryFrame(true);
            else if (std::strcmp(every, "0") != 0)
                Debug::Log(std::string("COLOUR_MEADOW_COMPOSE_EVERY_FRAME is '") + every
                    + "', neither 1 nor 0; frames are drawn where they changed");
        }
        Engine& engine = session.engine();
        Texture& frame = session.Frame();
        std::optional<ScriptRunner> runner;
        if (script)
            runner.emplace(std::move(*script));
        double step = options.fixedDt.value_or(1.0 / 60.0);
        Host host(engine, frame, step);

        using Clock = std::chrono::steady_clock;
        std::vector<double> frameMs;
        int64_t composed = 0;
        while (true) {
            // Taken before events are pumped, so a frame's time includes input and script work.
            auto frameStart = Clock::now();
            if (window) {
                auto events = window->Pump(engine.input());
                if (events.quit)
                    break;
                // No value means the pause state did not change in this pump, so the engine is
                // left as it is.
                if (events.paused)
                    engine.SetApplicationPaused(*events.paused);
                for (std::string& path : events.droppedFiles)
                    HostFiles::PostDrop(std::move(path));
            }
            if (runner) {
                // Input queued here is ready for the RunFrame below. A failed or finished script
                // leaves the loop at once, without running another frame.
                runner->BeginFrame(host);
                if (runner->Failure()) {
                    exitStatus = 1;
                    break;
                }
                if (runner->IsFinished())
                    break;
            }
            session.RunFrame();
            // A failed write marks the exit status, but the run goes on.
            if (!host.FlushRequests())
                exitStatus = 1;
            // A frame that changed nothing is not presented either (unless
            // the window lost its picture, which Present knows).
            if (!session.ChangedAreas().empty())
                ++composed;
            if (window)
                window->Present(frame, session.ChangedAreas());
            // Measured after presenting but before the sleep below, so pacing does not count as
            // work.
            if (!options.frameStatsPath.empty())
                frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count());
            // With a fixed time step, or without a window, frames run as fast as they can.
            if (window && !options.fixedDt) {
                // Never more than about 60 frames a second: a presented frame
                // with vsync has waited for the display already, but frames
                // that present nothing, and every frame without vsync, wait
                // here for the next sixtieth.
                auto spent = Clock::now() - frameStart;
                // One sixtieth of a second in microseconds: a frame that took 5000 sleeps for
                // about 11667 more.
                auto target = std::chrono::microseconds(16667);
                if (spent < target)
                    std::this_thread::sleep_for(target - spent);
            }
            // Tested after the frame has run, so even a limit of 0 draws one frame.
            if (options.frames && session.FramesRun() >= *options.frames)
                break;
            if (runner && runner->QuitRequested())
                break;
            if (Application::IsQuitRequested())
                break;
        }
        // Reached however the loop ended, so a failed script still leaves its last picture, dump
        // and timings. Each step can only raise the status to 1, never clear an earlier failure.
        if (!options.screenshotPath.empty() && !host.SaveScreenshot(options.screenshotPath))
            exitStatus = 1;
        if (!options.dumpScenePath.empty() && !WriteSceneDump(options.dumpScenePath, frame.Height()))
            exitStatus = 1;
        if (!options.frameStatsPath.empty() && !WriteFrameStats(options.frameStatsPath, frameMs, composed))
            exitStatus = 1;
    }
    // The font is still alive here; the global pointer is dropped before its owner goes out of
    // scope on return.
    FontRasterizer::SetCurrent(nullptr);
    Services() = PlatformServices {};
    HostFiles::SetDataFolder({});
    Debug::CloseLogFile();
    return exitStatus;
}
