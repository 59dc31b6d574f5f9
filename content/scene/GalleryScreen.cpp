#include "app/GalleryPage.h"
#include "app/GameManager.h"
#include "app/PageProgressSign.h"
#include "app/SetImage.h"
#include "content/scene/Assets.h"
#include "content/scene/SceneBuilder.h"
#include "content/scene/UiKit.h"
#include "platform/core/Engine.h"
#include "platform/core/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/PagedScroll.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"

#include <algorithm>

using namespace UiKit;

namespace {
// The gallery fills the screen the home elements leave: a title row at the
// top, the pages (kGalleryPage: their tiles are square like the card art and
// the pictures, so neither is stretched), and the page marks with the arrows
// at the bottom.
// The picture sits in the card's white middle with a little air: the card
// art (240 wide) is white from 21 to 219 across and from 19 to 217 down,
// which at 200 units is 17.5 in from the sides, 16 from the top and 19 from
// the bottom.
constexpr float kPictureInsetSide = 22;
constexpr float kPictureInsetTop = 20;
constexpr float kPictureInsetBottom = 23;
// The own mark sits on the free top right corner, the size of the star; the
// progress ring fills most of the card's middle.
constexpr float kOwnMark = 76;
constexpr float kProgressRing = 130;
// A page mark is a finger wide to tap (90 units, 72 px at 540 x 960) around
// a small dot; the row sits level with the arrows' centres.
constexpr float kMarkHit = 90;
constexpr float kMarkDot = 34;
constexpr float kArrowSize = 96;
constexpr float kArrowBottom = 60;
constexpr float kArrowInset = 24;
// The marks fill the row between the arrows, a little apart from them; with
// more pages than fit, they show a sliding window of the pages.
constexpr float kMarksRowMargin = 12;

// One page: a grid of up to a page of tiles.
GameObject& PageTemplate(Engine& e)
{
    GameObject& page = e.CreateTemplate("Page", std::make_unique<RectTransform>());
    kGalleryPage.Arrange(page.AddComponent<GridLayoutGroup>());
    return page;
}

// One tile: the root carries the tap, its frame child the card, and the
// frame's child the picture itself (two levels below the root).
GameObject& TileTemplate(Engine& e)
{
    GameObject& tile = e.CreateTemplate("Image", std::make_unique<RectTransform>());
    RectOf(tile).sizeDelta = {kGalleryPage.Cell(), kGalleryPage.Cell()};
    SetImage& set = tile.AddComponent<SetImage>();
    GameObject& frame = Fill(e, "Frame", &tile);
    AddImage(frame, Assets::SpriteAt("art/tile.png"), Color::White(), true);
    GameObject& picture = Fill(e, "Picture", &frame);
    RectOf(picture).SetOffsetMin({kPictureInsetSide, kPictureInsetBottom});
    RectOf(picture).SetOffsetMax({-kPictureInsetSide, -kPictureInsetTop});
    set.image = &AddImage(picture, nullptr, Color::White(), true);
    set.image->raycastTarget = false;
    // Over the whole tile while its own page is being made, taking its taps:
    // a clear cover, and the ring on the card's middle.
    GameObject& sign = Fill(e, "ProgressSign", &tile);
    AddImage(sign, Assets::WhiteSprite(), Color {1, 1, 1, 0}, false);
    set.ProgressSign = &sign.AddComponent<PageProgressSign>();
    GameObject& ring = Node(e, "ProgressRing", &sign, {0.5f, 0.5f}, {0, 0}, {kProgressRing, kProgressRing});
    set.ProgressSign->ring = &AddImage(ring, nullptr);
    set.ProgressSign->ring->raycastTarget = false;
    GameObject& lock = Node(e, "LockedIcon", &tile, {1, 0}, {8, -8}, {84, 84});
    set.LockedIcon = &AddImage(lock, Assets::SpriteAt("art/mark_lock.png"));
    set.LockedIcon->raycastTarget = false;
    GameObject& ad = Node(e, "AdIcon", &tile, {0, 1}, {-8, 8}, {84, 84});
    set.AdIcon = &AddImage(ad, Assets::SpriteAt("art/mark_ad.png"));
    set.AdIcon->raycastTarget = false;
    GameObject& star = Node(e, "StarIcon", &tile, {0, 0}, {-8, -8}, {76, 76});
    set.StarIcon = &AddImage(star, Assets::SpriteAt("art/mark_star.png"));
    set.StarIcon->raycastTarget = false;
    GameObject& own = Node(e, "OwnIcon", &tile, {1, 1}, {8, 8}, {kOwnMark, kOwnMark});
    set.OwnIcon = &AddImage(own, Assets::SpriteAt("art/own_mark.png"));
    set.OwnIcon->raycastTarget = false;
    lock.SetActive(false);
    ad.SetActive(false);
    star.SetActive(false);
    own.SetActive(false);
    sign.SetActive(false);
    return tile;
}
}

