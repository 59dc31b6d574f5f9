#include "platform/run/FrameComposer.h"

#include "platform/core/WorkerPool.h"
#include "platform/graphics/MipCache.h"
#include "platform/graphics/RenderSignature.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Shader.h"
#include "platform/graphics/Texture.h"
#include "platform/graphics/WorldRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiWalk.h"

#include <algorithm>
#include <cstring>

namespace {
// Areas closer than this are drawn as one: a few extra pixels cost less than
// drawing every graphic across the seam twice.
constexpr int kJoinGap = 8;
// More areas than this are joined pairwise, cheapest first.
constexpr size_t kMaxAreas = 8;
// Past this share of the frame, one draw of all of it is cheaper. Short of
// it the areas are kept: the graphics outside them (the bars of controls
// around a twinkling picture) would cost more to draw again than copying
// the world under the areas and drawing each graphic once or twice.
constexpr int64_t kWholeShareNumerator = 9;
constexpr int64_t kWholeShareDenominator = 10;

IntRect Intersect(const IntRect& a, const IntRect& b)
{
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

IntRect Union(const IntRect& a, const IntRect& b)
{
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

int64_t AreaOf(const IntRect& r)
{
    return r.IsEmpty() ? 0 : static_cast<int64_t>(r.x1 - r.x0) * static_cast<int64_t>(r.y1 - r.y0);
}

bool AreNear(const IntRect& a, const IntRect& b)
{
    return a.x0 < b.x1 + kJoinGap && b.x0 < a.x1 + kJoinGap && a.y0 < b.y1 + kJoinGap && b.y0 < a.y1 + kJoinGap;
}

// The first pixel from which two rows of `w` differ (w when they are the
// same), and one past the last, comparing eight pixels at a time.
int FirstDifference(const Color32* a, const Color32* b, int w)
{
    constexpr int kBlock = 8;
    int x = 0;
    while (x + kBlock <= w && std::memcmp(a + x, b + x, kBlock * sizeof(Color32)) == 0)
        x += kBlock;
    while (x < w && std::memcmp(a + x, b + x, sizeof(Color32)) == 0)
        ++x;
    return x;
}

int LastDifference(const Color32* a, const Color32* b, int from, int w)
{
    constexpr int kBlock = 8;
    int x = w;
    while (x - kBlock >= from && std::memcmp(a + x - kBlock, b + x - kBlock, kBlock * sizeof(Color32)) == 0)
        x -= kBlock;
    while (x > from && std::memcmp(a + x - 1, b + x - 1, sizeof(Color32)) == 0)
        --x;
    return x;
}

void CopyArea(Texture& to, const Texture& from, const IntRect& area)
{
    const size_t width = static_cast<size_t>(to.Width());
    const size_t count = static_cast<size_t>(area.x1 - area.x0);
    Color32* out = to.Pixels().data();
    const Color32* in = from.Pixels().data();
    for (int y = area.y0; y < area.y1; ++y) {
        size_t at = static_cast<size_t>(y) * width + static_cast<size_t>(area.x0);
        std::memcpy(out + at, in + at, count * sizeof(Color32));
    }
}

// Draws `items` into `target` within `area`, noting which read the time.
void DrawItems(Texture& target, const std::vector<UiDrawItem>& items, const IntRect& area, std::vector<uint8_t>& readTime)
{
    for (size_t i = 0; i < items.size(); ++i) {
        if (Intersect(items[i].area, area).IsEmpty())
            continue;
        ShaderTime::ForgetReads();
        DrawItem(target, items[i], area);
        if (ShaderTime::WasRead())
            readTime[i] = 1;
    }
}
}

void MergeAreas(std::vector<IntRect>& areas, const IntRect& whole)
{
    for (IntRect& a : areas)
        a = Intersect(a, whole);
    areas.erase(std::remove_if(areas.begin(), areas.end(), [](const IntRect& a) { return a.IsEmpty(); }), areas.end());
    // Join neighbours until none are left; a join can bring a third one near.
    bool joined = true;
    while (joined) {
        joined = false;
        for (size_t i = 0; i < areas.size() && !joined; ++i) {
            for (size_t j = i + 1; j < areas.size(); ++j) {
                if (AreNear(areas[i], areas[j])) {
                    areas[i] = Union(areas[i], areas[j]);
                    areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(j));
                    joined = true;
                    break;
                }
            }
        }
        if (!joined && areas.size() > kMaxAreas) {
            // The pair whose join adds the fewest pixels.
            size_t bestI = 0, bestJ = 1;
            int64_t bestGrowth = INT64_MAX;
            for (size_t i = 0; i < areas.size(); ++i) {
                for (size_t j = i + 1; j < areas.size(); ++j) {
                    int64_t growth = AreaOf(Union(areas[i], areas[j])) - AreaOf(areas[i]) - AreaOf(areas[j]);
                    if (growth < bestGrowth) {
                        bestGrowth = growth;
                        bestI = i;
                        bestJ = j;
                    }
                }
            }
            areas[bestI] = Union(areas[bestI], areas[bestJ]);
            areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(bestJ));
            joined = true;
        }
    }
    int64_t covered = 0;
    for (const IntRect& a : areas)
        covered += AreaOf(a);
    if (covered * kWholeShareDenominator > AreaOf(whole) * kWholeShareNumerator)
        areas.assign(1, whole);
}

