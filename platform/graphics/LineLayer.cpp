#include "platform/graphics/LineLayer.h"

#include "platform/core/GameObject.h"
#include "platform/core/WorkerPool.h"
#include "platform/graphics/BandLayer.h"
#include "platform/graphics/Texture.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kChannels = 4;
// Pixels of light below which adding them on another thread does not pay.
constexpr int64_t kPixelsPerBand = 65536;
// Parts the lines are laid out in, each taking every so many lines: enough
// for every thread, and to even out a few long lines among short ones.
constexpr int kMostLayoutParts = 16;
// Pixels of a line's light below which shading them on another thread does
// not pay, and the most parts one line's light is shaded in.
constexpr int64_t kShadedPixelsPerPart = 24 * 1024;
constexpr int kMostShadeParts = 16;

// Adds (or takes out) `count` pixels of light into 16-bit sums, saturating
// at the top; true when some channel reached it.
bool AddLight(uint16_t* sum, const Color32* light, int count)
{
    bool saturated = false;
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_set1_epi16(-1);
    __m128i full = zero;
    for (; i + 2 <= count; i += 2) {
        __m128i l = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(light + i)), zero);
        __m128i* s = reinterpret_cast<__m128i*>(sum + static_cast<ptrdiff_t>(i) * kChannels);
        __m128i added = _mm_adds_epu16(_mm_loadu_si128(s), l);
        full = _mm_or_si128(full, _mm_cmpeq_epi16(added, top));
        _mm_storeu_si128(s, added);
    }
    saturated = _mm_movemask_epi8(full) != 0;
#endif
    for (; i < count; ++i) {
        const Color32 l = light[i];
        uint16_t* s = sum + static_cast<ptrdiff_t>(i) * kChannels;
        const uint8_t channels[kChannels] = {l.r, l.g, l.b, l.a};
        for (int c = 0; c < kChannels; ++c) {
            const uint32_t v = static_cast<uint32_t>(s[c]) + channels[c];
            saturated = saturated || v >= 0xFFFF;
            s[c] = static_cast<uint16_t>(std::min<uint32_t>(v, 0xFFFF));
        }
    }
    return saturated;
}

void TakeLight(uint16_t* sum, const Color32* light, int count)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 2 <= count; i += 2) {
        __m128i l = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(light + i)), zero);
        __m128i* s = reinterpret_cast<__m128i*>(sum + static_cast<ptrdiff_t>(i) * kChannels);
        _mm_storeu_si128(s, _mm_subs_epu16(_mm_loadu_si128(s), l));
    }
#endif
    for (; i < count; ++i) {
        const Color32 l = light[i];
        uint16_t* s = sum + static_cast<ptrdiff_t>(i) * kChannels;
        const uint8_t channels[kChannels] = {l.r, l.g, l.b, l.a};
        for (int c = 0; c < kChannels; ++c)
            s[c] = static_cast<uint16_t>(s[c] > channels[c] ? s[c] - channels[c] : 0);
    }
}

// The sums as bytes, stopping at 255.
void Clamp(const uint16_t* sum, Color32* out, int count)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i byteTop = _mm_set1_epi16(255);
    for (; i + 4 <= count; i += 4) {
        __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sum + static_cast<ptrdiff_t>(i) * kChannels));
        __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sum + static_cast<ptrdiff_t>(i + 2) * kChannels));
        // min(v, 255) as v - (v - 255 saturated), so that the signed pack
        // never sees a value past 255.
        low = _mm_sub_epi16(low, _mm_subs_epu16(low, byteTop));
        high = _mm_sub_epi16(high, _mm_subs_epu16(high, byteTop));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < count; ++i) {
        const uint16_t* s = sum + static_cast<ptrdiff_t>(i) * kChannels;
        auto byte = [](uint16_t v) { return static_cast<uint8_t>(std::min<uint16_t>(v, 255)); };
        out[i] = {byte(s[0]), byte(s[1]), byte(s[2]), byte(s[3])};
    }
}

