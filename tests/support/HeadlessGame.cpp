/*
 * Builds the game scene for tests by setting up the global services, ads and font first and the
 * session that runs on them last. The globals hold plain pointers to objects this class owns, so
 * the destructor ends the session, then clears the globals, and only then are the members freed.
 */
#include "support/HeadlessGame.h"

#include "content/scene/SceneBuilder.h"
#include "doubles/AdsMemorySdk.h"
#include "doubles/MemoryLinkOpener.h"
#include "doubles/MemoryPhotoGallery.h"
#include "doubles/MemoryReachability.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/Screen.h"
#include "platform/sdl/SdlFont.h"
#include "platform/services/ContentPaths.h"
#include "platform/services/FileNotifications.h"
#include "platform/services/Services.h"
#include "platform/store/PreferenceStore.h"

HeadlessGame::HeadlessGame(const Setup& setup)
{
    Screen::Set(setup.Width, setup.Height, 160);
    if (!setup.ContentDir.empty())
        ContentPaths::SetDirectory(setup.ContentDir);
    if (!setup.PrefsFile.empty())
        m_prefs = PreferenceStore::Open(setup.PrefsFile);
    if (!m_prefs)
        m_prefs = PreferenceStore::OpenInMemory();
    m_notifications = std::make_unique<FileNotifications>(setup.NotificationsFile, [start = setup.WallClock] {
        // Looked up on each call: with no engine yet the clock reads the start value, and after 90
        // frames of 1/60 s it reads 1.5 s more.
        Engine* e = Engine::CurrentOrNull();
        return start + (e ? e->time().time : 0.0);
    });
    m_links = std::make_unique<MemoryLinkOpener>();
    m_reachability = std::make_unique<MemoryReachability>(setup.Online);
    m_photos = std::make_unique<MemoryPhotoGallery>();
    Services() = PlatformServices {m_prefs.get(), m_notifications.get(), m_links.get(), m_reachability.get(), m_photos.get()};
    m_ads = std::make_unique<AdsMemorySdk>();
    AdsSdk::SetCurrent(m_ads.get());
    m_font = SdlFont::Open();
    FontRasterizer::SetCurrent(m_font.get());
    m_session = std::make_unique<GameSession>(setup.Width, setup.Height, 1.0 / 60.0, AudioBackend::Silent, BuildScene);
}

HeadlessGame::~HeadlessGame()
{
    // Ended by hand, because left to member destruction it would outlast the globals cleared
    // below.
    m_session.reset();
    AdsSdk::SetCurrent(nullptr);
    FontRasterizer::SetCurrent(nullptr);
    Services() = PlatformServices {};
}