void FrameComposer::SetMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    m_valid = false;
}

void FrameComposer::Compose(Texture& frame)
{
    m_changed.clear();
    const IntRect whole = IntRect::Of(frame);
    if (m_mode == Mode::EveryFrame) {
        RenderTargetCanvases();
        RenderCameras(frame, m_background);
        RenderCanvases(frame);
        if (!whole.IsEmpty())
            m_changed.push_back(whole);
        m_valid = false;
        return;
    }
    bool everything = !m_valid || m_frame != &frame || m_width != frame.Width() || m_height != frame.Height();
    ComposeTargetCanvases(everything);
    m_worldChanged.clear();
    m_worldWhole = false;
    m_worldInFrame = false;
    (void)ComposeWorld(frame, everything);
    bool haveUnder = m_under && m_under->Width() == frame.Width() && m_under->Height() == frame.Height();
    ComposeInterface(frame, everything || m_worldWhole || !haveUnder);
    m_frame = &frame;
    m_width = frame.Width();
    m_height = frame.Height();
    m_valid = true;
}

void FrameComposer::ComposeTargetCanvases(bool everything)
{
    std::vector<TargetRecord> records;
    std::vector<UiDrawItem>& items = m_scratchItems;
    for (Canvas* canvas : TargetCanvases()) {
        Texture& target = *canvas->targetTexture;
        if (target.Width() == 0 || target.Height() == 0)
            continue;
        canvas->FitToTarget();
        items.clear();
        CollectDrawItems(*canvas, IntRect::Of(target), items);
        RenderSignature signature;
        for (const UiDrawItem& item : items) {
            signature.Add(item.signature);
            signature.Add(item.area.x0);
            signature.Add(item.area.y0);
            signature.Add(item.area.x1);
            signature.Add(item.area.y1);
        }
        auto old = std::find_if(m_targets.begin(), m_targets.end(), [&](const TargetRecord& r) {
            return r.canvas == canvas && r.life.IsAlive() && r.target == &target;
        });
        TargetRecord record {canvas, canvas->Life(), &target, signature.Value(), target.Version(), false};
        bool redraw = everything || old == m_targets.end() || old->signature != record.signature
            || old->targetVersion != target.Version() || old->readTime;
        if (!redraw) {
            records.push_back(*old);
            continue;
        }
        ClearTexture(target, Color32 {0, 0, 0, 0});
        m_scratchReadTime.assign(items.size(), 0);
        DrawItems(target, items, IntRect::Of(target), m_scratchReadTime);
        target.Apply();
        record.targetVersion = target.Version();
        record.readTime = std::find(m_scratchReadTime.begin(), m_scratchReadTime.end(), 1) != m_scratchReadTime.end();
        records.push_back(record);
    }
    m_targets = std::move(records);
}

