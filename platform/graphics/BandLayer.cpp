/*
 * Draws many small particle and line renderers as one job on the shared worker pool. Adding a
 * renderer points it at this layer and records it in m_held; removing, disabling or destroying
 * undoes both sides, so the two must change together. Render drops dead entries, sorts the live
 * ones, lets each work out its rows, then cuts those rows into bands of similar work and draws the
 * bands in parallel. The mutable vectors are scratch space that keeps its capacity between frames.
 */
#include "platform/graphics/BandLayer.h"

#include "platform/core/GameObject.h"
#include "platform/core/WorkerPool.h"
#include "platform/graphics/LineLayer.h"
#include "platform/graphics/LineRenderer.h"
#include "platform/graphics/ParticleRenderer.h"
#include "platform/graphics/Texture.h"

#include <algorithm>
#include <optional>
#include <string>

namespace {

// Renderers laid out by one part of the pool: a glow's outline or a burst's
// squares are each a few microseconds of work.
constexpr int kRenderersPerPart = 4;
// Pixels of drawing below which a band is not worth a part of its own, and
// the fewest rows a band holds.
constexpr int64_t kPixelsPerBand = 16 * 1024;
constexpr int kLeastRowsPerBand = 8;
// Bands per thread, so that a thread that finishes early takes another
// band: the sparks of a frame gather where the bursts are.
constexpr int kBandsPerThread = 4;
}

BandLayer::~BandLayer() { ReleaseAll(); }

void BandLayer::Add(ParticleRenderer& renderer)
{
    // A layer that is off holds nothing: the renderer draws itself.
    if (renderer.m_layer.layer == this || !isActiveAndEnabled())
        return;
    // Leaving the old layer comes first, because its Remove sets the pointer to null and would
    // wipe out the new one.
    if (renderer.m_layer.layer)
        renderer.m_layer.layer->Remove(renderer);
    renderer.m_layer.layer = this;
    // The serial only grows, so a renderer that is removed and added again goes behind its equals
    // in the drawing order.
    m_held.push_back({&renderer, renderer.Life(), true, m_nextSerial++});
}

void BandLayer::Add(LineRenderer& renderer)
{
    if (renderer.m_layer.bands == this || !isActiveAndEnabled())
        return;
    // A line can belong to a LineLayer and to a BandLayer through two separate pointers, and both
    // must be let go before this layer takes it, or it would be drawn twice.
    if (renderer.m_layer.layer)
        renderer.m_layer.layer->Remove(renderer);
    if (renderer.m_layer.bands)
        renderer.m_layer.bands->Remove(renderer);
    renderer.m_layer.bands = this;
    m_held.push_back({&renderer, renderer.Life(), false, m_nextSerial++});
}

void BandLayer::AddAllIn(GameObject& object)
{
    for (ParticleRenderer* renderer : object.GetComponentsInChildren<ParticleRenderer>(true))
        Add(*renderer);
    for (LineRenderer* renderer : object.GetComponentsInChildren<LineRenderer>(true))
        Add(*renderer);
}

void BandLayer::Remove(ParticleRenderer& renderer)
{
    if (renderer.m_layer.layer != this)
        return;
    // Clearing the pointer hands drawing back to the renderer; forgetting the entry stops this
    // layer from drawing it as well.
    renderer.m_layer.layer = nullptr;
    Forget(renderer);
}

void BandLayer::Remove(LineRenderer& renderer)
{
    if (renderer.m_layer.bands != this)
        return;
    renderer.m_layer.bands = nullptr;
    Forget(renderer);
}

void BandLayer::Forget(const Renderer& renderer)
{
    std::erase_if(m_held, [&](const Held& h) { return h.renderer == &renderer; });
}

// Only the entry is dropped here; the renderer is on its way out, so its own pointer needs no
// reset.
void BandLayer::Going(const Renderer& renderer) { Forget(renderer); }

bool BandLayer::Holds(const Renderer& renderer) const
{
    // An address alone does not prove that the entry still stands for a living renderer, so its
    // life is checked too.
    return std::any_of(m_held.begin(), m_held.end(), [&](const Held& h) { return h.renderer == &renderer && h.life.IsAlive(); });
}