// Each channel of the pixels plus the light's, stopping at 255.
void AddOnto(Color32* pixels, const Color32* light, int count)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4) {
        __m128i* p = reinterpret_cast<__m128i*>(pixels + i);
        _mm_storeu_si128(p, _mm_adds_epu8(_mm_loadu_si128(p), _mm_loadu_si128(reinterpret_cast<const __m128i*>(light + i))));
    }
#endif
    for (; i < count; ++i) {
        Color32& p = pixels[i];
        const Color32 l = light[i];
        auto add = [](uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::min(255, a + b)); };
        p = {add(p.r, l.r), add(p.g, l.g), add(p.b, l.b), add(p.a, l.a)};
    }
}
}

LineLayer::~LineLayer() { ReleaseAll(); }

void LineLayer::Add(LineRenderer& line)
{
    if (line.m_layer.layer == this)
        return;
    if (line.m_layer.layer)
        line.m_layer.layer->Remove(line);
    if (line.m_layer.bands)
        line.m_layer.bands->Remove(line);
    line.m_layer.layer = this;
    m_lines.push_back({&line, line.Life(), false, {}, 0});
}

void LineLayer::Remove(LineRenderer& line)
{
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].line == &line && m_lines[i].life.IsAlive()) {
            Release(i);
            m_lines.erase(m_lines.begin() + static_cast<ptrdiff_t>(i));
            return;
        }
    }
}

bool LineLayer::Holds(const LineRenderer& line) const { return line.m_layer.layer == this; }

void LineLayer::LineGoing(LineRenderer& line) { Remove(line); }

void LineLayer::Release(size_t index) const
{
    Held& held = m_lines[index];
    LineRenderer& line = *held.line;
    line.m_layer.layer = nullptr;
    if (!held.lit)
        return;
    // The light goes out with the next frame's sum; the line's runs go with
    // it, and the line works its pixels out again if it draws itself.
    if (!(line.CurrentLook() == held.look)) {
        m_stale = true;
    } else {
        Leaving leaving {std::move(line.m_coverage), held.look, line.ColorTable(), held.pixels};
        m_leaving.push_back(std::move(leaving));
    }
    line.m_coverage = {};
}

void LineLayer::ReleaseAll()
{
    for (Held& held : m_lines) {
        if (held.life.IsAlive())
            held.line->m_layer.layer = nullptr;
    }
    m_lines.clear();
    m_leaving.clear();
    m_sum = {};
    m_shown = {};
    m_extents = {};
    m_width = m_height = 0;
    m_saturated = m_stale = false;
}

void LineLayer::OnDisable() { ReleaseAll(); }

void LineLayer::OnDestroy() { ReleaseAll(); }

void LineLayer::Restart(int width, int height) const
{
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (width == m_width && height == m_height && m_sum.size() == pixels * kChannels) {
        // Only where light may be.
        for (int y = 0; y < height; ++y) {
            Extent& e = m_extents[static_cast<size_t>(y)];
            if (e.last >= e.first) {
                const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(e.first);
                const size_t count = static_cast<size_t>(e.last - e.first + 1);
                std::fill_n(m_sum.data() + at * kChannels, count * kChannels, uint16_t {0});
                std::fill_n(m_shown.data() + at, count, Color32 {0, 0, 0, 0});
            }
            e = {};
        }
    } else {
        m_sum.assign(pixels * kChannels, 0);
        m_shown.assign(pixels, Color32 {0, 0, 0, 0});
        m_extents.assign(static_cast<size_t>(height), Extent {});
    }
    m_width = width;
    m_height = height;
    for (Held& held : m_lines) {
        held.lit = false;
        held.pixels = 0;
    }
    m_leaving.clear();
    m_saturated = m_stale = false;
}

