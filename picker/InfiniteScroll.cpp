#include "picker/InfiniteScroll.h"

#include "canvas/Painter.h"
#include "picker/ColorInfo.h"
#include "picker/SwatchStrip.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/Sprite.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Tweens.h"
#include "sound/SoundManager.h"

#include <cmath>
#include <limits>
#include <string>

InfiniteScroll* InfiniteScroll::instance = nullptr;

namespace {
// Every strip's first show snaps to its seventh swatch.
constexpr int kFirstSwatch = 6;

std::optional<SoundManager::Sound> ToolSound(Mode mode)
{
    switch (mode) {
    case Mode::Brush: return SoundManager::BrushMode;
    case Mode::Pen: return SoundManager::PenMode;
    case Mode::FloodFill: return SoundManager::FillMode;
    case Mode::Futre: return SoundManager::BrushMode;
    }
    return std::nullopt;
}

bool IsDrawMode(DrawMode drawMode)
{
    auto value = static_cast<int32_t>(drawMode);
    return value >= 0 && value <= 3;
}

void SetFloat(Painter& painter, const char* name, float value)
{
    if (painter.Mat)
        painter.Mat->SetFloat(name, value);
}
}

std::unique_ptr<Component> InfiniteScroll::Clone() const { return std::make_unique<InfiniteScroll>(*this); }

void InfiniteScroll::Awake()
{
    instance = this;
    // The canvas, below the palette, asks it through hooks; they reach
    // whichever palette is awake, and nothing once none is.
    Painter::Palette = {
        .Show = [](DrawMode drawMode) {
            if (!instance)
                return;
            instance->Spawn(drawMode);
            instance->DoAnimationTools(drawMode);
        },
        .Pictures = [](ColouringRecord::PatternSet set) -> const std::vector<std::shared_ptr<Sprite>>* {
            if (!instance)
                return nullptr;
            return set == ColouringRecord::PatternSet::Glitter ? &instance->m_Glitter : &instance->m_Patterne;
        },
    };
}

void InfiniteScroll::OnDestroy()
{
    if (instance == this)
        instance = nullptr;
}

// Start-up: free movement (the strip has no ends), the pixel scale, and the
// colour strip with its seventh swatch as the paint.
void InfiniteScroll::Start()
{
    movementType = MovementType::Unrestricted;
    const Canvas* canvas = gameObject().GetComponentInParent<Canvas>();
    float referenceHeight = canvas && canvas->referenceHeight > 0 ? canvas->referenceHeight : 1200.0f;
    OffsetY = static_cast<float>(Screen::height()) / referenceHeight;
    m_started = true;
    ShowToolColours();
    Spawn(DrawMode::Default);
    DoAnimationTools(DrawMode::Default);
}

// Before a tool is first chosen its paint shows the colour it will paint
// with: its remembered swatch, or for animated glitter the swatch its strip
// first opens on.
void InfiniteScroll::ShowToolColours()
{
    auto colourOf = [this](int32_t index) -> std::optional<Color> {
        if (index < 0 || static_cast<size_t>(index) >= m_Colors.size())
            return std::nullopt;
        return m_Colors[static_cast<size_t>(index)];
    };
    for (Mode mode : {Mode::Brush, Mode::Pen, Mode::FloodFill, Mode::Futre}) {
        Image* icon = ToolIcon(mode);
        auto colour = colourOf(*RememberedSwatch(mode));
        if (icon && colour)
            icon->color = *colour;
    }
    if (auto colour = colourOf(kFirstSwatch); colour && tools.AnimTools)
        tools.AnimTools->color = *colour;
}

// The first enabling comes before start-up, which shows the colour strip
// itself; later ones follow whatever the canvas switched to meanwhile.
void InfiniteScroll::OnEnable()
{
    if (!m_started || !Painter::instance)
        return;
    DrawMode drawMode = Painter::instance->DrawMode;
    if (!IsDrawMode(drawMode))
        return;
    Spawn(drawMode);
    DoAnimationTools(drawMode);
}

void InfiniteScroll::Update()
{
    ScrollRect::Update();
    if (!_lerp)
        return;
    if (!(std::fabs(velocity.y) < snap.VelocityThreshold))
        return;
    if (!swatchstrip) {
        _lerp = false;
        return;
    }
    SoundManager::PlayEffect(SoundManager::SelectColor);
    _currentPage = GetNearestPage();
    swatchstrip->SetCurrentPage(_currentPage);
    StopMovement();
    MoveStripTo(_currentPage);
    // The scroll view holds still while the snap runs, and a new drag
    // takes over from it.
    FollowTween(m_snapTween);
    _lerp = false;
    if (Painter::instance)
        Apply(_currentPage, Painter::instance->DrawMode, Choice::BySnap);
}