int BandLayer::RendererCount() const
{
    return static_cast<int>(std::count_if(m_held.begin(), m_held.end(), [](const Held& h) { return h.life.IsAlive(); }));
}

void BandLayer::ReleaseAll()
{
    for (Held& held : m_held) {
        // The pointer of a renderer that is gone must not be followed, not even to reset its
        // layer.
        if (!held.life.IsAlive())
            continue;
        if (held.particles)
            static_cast<ParticleRenderer*>(held.renderer)->m_layer.layer = nullptr;
        else
            static_cast<LineRenderer*>(held.renderer)->m_layer.bands = nullptr;
    }
    m_held.clear();
    // The drawn list points into m_held, so it may not outlive the entries just cleared.
    m_drawn.clear();
}

// Nothing remembers the released renderers: after the layer is enabled again they draw themselves
// until they are added once more.
void BandLayer::OnDisable() { ReleaseAll(); }

void BandLayer::OnDestroy() { ReleaseAll(); }

Bounds BandLayer::bounds() const
{
    std::optional<Bounds> all;
    for (const Held& held : m_held) {
        // Disabled renderers count here too, although Render skips them. With no live renderer the
        // base class's bounds are the answer.
        if (held.life.IsAlive())
            all = all ? Bounds::Union(*all, held.renderer->bounds()) : held.renderer->bounds();
    }
    return all ? *all : Renderer::bounds();
}

