/*
 * Checks which pictures are locked and how the list of them is kept as text in the preference
 * store, then the grid's layout height and the come-back reminder. Most lock tests build a small
 * scene through Launch on an in-memory store owned by the test, so two launches on one store act
 * as two starts of the game. Stored text goes in before the launch, because start-up reads it; the
 * tests then compare the catalogue's flags, LockedImageId and the text left behind. The reminder
 * test runs a whole TestGame twice on one temporary folder instead.
 */
#include "app/GameManager.h"
#include "app/ImageManager.h"
#include "doubles/MemoryNotifications.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/services/FileNotifications.h"
#include "platform/services/Services.h"
#include "platform/store/PreferenceStore.h"
#include "support/TempDir.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>

namespace {

// A launch of a scene with only the catalogue (four pictures, some marked
// locked, then a promotional entry) and the controller, on a given store.
struct Launch {
    static constexpr size_t kPromo = 4;
    // The store is borrowed and must outlive the launch. Marks, promotional entry and reminder
    // text are all set before Start, so that start-up finds the scene complete.
    Launch(PreferenceStore& prefs, std::vector<int> markedLocked)
    {
        Services() = PlatformServices {&prefs, &notifications, nullptr, nullptr, nullptr};
        engine.SetFixedStep(1.0 / 60.0);
        catalogue = &engine.CreateObject("ImageManager").AddComponent<ImageManager>();
        catalogue->coloringImage.resize(5);
        for (int i : markedLocked)
            catalogue->coloringImage[static_cast<size_t>(i)].Locked = true;
        catalogue->coloringImage[kPromo].Ads = true;
        catalogue->coloringImage[kPromo].URL = "https://example.org/promo";
        manager = &engine.CreateObject("GameManager").AddComponent<GameManager>();
        manager->Notification = {"Come back and colour!"};
        engine.Start();
        // Start-up work is done in the first frame; with it run here, a test can read the results
        // as soon as the constructor returns.
        engine.RunFrame();
    }
    // This body runs before the members are destroyed, so the global has let go of `notifications`
    // by the time that member dies.
    ~Launch() { Services() = PlatformServices {}; }
    std::vector<bool> LockedFlags() const
    {
        std::vector<bool> flags;
        for (auto& e : catalogue->coloringImage)
            flags.push_back(e.Locked);
        return flags;
    }