SwatchStrip* InfiniteScroll::StripOf(DrawMode drawMode) const
{
    switch (drawMode) {
    case DrawMode::Default: return ColorsSwatchStrip;
    case DrawMode::Glitter: return GlitterSwatchStrip;
    case DrawMode::AnimationGlitter: return AnimationGlitterSwatchStrip;
    case DrawMode::Pattern: return PatterneSwatchStrip;
    }
    return nullptr;
}

Image* InfiniteScroll::ToolIcon(Mode mode) const
{
    switch (mode) {
    case Mode::Brush: return tools.Brush;
    case Mode::Pen: return tools.Pen;
    case Mode::FloodFill: return tools.Bucket;
    case Mode::Futre: return tools.Futre;
    }
    return nullptr;
}

int32_t* InfiniteScroll::RememberedSwatch(Mode mode)
{
    switch (mode) {
    case Mode::Brush: return &OldBrushColorid;
    case Mode::Pen: return &OldPenColorid;
    case Mode::FloodFill: return &OldBucketColorid;
    case Mode::Futre: return &OldFutreColorid;
    }
    return nullptr;
}

void InfiniteScroll::Spawn(DrawMode drawMode)
{
    switch (drawMode) {
    case DrawMode::Glitter: SoundManager::PlayEffect(SoundManager::GlitterMode); break;
    case DrawMode::AnimationGlitter: SoundManager::PlayEffect(SoundManager::AnimationGlitterMode); break;
    case DrawMode::Pattern: SoundManager::PlayEffect(SoundManager::PatternMode); break;
    default: break;
    }
    if (SwatchStrip* strip = StripOf(drawMode)) {
        DisableParent();
        strip->gameObject().SetActive(true);
        swatchstrip = strip;
        content = strip->gameObject().transformAs<RectTransform>();
        if (strip->gameObject().ChildCount() > 0) {
            SelectAgain(*strip, drawMode);
        } else {
            Build(*strip, drawMode);
            _currentPage = 0;
            LerpTo(kFirstSwatch, drawMode);
        }
    } else if (IsDrawMode(drawMode)) {
        Debug::Log("The palette has no strip for draw mode " + std::to_string(static_cast<int>(drawMode)) + "; set it in the scene");
    }
    if (swatchstrip) {
        vertical = swatchstrip->Vertical();
        horizontal = swatchstrip->Horizontal();
    }
}

void InfiniteScroll::Build(SwatchStrip& strip, DrawMode drawMode)
{
    const GameObject* swatchTemplate = drawMode == DrawMode::AnimationGlitter ? ColorAnimationTemplate : ColorTemplate;
    if (!swatchTemplate) {
        Debug::Log("The palette has no swatch template for draw mode " + std::to_string(static_cast<int>(drawMode)));
        return;
    }
    Engine& engine = gameObject().engine();
    GameObject& parent = strip.gameObject();
    if (drawMode == DrawMode::Default || drawMode == DrawMode::AnimationGlitter) {
        for (const Color& colour : m_Colors) {
            GameObject& swatch = engine.Instantiate(*swatchTemplate, &parent);
            if (auto* image = swatch.GetComponent<Image>())
                image->color = colour;
        }
    } else {
        for (const auto& picture : drawMode == DrawMode::Glitter ? m_Glitter : m_Patterne) {
            GameObject& swatch = engine.Instantiate(*swatchTemplate, &parent);
            if (auto* image = swatch.GetComponent<Image>())
                image->sprite = picture;
        }
    }
    strip.Setup();
}

void InfiniteScroll::SelectAgain(SwatchStrip& strip, DrawMode drawMode)
{
    switch (drawMode) {
    case DrawMode::Default: {
        Painter* painter = Painter::instance;
        int32_t* remembered = painter ? RememberedSwatch(painter->mode) : nullptr;
        if (!remembered)
            return;
        LerpTo(*remembered, DrawMode::Default);
        if (auto sound = ToolSound(painter->mode))
            SoundManager::PlayEffect(*sound);
        return;
    }
    case DrawMode::Glitter:
    case DrawMode::Pattern:
        _currentPage = strip.CurrentPage();
        LerpTo(_currentPage, drawMode);
        return;
    case DrawMode::AnimationGlitter:
        LerpTo(strip.CurrentPage(), drawMode);
        return;
    }
}

