#include "canvas/Painter.h"

#include "canvas/RecordStore.h"
#include "platform/codec/Png.h"
#include "platform/core/Log.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/Raster.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Sprite.h"
#include "platform/graphics/Texture.h"

#include <algorithm>

namespace {
// The palette strip a swatch picture comes from, and its place in it.
std::pair<ColouringRecord::PatternSet, uint32_t> FindPattern(const Texture* pattern)
{
    const auto& pictures = Painter::Palette.Pictures;
    if (!pattern || !pictures)
        return {ColouringRecord::PatternSet::None, 0};
    auto find = [pattern](const std::vector<std::shared_ptr<Sprite>>* strip) -> std::optional<uint32_t> {
        if (!strip)
            return std::nullopt;
        for (size_t i = 0; i < strip->size(); ++i)
            if ((*strip)[i] && (*strip)[i]->texture.get() == pattern)
                return static_cast<uint32_t>(i);
        return std::nullopt;
    };
    if (auto i = find(pictures(ColouringRecord::PatternSet::Glitter)))
        return {ColouringRecord::PatternSet::Glitter, *i};
    if (auto i = find(pictures(ColouringRecord::PatternSet::Pattern)))
        return {ColouringRecord::PatternSet::Pattern, *i};
    return {ColouringRecord::PatternSet::None, 0};
}

int SelectedPicture() { return Painter::Shell.ChosenPicture().value_or(0); }
}

ColouringRecord::Paint Painter::CurrentPaint() const
{
    ColouringRecord::Paint paint;
    paint.tool = mode;
    paint.kind = DrawMode;
    paint.animationGlitter = AnimationGlitter;
    // Only paint a reader takes back is recorded; the palette never goes
    // past these bounds.
    paint.colour = {std::clamp(PaintColor.r, 0.0f, 1.0f), std::clamp(PaintColor.g, 0.0f, 1.0f), std::clamp(PaintColor.b, 0.0f, 1.0f),
        std::clamp(PaintColor.a, 0.0f, 1.0f)};
    paint.size = std::clamp(BrushSize, 0.0f, 65536.0f);
    paint.hardness = std::clamp(Hardness, 0.0f, 65536.0f);
    if (Mat) {
        paint.softEdge = Mat->GetFloat("_isBrush") != 0;
        paint.usePattern = Mat->GetFloat("_UsePattern") != 0;
        std::tie(paint.patternSet, paint.patternIndex) = FindPattern(Mat->GetTexture("_PatternTex"));
    }
    return paint;
}

void Painter::BeginRecordedStep(Vector2 press)
{
    ColouringRecord::Step step;
    step.kind = mode == Mode::FloodFill ? ColouringRecord::StepKind::Fill : ColouringRecord::StepKind::Stroke;
    step.paint = CurrentPaint();
    step.points.push_back(ColouringRecord::ToPoint(press, false));
    m_recordStep = std::move(step);
}

// A segment painted from `from` to `to`; a segment that does not start
// where the last ended moves there first.
void Painter::RecordSegment(Vector2 from, Vector2 to)
{
    if (!m_recordStep || m_recordStep->kind != ColouringRecord::StepKind::Stroke)
        return;
    std::vector<ColouringRecord::Point>& points = m_recordStep->points;
    const ColouringRecord::Point start = ColouringRecord::ToPoint(from, false);
    if (points.empty() || points.back().x != start.x || points.back().y != start.y)
        points.push_back(start);
    points.push_back(ColouringRecord::ToPoint(to, true));
}

// The press (or clear) just became the newest undo step: its step joins
// the record, and the undo of it is noted beside the history's.
void Painter::KeepRecordedStep()
{
    if (m_recordClearing) {
        m_recordUndo.push_back({false, m_record.TakeSteps()});
    } else if (m_recordStep) {
        m_record.Append(std::move(*m_recordStep));
        m_recordUndo.push_back({});
    } else {
        // A change the record did not see; its undo ends the record on a
        // snapshot, so the record still leads to the picture.
        m_recordUndo.push_back({false, std::nullopt});
    }
    m_recordStep.reset();
    // The history forgets its oldest step beyond its limit; so do the notes.
    while (m_recordUndo.size() > DrawHistory.size())
        m_recordUndo.erase(m_recordUndo.begin());
    KeepRecordInBudget();
}

