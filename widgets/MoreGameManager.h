#pragma once

#include "platform/core/Component.h"

class GameObject;
class ScrollRect;

// Fills the more-games page, the first time it is enabled, with one entry
// per cross-promoted game of the catalogue (ImageManager::moreGame, in list
// order) and hands the entries to the PagedScroll on the scroll view's
// object as its pages. The page is built once: later enablings, and later
// changes to the catalogue, add nothing.
class MoreGameManager : public ComponentOf<MoreGameManager> {
public:
    const char* TypeName() const override { return "MoreGameManager"; }

    // Set in the scene. The scroll view's object also carries the PagedScroll.
    ScrollRect* scrollView = nullptr;
    // An object carrying a GameInfo; copied once per game.
    const GameObject* GameInfoTemplate = nullptr;

    void RemapReferences(const CloneMap& map) override;

protected:
    void OnEnable() override;
};