bool FrameComposer::ComposeWorld(Texture& frame, bool everything)
{
    RenderSignature before;
    AddWorldInputs(before, frame, m_background);
    if (!everything && before.Value() == m_world && !m_worldReadTime)
        return false;
    // A world that last came out different nearly everywhere (a twinkling
    // sky, fireworks) is drawn straight into the frame for a while: drawing
    // it aside and comparing would cost more than it saves. Otherwise it is
    // drawn aside, so that only the pixels it changed need the interface
    // drawn over them again: a stroke on the canvas is a few rows, not the
    // whole screen.
    const bool direct = m_directFrames > 0;
    if (!direct && (!m_drawnWorld || m_drawnWorld->Width() != frame.Width() || m_drawnWorld->Height() != frame.Height()))
        m_drawnWorld = std::make_unique<Texture>(frame.Width(), frame.Height());
    ShaderTime::ForgetReads();
    RenderCameras(direct ? frame : *m_drawnWorld, m_background);
    m_worldReadTime = ShaderTime::WasRead();
    // Taken again once drawn: the cameras gave their targets new versions,
    // and those are what the next frame will find if nothing else changes.
    RenderSignature after;
    AddWorldInputs(after, frame, m_background);
    m_world = after.Value();
    if (direct) {
        --m_directFrames;
        m_worldWhole = true;
        m_worldInFrame = true;
        // A world that moves with time is drawn again next frame anyway;
        // a still one is kept for the interface's changes to be drawn over.
        m_underStale = m_worldReadTime;
        if (!m_worldReadTime) {
            if (!m_under || m_under->Width() != frame.Width() || m_under->Height() != frame.Height())
                m_under = std::make_unique<Texture>(frame.Width(), frame.Height());
            std::copy(frame.Pixels().begin(), frame.Pixels().end(), m_under->Pixels().begin());
        }
        return true;
    }
    if (!everything && !m_underStale && m_under && m_under->Width() == frame.Width() && m_under->Height() == frame.Height()) {
        FindWorldChanges(*m_drawnWorld, *m_under, m_worldChanged);
        // The interface is redrawn over the changes as they are joined: many
        // small ones spread over the frame (twinkling stars) join into a few
        // that cover most of it.
        m_scratchAreas = m_worldChanged;
        MergeAreas(m_scratchAreas, IntRect::Of(frame));
        if (DirectIsCheaper(IntRect::Of(frame)))
            m_directFrames = kDirectFramesAfterWideChange;
    } else {
        m_worldWhole = true;
    }
    m_underStale = false;
    std::swap(m_drawnWorld, m_under);
    return true;
}

bool FrameComposer::DirectIsCheaper(const IntRect& whole) const
{
    // Drawing the world takes the same either way. Straight into the frame,
    // the whole interface is drawn again over it; aside, the world is
    // compared with the last and its changes copied into the frame, and the
    // interface is drawn over those only. Drawing a graphic's pixel (sample
    // and blend) costs about as much as comparing and copying sixteen.
    constexpr int64_t kGraphicPixel = 16;
    // m_worldChanged holds the changed pixels as found, m_scratchAreas the
    // same joined as the interface will be redrawn over them.
    int64_t changed = 0, joined = 0, interfaceOverChanges = 0, interfaceOverAll = 0;
    for (const IntRect& area : m_worldChanged)
        changed += AreaOf(area);
    for (const IntRect& area : m_scratchAreas)
        joined += AreaOf(area);
    for (const UiDrawItem& item : m_items) {
        interfaceOverAll += AreaOf(Intersect(item.area, whole));
        for (const IntRect& area : m_scratchAreas)
            interfaceOverChanges += AreaOf(Intersect(item.area, area));
    }
    // Only a change over a good part of the frame is worth a second look:
    // a small one is cheap either way and stays exact at its edges.
    if (2 * joined <= AreaOf(whole))
        return false;
    const int64_t aside = AreaOf(whole) + changed + kGraphicPixel * interfaceOverChanges;
    const int64_t direct = kGraphicPixel * interfaceOverAll;
    return direct < aside;
}

