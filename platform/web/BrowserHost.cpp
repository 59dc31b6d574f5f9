#include "platform/web/BrowserHost.h"

#include "platform/audio/AudioDevice.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Screen.h"
#include "platform/graphics/FontRasterizer.h"
#include "platform/run/GameSession.h"
#include "platform/services/Application.h"
#include "platform/services/ContentPaths.h"
#include "platform/services/Services.h"
#include "platform/store/PreferenceStore.h"
#include "platform/web/BrowserAudio.h"
#include "platform/web/BrowserFont.h"
#include "platform/web/BrowserPage.h"
#include "platform/web/BrowserServices.h"
#include "platform/web/CanvasFit.h"
#include "platform/web/PointerTracker.h"
#include "platform/ui/SceneDump.h"

#include <emscripten.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Everything the page keeps between frames. The browser calls back into it
// from its event loop, so it lives on the heap for the page's lifetime.
struct BrowserGame {
    Options options;
    std::function<void(Engine&)> buildScene;
    bool storageReported = false;
    std::unique_ptr<PreferenceStore> prefs;
    BrowserNotifications notifications;
    BrowserLinkOpener links;
    std::unique_ptr<BrowserReachability> reachability;
    BrowserPhotoGallery photos;
    BrowserFont font;
    std::unique_ptr<GameSession> session;
    std::unique_ptr<PointerTracker> pointers;
    bool paused = false;
    // The working time of the latest frames (the frame and showing it), for
    // the page's measurements.
    std::vector<double> frameMs;
};

BrowserGame* g_game = nullptr;

constexpr const char* kDataFolder = "/data";
// Enough recent frames for a few seconds of play at 60 frames a second.
constexpr size_t kKeptFrameTimes = 600;

void Start(BrowserGame& game)
{
    if (BrowserPage::Storage() == BrowserPage::StorageState::Failed)
        Debug::Log("The browser does not keep this page's data (IndexedDB is unavailable); pictures and settings last until the page closes");
    game.prefs = PreferenceStore::Open(std::string(kDataFolder) + "/prefs.sqlite3");
    if (!game.prefs) {
        Debug::Log("The preference store could not be opened; this visit keeps its settings in memory only");
        game.prefs = PreferenceStore::OpenInMemory();
    }
    game.reachability = std::make_unique<BrowserReachability>(game.options.offline);
    Services() = PlatformServices {game.prefs.get(), &game.notifications, &game.links, game.reachability.get(), &game.photos};
    Application::ClearQuitRequest();

    BrowserPage::WindowSize window = BrowserPage::Window();
    FrameChoice frame = ChooseFrame(window.width, window.height, window.devicePixelRatio);
    Screen::Set(frame.width, frame.height, static_cast<float>(frame.dpi));
    FontRasterizer::SetCurrent(&game.font);
    BrowserPage::SetUpCanvas(frame.width, frame.height);
    char ratio[16];
    std::snprintf(ratio, sizeof ratio, "%.2f", window.devicePixelRatio);
    Debug::Log("Colour Meadow in the browser: a " + std::to_string(frame.width) + " x " + std::to_string(frame.height)
        + " frame for a " + std::to_string(static_cast<int>(window.width)) + " x " + std::to_string(static_cast<int>(window.height))
        + " window at " + ratio + " device pixels per CSS pixel");

    game.session = std::make_unique<GameSession>(frame.width, frame.height, std::nullopt, AudioBackend::Speakers, game.buildScene);
    game.pointers = std::make_unique<PointerTracker>(game.session->engine().input(), frame.width, frame.height);
}

void RunOneFrame(BrowserGame& game)
{
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    game.session->RunFrame();
    BrowserAudio::Pump();
    BrowserPage::Present(game.session->Frame());
    // A frame's changes are flushed to the browser's file system at its end;
    // they are kept once IndexedDB has them too.
    BrowserPage::SaveStorageIfChanged();
    if (game.frameMs.size() == kKeptFrameTimes)
        game.frameMs.erase(game.frameMs.begin());
    game.frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
}

void Tick(void* data)
{
    auto& game = *static_cast<BrowserGame*>(data);
    if (!game.session) {
        if (BrowserPage::Storage() == BrowserPage::StorageState::Loading)
            return;
        Start(game);
    }
    if (game.paused)
        return;
    RunOneFrame(game);
}
}

// Called by the page's event listeners (web/app.js).
extern "C" {
// phase: 0 down, 1 move, 2 up, 3 cancel.
EMSCRIPTEN_KEEPALIVE void cm_pointer(int phase, int id, double x, double y, double canvasWidth, double canvasHeight)
{
    if (!g_game || !g_game->pointers)
        return;
    PointerTracker::Sample sample {id, x, y, canvasWidth, canvasHeight};
    switch (phase) {
    case 0: g_game->pointers->Down(sample); break;
    case 1: g_game->pointers->Move(sample); break;
    case 2: g_game->pointers->Up(sample); break;
    default: g_game->pointers->Cancel(id); break;
    }
}

// The page was hidden (another tab, the phone's home screen) or shown again.
EMSCRIPTEN_KEEPALIVE void cm_visibility(int visible)
{
    if (!g_game || !g_game->session)
        return;
    bool paused = visible == 0;
    if (paused == g_game->paused)
        return;
    g_game->paused = paused;
    if (paused) {
        g_game->pointers->ReleaseAll();
        // Whatever is pending is written now: a hidden page may be closed
        // without another word.
        if (PreferenceStore* prefs = Services().prefs; prefs && prefs->HasUnflushedChanges())
            (void)prefs->Flush();
        BrowserPage::SaveStorage();
    }
    g_game->session->engine().SetApplicationPaused(paused);
}

// The scene dump of the desktop's --dump-scene, for a test that finds the
// game's controls by name: written to /tmp/scene.json, 1 when it was.
EMSCRIPTEN_KEEPALIVE int cm_dump_scene()
{
    if (!g_game || !g_game->session)
        return 0;
    return WriteSceneDump("/tmp/scene.json", g_game->session->Frame().Height()) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int cm_frame_count() { return g_game ? static_cast<int>(g_game->frameMs.size()) : 0; }
EMSCRIPTEN_KEEPALIVE double cm_frame_ms(int index)
{
    if (!g_game || index < 0 || static_cast<size_t>(index) >= g_game->frameMs.size())
        return 0;
    return g_game->frameMs[static_cast<size_t>(index)];
}
}

void RunGameInBrowser(const Options& options, std::function<void(Engine&)> buildScene)
{
    static BrowserGame game;
    g_game = &game;
    game.options = options;
    game.buildScene = std::move(buildScene);
    // No log file: the browser's console is the page's log.
    ContentPaths::SetDirectory("/content");
    uint64_t seed = options.seed ? *options.seed
                                 : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    Random::Global().Seed(seed);
    BrowserPage::StartStorage(kDataFolder);
    emscripten_set_main_loop_arg(Tick, &game, 0, 0);
}