void InfiniteScroll::LerpTo(int index, DrawMode drawMode)
{
    if (!swatchstrip)
        return;
    const auto& children = swatchstrip->rtChildren;
    if (index < 0 || static_cast<size_t>(index) >= children.size()) {
        Debug::Log("The palette strip '" + swatchstrip->gameObject().name + "' has no swatch " + std::to_string(index)
            + " (it holds " + std::to_string(children.size()) + "); nothing is chosen");
        return;
    }
    SoundManager::PlayEffect(SoundManager::SelectColor);
    // The direction decides which end recycles while the strip moves: it
    // moves up when the target lies below the current swatch. A current
    // swatch left over from another strip says nothing about this one, so
    // then the strip's own position is compared with where it is going.
    const auto& positions = swatchstrip->_pagePositions;
    if (_currentPage >= 0 && static_cast<size_t>(_currentPage) < children.size()) {
        positiveDrag = children[static_cast<size_t>(_currentPage)]->anchoredPosition.y
            > children[static_cast<size_t>(index)]->anchoredPosition.y;
    } else if (static_cast<size_t>(index) < positions.size() && content) {
        positiveDrag = -positions[static_cast<size_t>(index)].y > content->anchoredPosition.y;
    }
    _currentPage = index;
    MoveStripTo(index);
    swatchstrip->SetCurrentPage(index);
    Apply(index, drawMode, Choice::ByTap);
}

void InfiniteScroll::MoveStripTo(int index)
{
    const auto& positions = swatchstrip->_pagePositions;
    auto* strip = swatchstrip->gameObject().transformAs<RectTransform>();
    if (!strip || index < 0 || static_cast<size_t>(index) >= positions.size())
        return; // a horizontal strip has no snap targets
    Vector2 target = positions[static_cast<size_t>(index)];
    m_snapTween.Kill();
    m_snapTween = Tweens::MoveAnchored(*strip, {-target.x, -target.y}, snap.Duration);
    m_snapTween.SetEase(snap.Easing);
}

// Makes swatch `index` of the shown strip the paint. Rows run in order:
//   Default           colour, no pattern, tint the tool's icon, remember
//                     the swatch for the tool, soft edge for the brush only
//   Glitter, Pattern  pattern on, hard edge, white paint, the picture as
//                     the pattern and on the kind's icon
//   AnimationGlitter  colour, no pattern, hard edge, tint its icon
// The soft edge is written by taps only. A bucket pouring one of the last
// three kinds shows the swatch on its paint as well.
void InfiniteScroll::Apply(int index, DrawMode drawMode, Choice choice)
{
    Painter* painter = Painter::instance;
    if (!painter || !swatchstrip || index < 0 || static_cast<size_t>(index) >= swatchstrip->rtChildren.size())
        return;
    const Image* swatchImage = swatchstrip->rtChildren[static_cast<size_t>(index)]->gameObject().GetComponent<Image>();
    Color colour = swatchImage ? swatchImage->color : Color::White();
    switch (drawMode) {
    case DrawMode::Default: {
        painter->PaintColor = colour;
        SetFloat(*painter, "_UsePattern", 0);
        int32_t* remembered = RememberedSwatch(painter->mode);
        if (!remembered)
            return;
        if (Image* icon = ToolIcon(painter->mode))
            Tweens::ColorTo(*icon, colour, snap.Duration);
        *remembered = index;
        if (choice == Choice::ByTap)
            SetFloat(*painter, "_isBrush", painter->mode == Mode::Brush ? 1.0f : 0.0f);
        return;
    }
    case DrawMode::Glitter: ApplyPicture(index, m_Glitter, tools.Glitter, choice); break;
    case DrawMode::Pattern: ApplyPicture(index, m_Patterne, tools.Patterne, choice); break;
    case DrawMode::AnimationGlitter:
        painter->PaintColor = colour;
        SetFloat(*painter, "_UsePattern", 0);
        if (choice == Choice::ByTap)
            SetFloat(*painter, "_isBrush", 0);
        if (tools.AnimTools)
            Tweens::ColorTo(*tools.AnimTools, colour, snap.Duration);
        break;
    }
    // A bucket pouring this kind of paint shows the new swatch too.
    if (IsPouring(drawMode))
        ShowBucketPaint(drawMode);
}

void InfiniteScroll::ApplyPicture(int index, const std::vector<std::shared_ptr<Sprite>>& pictures, Image* icon, Choice choice)
{
    Painter& painter = *Painter::instance;
    SetFloat(painter, "_UsePattern", 1);
    if (choice == Choice::ByTap)
        SetFloat(painter, "_isBrush", 0);
    painter.PaintColor = Color::White();
    if (static_cast<size_t>(index) >= pictures.size() || !pictures[static_cast<size_t>(index)]) {
        Debug::Log("The palette has no picture " + std::to_string(index) + " for this strip; the pattern stays as it was");
        return;
    }
    std::shared_ptr<Texture> texture = pictures[static_cast<size_t>(index)]->texture;
    if (painter.Mat)
        painter.Mat->SetTexture("_PatternTex", texture);
    if (icon && icon->material)
        icon->material->SetTexture("_CustomTex", texture);
}

