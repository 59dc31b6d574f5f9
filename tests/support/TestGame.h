#pragma once

#include "platform/run/GameSession.h"

#include <memory>
#include <string>

class PreferenceStore;
class FileNotifications;
class MemoryLinkOpener;
class MemoryReachability;
class MemoryPhotoGallery;
class FontRasterizer;
class AdsMemorySdk;

// The real game scene, headless on a fixed 1/60 step, with its settings and
// reminders in `dataDir` (so a second TestGame on the same folder is the
// next launch) and doubles for the other services. The wall clock starts at
// `wallClock` seconds since the epoch and follows the game time.
class TestGame {
public:
    explicit TestGame(const std::string& dataDir, double wallClock = 1'800'000'000.0);
    ~TestGame();

    GameSession& session() { return *m_session; }
    Engine& engine() { return m_session->engine(); }
    void RunFrames(int count) { m_session->RunFrames(count); }
    // Press and release at a window pixel (origin top-left), one frame each.
    void Tap(float x, float y);
    // Taps the centre of the named active object; fails the test if absent.
    void TapObject(const std::string& name);
    GameObject* Find(const std::string& name) { return engine().Find(name); }

    PreferenceStore& prefs() { return *m_prefs; }
    FileNotifications& notifications() { return *m_notifications; }
    MemoryLinkOpener& links() { return *m_links; }
    // Ads that load only when a test delivers them.
    AdsMemorySdk& ads() { return *m_ads; }

private:
    double m_wallClockStart;
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<FileNotifications> m_notifications;
    std::unique_ptr<MemoryLinkOpener> m_links;
    std::unique_ptr<MemoryReachability> m_reachability;
    std::unique_ptr<MemoryPhotoGallery> m_photos;
    std::unique_ptr<FontRasterizer> m_font;
    std::unique_ptr<AdsMemorySdk> m_ads;
    std::unique_ptr<GameSession> m_session;
};