void FrameComposer::FindWorldChanges(const Texture& now, const Texture& before, std::vector<IntRect>& areas)
{
    const int w = now.Width(), h = now.Height();
    const Color32* a = now.Pixels().data();
    const Color32* b = before.Pixels().data();
    // Rows in bands, one band a thread: the compare reads two whole frames.
    constexpr int64_t kPixelsPerBand = 500'000;
    const int bands = static_cast<int>(std::clamp<int64_t>(int64_t { w } * h / kPixelsPerBand, 1, WorkerPool::Shared().ThreadCount()));
    std::vector<std::vector<IntRect>> found(static_cast<size_t>(bands));
    auto band = [&](int index) {
        std::vector<IntRect>& out = found[static_cast<size_t>(index)];
        IntRect open {0, 0, 0, 0};
        bool isOpen = false;
        for (int y = h * index / bands; y < h * (index + 1) / bands; ++y) {
            const Color32* rowA = a + static_cast<size_t>(y) * static_cast<size_t>(w);
            const Color32* rowB = b + static_cast<size_t>(y) * static_cast<size_t>(w);
            const int x0 = FirstDifference(rowA, rowB, w);
            if (x0 == w) {
                if (isOpen)
                    out.push_back(open);
                isOpen = false;
                continue;
            }
            const int x1 = LastDifference(rowA, rowB, x0, w);
            if (isOpen) {
                open.x0 = std::min(open.x0, x0);
                open.x1 = std::max(open.x1, x1);
                open.y1 = y + 1;
            } else {
                open = {x0, y, x1, y + 1};
                isOpen = true;
            }
        }
        if (isOpen)
            out.push_back(open);
    };
    if (bands > 1)
        WorkerPool::Shared().Run(bands, band, bands);
    else
        band(0);
    for (const std::vector<IntRect>& part : found)
        areas.insert(areas.end(), part.begin(), part.end());
}

void FrameComposer::ComposeInterface(Texture& frame, bool everything)
{
    const IntRect whole = IntRect::Of(frame);
    std::vector<UiDrawItem>& items = m_scratchItems;
    items.clear();
    for (Canvas* canvas : ActiveCanvases()) {
        canvas->FitToScreen(frame.Width(), frame.Height());
        CollectDrawItems(*canvas, whole, items);
    }
    if (everything) {
        if (!whole.IsEmpty())
            m_changed.assign(1, whole);
    } else {
        m_changed = m_worldChanged;
        FindChangedAreas(whole);
    }
    if (!m_worldInFrame && m_under && m_under->Width() == frame.Width() && m_under->Height() == frame.Height()) {
        for (const IntRect& area : m_changed)
            CopyArea(frame, *m_under, area);
    }
    m_scratchReadTime.assign(items.size(), 0);
    for (const IntRect& area : m_changed)
        DrawItems(frame, items, area, m_scratchReadTime);
    if (!m_changed.empty())
        MipCache::Shared().Trim();
    m_items.swap(items);
    m_itemReadTime.swap(m_scratchReadTime);
}

void FrameComposer::FindChangedAreas(const IntRect& whole)
{
    // Item by item in drawing order: a pixel none of whose graphics (before
    // or now) changed, at the same place in the order, shows what it showed.
    const std::vector<UiDrawItem>& now = m_scratchItems;
    const size_t count = std::max(now.size(), m_items.size());
    for (size_t i = 0; i < count; ++i) {
        const UiDrawItem* before = i < m_items.size() ? &m_items[i] : nullptr;
        const UiDrawItem* after = i < now.size() ? &now[i] : nullptr;
        if (before && after && before->signature == after->signature && before->area == after->area && !m_itemReadTime[i])
            continue;
        if (before && !before->area.IsEmpty())
            m_changed.push_back(before->area);
        if (after && !after->area.IsEmpty())
            m_changed.push_back(after->area);
    }
    MergeAreas(m_changed, whole);
}
