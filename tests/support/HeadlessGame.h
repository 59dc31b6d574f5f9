#pragma once

#include "platform/run/GameSession.h"

#include <memory>
#include <string>

class AdsMemorySdk;
class FileNotifications;
class FontRasterizer;
class MemoryLinkOpener;
class MemoryPhotoGallery;
class MemoryReachability;
class PreferenceStore;

// The real game scene, headless on the fixed 1/60 s step, with doubles for
// the services a desktop would give it: links and the photo gallery are
// kept in memory, ads load only when delivered, the reminder goes to a file.
// Shared by the scene-level tests and the screen benchmarks, so it needs no
// test framework. One at a time: the engine, the screen size and the
// services are global.
class HeadlessGame {
public:
    struct Setup {
        // Window pixels.
        int Width = 540;
        int Height = 960;
        // The preference store's file; empty, or a file that cannot be
        // opened, keeps the store in memory.
        std::string PrefsFile;
        // Where the pending reminder is kept.
        std::string NotificationsFile;
        // The wall clock at the start, seconds since the epoch; it follows
        // the game time.
        double WallClock = 1'800'000'000.0;
        bool Online = true;
        // The baked content; empty leaves the folder as it is.
        std::string ContentDir;
    };
    explicit HeadlessGame(const Setup& setup);
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    GameSession& session() { return *m_session; }
    Engine& engine() { return m_session->engine(); }
    void RunFrames(int count) { m_session->RunFrames(count); }

    PreferenceStore& prefs() { return *m_prefs; }
    FileNotifications& notifications() { return *m_notifications; }
    MemoryLinkOpener& links() { return *m_links; }
    // Ads that load only when they are delivered.
    AdsMemorySdk& ads() { return *m_ads; }

private:
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<FileNotifications> m_notifications;
    std::unique_ptr<MemoryLinkOpener> m_links;
    std::unique_ptr<MemoryReachability> m_reachability;
    std::unique_ptr<MemoryPhotoGallery> m_photos;
    std::unique_ptr<FontRasterizer> m_font;
    std::unique_ptr<AdsMemorySdk> m_ads;
    std::unique_ptr<GameSession> m_session;
};
