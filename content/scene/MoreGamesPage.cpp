#include "content/scene/MoreGamesPage.h"

#include "content/scene/Assets.h"
#include "content/scene/PanelArt.h"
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

#include <algorithm>

using namespace UiKit;

namespace {
constexpr Vector2 kCentre {0.5f, 0.5f};
const Color kGreenShade {0.24f, 0.6f, 0.17f, 1};

// The page's sizes in canvas units (90 units are 72 px on a 540 x 960
// window). The controls row (arrows and marks) sits at the bottom of the
// area, the page view fills the rest.
struct MoreGamesStyle {
    // Between the area's edges and what is inside it, and between the view
    // and the controls row.
    float margin = 14;
    float arrowSize = 100;
    float markSize = 30;
    float markSpacing = 12;
    // A page's card, inside the page by this much on each side.
    Vector2 cardInset {20, 10};
    // On the card's white face, top to bottom, between `faceMargin`s.
    float faceMargin = 10;
    float iconSize = 190;
    float nameHeight = 84;
    float nameFontSize = 34;
    Vector2 downloadSize {320, 104}; // art/btn_word_green.svg, 680 x 220
    float downloadFontSize = 38;
};
const MoreGamesStyle kStyle;

// One page: a card with the game's icon, its name and a download button,
// all on the card's white face. PagedScroll sizes the page to the viewport.
GameObject& EntryTemplate(Engine& e, Vector2 pageSize)
{
    GameObject& entry = e.CreateTemplate("MoreGameEntry", std::make_unique<RectTransform>());
    RectOf(entry).sizeDelta = pageSize;
    GameInfo& info = entry.AddComponent<GameInfo>();
    GameObject& card = Fill(e, "Card", &entry);
    RectOf(card).SetOffsetMin(kStyle.cardInset);
    RectOf(card).SetOffsetMax(Vector2 {} - kStyle.cardInset);
    // The card takes the drags that start beside the icon.
    AddImage(card, Assets::SpriteAt("art/tile.png"), Color::White(), false);

    const Rect face = PanelArt::TileFace(pageSize - kStyle.cardInset * 2);
    // Spread the three parts evenly down the face.
    const float used = kStyle.iconSize + kStyle.nameHeight + kStyle.downloadSize.y;
    const float gap = std::max(0.0f, (face.height - 2 * kStyle.faceMargin - used) / 2);
    float top = face.yMax() - kStyle.faceMargin;
    auto next = [&](float height) {
        float centre = top - height * 0.5f;
        top -= height + gap;
        return centre;
    };
    GameObject& icon = Node(e, "GameIcon", &card, kCentre, {0, next(kStyle.iconSize)}, {kStyle.iconSize, kStyle.iconSize});
    info.Icon = &AddImage(icon, nullptr);
    info.Icon->raycastTarget = false;
    GameObject& name = Node(e, "GameName", &card, kCentre, {0, next(kStyle.nameHeight)}, {face.width - 2 * kStyle.faceMargin, kStyle.nameHeight});
    info.GameName = &AddText(name, "", kStyle.nameFontSize, kInk);
    GameObject& download = Node(e, "DownloadButton", &card, kCentre, {0, next(kStyle.downloadSize.y)}, kStyle.downloadSize);
    info.Download = &AddWordButton(e, download, Assets::SpriteAt("art/btn_word_green.png"), "Download", kStyle.downloadFontSize, kGreenShade);
    return entry;
}
}

MoreGameManager& BuildMoreGamesPage(SceneParts& parts, GameObject& box, const MoreGamesArea& area)
{
    Engine& e = *parts.engine;
    const Rect& inside = area.inside;

    // The controls row along the bottom of the area, the view above it.
    const float controlsY = inside.y + kStyle.margin + kStyle.arrowSize * 0.5f;
    const float viewBottom = controlsY + kStyle.arrowSize * 0.5f + kStyle.margin;
    const float viewTop = area.top - kStyle.margin;
    const Vector2 viewSize {inside.width - 2 * kStyle.margin, viewTop - viewBottom};

    GameObject& view = Node(e, "MoreGameScrollView", &box, kCentre, {0, (viewTop + viewBottom) * 0.5f}, viewSize);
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
    const Vector2 arrow {kStyle.arrowSize, kStyle.arrowSize};
    const float arrowX = inside.width * 0.5f - kStyle.margin - kStyle.arrowSize * 0.5f;
    GameObject& previous = Node(e, "MoreGamePreviousButton", &box, kCentre, {-arrowX, controlsY}, arrow);
    paged.previousButton = &AddButton(previous, Assets::SpriteAt("art/btn_prev.png"));
    GameObject& next = Node(e, "MoreGameNextButton", &box, kCentre, {arrowX, controlsY}, arrow);
    paged.nextButton = &AddButton(next, Assets::SpriteAt("art/btn_next.png"));
    // The marks between the arrows.
    const float marksWidth = 2 * (arrowX - kStyle.arrowSize * 0.5f - kStyle.margin);
    GameObject& marks = Node(e, "MoreGamePageMarks", &box, kCentre, {0, controlsY}, {marksWidth, kStyle.markSize + 10});
    auto& row = marks.AddComponent<GridLayoutGroup>();
    row.cellSize = {kStyle.markSize, kStyle.markSize};
    row.spacing = {kStyle.markSpacing, 0};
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
    manager.GameInfoTemplate = &EntryTemplate(e, viewSize);
    return manager;
}
