/*
 * Builds the page of promoted games when the component is enabled. OnEnable checks its links
 * first, then copies the template once per catalogue game, fills each copy through GameInfo, and
 * last lets PagedScroll arrange the result.
 */
#include "widgets/MoreGameManager.h"

#include "app/ImageManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/PagedScroll.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "widgets/GameInfo.h"

void MoreGameManager::OnEnable()
{
    const std::string where = "MoreGameManager '" + gameObject().Path() + "'";
    if (!scrollView || !scrollView->content) {
        Debug::Log(where + " has no scroll view with a content to fill; the page stays empty");
        return;
    }
    GameObject& content = scrollView->content->gameObject();
    // Children mark the page as built. An attempt that stopped at a check below leaves none, so
    // the next enabling tries again.
    if (content.ChildCount() > 0)
        return;
    if (!ImageManager::instance) {
        Debug::Log(where + ": there is no catalogue yet; the page stays empty");
        return;
    }
    if (!GameInfoTemplate) {
        Debug::Log(where + " has no entry template; the page stays empty");
        return;
    }
    // Checked before copying: entries without one could show no game, and
    // removing them would leave the content empty to be refilled (and
    // logged about) on every opening.
    if (!GameInfoTemplate->GetComponent<GameInfo>()) {
        Debug::Log(where + ": the entry template '" + GameInfoTemplate->Path() + "' carries no GameInfo; the page stays empty");
        return;
    }
    for (const ImageManager::MoreGame& game : ImageManager::instance->moreGame) {
        GameObject& entry = gameObject().engine().Instantiate(*GameInfoTemplate, &content);
        // The template was checked for a GameInfo above, which is why the copy's is used without a
        // test.
        entry.GetComponent<GameInfo>()->SetGameInfo(game.Icon, game.GameName, game.GameURL);
    }
    auto* pages = scrollView->gameObject().GetComponent<PagedScroll>();
    if (!pages) {
        Debug::Log(where + ": the scroll view has no PagedScroll; the entries are not laid out as pages");
        return;
    }
    // Setup comes after the loop so that the entries already exist when the pages are arranged.
    pages->Setup();
}

void MoreGameManager::RemapReferences(const CloneMap& map)
{
    map.Remap(scrollView);
    map.Remap(GameInfoTemplate);
}
