/*
 * Draws lines in software in an immediate style. Begin, Color and Vertex3 collect vertices in one
 * shared state; End pairs them, maps them to target pixels and has LineDrawer cut each line into
 * clipped spans for the active pass. The target, matrix and pass are read in End, so they must be
 * set before it. In deferred mode the spans are recorded instead, and FlushDeferred runs them
 * together, over the worker pool when there are enough pixels.
 */
#include "platform/graphics/GL.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Processors.h"
#include "platform/core/WorkerPool.h"
#include "platform/core/Time.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/RenderTexture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cassert>
#include <string>
#include <thread>
#include <vector>

namespace {

struct PixelMatrix {
    bool loaded = false; // false: drawing coordinates are target pixels
    float left = 0;
    float right = 1;
    float bottom = 0;
    float top = 1;
};

// Carries the colour that was current when the vertex was added.
struct LineVertex {
    float x;
    float y;
    Color color;
};

// Already clipped to the target when it is recorded, so replaying it needs no further bounds
// check.
struct DeferredSpan {
    int x0;
    int y;
    int count;
    Color color;
};

struct GlState {
    PixelMatrix matrix;
    std::vector<PixelMatrix> stack;
    const Material* material = nullptr;
    // The material is held by plain pointer; this tells whether it still exists before the pointer
    // is used.
    Liveness materialLife;
    SpanFunction pass = nullptr;
    bool inBegin = false;
    int mode = 0;
    ::Color color = ::Color::White();
    std::vector<LineVertex> vertices;
    // Spans recorded between BeginDeferred and FlushDeferred, all for one
    // target, material and pass.
    bool deferring = false;
    std::vector<DeferredSpan> deferred;
    RenderTexture* deferredTarget = nullptr;
    const Material* deferredMaterial = nullptr;
    // The material's revision when the batch began, to detect a change made while spans still
    // wait.
    uint64_t deferredRevision = 0;
    SpanFunction deferredPass = nullptr;
    // One time for the whole batch, taken when its first lines are recorded.
    float deferredTime = 0;
};

GlState& State()
{
    // A single state serves every caller and no lock guards it, so GL calls must come from one
    // thread at a time.
    static GlState state;
    return state;
}

// Drawing calls come every frame, so each kind of misuse is reported once.
void ReportOnce(std::atomic<bool>& reported, const std::string& message)
{
    if (!reported.exchange(true))
        Debug::Log(message);
}

std::atomic<bool> g_reportedNoTarget { false };
std::atomic<bool> g_reportedNoPass { false };
std::atomic<bool> g_reportedDeadMaterial { false };
std::atomic<bool> g_reportedMode { false };
std::atomic<bool> g_reportedNesting { false };
std::atomic<bool> g_reportedStack { false };
std::atomic<bool> g_reportedMatrix { false };

// Turns one line at a time into spans, which it either shades at once or appends to the sink. It
// keeps references to the target and material, so it must not outlive them.
class LineDrawer {
public:
    LineDrawer(RenderTexture& target, const Material& material, SpanFunction pass, float time,
        std::vector<DeferredSpan>* sink = nullptr)
        : m_target(target)
        , m_material(material)
        , m_pass(pass)
        , m_time(time)
        , m_width(target.Width())
        , m_height(target.Height())
        , m_sink(sink)
    {
    }

    // Steps along the longer axis so that the line has no gaps. A line that stays within one row,
    // such as (0, 2.2) to (10, 2.9), becomes a single span; other lines go pixel by pixel.
    // Coordinates that are not finite drop the line.
    void Draw(float x1, float y1, float x2, float y2, ::Color color)
    {
        if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
            return;
        float dx = x2 - x1, dy = y2 - y1;
        if (std::fabs(dx) >= std::fabs(dy)) {
            if (std::floor(y1) == std::floor(y2))
                Horizontal(x1, x2, y1, color);
            else
                Stepping(x1, y1, x2, y2, color, false);
        } else {
            // The axes are swapped on the way in, and the flag makes Stepping swap them back when
            // it places the pixel.
            Stepping(y1, x1, y2, x2, color, true);
        }
    }

