#include "content/scene/MoreGamesPage.h"

#include "content/scene/Assets.h"
#include "content/scene/SceneBuilder.h"
#include "content/scene/UiKit.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/PagedScroll.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "widgets/GameInfo.h"
#include "widgets/MoreGameManager.h"

using namespace UiKit;

namespace {
constexpr Vector2 kCentre {0.5f, 0.5f};
const Color kInk {0.24f, 0.2f, 0.33f, 1};
const Color kDownloadColour {0.42f, 0.8f, 0.27f, 1};
// Below the box's title row, above the row of marks and arrows.
constexpr Vector2 kViewPosition {0, -10};
constexpr Vector2 kViewSize {520, 520};
constexpr float kControlsY = -320;

// One page: a card with the game's icon, its name and a download button.
// PagedScroll sizes the page to the viewport; the parts sit around its centre.
GameObject& EntryTemplate(Engine& e)
{
    GameObject& entry = e.CreateTemplate("MoreGameEntry", std::make_unique<RectTransform>());
    RectOf(entry).sizeDelta = kViewSize;
    GameInfo& info = entry.AddComponent<GameInfo>();
    GameObject& card = Fill(e, "Card", &entry);
    RectOf(card).SetOffsetMin({20, 10});
    RectOf(card).SetOffsetMax({-20, -10});
    // The card takes the drags that start beside the icon.
    AddImage(card, Assets::SpriteAt("art/tile.png"), Color::White(), false);
    GameObject& icon = Node(e, "GameIcon", &entry, kCentre, {0, 70}, {260, 260});
    info.Icon = &AddImage(icon, nullptr);
    info.Icon->raycastTarget = false;
    GameObject& name = Node(e, "GameName", &entry, kCentre, {0, -110}, {440, 70});
    info.GameName = &AddText(name, "", 38, kInk);
    GameObject& download = Node(e, "DownloadButton", &entry, kCentre, {0, -195}, {300, 86});
    info.Download = &AddButton(download, nullptr);
    static_cast<Image*>(info.Download->targetGraphic)->color = kDownloadColour;
    GameObject& label = Fill(e, "DownloadLabel", &download);
    AddText(label, "Download", 34, Color::White());
    return entry;
}
}

MoreGameManager& BuildMoreGamesPage(SceneParts& parts, GameObject& box)
{
    Engine& e = *parts.engine;

    GameObject& view = Node(e, "MoreGameScrollView", &box, kCentre, kViewPosition, kViewSize);
    GameObject& viewport = Fill(e, "MoreGameViewport", &view);
    viewport.AddComponent<RectMask2D>();
    // Takes the drags that start on empty space.
    AddImage(viewport, Assets::WhiteSprite(), Color {1, 1, 1, 0}, false);
    GameObject& content = Fill(e, "MoreGameContent", &viewport);

    auto& scroll = view.AddComponent<ScrollRect>();
    scroll.content = &RectOf(content);
    scroll.viewport = &RectOf(viewport);
    scroll.horizontal = true;
    scroll.vertical = false;

    auto& paged = view.AddComponent<PagedScroll>();
    GameObject& previous = Node(e, "MoreGamePreviousButton", &box, kCentre, {-210, kControlsY}, {84, 84});
    paged.previousButton = &AddButton(previous, Assets::SpriteAt("art/btn_prev.png"));
    GameObject& next = Node(e, "MoreGameNextButton", &box, kCentre, {210, kControlsY}, {84, 84});
    paged.nextButton = &AddButton(next, Assets::SpriteAt("art/btn_next.png"));
    GameObject& marks = Node(e, "MoreGamePageMarks", &box, kCentre, {0, kControlsY}, {300, 40});
    auto& row = marks.AddComponent<GridLayoutGroup>();
    row.cellSize = {30, 30};
    row.spacing = {12, 0};
    row.constraint = GridLayoutGroup::Constraint::FixedRowCount;
    row.constraintCount = 1;
    row.childAlignment = GridLayoutGroup::Alignment::MiddleCenter;
    paged.pageMarksContainer = &RectOf(marks);
    GameObject& mark = e.CreateTemplate("MoreGamePageMark", std::make_unique<RectTransform>());
    AddImage(mark, Assets::SpriteAt("art/page_dot_off.png")).raycastTarget = false;
    paged.pageMarkTemplate = &mark;
    paged.markOn = Assets::SpriteAt("art/page_dot_on.png");
    paged.markOff = Assets::SpriteAt("art/page_dot_off.png");

    auto& manager = view.AddComponent<MoreGameManager>();
    manager.scrollView = &scroll;
    manager.GameInfoTemplate = &EntryTemplate(e);
    return manager;
}
