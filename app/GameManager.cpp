/*
 * Starts the home screen, binds its buttons and keeps the list of locked pictures. Start settles
 * the locks in InitialImage before LoadImage builds the gallery, and UnlockImage later opens the
 * selected picture. LockedImageId, the catalogue's Locked flags and the stored text describe the
 * same locks, so a change to one has to reach the others. The links out of the game pass through
 * AskGrownUp when their buttons are tapped.
 */
#include "app/GameManager.h"

#include "app/GalleryPage.h"
#include "app/ImageManager.h"
#include "app/ParentalGate.h"
#include "app/SetDisablePanel.h"
#include "app/SetImage.h"
#include "app/SubsystemHooks.h"
#include "canvas/Painter.h"
#include "glow/GlowManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/services/Application.h"
#include "platform/services/LocalNotifications.h"
#include "platform/services/Services.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"

#include <algorithm>
#include <charconv>
#include <cmath>

GameManager* GameManager::instance = nullptr;

namespace {
// One day, 86,400 seconds.
constexpr double kReminderDelaySeconds = 24 * 60 * 60;
}

void GameManager::Awake()
{
    instance = this;
    ConnectSubsystemHooks();
}

void GameManager::OnDestroy()
{
    // Leaves the registration alone when another manager has taken it over.
    if (instance == this)
        instance = nullptr;
}

// Start-up, once every component of the scene exists:
//   1. home  2. cancel reminders  3. schedule one for 24 h from now
//   4. restore the lock state  5-6. set up the glow and colouring canvases  7. build the gallery
//   8. bind the home buttons  9. fade the screen in
void GameManager::Start()
{
    game = Game::home;
    ScheduleReminder();
    // Has to come before LoadImage, so that the gallery is built with the lock flags already
    // restored.
    InitialImage();
    // Through our own reference: the glow screen starts hidden, so its
    // component has not registered itself yet.
    if (glowManager)
        glowManager->Initialized();
    if (painter)
        painter->CreateQuad();
    LoadImage();
    BindHomeButtons();
    if (DisablePanel)
        DisablePanel->FadeIN();
}

// Each start cancels what was scheduled and sets one new reminder, so reminders do not pile up and
// the next comes a day after the latest start.
void GameManager::ScheduleReminder()
{
    LocalNotifications* service = Services().notifications;
    if (!service) {
        Debug::Log("No notification service; the daily reminder is not scheduled");
        return;
    }
    // Cancelling comes before the check for messages, so with none to show the earlier reminders
    // are still removed.
    service->CancelAll();
    if (Notification.empty()) {
        // Nothing to say: better no reminder than an empty one.
        Debug::Log("There are no reminder messages; the daily reminder is not scheduled");
        return;
    }
    LocalNotification n;
    n.title = Application::productName();
    // Relies on the return above: an empty list has no message to pick.
    n.message = Notification[static_cast<size_t>(Random::Global().Range(0, static_cast<int>(Notification.size())))];
    n.delaySeconds = kReminderDelaySeconds;
    n.smallIconColor = Color {0, 0.6f, 1, 1};
    n.smallIcon = NotificationIcon::Star;
    n.largeIconIsAppIcon = true;
    n.sound = true;
    n.vibrate = true;
    n.light = true;
    service->Schedule(n);
}

void GameManager::BindHomeButtons()
{
    Button* buttons[] = {DrawButton, FireWorksButton, GlowButton, PrivacyPolicyButton, NewGameButton};
    // Old listeners are removed first, so binding a second time does not make one tap act twice.
    for (Button* b : buttons) {
        if (b)
            b->onClick.RemoveAllListeners();
    }
    if (FireWorksButton)
        FireWorksButton->onClick.AddListener("GameManager._FireWorksButton", [this] { _FireWorksButton(); });
    if (DrawButton)
        DrawButton->onClick.AddListener("GameManager._DrawButton", [this] { _DrawButton(); });
    if (GlowButton)
        GlowButton->onClick.AddListener("GameManager._GlowButton", [this] { _GlowButton(); });
    // Both links ask a grown-up first; an empty link leaves the game for
    // nowhere, so it needs no grown-up.
    if (PrivacyPolicyButton) {
        // The link is tested at the tap and not when the button is bound, so a link set later
        // counts. With an empty one _PrivacyPolicy skips the page and only calls Make_Effect.
        PrivacyPolicyButton->onClick.AddListener("GameManager._PrivacyPolicy", [this] {
            if (UrlPrivacyPolicy.empty())
                _PrivacyPolicy();
            else
                AskGrownUp([this] { _PrivacyPolicy(); });
        });
    }
    if (NewGameButton) {
        NewGameButton->onClick.AddListener("GameManager._NewGame", [this] {
            if (!UrlNewGame.empty())
                AskGrownUp([this] { _NewGame(); });
        });
    }
}

