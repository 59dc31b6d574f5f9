#pragma once

class GameObject;
class MoreGameManager;
struct SceneParts;

// The more-games page inside the menu panel's box: a paged scroll view that
// shows one cross-promoted game per page (icon, name, download button), page
// marks and arrows below it. The pages are made from the catalogue the first
// time the panel opens.
MoreGameManager& BuildMoreGamesPage(SceneParts& parts, GameObject& box);