void Painter::UndoRecordedStep()
{
    if (!m_recordUndo.empty()) {
        RecordUndo undo = std::move(m_recordUndo.back());
        m_recordUndo.pop_back();
        if (undo.cleared) {
            m_record.Restore(std::move(*undo.cleared));
            return;
        }
        if (undo.removesStep && !m_record.IsEmpty()) {
            m_record.PopLast();
            return;
        }
    }
    if (!FinalRendererTexture || !StarTexture)
        return;
    if (auto snapshot = SnapshotOfCanvas(*FinalRendererTexture, StarTexutrePixels)) {
        ColouringRecord::Step step;
        step.kind = ColouringRecord::StepKind::Snapshot;
        step.snapshot = std::move(snapshot);
        m_record.Append(std::move(step));
        KeepRecordInBudget();
    }
}

// Opening a picture: its stored record, if it leads to the picture as
// stored. One that does not (damaged, cut short, made on a canvas of
// another size, or missing while the picture is coloured) keeps what can
// be replayed and goes on from a snapshot of the picture as it opened.
void Painter::LoadRecord()
{
    m_recordStep.reset();
    m_recordUndo.clear();
    m_record = ColouringRecord(texWidth, texHeight);
    if (!FinalRendererTexture || !StarTexture || !OriginalTexture)
        return;
    const int id = SelectedPicture();
    const uint64_t opened = ColouringRecord::HashLayers(FinalRendererTexture->Pixels(), StarTexutrePixels);
    std::optional<ColouringRecord::Decoded> stored = ReadRecordFromStore(id);
    if (stored && stored->record.Width() == texWidth && stored->record.Height() == texHeight) {
        m_record = std::move(stored->record);
        if (stored->intact && m_record.EndHash() == opened)
            return;
        Debug::Log("The recording of picture " + std::to_string(id) + " does not lead to the picture as stored; it goes on from the picture as it opened");
    } else if (stored && stored->record.Width() > 0) {
        Debug::Log("The recording of picture " + std::to_string(id) + " was made on a canvas of another size; it starts afresh from the picture as it opened");
    }
    const bool bare = opened == ColouringRecord::HashLayers(OriginalTexture->Pixels(), DefaultStarPixels);
    if (bare && m_record.IsEmpty())
        return;
    if (auto snapshot = SnapshotOfCanvas(*FinalRendererTexture, StarTexutrePixels)) {
        ColouringRecord::Step step;
        step.kind = ColouringRecord::StepKind::Snapshot;
        step.snapshot = std::move(snapshot);
        m_record.Append(std::move(step));
    }
    KeepRecordInBudget();
}

void Painter::StoreRecord(int pictureNumber)
{
    if (!drawingTexture || !StarTexture)
        return;
    m_record.SetEndHash(ColouringRecord::HashLayers(drawingTexture->Pixels(), StarTexture->Pixels()));
    WriteRecordToStore(pictureNumber, m_record);
}

// Both layers as PNGs. A snapshot takes at most half the record's room; a
// picture too busy for that is kept at half the size, and so on, which the
// replay stretches back (only its own pixels are then approximate).
std::shared_ptr<const ColouringRecord::Snapshot> Painter::SnapshotOfCanvas(const Texture& colour, std::span<const Color32> star) const
{
    const int w = colour.Width(), h = colour.Height();
    if (w <= 0 || h <= 0 || star.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) {
        Debug::Log("The canvas cannot be kept as a snapshot of its recording; the recording goes on without it");
        return nullptr;
    }
    Texture starLayer(w, h);
    starLayer.SetPixels32(star);
    PngEncodeOptions options;
    options.fast = true;
    Texture colourCopy(colour);
    for (int shrink = 1; shrink <= 64; shrink *= 2) {
        const int sw = std::max(1, w / shrink), sh = std::max(1, h / shrink);
        Texture smallColour(sw, sh), smallStar(sw, sh);
        const Texture* layers[2] = {&colourCopy, &starLayer};
        if (shrink > 1) {
            colourCopy.filterMode = FilterMode::Bilinear;
            StretchCopy(smallColour, colourCopy);
            starLayer.filterMode = FilterMode::Point;
            StretchCopy(smallStar, starLayer);
            layers[0] = &smallColour;
            layers[1] = &smallStar;
        }
        auto pngs = EncodePngs(layers, options);
        if (pngs.size() != 2 || !pngs[0] || !pngs[1])
            return nullptr;
        if (pngs[0]->size() + pngs[1]->size() <= RecordBytes / 2) {
            if (shrink > 1)
                Debug::Log("A snapshot of the recording is kept at 1/" + std::to_string(shrink) + " of the canvas's size to stay within its room");
            auto snapshot = std::make_shared<ColouringRecord::Snapshot>();
            snapshot->colourPng = std::move(*pngs[0]);
            snapshot->starPng = std::move(*pngs[1]);
            return snapshot;
        }
    }
    Debug::Log("The canvas is too busy to keep as a snapshot of its recording; the recording goes on without it");
    return nullptr;
}