// The argument is a number of tiles. With the default page, 5 tiles take 3 rows, so the height is
// 3 * 200 + 4 * 20 = 680 canvas units.
float GameManager::CalculateLayoutInputVertical(int i)
{
    return kGalleryPage.GridHeight(i);
}

// Writes the form ParseLockList reads: 3, 7 and 12 become "3;7;12". No ids give an empty string,
// which InitialImage takes as nothing locked.
std::string GameManager::FormatLockList(const std::vector<int32_t>& ids)
{
    std::string out;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i)
            out += ';';
        out += std::to_string(ids[i]);
    }
    return out;
}

// Splits at each semicolon and keeps the numbers in their order, duplicates included. "3;x;;7"
// gives 3 and 7, with "x" and the empty piece added to skipped when the caller passes a list for
// them.
std::vector<int32_t> GameManager::ParseLockList(const std::string& stored, std::vector<std::string>* skipped)
{
    std::vector<int32_t> ids;
    size_t start = 0;
    while (true) {
        size_t end = stored.find(';', start);
        std::string piece = stored.substr(start, end == std::string::npos ? std::string::npos : end - start);
        int32_t value = 0;
        auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value, 10);
        // The whole piece must be a number that fits 32 bits. "5a" fails because parsing stops
        // before its end, and "99999999999" because it is out of range.
        if (!piece.empty() && ec == std::errc() && ptr == piece.data() + piece.size())
            ids.push_back(value);
        else if (skipped)
            skipped->push_back(piece);
        // Tested after the piece is handled, so the last one, which has no semicolon behind it, is
        // read too.
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return ids;
}

// The scene's lock flags count on a first launch only; from then on the
// stored list decides, so a picture added to the catalogue later starts
// unlocked. A promotional entry is never locked: a child who watched a video
// for it would get its advert's art to colour. Should the scene or an older
// stored list lock one, that lock is dropped, reported once, and the list is
// stored without it.
void GameManager::InitialImage()
{
    ImageManager* catalogue = ImageManager::instance;
    if (!catalogue) {
        Debug::Log("The catalogue is missing; no picture can be locked or unlocked");
        return;
    }
    auto& images = catalogue->coloringImage;
    // The range check comes first because a stored id can be negative or past the end of the
    // catalogue. Such an id counts as not promotional.
    auto isAd = [&images](int32_t id) { return id >= 0 && static_cast<size_t>(id) < images.size() && images[static_cast<size_t>(id)].Ads; };
    PreferenceStore& prefs = Prefs();
    // The presence of the key marks a later launch, not its value, since an empty list is a valid
    // stored state.
    if (!prefs.HasKey(kLockedImageKey)) {
        LockedImageId.clear();
        std::string dropped;
        for (size_t i = 0; i < images.size(); ++i) {
            if (images[i].Locked && images[i].Ads) {
                // The flag is cleared and the id kept out of the list, so the catalogue and the
                // store agree from the start.
                images[i].Locked = false;
                dropped += (dropped.empty() ? "" : ", ") + std::to_string(i);
            } else if (images[i].Locked) {
                LockedImageId.push_back(static_cast<int32_t>(i));
            }
        }
        if (!dropped.empty())
            Debug::Log("The catalogue marks promotional entries locked (" + dropped + "); they open without a video");
        // Written even when nothing is locked, so that the next launch finds the key and goes by
        // the stored list.
        prefs.SetString(kLockedImageKey, FormatLockList(LockedImageId));
        return;
    }
    std::string stored = prefs.GetString(kLockedImageKey);
    // Handled apart from parsing, which would report the empty text as a piece that is not a
    // number.
    if (stored.empty()) {
        LockedImageId.clear();
        for (auto& entry : images)
            entry.Locked = false;
        return;
    }
    std::vector<std::string> skipped;
    LockedImageId = ParseLockList(stored, &skipped);
    if (!skipped.empty()) {
        std::string list;
        for (auto& s : skipped)
            list += (list.empty() ? "'" : ", '") + s + "'";
        Debug::Log("The stored lock list \"" + stored + "\" has pieces that are not picture numbers (" + list
            + "); they are ignored");
    }
    // Moves the ids to keep to the front and returns where they end; if that is the old end,
    // nothing was promotional and the store is left as it is. With 5 promotional, "2;5;9" is
    // stored again as "2;9".
    auto ads = std::remove_if(LockedImageId.begin(), LockedImageId.end(), isAd);
    if (ads != LockedImageId.end()) {
        LockedImageId.erase(ads, LockedImageId.end());
        prefs.SetString(kLockedImageKey, FormatLockList(LockedImageId));
        Debug::Log("The stored lock list \"" + stored + "\" locks promotional entries; they open without a video, and \""
            + FormatLockList(LockedImageId) + "\" is stored");
    }
    for (size_t i = 0; i < images.size(); ++i) {
        // Sets the flag both ways, so a lock set in the scene is lifted when the list does not
        // hold it. Ids outside the catalogue match no entry here.
        images[i].Locked = std::find(LockedImageId.begin(), LockedImageId.end(), static_cast<int32_t>(i)) != LockedImageId.end();
    }
}