    bool drew() const { return m_drew; }

private:
    void Horizontal(float x1, float x2, float y, ::Color color)
    {
        // The limits -1 and m_height stand for a row off the target, so the clamp cannot move an
        // outside line onto an edge row.
        int row = Mathf::FloorClamped(y, -1, m_height);
        if (row < 0 || row >= m_height)
            return;
        // The end pixel is left out: 2.3 to 6.8 covers pixels 2 to 5. Lines continuing in the same
        // direction therefore do not shade their shared pixel twice, and a line within one pixel
        // draws nothing.
        int first = Mathf::FloorClamped(std::min(x1, x2), 0, m_width);
        int end = Mathf::FloorClamped(std::max(x1, x2), 0, m_width);
        Span(first, row, end - first, color);
    }

    // Walks the major axis (a) over floor(min a)..floor(max a), half open,
    // taking the minor coordinate (b) where the line crosses each pixel centre.
    void Stepping(float a1, float b1, float a2, float b2, ::Color color, bool yMajor)
    {
        float lo = std::min(a1, a2), hi = std::max(a1, a2);
        int majorSize = yMajor ? m_height : m_width;
        int minorSize = yMajor ? m_width : m_height;
        int first = Mathf::FloorClamped(lo, 0, majorSize);
        int end = Mathf::FloorClamped(hi, 0, majorSize);
        // Draw sends lines here only when the major axis has a length, since a single point goes
        // to Horizontal; the divisor is never zero.
        float slope = (b2 - b1) / (a2 - a1);
        for (int i = first; i < end; ++i) {
            // The first pixel's centre can lie before the line starts. From 2.8 to 5.1, pixel 2
            // has its centre at 2.5 and is sampled at 2.8 instead, so the line is never extended
            // past its ends.
            float a = std::clamp(static_cast<float>(i) + 0.5f, lo, hi);
            // From (0, 0) to (4, 2) the slope is 0.5, so columns 0 to 3 sample 0.25, 0.75, 1.25
            // and 1.75 and land on rows 0, 0, 1 and 1. Pixels off the target are skipped without
            // stopping, as the line may still enter it.
            int minor = Mathf::FloorClamped(b1 + (a - a1) * slope, -1, minorSize);
            if (minor < 0 || minor >= minorSize)
                continue;
            if (yMajor)
                Span(minor, i, 1, color);
            else
                Span(i, minor, 1, color);
        }
    }

    // Expects a start and count already clipped by the caller, because the pixel address below is
    // computed from them directly.
    void Span(int x0, int y, int count, ::Color color)
    {
        if (count <= 0)
            return;
        m_drew = true;
        if (m_sink) {
            m_sink->push_back({x0, y, count, color});
            return;
        }
        SpanInput input {m_material, x0, y, count, {}, {}, color, m_time, m_width, m_height};
        Color32* row = &m_target.Pixels()[static_cast<size_t>(x0) + static_cast<size_t>(y) * static_cast<size_t>(m_width)];
        m_pass(input, row);
    }