    // Declared before `engine` and so destroyed after it, since members go in reverse order.
    MemoryNotifications notifications;
    Engine engine;
    ImageManager* catalogue = nullptr;
    GameManager* manager = nullptr;
};

TEST(GameManagerLockTest, FirstLaunchStoresTheMarkedLocksAndUnlockingEmptiesTheList)
{
    auto prefs = PreferenceStore::OpenInMemory();
    {
        Launch first(*prefs, {1, 3});
        EXPECT_EQ(prefs->GetString(GameManager::kLockedImageKey), "1;3");
        EXPECT_EQ(first.LockedFlags(), (std::vector<bool> {false, true, false, true, false}));
        // UnlockImage acts on SelectedImageID, so the number is set before each call. Taking 3 out
        // of "1;3" leaves "1".
        first.manager->SelectedImageID = 3;
        first.manager->UnlockImage();
        EXPECT_EQ(prefs->GetString(GameManager::kLockedImageKey), "1");
        // Entry 4 is not in the list, so unlocking it has to leave the stored text as it was.
        first.manager->SelectedImageID = Launch::kPromo;
        first.manager->UnlockImage();
        EXPECT_EQ(prefs->GetString(GameManager::kLockedImageKey), "1");
        EXPECT_TRUE(first.catalogue->coloringImage[Launch::kPromo].Ads) << "unlocking keeps the promotional flag";
        EXPECT_EQ(first.catalogue->coloringImage[Launch::kPromo].URL, "https://example.org/promo");
        first.manager->SelectedImageID = 1;
        first.manager->UnlockImage();
        EXPECT_EQ(prefs->GetString(GameManager::kLockedImageKey), "");
    }
    // The emptied list still counts as a stored one. Were it taken for a first launch, the marks
    // on 1 and 3 would lock those pictures again.
    Launch next(*prefs, {1, 3});
    EXPECT_EQ(next.LockedFlags(), (std::vector<bool>(5, false))) << "the stored list, not the scene, decides";
}

TEST(GameManagerLockTest, StoredListDecidesOverTheScene)
{
    auto prefs = PreferenceStore::OpenInMemory();
    // Entry 1 is marked in the scene but absent from the store, so it must come out unlocked.
    prefs->SetString(GameManager::kLockedImageKey, "3");
    Launch launch(*prefs, {1, 3});
    EXPECT_EQ(launch.LockedFlags(), (std::vector<bool> {false, false, false, true, false}));
}

// A promotional entry opens its link; locking it would have a child watch a
// video to colour the advert's art. Neither the scene's flags nor an older
// stored list lock one; the stored list loses such a number, once.
TEST(GameManagerLockTest, PromotionalEntriesAreNeverLocked)
{
    // Entry 4 is the promotional one. In the second row "3;4;1" loses it and becomes 3, 1: the
    // stored order is kept, not sorted.
    const struct {
        const char* stored; // null: a first launch
        std::vector<int> markedLocked;
        std::vector<bool> locked;
        std::vector<int32_t> ids;
        const char* storedAfter;
    } cases[] = {
        {nullptr, {1, 4}, {false, true, false, false, false}, {1}, "1"},
        {"3;4;1", {}, {false, true, false, true, false}, {3, 1}, "3;1"},
        {"4", {4}, {false, false, false, false, false}, {}, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "first launch");
        auto prefs = PreferenceStore::OpenInMemory();
        if (c.stored)
            prefs->SetString(GameManager::kLockedImageKey, c.stored);
        // The log is shared by the whole process, so it is emptied before each launch to count
        // that launch's lines alone.
        Debug::ClearLines();
        Launch launch(*prefs, c.markedLocked);
        EXPECT_EQ(launch.LockedFlags(), c.locked);
        EXPECT_EQ(launch.manager->LockedImageId, c.ids);
        EXPECT_EQ(prefs->GetString(GameManager::kLockedImageKey), c.storedAfter);
        int reports = 0;
        for (auto& line : Debug::Lines())
            reports += line.find("promotional") != std::string::npos;
        EXPECT_EQ(reports, 1);
    }
}

TEST(GameManagerLockTest, BrokenPiecesAreSkippedOnceAndValidNumbersKept)
{
    auto prefs = PreferenceStore::OpenInMemory();
    // The empty piece, "x" and the number too large for 32 bits are dropped with one report
    // between them. -1 is a valid number without an entry: it locks nothing, yet stays in the
    // list.
    prefs->SetString(GameManager::kLockedImageKey, "2;;x;-1;99999999999");
    Debug::ClearLines();
    Launch launch(*prefs, {});
    EXPECT_EQ(launch.LockedFlags(), (std::vector<bool> {false, false, true, false, false}));
    EXPECT_EQ(launch.manager->LockedImageId, (std::vector<int32_t> {2, -1}));
    int reports = 0;
    for (auto& line : Debug::Lines())
        reports += line.find("lock list") != std::string::npos;
    EXPECT_EQ(reports, 1);
    // Numbers beyond the catalogue stay and are written back by the next unlock.
    launch.manager->SelectedImageID = 2;
    launch.manager->UnlockImage();
    EXPECT_EQ(prefs->GetString(GameManager::kLockedImageKey), "-1");
}

TEST(GameManagerLockTest, ParseAndFormatLockLists)
{
    // ";" holds two empty pieces, hence two skipped. In the last row 2147483647 is the largest
    // 32-bit value and is kept, while the sign, the trailing letter and the value one higher are
    // refused.
    const struct {
        const char* stored;
        std::vector<int32_t> ids;
        size_t skipped;
    } cases[] = {
        {"2;5;11", {2, 5, 11}, 0},
        {"4", {4}, 0},
        {"7;99999", {7, 99999}, 0},
        {";", {}, 2},
        {"1; 2", {1}, 1},
        {"+3;3x;2147483647;2147483648", {2147483647}, 3},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.stored);
        std::vector<std::string> skipped;
        EXPECT_EQ(GameManager::ParseLockList(c.stored, &skipped), c.ids);
        EXPECT_EQ(skipped.size(), c.skipped);
    }
    EXPECT_EQ(GameManager::FormatLockList({2, 5, 11}), "2;5;11");
    EXPECT_EQ(GameManager::FormatLockList({}), "");
}

TEST(GameManagerTest, LayoutHeightOfATwoColumnGrid)
{
    // The values fit 20 plus 220 for each row of two: three pictures need two rows, 20 + 2 * 220 =
    // 460, the same as four.
    EXPECT_EQ(GameManager::CalculateLayoutInputVertical(0), 20.0f);
    EXPECT_EQ(GameManager::CalculateLayoutInputVertical(3), 460.0f);
    EXPECT_EQ(GameManager::CalculateLayoutInputVertical(4), 460.0f);
}

TEST(GameManagerTest, TwoLaunchesLeaveOneReminderDueADayAfterTheSecond)
{
    TempDir dir;
    const double first = 1'800'000'000.0;
    // Five hours later the first launch's reminder would still be waiting for its 24 hours to
    // pass, so finding just one pending shows that the second launch replaced it.
    const double second = first + 5 * 3600;
    {
        TestGame game(dir.Path(), first);
        game.RunFrames(2);
    }
    TestGame game(dir.Path(), second);
    game.RunFrames(2);
    auto pending = game.notifications().Pending();
    ASSERT_EQ(pending.size(), 1u);
    // Start-up runs in the first frame, one 1/60 s step after launch.
    EXPECT_NEAR(pending[0].due, second + 24 * 3600, 0.1);
    EXPECT_EQ(pending[0].title, "Colour Meadow");
    EXPECT_EQ(pending[0].smallIcon, 5);
    EXPECT_EQ(pending[0].smallIconColor, (Color {0, 0.6f, 1, 1}));
    EXPECT_FALSE(pending[0].message.empty());
}

} // namespace
