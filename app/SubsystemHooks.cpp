/*
 * Fills the hook tables of the canvas, glow, sound and ad subsystems with small lambdas that
 * forward to the controller or look up the catalogue. The lambdas capture nothing and fetch the
 * instance on each call, so hooks set under one controller also serve its successor. Queries
 * without a controller answer with an empty optional, a null pointer, default switches or false.
 */
#include "app/SubsystemHooks.h"

#include "ads/AdManager.h"
#include "app/GameManager.h"
#include "app/ImageManager.h"
#include "canvas/Painter.h"
#include "glow/GlowManager.h"
#include "sound/SoundManager.h"

namespace {
GameManager* Controller() { return GameManager::instance; }
}

void ConnectSubsystemHooks()
{
    Painter::Shell = {
        .SelectedPicture = []() -> std::optional<int32_t> {
            // An empty optional keeps "no controller" apart from every picture number.
            if (!Controller())
                return std::nullopt;
            return Controller()->SelectedImageID;
        },
        .LineArtOf = [](int32_t picture) -> std::optional<std::shared_ptr<Sprite>> {
            const ImageManager* catalogue = ImageManager::instance;
            const ImageManager::ColoringImage* entry = catalogue ? catalogue->EntryOf(picture) : nullptr;
            // Two answers differ here: an empty optional means that the catalogue has no such
            // entry, while an optional holding a null sprite means that the entry exists but has
            // no line art.
            if (!entry)
                return std::nullopt;
            return entry->OriginImage;
        },
        .FinishEffect = [](Color colour) {
            if (Controller())
                Controller()->Draw_Effect(colour);
        },
        .Celebrate = [] {
            if (Controller())
                Controller()->Celebrate();
        },
        .Leave = [] {
            if (Controller())
                Controller()->Stop();
        },
        .ColouringCanvas = []() -> Painter* { return Controller() ? Controller()->painter : nullptr; },
    };
    GlowManager::Shell = {
        .FinishEffect = [](Color colour) {
            if (Controller())
                Controller()->Draw_Effect(colour);
        },
        .Leave = [] {
            // Leaving the glow screen takes its own way back, not the Stop that the canvas uses.
            if (Controller())
                Controller()->BackFromGlow();
        },
    };
    SoundManager::FindSwitches = []() -> SoundManager::Switches {
        if (!Controller())
            return {};
        return {.Effects = Controller()->SoundButton, .Music = Controller()->MusicButton};
    };
    // PayReward passes no picture, so UnlockImage has to rely on what the controller already
    // holds. Without a controller IsAwayFromHome answers false, the same as on the home screen.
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