void InfiniteScroll::DisableParent()
{
    GameObject& port = viewport ? viewport->gameObject() : gameObject();
    int count = static_cast<int>(port.ChildCount());
    for (int i = 0; i <= count - 3; ++i)
        port.GetChild(static_cast<size_t>(i)).SetActive(false);
}

int InfiniteScroll::GetNearestPage() const
{
    if (!swatchstrip)
        return _currentPage;
    const auto* strip = swatchstrip->gameObject().transformAs<RectTransform>();
    if (!strip)
        return _currentPage;
    Vector2 p {-strip->anchoredPosition.x, -strip->anchoredPosition.y};
    float best = std::numeric_limits<float>::max();
    int result = _currentPage;
    const auto& positions = swatchstrip->_pagePositions;
    for (size_t i = 0; i < positions.size(); ++i) {
        Vector2 d = p - positions[i];
        float distance = d.x * d.x + d.y * d.y;
        if (distance < best) {
            result = static_cast<int>(i);
            best = distance;
        }
    }
    return result;
}

// The swatch's half extent is half its layout width, in units, against
// positions in pixels; outOfBoundsThreshold takes up the difference.
bool InfiniteScroll::ReachedThreshold(const RectTransform& item) const
{
    if (!swatchstrip)
        return false;
    Vector3 at = item.position();
    float half = swatchstrip->ChildWidth() * 0.5f;
    if (swatchstrip->Vertical()) {
        if (positiveDrag)
            return at.y - half > static_cast<float>(Screen::height()) + outOfBoundsThreshold;
        return at.y + half < -outOfBoundsThreshold;
    }
    float centre = transform().position().x;
    float reach = swatchstrip->Width() * 0.5f;
    if (positiveDrag)
        return at.x - half > centre + reach + outOfBoundsThreshold;
    return at.x + half < centre - reach - outOfBoundsThreshold;
}

void InfiniteScroll::OnViewScroll()
{
    if (!swatchstrip)
        return;
    if (swatchstrip->Vertical())
        HandleVerticalScroll();
    else
        HandleHorizontalScroll();
}

// Moves swatches from the trailing end (the top while the strip moves up,
// the bottom while it moves down) past the swatch at the other end, one
// swatch plus one gap away, for as long as they have left the screen, so a
// flick of any speed never empties the strip; the sibling order keeps
// running from the lowest swatch to the highest.
void InfiniteScroll::HandleVerticalScroll()
{
    if (!swatchstrip)
        return;
    GameObject& strip = swatchstrip->gameObject();
    size_t count = strip.ChildCount();
    if (count < 2)
        return;
    const float step = (swatchstrip->ChildHeight() + swatchstrip->ItemSpacing()) * OffsetY;
    if (!(step > 0)) {
        // Moving a swatch would not bring it back onto the screen.
        if (!m_warnedNoStep)
            Debug::Log("The palette strip '" + strip.name + "' has no swatch height; its swatches are not moved round");
        m_warnedNoStep = true;
        return;
    }
    CarryRound(step * static_cast<float>(count));
    // Each swatch moves at most once: one moved round lies beyond the one
    // at the leading end, which is on the screen.
    for (size_t moved = 0; moved < count && RecycleOne(step); ++moved) {
    }
}

// A move longer than the whole strip leaves even its leading swatch off the
// screen: every swatch goes round together, by whole strip lengths, until
// that one is back; the swatches then keep their order and spacing.
void InfiniteScroll::CarryRound(float stripLength)
{
    GameObject& strip = swatchstrip->gameObject();
    size_t count = strip.ChildCount();
    auto* leading = strip.GetChild(positiveDrag ? 0 : count - 1).transformAs<RectTransform>();
    if (!leading || !ReachedThreshold(*leading))
        return;
    const float half = swatchstrip->ChildWidth() * 0.5f;
    const float y = leading->position().y;
    const float past = positiveDrag ? y - half - (static_cast<float>(Screen::height()) + outOfBoundsThreshold)
                                    : -outOfBoundsThreshold - (y + half);
    const float laps = std::ceil(past / stripLength);
    const float shift = (positiveDrag ? -laps : laps) * stripLength;
    auto& positions = swatchstrip->_pagePositions;
    for (size_t i = 0; i < count; ++i) {
        GameObject& swatch = strip.GetChild(i);
        auto* item = swatch.transformAs<RectTransform>();
        if (!item)
            continue;
        Vector3 at = item->position();
        item->SetPosition({at.x, at.y + shift, 0});
        const ColorInfo* info = swatch.GetComponent<ColorInfo>();
        if (info && info->ID >= 0 && static_cast<size_t>(info->ID) < positions.size())
            positions[static_cast<size_t>(info->ID)] = item->anchoredPosition;
    }
}