template <class ForEachRun>
int64_t LineLayer::Shade(ForEachRun&& forEachRun, const LineRenderer::Look& look, const std::vector<Color>& colors,
    float time, Sign sign, bool* saturated) const
{
    int64_t pixels = 0;
    const size_t width = static_cast<size_t>(m_width);
    LineRenderer::ShadeLight(forEachRun, m_width, m_height, look, colors, time, [&](const Run& run, const Color32* light) {
        const size_t at = static_cast<size_t>(run.y) * width + static_cast<size_t>(run.x0);
        uint16_t* sum = m_sum.data() + at * kChannels;
        pixels += run.count;
        if (sign == Sign::Take) {
            TakeLight(sum, light, run.count);
            Clamp(sum, m_shown.data() + at, run.count);
            return;
        }
        if (AddLight(sum, light, run.count))
            *(saturated ? saturated : &m_saturated) = true;
        Clamp(sum, m_shown.data() + at, run.count);
        Extent& e = m_extents[static_cast<size_t>(run.y)];
        if (e.last < e.first) {
            e = {run.x0, run.x0 + run.count - 1};
        } else {
            e.first = std::min(e.first, run.x0);
            e.last = std::max(e.last, run.x0 + run.count - 1);
        }
    });
    return sign == Sign::Take ? -pixels : pixels;
}

int64_t LineLayer::ShadeAll(const LineRenderer::Coverage& coverage, const LineRenderer::Look& look,
    const std::vector<Color>& colors, float time, Sign sign) const
{
    // A line's runs cover each pixel once, so bands of them can be shaded
    // into the sum side by side: each touches only its own rows.
    int64_t pixels = 0;
    for (const auto& band : coverage.bands)
        for (const Run& run : band)
            pixels += run.count;
    WorkerPool& pool = WorkerPool::Shared();
    const int parts = static_cast<int>(std::clamp<int64_t>(std::min<int64_t>(pixels / kShadedPixelsPerPart, static_cast<int64_t>(coverage.bands.size())),
        1, pool.ThreadCount()));
    if (parts == 1)
        return Shade([&](auto&& f) { coverage.ForEachRun(f); }, look, colors, time, sign);
    const size_t bands = coverage.bands.size();
    int64_t shaded[kMostShadeParts] = {};
    bool saturated[kMostShadeParts] = {};
    const int used = std::min(parts, kMostShadeParts);
    pool.Run(used, [&](int part) {
        const size_t first = bands * static_cast<size_t>(part) / static_cast<size_t>(used);
        const size_t end = bands * static_cast<size_t>(part + 1) / static_cast<size_t>(used);
        auto each = [&](auto&& f) {
            for (size_t b = first; b < end; ++b)
                for (const Run& run : coverage.bands[b])
                    f(run);
        };
        shaded[part] = Shade(each, look, colors, time, sign, &saturated[part]);
    });
    int64_t total = 0;
    for (int part = 0; part < used; ++part) {
        total += shaded[part];
        m_saturated = m_saturated || saturated[part];
    }
    return total;
}

// Both lists are in row order and, within a row, left to right. A stretch
// is runs that follow on without a gap; the rasteriser starts every stretch
// afresh, so a stretch that no changed piece reaches comes out the same,
// run for run, and its light stays.
int64_t LineLayer::ShadeChange(const std::vector<Run>& before, const std::vector<Run>& after,
    const LineRenderer::Look& look, const std::vector<Color>& colors, float time) const
{
    struct Stretch {
        size_t first;
        size_t end;
    };
    auto stretchAt = [](const std::vector<Run>& runs, size_t i) {
        size_t end = i + 1;
        while (end < runs.size() && runs[end].y == runs[i].y && runs[end].x0 == runs[end - 1].x0 + runs[end - 1].count)
            ++end;
        return Stretch {i, end};
    };
    auto same = [&](Stretch a, Stretch b) {
        return a.end - a.first == b.end - b.first && std::equal(before.begin() + static_cast<ptrdiff_t>(a.first),
            before.begin() + static_cast<ptrdiff_t>(a.end), after.begin() + static_cast<ptrdiff_t>(b.first));
    };
    // Row, then column: which stretch comes first.
    auto earlier = [](const Run& a, const Run& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; };
    thread_local std::vector<Stretch> going, coming;
    going.clear();
    coming.clear();
    size_t i = 0, j = 0;
    while (i < before.size() || j < after.size()) {
        if (j == after.size() || (i < before.size() && earlier(before[i], after[j]))) {
            going.push_back(stretchAt(before, i));
            i = going.back().end;
        } else if (i == before.size() || earlier(after[j], before[i])) {
            coming.push_back(stretchAt(after, j));
            j = coming.back().end;
        } else {
            const Stretch a = stretchAt(before, i), b = stretchAt(after, j);
            if (!same(a, b)) {
                going.push_back(a);
                coming.push_back(b);
            }
            i = a.end;
            j = b.end;
        }
    }
    auto each = [](const std::vector<Run>& runs, const std::vector<Stretch>& stretches) {
        return [&runs, &stretches](auto&& f) {
            for (const Stretch& s : stretches)
                for (size_t k = s.first; k < s.end; ++k)
                    f(runs[k]);
        };
    };
    return Shade(each(before, going), look, colors, time, Sign::Take)
        + Shade(each(after, coming), look, colors, time, Sign::Add);
}

