/*
 * Fills in one promoted game and puts a gate between its button and its link. SetGameInfo stores
 * the link and Start binds the button; the two can run in either order, because the listener reads
 * URLGame at the moment of the tap.
 */
#include "widgets/GameInfo.h"

#include "app/ParentalGate.h"
#include "platform/core/GameObject.h"
#include "platform/core/JsonQuote.h"
#include "platform/core/Log.h"
#include "platform/services/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

// A missing image or text costs that part alone: the link is stored either way, so the button
// still works.
void GameInfo::SetGameInfo(std::shared_ptr<Sprite> icon, const std::string& gameName, const std::string& uRLGame)
{
    if (Icon)
        Icon->sprite = std::move(icon);
    else
        Debug::Log("GameInfo '" + gameObject().Path() + "' has no Icon image; the icon of " + gameName + " is not shown");
    if (GameName)
        GameName->text = gameName;
    else
        Debug::Log("GameInfo '" + gameObject().Path() + "' has no GameName text; the name " + gameName + " is not shown");
    URLGame = uRLGame;
}

void GameInfo::_Download()
{
    if (!URLGame.empty())
        Application::OpenURL(URLGame);
}

void GameInfo::Start()
{
    if (!Download) {
        Debug::Log("GameInfo '" + gameObject().Path() + "' has no Download button; its game cannot be opened");
        return;
    }
    Download->onClick.RemoveAllListeners();
    // The button is part of this entry and goes with it; the check guards a
    // button that was moved elsewhere.
    Liveness life = Life();
    Download->onClick.AddListener("GameInfo._Download", [this, life] {
        // Captured life is tested before URLGame is touched, since reading a member of a destroyed
        // entry would be undefined.
        if (!life.IsAlive() || URLGame.empty())
            return;
        if (!Gate) {
            Debug::Log("GameInfo '" + gameObject().Path() + "' has no grown-ups' gate; the link of " + URLGame + " stays closed");
            return;
        }
        // The callback tests life again, as the entry may not outlast the question.
        Gate->Ask([this, life] {
            if (life.IsAlive())
                _Download();
        });
    });
}

void GameInfo::RemapReferences(const CloneMap& map)
{
    map.Remap(Icon);
    map.Remap(GameName);
    map.Remap(Download);
    map.Remap(Gate);
}

void GameInfo::Describe(DumpFields& out) const
{
    out.Set("URLGame", JsonQuote(URLGame));
    // An entry without a text reports an empty name.
    out.Set("GameName", JsonQuote(GameName ? GameName->text : std::string()));
}