void BandLayer::Render(RenderContext& context) const
{
    const int width = context.target.Width(), height = context.target.Height();
    // Dead entries go before any pointer is followed. From here to the end m_held must not change,
    // since each Drawn keeps the address of its entry.
    std::erase_if(m_held, [](const Held& h) { return !h.life.IsAlive(); });
    if (width == 0 || height == 0 || m_held.empty())
        return;

    // The camera's order: sortingOrder, then far to near, then (among
    // equals) the order they were added in.
    std::vector<Drawn>& drawn = m_drawn;
    drawn.clear();
    for (const Held& held : m_held) {
        const Renderer& r = *held.renderer;
        if (r.enabled() && r.gameObject().activeInHierarchy())
            drawn.push_back({&held, r.sortingOrder, r.bounds().center.z});
    }
    std::sort(drawn.begin(), drawn.end(), [](const Drawn& a, const Drawn& b) {
        if (a.sortingOrder != b.sortingOrder)
            return a.sortingOrder < b.sortingOrder;
        if (a.z != b.z)
            return a.z > b.z;
        // The serial settles every tie, so the result is fixed even though std::sort does not keep
        // equal elements in order.
        return a.held->serial < b.held->serial;
    });
    if (drawn.empty())
        return;

    WorkerPool& pool = WorkerPool::Shared();
    // Each call writes only to its own Drawn and its own renderer's layout, which is what lets the
    // parts run at the same time. The static casts rely on the particles flag set in Add.
    auto lay = [&](Drawn& d) {
        if (d.held->particles) {
            const auto& r = static_cast<const ParticleRenderer&>(*d.held->renderer);
            d.laid = r.Lay(context);
            if (d.laid) {
                d.first = r.m_laid.lowest;
                d.last = r.m_laid.highest;
                d.pixels = r.m_laid.area;
            }
        } else {
            const auto& r = static_cast<const LineRenderer&>(*d.held->renderer);
            LineRenderer::Rows lit {};
            d.laid = r.Lay(context, lit, d.pixels);
            d.first = lit.first;
            d.last = lit.last;
        }
    };
    // Rounds up so that a remainder gets a part: ten renderers make (10 + 3) / 4 = 3 parts, of
    // four, four and two.
    const int layParts = static_cast<int>((drawn.size() + kRenderersPerPart - 1) / kRenderersPerPart);
    pool.Run(layParts, [&](int part) {
        const size_t end = std::min(drawn.size(), static_cast<size_t>(part + 1) * kRenderersPerPart);
        for (size_t i = static_cast<size_t>(part) * kRenderersPerPart; i < end; ++i)
            lay(drawn[i]);
    });

    // These starting values form an empty range, so if nothing was laid out, highest stays below
    // lowest and the method returns.
    int lowest = height, highest = -1;
    int64_t pixels = 0;
    for (const Drawn& d : drawn) {
        if (!d.laid)
            continue;
        lowest = std::min(lowest, d.first);
        highest = std::max(highest, d.last);
        pixels += d.pixels;
    }
    if (highest < lowest)
        return;

    auto drawRows = [&](int first, int end) {
        for (const Drawn& d : drawn) {
            // The renderer's last row is included while the band's end is not, hence the different
            // comparisons.
            if (!d.laid || d.last < first || d.first >= end)
                continue;
            if (d.held->particles)
                static_cast<const ParticleRenderer&>(*d.held->renderer).DrawRows(context, first, end);
            else
                static_cast<const LineRenderer&>(*d.held->renderer).ShadeRows(context, first, end);
        }
    };
    // Bands of about equal work rather than equal height: the bursts of a
    // frame often go off along a few rows, which would keep one thread busy
    // while the others wait. The work of a row is the pixels drawn there.
    const int rows = highest - lowest + 1;
    // The scarcer of pixels and rows sets the count: 100,000 pixels over 400 rows give min(6, 50)
    // = 6 bands. It is at least one and at most four per thread.
    const int bands = static_cast<int>(std::clamp<int64_t>(std::min<int64_t>(pixels / kPixelsPerBand, rows / kLeastRowsPerBand), 1,
        static_cast<int64_t>(kBandsPerThread) * pool.ThreadCount()));
    std::vector<int64_t>& work = m_rowWork;
    // One entry more than there are rows, because a shape reaching the highest row subtracts its
    // work at the row after it.
    work.assign(static_cast<size_t>(rows) + 1, 0);
    // Notes only where work begins and ends, so a tall shape costs two writes. With lowest at 10,
    // a square 5 wide on rows 10 to 12 adds 5 at index 0 and takes 5 off at index 3; the running
    // sum below turns that into 5, 5, 5, 0.
    auto spread = [&](int first, int end, int64_t perRow) {
        work[static_cast<size_t>(first - lowest)] += perRow;
        work[static_cast<size_t>(end - lowest)] -= perRow;
    };
    for (const Drawn& d : drawn) {
        if (!d.laid)
            continue;
        if (d.held->particles) {
            for (const ParticleRenderer::Square& q : static_cast<const ParticleRenderer&>(*d.held->renderer).m_laid.squares)
                spread(q.y0, q.y1, q.x1 - q.x0);
        } else {
            // A line renderer's pixels are taken as spread evenly over its rows. The added one
            // makes up for the rounding down: 100 pixels on 8 rows count as 13 a row.
            spread(d.first, d.last + 1, d.pixels / (d.last - d.first + 1) + 1);
        }
    }
    std::vector<int>& starts = m_bandStarts;
    starts.assign(1, lowest);
    int64_t total = 0, running = 0;
    for (int y = 0; y < rows; ++y) {
        running += work[static_cast<size_t>(y)];
        work[static_cast<size_t>(y)] = running; // now the work of row y itself
        total += running;
    }
    int64_t done = 0;
    // A band is closed once the work so far reaches its share: with a total of 100 and four bands,
    // at 25, 50 and 75. A row adds at most one cut, so a very heavy row can be followed by bands
    // of a single row; kLeastRowsPerBand limits the number of bands, not the height of each. The
    // last row never opens a band, which would be empty.
    for (int y = 0; y < rows && static_cast<int>(starts.size()) < bands; ++y) {
        done += work[static_cast<size_t>(y)];
        if (done * bands >= total * static_cast<int64_t>(starts.size()) && y + 1 < rows)
            starts.push_back(lowest + y + 1);
    }
    // With this closing entry, band b runs from starts[b] up to but not including starts[b + 1].
    starts.push_back(highest + 1);
    const int parts = static_cast<int>(starts.size()) - 1;
    pool.Run(parts, [&](int b) { drawRows(starts[static_cast<size_t>(b)], starts[static_cast<size_t>(b) + 1]); });
}

void BandLayer::Describe(DumpFields& out) const
{
    Renderer::Describe(out);
    out.Set("rendererCount", std::to_string(RendererCount()));
}