// Lines with light in the sum are "lit". Taking light out needs the same
// shading that put it in: the runs it was made from (taken before the line
// works out its changed rows) and the same look.
void LineLayer::Sync(const RenderContext& context) const
{
    const int width = context.target.Width(), height = context.target.Height();
    if (width != m_width || height != m_height || m_sum.empty())
        Restart(width, height);
    for (size_t i = m_lines.size(); i-- > 0;) {
        if (!m_lines[i].life.IsAlive()) {
            m_stale = m_stale || m_lines[i].lit;
            m_lines.erase(m_lines.begin() + static_cast<ptrdiff_t>(i));
        }
    }
    if (m_stale || (m_saturated && !m_leaving.empty()))
        Restart(width, height);
    if (!m_leaving.empty()) {
        // Most of the light going (a clear): cheaper to start again.
        int64_t going = 0, staying = 0;
        for (const Leaving& l : m_leaving)
            going += l.pixels;
        for (const Held& held : m_lines)
            staying += held.lit ? held.pixels : 0;
        if (going > staying) {
            Restart(width, height);
        } else {
            for (const Leaving& l : m_leaving)
                ShadeAll(l.coverage, l.look, l.colors, context.time, Sign::Take);
            m_leaving.clear();
        }
    }

    for (int attempt = 0; attempt < 2; ++attempt) {
        // Each line laid out anew, side by side on the pool: a line's layout
        // is its own. A lit line that changed only at its ends also works
        // out its changed rows there (the fuses burning at their fronts);
        // its light, and any other change, is shaded into the sum below, one
        // line after another in the layer's order.
        m_pending.resize(m_lines.size());
        const bool saturated = m_saturated;
        auto layOut = [&](size_t i) {
            const Held& held = m_lines[i];
            const LineRenderer& line = *held.line;
            Pending& p = m_pending[i];
            p.look = line.CurrentLook();
            p.applied = false;
            const bool drawn = line.enabled() && line.gameObject().activeInHierarchy() && p.look.pass;
            p.laidOut = drawn && line.Prepare(context, p.update);
            if (!p.laidOut || !held.lit || !(p.look == held.look) || saturated || p.update.IsNone() || p.update.whole)
                return;
            auto runsOf = [&](std::vector<Run>& out) {
                out.clear();
                for (const LineRenderer::Rows& r : p.update.rows)
                    line.m_coverage.ForEachRunIn(r, [&](const Run& run) { out.push_back(run); });
            };
            runsOf(p.before);
            line.Apply(p.update);
            runsOf(p.after);
            p.applied = true;
        };
        WorkerPool& pool = WorkerPool::Shared();
        const int parts = static_cast<int>(std::min<size_t>(m_lines.size(), static_cast<size_t>(kMostLayoutParts)));
        if (parts <= 1) {
            for (size_t i = 0; i < m_lines.size(); ++i)
                layOut(i);
        } else {
            pool.Run(parts, [&](int part) {
                for (size_t i = static_cast<size_t>(part); i < m_lines.size(); i += static_cast<size_t>(parts))
                    layOut(i);
            });
        }

        for (size_t i = 0; i < m_lines.size(); ++i) {
            Held& held = m_lines[i];
            Pending& p = m_pending[i];
            const LineRenderer& line = *held.line;
            const LineRenderer::Look& look = p.look;
            LineRenderer::Update& update = p.update;
            if (held.lit && !(look == held.look)) {
                m_stale = true;
                break;
            }
            const bool laidOut = p.laidOut;
            const bool changes = held.lit && (!laidOut || p.applied || !update.IsNone());
            if (changes && m_saturated) {
                m_stale = true;
                break;
            }
            if (!laidOut) {
                if (held.lit)
                    held.pixels += ShadeAll(line.m_coverage, held.look, line.ColorTable(), context.time, Sign::Take);
                held.lit = false;
                continue;
            }
            const std::vector<Color>& colors = line.ColorTable();
            if (!held.lit) {
                line.Apply(update);
                held.pixels = ShadeAll(line.m_coverage, look, colors, context.time, Sign::Add);
                held.lit = true;
                held.look = look;
                continue;
            }
            if (p.applied) {
                held.pixels += ShadeChange(p.before, p.after, look, colors, context.time);
                continue;
            }
            if (update.IsNone())
                continue;
            if (update.whole) {
                held.pixels += ShadeAll(line.m_coverage, look, colors, context.time, Sign::Take);
                line.Apply(update);
                held.pixels += ShadeAll(line.m_coverage, look, colors, context.time, Sign::Add);
                continue;
            }
            // The runs of the changed rows before and after.
            thread_local std::vector<Run> before, after;
            auto runsOf = [&](std::vector<Run>& out) {
                out.clear();
                for (const LineRenderer::Rows& r : update.rows)
                    line.m_coverage.ForEachRunIn(r, [&](const Run& run) { out.push_back(run); });
            };
            runsOf(before);
            line.Apply(update);
            runsOf(after);
            held.pixels += ShadeChange(before, after, look, colors, context.time);
        }
        if (!m_stale)
            return;
        Restart(width, height);
    }
}