void BuildGallery(SceneParts& parts, GameObject& mainParent)
{
    Engine& e = *parts.engine;
    GameManager& gm = *parts.gameManager;

    GameObject& gallery = Fill(e, "ScrollViewImage", &mainParent);
    gm.ScrollViewImage = &gallery;

    GameObject& viewport = Fill(e, "Viewport", &gallery);
    RectOf(viewport).SetOffsetMin({0, kGalleryPage.marksRow});
    RectOf(viewport).SetOffsetMax({0, -kGalleryPage.titleRow});
    viewport.AddComponent<RectMask2D>();
    // The viewport takes the drags that start between tiles.
    AddImage(viewport, Assets::WhiteSprite(), Color {1, 1, 1, 0}, false);
    GameObject& content = Fill(e, "Content", &viewport);

    auto& scroll = gallery.AddComponent<ScrollRect>();
    scroll.content = &RectOf(content);
    scroll.viewport = &RectOf(viewport);
    scroll.horizontal = true;
    scroll.vertical = false;

    GameObject& title = Node(e, "GalleryTitle", &gallery, {0.5f, 1}, {0, -20}, {420, 96});
    AddText(title, "Pick a picture", 46, Color {0.24f, 0.2f, 0.33f, 1});
    GameManager* g = &gm;
    GameObject& back = Node(e, "GalleryBackButton", &gallery, {0, 1}, {16, -18}, {92, 92});
    AddButton(back, Assets::SpriteAt("art/btn_back.png")).onClick.AddListener("GameManager.BackToMain", [g] { g->BackToMain(); });

    auto& paged = gallery.AddComponent<PagedScroll>();
    GameObject& previous = Node(e, "PreviousPageButton", &gallery, {0, 0}, {kArrowInset, kArrowBottom}, {kArrowSize, kArrowSize});
    paged.previousButton = &AddButton(previous, Assets::SpriteAt("art/btn_prev.png"));
    GameObject& next = Node(e, "NextPageButton", &gallery, {1, 0}, {-kArrowInset, kArrowBottom}, {kArrowSize, kArrowSize});
    paged.nextButton = &AddButton(next, Assets::SpriteAt("art/btn_next.png"));
    const float markRow = kArrowBottom + (kArrowSize - kMarkHit) * 0.5f;
    // The canvas is 1200 units high; its width follows the window's shape.
    const float canvasWidth = Screen::height() > 0 ? 1200.0f * static_cast<float>(Screen::width()) / static_cast<float>(Screen::height()) : 675.0f;
    const float rowRoom = canvasWidth - 2 * (kArrowInset + kArrowSize + kMarksRowMargin);
    const int marksInRow = std::max(1, static_cast<int>(rowRoom / kMarkHit));
    paged.maxMarks = marksInRow;
    GameObject& marks = Node(e, "PageMarks", &gallery, {0.5f, 0}, {0, markRow}, {static_cast<float>(marksInRow) * kMarkHit, kMarkHit});
    auto& row = marks.AddComponent<GridLayoutGroup>();
    row.cellSize = {kMarkHit, kMarkHit};
    row.constraint = GridLayoutGroup::Constraint::FixedRowCount;
    row.constraintCount = 1;
    row.childAlignment = GridLayoutGroup::Alignment::MiddleCenter;
    paged.pageMarksContainer = &RectOf(marks);
    // A tap on the clear square goes to the mark's page; the dot in its
    // middle shows whether that page is the one showing.
    GameObject& mark = e.CreateTemplate("PageMark", std::make_unique<RectTransform>());
    AddImage(mark, Assets::WhiteSprite(), Color {1, 1, 1, 0}, false);
    GameObject& dot = Node(e, "Dot", &mark, {0.5f, 0.5f}, {0, 0}, {kMarkDot, kMarkDot});
    Image& dotImage = AddImage(dot, Assets::SpriteAt("art/page_dot_off.png"));
    dotImage.raycastTarget = false;
    mark.AddComponent<Button>().targetGraphic = &dotImage;
    paged.pageMarkTemplate = &mark;
    paged.markOn = Assets::SpriteAt("art/page_dot_on.png");
    paged.markOff = Assets::SpriteAt("art/page_dot_off.png");

    gm.ParentImageTemplate = &PageTemplate(e);
    gm.ImageTemplate = &TileTemplate(e);

    // Inactive at launch; its content is built by start-up while hidden.
    gallery.SetActive(false);
}
