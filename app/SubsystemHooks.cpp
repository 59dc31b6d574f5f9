#include "app/SubsystemHooks.h"

#include "ads/AdManager.h"
#include "app/GameManager.h"
#include "glow/GlowManager.h"
#include "sound/SoundManager.h"

namespace {
GameManager* Controller() { return GameManager::instance; }
}

void ConnectSubsystemHooks()
{
    GlowManager::Shell = {
        .FinishEffect = [](Color colour) {
            if (Controller())
                Controller()->Draw_Effect(colour);
        },
        .Leave = [] {
            if (Controller())
                Controller()->BackFromGlow();
        },
    };
    SoundManager::FindSwitches = []() -> SoundManager::Switches {
        if (!Controller())
            return {};
        return {.Effects = Controller()->SoundButton, .Music = Controller()->MusicButton};
    };
    AdManager::Shell = {
        .TapFeedback = [] {
            if (Controller())
                Controller()->Make_Effect();
        },
        .CloseAdSettings = [] {
            if (Controller())
                Controller()->ShowAdSettingPanel(false);
        },
        .CloseWatchAd = [] {
            if (Controller())
                Controller()->ShowWatchAd(false);
        },
        .PayReward = [] {
            if (Controller())
                Controller()->UnlockImage();
        },
        .IsAwayFromHome = [] { return Controller() && Controller()->game != GameManager::Game::home; },
        .WatchVideoButton = []() -> Button* { return Controller() ? Controller()->WatchVideoButton : nullptr; },
    };
}