    RenderTexture& m_target;
    const Material& m_material;
    SpanFunction m_pass;
    float m_time;
    int m_width;
    int m_height;
    std::vector<DeferredSpan>* m_sink;
    bool m_drew = false;
};

// Runs the recorded spans. Spans of different rows never touch the same
// pixels, so large batches are split into row bands over threads, each band
// running its spans in the order they were recorded: the result is the same
// as drawing them one by one.
void RunDeferred(GlState& s)
{
    if (s.deferred.empty() || !s.deferredTarget || !s.deferredMaterial || !s.deferredPass)
        return;
    RenderTexture& target = *s.deferredTarget;
    const int width = target.Width(), height = target.Height();
    auto run = [&](int firstRow, int endRow) {
        // Every band walks the whole list and keeps its own rows, which preserves the recorded
        // order without sorting.
        for (const DeferredSpan& span : s.deferred) {
            if (span.y < firstRow || span.y >= endRow)
                continue;
            SpanInput input {*s.deferredMaterial, span.x0, span.y, span.count, {}, {}, span.color, s.deferredTime, width, height};
            s.deferredPass(input, &target.Pixels()[static_cast<size_t>(span.x0) + static_cast<size_t>(span.y) * static_cast<size_t>(width)]);
        }
    };
    size_t pixels = 0;
    for (const DeferredSpan& span : s.deferred)
        pixels += static_cast<size_t>(span.count);
    // Below this, starting threads costs more than it saves.
    constexpr size_t kPixelsPerThread = 150'000;
    unsigned threads = std::min(static_cast<unsigned>(UsableProcessorCount()), 8u);
    // One thread for each full 150,000 pixels, at least one and at most eight: 400,000 pixels get
    // two, and 100,000 are drawn right here.
    threads = static_cast<unsigned>(std::min<size_t>(threads, std::max<size_t>(1, pixels / kPixelsPerThread)));
    if (threads <= 1) {
        run(0, height);
    } else {
        const int bands = static_cast<int>(threads);
        // Neighbouring bands compute their common border with the same formula, so no row is
        // missed or drawn twice: 1000 rows in three bands split at 333 and 666.
        WorkerPool::Shared().Run(bands, [&](int t) { run(height * t / bands, height * (t + 1) / bands); }, bands);
    }
    // Called once for the whole batch, after all bands are done.
    target.Apply();
}

float FrameTime()
{
    Engine* engine = Engine::CurrentOrNull();
    return engine ? static_cast<float>(engine->time().time) : 0.0f;
}

}

namespace GL {

// Saves a copy only; the current matrix stays in force until another is loaded.
void PushMatrix() { State().stack.push_back(State().matrix); }

void PopMatrix()
{
    GlState& s = State();
    if (s.stack.empty()) {
        ReportOnce(g_reportedStack, "GL: PopMatrix without a matching PushMatrix; the matrix is left as it is");
        return;
    }
    s.matrix = s.stack.back();
    s.stack.pop_back();
}

void LoadPixelMatrix(float left, float right, float bottom, float top)
{
    // Equal bounds would make End divide by zero. Reversed bounds are accepted and mirror the
    // axis.
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(bottom) || !std::isfinite(top) || left == right
        || bottom == top) {
        ReportOnce(g_reportedMatrix, "GL: LoadPixelMatrix needs finite bounds with left != right and bottom != top; "
                                     "the matrix is left as it is");
        return;
    }
    State().matrix = {true, left, right, bottom, top};
}

void Begin(int mode)
{
    GlState& s = State();
    if (s.inBegin)
        ReportOnce(g_reportedNesting, "GL: Begin inside Begin; the vertices so far are dropped");
    if (mode != LINES)
        ReportOnce(g_reportedMode, "GL: only GL::LINES is supported; mode " + std::to_string(mode) + " draws nothing");
    // Set for an unsupported mode too, so that the matching Vertex3 and End calls are not reported
    // as misplaced; End then draws nothing.
    s.inBegin = true;
    s.mode = mode;
    s.vertices.clear();
}

void Color(::Color c) { State().color = c; }

void Vertex3(float x, float y, float /*z*/)
{
    GlState& s = State();
    if (!s.inBegin) {
        ReportOnce(g_reportedNesting, "GL: Vertex3 outside Begin/End is ignored");
        return;
    }
    s.vertices.push_back({x, y, s.color});
}

