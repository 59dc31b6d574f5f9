#pragma once

#include "app/SetDisablePanel.h"
#include "platform/core/Component.h"
#include "platform/core/Liveness.h"
#include "platform/core/Math.h"
#include "platform/tween/Tween.h"

#include <functional>
#include <string>
#include <vector>

class Button;
class Toggle;
class Image;
class EventSystem;
class Painter;
class GlowManager;
class RectTransform;
class ParentalGate;

// The application controller: holds the screens, panels and buttons of the
// shell, runs the start-up sequence, moves the player between the five
// screens (home, gallery, colouring, glow, fireworks) and keeps the gallery
// selection.
class GameManager : public ComponentOf<GameManager> {
public:
    const char* TypeName() const override { return "GameManager"; }

    // 32-bit integer enumerations; scoped, since EventMode and GamePlay both
    // have a Null.
    enum class Game : int32_t { glow = 0, home = 1, fireworks = 2 };
    enum class EventMode : int32_t {
        GoTo_GroupImage = 0,
        BackFrom_GroupImage = 1,
        GoTo_Paint = 2,
        BackFrom_Paint = 3,
        GoTo_Glow = 4,
        BackFrom_Glow = 5,
        Null = 6,
    };
    enum class GamePlay : int32_t { Glow = 0, FireWorks = 1, Painter = 2, GroupImage = 3, Null = 4 };

    static GameManager* instance;

    Game game = Game::home;
    Image* SelectedImage = nullptr;
    int32_t SelectedImageID = 0;
    GameObject* ImageTemplate = nullptr;
    GameObject* ParentImageTemplate = nullptr;
    Painter* painter = nullptr;
    GlowManager* glowManager = nullptr;
    Button* DrawButton = nullptr;
    Button* FireWorksButton = nullptr;
    Button* GlowButton = nullptr;
    Button* MoreGameButton = nullptr;
    Button* NewGameButton = nullptr;
    Button* SettingsButton = nullptr;
    Button* RateUsButton = nullptr;
    Button* AdSettingsButton = nullptr;
    Button* PrivacyPolicyButton = nullptr;
    Button* WatchVideoButton = nullptr;
    GameObject* Logo = nullptr;
    Toggle* SoundButton = nullptr;
    Toggle* MusicButton = nullptr;
    GameObject* RateUsPanel = nullptr;
    GameObject* OptionsPanel = nullptr;
    GameObject* AdSettingsPanel = nullptr;
    GameObject* AdWatchPanel = nullptr;
    GameObject* ModeGameParent = nullptr;
    GameObject* MoreGamePanel = nullptr;
    GameObject* painterPanel = nullptr;
    GameObject* FireWorksPanel = nullptr;
    GameObject* GlowPanel = nullptr;
    GameObject* MainParent = nullptr;
    GameObject* ScrollViewImage = nullptr;
    SetDisablePanel* DisablePanel = nullptr;
    Image* MainBackground = nullptr;
    std::string UrlPrivacyPolicy;
    std::string UrlNewGame;
    std::vector<std::string> Notification;
    EventSystem* UIEventSource = nullptr;
    GameObject* DrawEffect = nullptr;
    // The celebration of a picture coloured all over (confetti and sparkles).
    GameObject* CelebrationEffect = nullptr;
    GameObject* BackroundEffect = nullptr;
    std::vector<int32_t> LockedImageId;
    bool ImageLoaded = false;
    TweenHandle myTween;
    TweenHandle EffectTween;

    // Screen moves.
    void _DrawButton();
    void _FireWorksButton();
    void _GlowButton();
    void Play();
    void Stop();
    void BackToMain();
    void BackFromFireWorks();
    void BackFromGlow();
    bool CheckGame() const { return game == Game::home; }
    // A run that starts while another move plays does nothing but log.
    Routine Do_Animation(EventMode eventMode, GamePlay gamePlay);
    // True from the first step of a screen move until its last, a fade-in it
    // started included. Only one move plays at a time, and input stays
    // blocked all along.
    bool IsMoving() const { return m_moves.inFlight > 0; }
    // Logs one line and returns true while a move plays: `operation` would
    // start a second one, or change what the playing one works on.
    bool RefuseWhileMoving(const char* operation) const;

    // Height of the gallery's grid of `i` tiles (GalleryPage::GridHeight):
    // two columns of 200-unit cells with spacing 20 on the game's page.
    static float CalculateLayoutInputVertical(int i);

    // Lock state of the catalogue, kept under this key of the store.
    static constexpr const char* kLockedImageKey = "LockedImage";
    void InitialImage();
    void UnlockImage();
    // The stored form of a lock list: "2;5;11", "" for none.
    static std::string FormatLockList(const std::vector<int32_t>& ids);
    // The numbers of a stored lock list; pieces that are not decimal 32-bit
    // integers are skipped and reported in `skipped`.
    static std::vector<int32_t> ParseLockList(const std::string& stored, std::vector<std::string>* skipped = nullptr);

    // The gallery: built once, then refreshed for the selected picture.
    void LoadImage();
    // The family's own pages come and go after start-up: tiles for the
    // catalogue entries that have none yet, at the gallery's end, and the
    // removal of one (the tiles after it move up). The page on show stays.
    void AddGalleryTiles();
    void RemoveGalleryTile(int32_t pictureNumber);

    // Menu panels (true opens, false closes) and links.
    void ShowRateUsPanel(bool State);
    void ShowOption(bool State);
    void ShowMoreGame(bool State);
    void ShowAdSettingPanel(bool State);
    void ShowWatchAd(bool State);
    void RateUS();
    void _PrivacyPolicy();
    void _NewGame();
    void HideObject(GameObject* target);

    // The grown-ups' gate (scene) before every link out of the game and the
    // ad settings. AskGrownUp runs `action` once a grown-up has tapped the
    // number the gate asks for; a wrong digit or the gate's close button
    // drops it, and so does a scene without a gate.
    ParentalGate* parentalGate = nullptr;
    void AskGrownUp(std::function<void()> action);

    // Tap feedback: a short shake and click on the control just pressed.
    void Make_Effect();
    // The finish-drawing burst: particles in `color` where the pointer is.
    void Draw_Effect(Color color);
    // A picture coloured all over: confetti over the screen and a fanfare.
    void Celebrate();

    void RemapReferences(const CloneMap& map) override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    // Counts a move in flight for as long as the move's frame holds it, and
    // keeps input blocked meanwhile; a move stopped half-way ends its count
    // and frees input all the same.
    class MoveInFlight {
    public:
        explicit MoveInFlight(GameManager& manager);
        ~MoveInFlight();
        MoveInFlight(const MoveInFlight&) = delete;
        MoveInFlight& operator=(const MoveInFlight&) = delete;

    private:
        GameManager& m_manager;
        Liveness m_life;
        SetDisablePanel::InputHold m_hold;
    };
    // The moves of this controller, never of a copy.
    struct Moves {
        Moves() = default;
        Moves(const Moves&) {}
        Moves& operator=(const Moves&) { return *this; }
        int inFlight = 0;
    };

    void ScheduleReminder();
    void BindHomeButtons();
    void BuildGallery(RectTransform& content, int count);
    void OpenScalePanel(GameObject* panel);
    void CloseScalePanel(GameObject* panel);
    void OpenDropPanel(GameObject* panel);
    void CloseDropPanel(GameObject* panel);
    // "Home out" and "Home in" of the transitions.
    Routine HomeOut();
    Routine HomeIn();

    Moves m_moves;
};