// Moves the swatch at the trailing end round if it has left the screen;
// false when it has not.
bool InfiniteScroll::RecycleOne(float step)
{
    GameObject& strip = swatchstrip->gameObject();
    size_t count = strip.ChildCount();
    GameObject& candidate = strip.GetChild(positiveDrag ? count - 1 : 0);
    const ColorInfo* info = candidate.GetComponent<ColorInfo>();
    auto* item = candidate.transformAs<RectTransform>();
    if (!info || !item || !ReachedThreshold(*item))
        return false;
    const auto* anchor = strip.GetChild(positiveDrag ? 0 : count - 1).transformAs<RectTransform>();
    if (!anchor)
        return false;
    Vector3 at = anchor->position();
    item->SetPosition({at.x, positiveDrag ? at.y - step : at.y + step, 0});
    auto& positions = swatchstrip->_pagePositions;
    if (info->ID >= 0 && static_cast<size_t>(info->ID) < positions.size())
        positions[static_cast<size_t>(info->ID)] = item->anchoredPosition;
    candidate.SetSiblingIndex(positiveDrag ? 0 : static_cast<int>(count) - 1);
    return true;
}

// Horizontal strips are not used; this keeps them endless without snap
// targets, in screen pixels of an unscaled interface.
void InfiniteScroll::HandleHorizontalScroll()
{
    if (!swatchstrip)
        return;
    GameObject& strip = swatchstrip->gameObject();
    size_t count = strip.ChildCount();
    if (count < 2)
        return;
    GameObject& candidate = strip.GetChild(positiveDrag ? count - 1 : 0);
    auto* item = candidate.transformAs<RectTransform>();
    const auto* anchor = strip.GetChild(positiveDrag ? 0 : count - 1).transformAs<RectTransform>();
    if (!item || !anchor || !ReachedThreshold(*item))
        return;
    Vector3 at = anchor->position();
    float step = swatchstrip->ChildWidth() - swatchstrip->ItemSpacing();
    item->SetPosition({positiveDrag ? at.x - step : at.x + step, at.y, 0});
    candidate.SetSiblingIndex(positiveDrag ? 0 : static_cast<int>(count) - 1);
}

void InfiniteScroll::OnBeginDrag(const PointerEventData& data)
{
    m_snapTween.Kill();
    ScrollRect::OnBeginDrag(data);
    // A drag begins once the finger has already travelled past the drag
    // threshold; measuring the first drag event from where it went down
    // gives that first move its own direction instead of the last drag's,
    // so a fast flick recycles at the right end from its first frame.
    lastDragPosition = data.pressPosition;
}

void InfiniteScroll::OnDrag(const PointerEventData& data)
{
    ScrollRect::OnDrag(data);
    if (swatchstrip && swatchstrip->Vertical())
        positiveDrag = data.position.y > lastDragPosition.y;
    else if (swatchstrip)
        positiveDrag = data.position.x > lastDragPosition.x;
    lastDragPosition = data.position;
}

void InfiniteScroll::OnEndDrag(const PointerEventData& data)
{
    ScrollRect::OnEndDrag(data);
    _lerp = true;
}

void InfiniteScroll::RemapReferences(const CloneMap& map)
{
    ScrollRect::RemapReferences(map);
    map.Remap(ColorsSwatchStrip);
    map.Remap(PatterneSwatchStrip);
    map.Remap(GlitterSwatchStrip);
    map.Remap(AnimationGlitterSwatchStrip);
    map.Remap(swatchstrip);
    for (Image** icon : {&tools.Futre, &tools.Brush, &tools.Pen, &tools.Bucket, &tools.Patterne, &tools.Glitter, &tools.AnimTools})
        map.Remap(*icon);
}

void InfiniteScroll::Describe(DumpFields& out) const
{
    ScrollRect::Describe(out);
    out.Set("_currentPage", std::to_string(_currentPage));
    out.Set("_lerp", _lerp ? "true" : "false");
    out.Set("shownDrawMode", swatchstrip ? std::to_string(static_cast<int>(swatchstrip->drawMode)) : std::string("null"));
}