// In bands of rows over the shared pool once there is enough light to add:
// each row is added on its own, so the bands do not change the picture.
void LineLayer::Composite(Texture& target) const
{
    Color32* pixels = target.Pixels().data();
    const size_t width = static_cast<size_t>(m_width);
    auto addRows = [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const Extent& e = m_extents[static_cast<size_t>(y)];
            if (e.last < e.first)
                continue;
            const size_t at = static_cast<size_t>(y) * width + static_cast<size_t>(e.first);
            AddOnto(pixels + at, m_shown.data() + at, e.last - e.first + 1);
        }
    };
    int64_t lit = 0;
    for (const Extent& e : m_extents)
        lit += e.last - e.first + 1;
    WorkerPool& pool = WorkerPool::Shared();
    const int bands = static_cast<int>(std::clamp<int64_t>(lit / kPixelsPerBand, 1, pool.ThreadCount()));
    if (bands == 1) {
        addRows(0, m_height);
        return;
    }
    pool.Run(bands, [&](int b) { addRows(m_height * b / bands, m_height * (b + 1) / bands); }, bands);
}

void LineLayer::Render(RenderContext& context) const
{
    if (context.target.Width() == 0 || context.target.Height() == 0 || (m_lines.empty() && m_leaving.empty()))
        return;
    Sync(context);
    Composite(context.target);
}

Bounds LineLayer::bounds() const
{
    std::optional<Bounds> all;
    for (const Held& held : m_lines) {
        if (held.life.IsAlive())
            all = all ? Bounds::Union(*all, held.line->bounds()) : held.line->bounds();
    }
    return all ? *all : Renderer::bounds();
}

void LineLayer::Describe(DumpFields& out) const
{
    Renderer::Describe(out);
    out.Set("lineCount", std::to_string(LineCount()));
}