// Takes the selected picture out of the list, clears its flag in the catalogue, stores the list
// and last updates the tile on screen. An id that is not in the list erases nothing, and the rest
// still runs.
void GameManager::UnlockImage()
{
    auto it = std::find(LockedImageId.begin(), LockedImageId.end(), SelectedImageID);
    if (it != LockedImageId.end())
        LockedImageId.erase(it);
    ImageManager* catalogue = ImageManager::instance;
    // The id is checked against the catalogue before it is used as an index.
    if (catalogue && SelectedImageID >= 0 && static_cast<size_t>(SelectedImageID) < catalogue->coloringImage.size())
        catalogue->coloringImage[static_cast<size_t>(SelectedImageID)].Locked = false;
    Prefs().SetString(kLockedImageKey, FormatLockList(LockedImageId));
    // Saved at once, so that the unlocked picture does not wait for a later save. A failure is
    // only logged, and the tile opens all the same.
    if (!Prefs().Flush())
        Debug::Log("The new lock list could not be saved yet; it is kept and retried");
    // The tile with the SetImage component is two levels above the selected image: image, frame,
    // tile. If a level is missing the tile is left alone, but the unlock is already stored.
    GameObject* frame = SelectedImage ? SelectedImage->gameObject().parent() : nullptr;
    GameObject* tile = frame ? frame->parent() : nullptr;
    if (SetImage* set = tile ? tile->GetComponent<SetImage>() : nullptr)
        set->Unlock();
}

void GameManager::_PrivacyPolicy()
{
    if (!UrlPrivacyPolicy.empty())
        Application::OpenURL(UrlPrivacyPolicy);
    Make_Effect();
}

void GameManager::_NewGame()
{
    // Checked here as well as in the button's listener, so a direct call with an empty link opens
    // nothing.
    if (!UrlNewGame.empty())
        Application::OpenURL(UrlNewGame);
}

void GameManager::HideObject(GameObject* target)
{
    if (target)
        target->SetActive(false);
}

// Hands the map each reference that has to follow a clone. A scene reference added to this class
// needs its own entry here, or the map never sees it.
void GameManager::RemapReferences(const CloneMap& map)
{
    map.Remap(SelectedImage);
    map.Remap(painter);
    map.Remap(glowManager);
    map.Remap(ImageTemplate);
    map.Remap(ParentImageTemplate);
    // The array holds the addresses of the fields, so Remap works on the fields themselves; an
    // array of plain pointers would have only its copies changed.
    for (Button** b : {&DrawButton, &FireWorksButton, &GlowButton, &MoreGameButton, &NewGameButton, &SettingsButton,
             &RateUsButton, &AdSettingsButton, &PrivacyPolicyButton, &WatchVideoButton})
        map.Remap(*b);
    map.Remap(SoundButton);
    map.Remap(MusicButton);
    // Objects are listed by address for the same reason as the buttons.
    for (GameObject** o : {&Logo, &RateUsPanel, &OptionsPanel, &AdSettingsPanel, &AdWatchPanel, &ModeGameParent,
             &MoreGamePanel, &painterPanel, &FireWorksPanel, &GlowPanel, &MainParent, &ScrollViewImage, &DrawEffect, &CelebrationEffect,
             &BackroundEffect})
        map.Remap(*o);
    map.Remap(DisablePanel);
    map.Remap(parentalGate);
    map.Remap(MainBackground);
    map.Remap(UIEventSource);
}
