#include "support/TestGame.h"

#include "content/scene/SceneBuilder.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/Input.h"
#include "platform/core/Screen.h"
#include "platform/sdl/SdlFont.h"
#include "platform/services/AdsMemorySdk.h"
#include "platform/services/ContentPaths.h"
#include "platform/services/FileNotifications.h"
#include "platform/services/MemoryLinkOpener.h"
#include "platform/services/MemoryPhotoGallery.h"
#include "platform/services/MemoryReachability.h"
#include "platform/services/Services.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/SceneDump.h"
#include "support/Tap.h"

#include <gtest/gtest.h>

namespace {
constexpr int kWidth = 540;
constexpr int kHeight = 960;
}

TestGame::TestGame(const std::string& dataDir, double wallClock)
    : m_wallClockStart(wallClock)
{
    Screen::Set(kWidth, kHeight, 160);
    ContentPaths::SetDirectory(CONTENT_BUILD_DIR);
    m_prefs = PreferenceStore::Open(dataDir + "/prefs.sqlite3");
    if (!m_prefs)
        m_prefs = PreferenceStore::OpenInMemory();
    m_notifications = std::make_unique<FileNotifications>(dataDir + "/notifications.json", [this] {
        Engine* e = Engine::CurrentOrNull();
        return m_wallClockStart + (e ? e->time().time : 0.0);
    });
    m_links = std::make_unique<MemoryLinkOpener>();
    m_reachability = std::make_unique<MemoryReachability>(true);
    m_photos = std::make_unique<MemoryPhotoGallery>();
    Services() = PlatformServices {m_prefs.get(), m_notifications.get(), m_links.get(), m_reachability.get(), m_photos.get()};
    m_ads = std::make_unique<AdsMemorySdk>();
    AdsSdk::SetCurrent(m_ads.get());
    m_font = SdlFont::Open();
    FontRasterizer::SetCurrent(m_font.get());
    m_session = std::make_unique<GameSession>(kWidth, kHeight, 1.0 / 60.0, AudioBackend::Silent, BuildScene);
}

TestGame::~TestGame()
{
    m_session.reset();
    AdsSdk::SetCurrent(nullptr);
    FontRasterizer::SetCurrent(nullptr);
    Services() = PlatformServices {};
}

void TestGame::Tap(float x, float y)
{
    ::Tap(engine().input(), Vector2 {x, static_cast<float>(kHeight) - y}, [this] { RunFrames(1); });
}

void TestGame::TapObject(const std::string& name)
{
    auto centre = FindTapTarget(name, kWidth, kHeight);
    ASSERT_TRUE(centre) << "no active object or control named " << name;
    Tap(centre->x, static_cast<float>(kHeight) - centre->y);
}