void End()
{
    GlState& s = State();
    if (!s.inBegin) {
        ReportOnce(g_reportedNesting, "GL: End without Begin is ignored");
        return;
    }
    // Cleared before the checks below, so that any early return still leaves the state ready for
    // the next Begin.
    s.inBegin = false;
    if (s.mode != LINES || s.vertices.size() < 2)
        return;
    RenderTexture* target = RenderTexture::active;
    if (!target) {
        ReportOnce(g_reportedNoTarget, "GL: lines drawn with no active render target; set RenderTexture::active first");
        return;
    }
    if (!s.pass || !s.material) {
        ReportOnce(g_reportedNoPass, "GL: lines drawn with no active pass; call Material::SetPass first");
        return;
    }
    if (!s.materialLife.IsAlive()) {
        ReportOnce(g_reportedDeadMaterial, "GL: the material of the active pass was destroyed; lines are not drawn");
        ClearActivePass();
        return;
    }
    // Without a loaded matrix these values change nothing. With bounds of 0 to 1 on a target 800
    // wide, x = 0.25 becomes pixel 200.
    float scaleX = 1, scaleY = 1, left = 0, bottom = 0;
    if (s.matrix.loaded) {
        scaleX = static_cast<float>(target->Width()) / (s.matrix.right - s.matrix.left);
        scaleY = static_cast<float>(target->Height()) / (s.matrix.top - s.matrix.bottom);
        left = s.matrix.left;
        bottom = s.matrix.bottom;
    }
    std::vector<DeferredSpan>* sink = nullptr;
    if (s.deferring) {
        if (!s.deferred.empty() && (s.deferredTarget != target || s.deferredMaterial != s.material || s.deferredPass != s.pass))
            FlushDeferred();
        if (s.deferred.empty()) {
            s.deferredTarget = target;
            s.deferredMaterial = s.material;
            s.deferredRevision = s.material->Revision();
            s.deferredPass = s.pass;
            s.deferredTime = FrameTime();
        }
        sink = &s.deferred;
    }
    LineDrawer drawer(*target, *s.material, s.pass, FrameTime(), sink);
    // Each pair is a separate line in its first vertex's colour. A vertex left over at the end is
    // ignored: five vertices draw two lines.
    for (size_t i = 0; i + 1 < s.vertices.size(); i += 2) {
        const LineVertex& a = s.vertices[i];
        const LineVertex& b = s.vertices[i + 1];
        drawer.Draw((a.x - left) * scaleX, (a.y - bottom) * scaleY, (b.x - left) * scaleX, (b.y - bottom) * scaleY, a.color);
    }
    // Recorded spans have not touched the target yet; RunDeferred makes this call for them.
    if (drawer.drew() && !sink)
        target->Apply();
}

void BeginDeferred()
{
    GlState& s = State();
    // Spans still waiting from an earlier batch are drawn first. The flush also switches deferring
    // off, so the flag is set after it.
    if (s.deferring)
        FlushDeferred();
    s.deferring = true;
}

void FlushDeferred()
{
    GlState& s = State();
    if (!s.deferred.empty()) {
        assert(s.deferredMaterial->Revision() == s.deferredRevision
            && "a material changed while its lines waited to be drawn; flush before changing it");
        if (!s.deferredMaterial->Life().IsAlive())
            ReportOnce(g_reportedDeadMaterial, "GL: the material of the active pass was destroyed; lines are not drawn");
        else
            RunDeferred(s);
    }
    // The batch is emptied whether or not it could be drawn, so its spans cannot turn up in a
    // later one.
    s.deferred.clear();
    s.deferring = false;
}

// Only remembers the pass; End uses whichever one is active when it runs, not the one active at
// Begin. The material is not owned.
void SetActivePass(const Material& material, SpanFunction pass)
{
    GlState& s = State();
    s.material = &material;
    s.materialLife = material.Life();
    s.pass = pass;
}

// Until SetActivePass is called again, End finds no pass and draws nothing.
void ClearActivePass()
{
    GlState& s = State();
    s.material = nullptr;
    s.materialLife = {};
    s.pass = nullptr;
}

}
