#include "canvas/Painter.h"

#include "canvas/RecordStore.h"
#include "glow/SaveSign.h"
#include "sound/SoundManager.h"
#include "platform/codec/AnimatedPng.h"
#include "platform/codec/Png.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/Raster.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Sprite.h"
#include "platform/graphics/Texture.h"
#include "platform/services/PhotoGallery.h"
#include "platform/services/Services.h"
#include "platform/ui/Image.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace {
// How a replay plays and how kept pictures are named, in one place.
struct KeepStyle {
    // A replay paints for this long, seconds, whatever the record's length.
    double Seconds = 10;
    // The bare line art shows this long first, seconds, out of Seconds.
    double LeadIn = 0.5;
    // The finished picture stays this long before the live canvas is back,
    // seconds; it looks the same unless the record was damaged.
    double Hold = 0.4;
    // A fill or a snapshot has a share of the time as long as a stroke of
    // this many points takes, and pops in at its end; a stroke never takes
    // less, so that every step is seen.
    double PopPoints = 12;
    // The animated picture: frames a second, how long the finished picture
    // stays before it plays again (seconds, in frames of the same length),
    // and the most it may take (bytes); a film that comes out larger is made
    // again at half the frame rate.
    int FilmFramesPerSecond = 15;
    int FilmHoldSeconds = 2;
    size_t MaxFilmBytes = 4u << 20;
    const char* Album = "Colour Meadow";
};
constexpr KeepStyle kKeep;

const char* PermissionName(PhotoGallery::Permission permission)
{
    switch (permission) {
    case PhotoGallery::Permission::Denied: return "Denied";
    case PhotoGallery::Permission::Granted: return "Granted";
    case PhotoGallery::Permission::ShouldAsk: return "ShouldAsk";
    }
    return "Denied";
}

// The swatch picture a recorded paint used, if the palette still has it.
std::shared_ptr<Texture> PatternTexture(const ColouringRecord::Paint& paint)
{
    const auto& pictures = Painter::Palette.Pictures;
    if (!pictures || paint.patternSet == ColouringRecord::PatternSet::None)
        return nullptr;
    const std::vector<std::shared_ptr<Sprite>>* strip = pictures(paint.patternSet);
    if (!strip || paint.patternIndex >= strip->size() || !(*strip)[paint.patternIndex])
        return nullptr;
    return (*strip)[paint.patternIndex]->texture;
}

// Rows y0 .. y0 + h - 1 and columns x0 .. x0 + w - 1 of a texture's pixels.
void CopyArea(const Texture& from, const Painter::PixelArea& area, std::vector<Color32>& out)
{
    out.resize(static_cast<size_t>(area.width) * static_cast<size_t>(area.height));
    auto pixels = from.Pixels();
    for (int y = 0; y < area.height; ++y)
        std::memcpy(&out[static_cast<size_t>(y) * static_cast<size_t>(area.width)],
            &pixels[static_cast<size_t>(area.y + y) * static_cast<size_t>(from.Width()) + static_cast<size_t>(area.x)],
            static_cast<size_t>(area.width) * sizeof(Color32));
    // What was saved is opaque, as the canvas shows it.
    for (Color32& c : out)
        c.a = 255;
}
}

// A canvas of the replay's own, painted step by step from the bare line art
// with the painter's own fills and strokes, so that it ends exactly as the
// record's picture does. The cursor moves on with the time given to
// Advance: every step has a share of the painting time (a fill pops in at
// the end of its share, a stroke draws its points through its share), so
// the last step is done at Seconds whatever the record's length.
struct Painter::ReplayCanvas {
    std::shared_ptr<RenderTexture> colour;
    std::shared_ptr<RenderTexture> starShown;
    Texture starUpload {1, 1};
    std::vector<Color32> star;
    std::vector<uint8_t> lock;
    std::shared_ptr<Material> material;
    ColouringRecord record;
    // Each step's share of the time starts here, seconds; one more entry
    // for the end.
    std::vector<double> starts;
    size_t step = 0;
    size_t point = 0;
    Vector2 pen {};
    bool starChanged = false;
    double time = 0;

    bool Begin(const Painter& painter, ColouringRecord source);
    // Paints everything due by `seconds` since the start.
    void Advance(Painter& painter, double seconds);
    // Paints the first `count` steps whole.
    void PaintSteps(Painter& painter, size_t count);
    void UploadStars();
    [[nodiscard]] bool IsDone() const { return step >= record.Steps().size(); }

private:
    void PaintStep(Painter& painter, ReplayScope& scope, const ColouringRecord::Step& s, size_t untilPoint);
    void ShowSnapshot(Painter& painter, const ColouringRecord::Snapshot& snapshot);
};

// The painter painting into a replay canvas: its layers, lock and brush
// material are the canvas's until the scope ends, and its tool and paint
// are put back as they were.
class Painter::ReplayScope {
public:
    ReplayScope(Painter& painter, ReplayCanvas& canvas)
        : m_painter(painter)
        , m_canvas(canvas)
        , m_mode(painter.mode)
        , m_drawMode(painter.DrawMode)
        , m_animationGlitter(painter.AnimationGlitter)
        , m_colour(painter.PaintColor)
        , m_size(painter.BrushSize)
        , m_hardness(painter.Hardness)
        , m_painted(painter.m_painted)
    {
        Swap();
    }
    ~ReplayScope()
    {
        Swap();
        m_painter.mode = m_mode;
        m_painter.DrawMode = m_drawMode;
        m_painter.AnimationGlitter = m_animationGlitter;
        m_painter.PaintColor = m_colour;
        m_painter.BrushSize = m_size;
        m_painter.Hardness = m_hardness;
        m_painter.m_painted = m_painted;
    }
    ReplayScope(const ReplayScope&) = delete;
    ReplayScope& operator=(const ReplayScope&) = delete;

    void Use(const ColouringRecord::Paint& paint)
    {
        m_painter.mode = paint.tool;
        m_painter.DrawMode = paint.kind;
        m_painter.AnimationGlitter = paint.animationGlitter;
        m_painter.PaintColor = paint.colour;
        m_painter.BrushSize = paint.size;
        m_painter.Hardness = paint.hardness;
        Material& m = *m_painter.Mat;
        m.SetFloat("_isBrush", paint.softEdge ? 1.0f : 0.0f);
        m.SetFloat("_UsePattern", paint.usePattern ? 1.0f : 0.0f);
        m.SetTexture("_PatternTex", PatternTexture(paint));
    }

private:
    void Swap()
    {
        std::swap(m_painter.FinalRendererTexture, m_canvas.colour);
        std::swap(m_painter.StarTexutrePixels, m_canvas.star);
        std::swap(m_painter.LockPixelState, m_canvas.lock);
        std::swap(m_painter.Mat, m_canvas.material);
    }

    Painter& m_painter;
    ReplayCanvas& m_canvas;
    Mode m_mode;
    ::DrawMode m_drawMode;
    bool m_animationGlitter;
    Color m_colour;
    float m_size;
    float m_hardness;
    PaintedBox m_painted;
};

bool Painter::ReplayCanvas::Begin(const Painter& painter, ColouringRecord source)
{
    if (!painter.OriginalTexture || !painter.Mat || painter.texWidth <= 0 || painter.texHeight <= 0)
        return false;
    const int w = painter.texWidth, h = painter.texHeight;
    colour = std::make_shared<RenderTexture>(w, h);
    colour->name = "ReplayColour";
    Graphics::Blit(*painter.OriginalTexture, *colour);
    star = painter.DefaultStarPixels;
    star.resize(static_cast<size_t>(w) * static_cast<size_t>(h), Color32 {255, 255, 255, 0});
    lock.assign(star.size(), 0);
    starShown = std::make_shared<RenderTexture>(w, h);
    starShown->name = "ReplayStars";
    starUpload = Texture(w, h);
    starChanged = true;
    UploadStars();
    // A material of its own: the palette's swatch stays on the child's.
    material = std::make_shared<Material>(*painter.Mat);
    record = std::move(source);

    const auto& steps = record.Steps();
    double total = 0;
    std::vector<double> weights;
    weights.reserve(steps.size());
    for (const ColouringRecord::Step& s : steps) {
        double weight = kKeep.PopPoints;
        if (s.kind == ColouringRecord::StepKind::Stroke)
            weight = std::max(weight, static_cast<double>(s.points.size()));
        weights.push_back(weight);
        total += weight;
    }
    const double painting = kKeep.Seconds - kKeep.LeadIn;
    starts.assign(1, kKeep.LeadIn);
    for (double weight : weights)
        starts.push_back(starts.back() + painting * weight / total);
    if (!steps.empty())
        starts.back() = kKeep.Seconds;
    return true;
}

void Painter::ReplayCanvas::UploadStars()
{
    if (!starChanged || !starShown)
        return;
    starChanged = false;
    starUpload.SetPixels32(star);
    starUpload.Apply();
    Graphics::Blit(starUpload, *starShown);
}

void Painter::ReplayCanvas::Advance(Painter& painter, double seconds)
{
    const auto& steps = record.Steps();
    if (IsDone())
        return;
    ReplayScope scope(painter, *this);
    while (step < steps.size() && seconds >= starts[step]) {
        const ColouringRecord::Step& s = steps[step];
        // A stroke draws itself through its share of the time; a fill or a
        // snapshot pops in at the end of its own.
        if (s.kind != ColouringRecord::StepKind::Stroke && seconds < starts[step + 1])
            break;
        size_t until = s.points.size();
        if (s.kind == ColouringRecord::StepKind::Stroke && seconds < starts[step + 1]) {
            const double share = (seconds - starts[step]) / (starts[step + 1] - starts[step]);
            until = std::min(s.points.size(), static_cast<size_t>(share * static_cast<double>(s.points.size())) + 1);
        }
        PaintStep(painter, scope, s, until);
        if (point < s.points.size() && s.kind == ColouringRecord::StepKind::Stroke)
            break;
        ++step;
        point = 0;
    }
}

void Painter::ReplayCanvas::PaintSteps(Painter& painter, size_t count)
{
    const auto& steps = record.Steps();
    ReplayScope scope(painter, *this);
    for (; step < std::min(count, steps.size()); ++step, point = 0)
        PaintStep(painter, scope, steps[step], steps[step].points.size());
}

// Paints the step's points from the cursor up to `untilPoint` (a fill or a
// snapshot whole), exactly as the press, its segments and its star discs
// were painted. Runs inside a ReplayScope.
void Painter::ReplayCanvas::PaintStep(Painter& painter, ReplayScope& scope, const ColouringRecord::Step& s, size_t untilPoint)
{
    using Kind = ColouringRecord::StepKind;
    if (s.kind == Kind::Snapshot) {
        if (s.snapshot)
            ShowSnapshot(painter, *s.snapshot);
        point = s.points.size();
        return;
    }
    if (s.points.empty())
        return;
    scope.Use(s.paint);
    if (point == 0) {
        const Vector2 press = ColouringRecord::ToPosition(s.points.front());
        painter.CreateAreaLock(static_cast<int>(press.x), static_cast<int>(press.y));
        pen = press;
        point = 1;
    }
    if (s.kind == Kind::Fill) {
        // The bucket marks the star layer by its tool, whatever was chosen.
        painter.mode = Mode::FloodFill;
        painter.PaintLine(pen, pen, static_cast<float>(painter.texWidth * painter.texHeight));
        point = s.points.size();
        starChanged = true;
        return;
    }
    for (; point < untilPoint; ++point) {
        const ColouringRecord::Point& p = s.points[point];
        const Vector2 at = ColouringRecord::ToPosition(p);
        if (p.paints) {
            painter.PaintLine(pen, at, painter.BrushSize);
            painter.Circle(static_cast<int>(at.x), static_cast<int>(at.y), static_cast<int>(painter.BrushSize));
            starChanged = true;
        }
        pen = at;
    }
}

// Inside a ReplayScope, so the painter's layers are this canvas's.
void Painter::ReplayCanvas::ShowSnapshot(Painter& painter, const ColouringRecord::Snapshot& snapshot)
{
    std::unique_ptr<Texture> picture = DecodePng(snapshot.colourPng);
    std::unique_ptr<Texture> stars = DecodePng(snapshot.starPng);
    if (!picture || !stars) {
        Debug::Log("A snapshot of the recording does not decode; the replay goes on without it");
        return;
    }
    picture->filterMode = FilterMode::Bilinear;
    Graphics::Blit(*picture, *painter.FinalRendererTexture);
    Texture starLayer(painter.texWidth, painter.texHeight);
    stars->filterMode = FilterMode::Point;
    StretchCopy(starLayer, *stars);
    painter.StarTexutrePixels = starLayer.GetPixels32();
    starChanged = true;
}

Painter::Painter() : RecordBytes(kMaxRecordBytes) {}
Painter::~Painter() = default;

void Painter::Replay()
{
    if (!m_ready || !OriginalTexture) {
        Debug::Log("There is no picture to replay yet");
        return;
    }
    EndHeldPress();
    auto replay = std::make_unique<ReplayCanvas>();
    if (!replay->Begin(*this, m_record)) {
        Debug::Log("The colouring cannot be replayed on this canvas");
        return;
    }
    // The replay shows the whole picture; the view comes back after it.
    if (!m_replay)
        m_viewBeforeReplay = m_view;
    m_view.Reset();
    ApplyView();
    m_replay = std::move(replay);
    ShowLayers(m_replay->colour, m_replay->starShown);
}

void Painter::StopReplay()
{
    if (!m_replay)
        return;
    m_replay.reset();
    ShowLayers(FinalRendererTexture, StarRendererTexture);
    m_view = m_viewBeforeReplay;
    ApplyView();
}

bool Painter::IsReplaying() const { return m_replay != nullptr; }

const RenderTexture* Painter::ReplayLayer() const { return m_replay ? m_replay->colour.get() : nullptr; }

void Painter::UpdateReplay()
{
    m_replay->time += static_cast<double>(Time::deltaTime());
    m_replay->Advance(*this, m_replay->time);
    m_replay->UploadStars();
    if (m_replay->time >= kKeep.Seconds + kKeep.Hold)
        StopReplay();
}

void Painter::ShowLayers(std::shared_ptr<RenderTexture> colour, std::shared_ptr<RenderTexture> star)
{
    if (auto* renderer = gameObject().GetComponent<MeshRenderer>(); renderer && renderer->material) {
        renderer->material->SetTexture("_MainTex", std::move(colour));
        renderer->material->SetTexture("_StarBackgroundTex", std::move(star));
    }
}

void Painter::OnDisable()
{
    StopReplay();
    m_swallowPress = false;
}

// Called when the record outgrows its room: its oldest steps become one
// snapshot, painted on a replay canvas, until what is left takes half the
// room. Steps an undo would still take out are merged only when the newer
// ones alone take more than that; those can then no longer be taken out one
// by one, and their undo ends the record on a snapshot instead.
void Painter::KeepRecordInBudget()
{
    if (m_record.EncodedSize() <= RecordBytes || m_record.Steps().size() < 2)
        return;
    const auto& steps = m_record.Steps();
    std::vector<size_t> sizes;
    {
        ColouringRecord probe(m_record.Width(), m_record.Height());
        for (const auto& s : steps) {
            const size_t before = probe.EncodedSize();
            probe.Append(s);
            sizes.push_back(probe.EncodedSize() - before);
        }
    }
    // What is left and the snapshot take half the room each at most.
    size_t left = m_record.EncodedSize();
    size_t count = 0;
    while (count < steps.size() && left > RecordBytes / 2) {
        left -= sizes[count];
        ++count;
    }
    std::shared_ptr<const ColouringRecord::Snapshot> snapshot;
    if (count >= steps.size()) {
        snapshot = SnapshotOfCanvas(*FinalRendererTexture, StarTexutrePixels);
    } else {
        ReplayCanvas canvas;
        if (canvas.Begin(*this, m_record)) {
            canvas.PaintSteps(*this, count);
            snapshot = SnapshotOfCanvas(*canvas.colour, canvas.star);
        }
    }
    if (!snapshot) {
        Debug::Log("The recording could not be shortened; it is kept as it is");
        return;
    }
    const size_t kept = steps.size() - count;
    m_record.MergeOldest(count, std::move(snapshot));
    // Undo notes of steps now inside the snapshot cannot take them out.
    size_t seen = 0;
    for (auto it = m_recordUndo.rbegin(); it != m_recordUndo.rend() && !it->cleared; ++it) {
        if (!it->removesStep)
            continue;
        if (++seen > kept)
            it->removesStep = false;
    }
}

Painter::PixelArea Painter::PictureArea() const
{
    PixelArea whole {0, 0, texWidth, texHeight};
    const Sprite* lineArt = TargetTex && TargetTex->sprite ? TargetTex->sprite.get() : nullptr;
    if (!lineArt || texWidth <= 0 || texHeight <= 0)
        return whole;
    if (!(lineArt->rect.width > 0) || !(lineArt->rect.height > 0))
        return whole;
    // Where the outline display put the line art: fitted inside the canvas,
    // keeping its shape, centred (the image's own rule).
    const Rect fit = Image::FitInside({0, 0, static_cast<float>(texWidth), static_cast<float>(texHeight)},
        lineArt->rect.width / lineArt->rect.height);
    const int x0 = std::clamp(static_cast<int>(std::lround(fit.x)), 0, texWidth);
    const int y0 = std::clamp(static_cast<int>(std::lround(fit.y)), 0, texHeight);
    const int x1 = std::clamp(static_cast<int>(std::lround(fit.x + fit.width)), 0, texWidth);
    const int y1 = std::clamp(static_cast<int>(std::lround(fit.y + fit.height)), 0, texHeight);
    if (x1 <= x0 || y1 <= y0)
        return whole;
    return {x0, y0, x1 - x0, y1 - y0};
}

std::string Painter::PictureName(const std::string& fileName)
{
    std::string name = fileName.substr(fileName.find_last_of("/\\") == std::string::npos ? 0 : fileName.find_last_of("/\\") + 1);
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    // "17-cow": the gallery's number is no part of the name.
    size_t start = 0;
    while (start < name.size() && std::isdigit(static_cast<unsigned char>(name[start])))
        ++start;
    if (start > 0 && start < name.size() && (name[start] == '-' || name[start] == '_' || name[start] == ' '))
        name.erase(0, start + 1);
    // Words apart, and nothing a file name could trip on.
    std::string readable;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        const bool keep = std::isalnum(u) || u >= 0x80 || c == '\'' || c == '(' || c == ')' || c == '&' || c == ',';
        const char out = keep ? c : ' ';
        if (out == ' ' && (readable.empty() || readable.back() == ' '))
            continue;
        readable += out;
    }
    while (!readable.empty() && readable.back() == ' ')
        readable.pop_back();
    if (readable.empty())
        return "Picture";
    readable[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(readable[0])));
    return readable;
}

std::string Painter::PictureFileName() const
{
    const Sprite* lineArt = TargetTex && TargetTex->sprite ? TargetTex->sprite.get() : nullptr;
    return PictureName(lineArt && lineArt->texture ? lineArt->texture->name : std::string());
}

void Painter::SavePicture()
{
    SoundManager::PlayEffect(SoundManager::ScreenShots);
    if (SavedSign)
        SavedSign->Hide();
    if (m_replay)
        SaveReplayFilm();
    else
        SavePictureStill();
}

void Painter::SavePictureStill()
{
    PhotoGallery* photos = Services().photos;
    if (!m_ready || !FinalRendererTexture || !photos) {
        Debug::Log(photos ? "There is no coloured picture to keep yet" : "No photo gallery is set up; the picture is not kept");
        ShowSaveResult(false, nullptr);
        return;
    }
    const PixelArea area = PictureArea();
    auto picture = std::make_shared<Texture>(area.width, area.height, TextureFormat::RGB24);
    std::vector<Color32> pixels;
    CopyArea(*FinalRendererTexture, area, pixels);
    picture->SetPixels32(pixels);
    picture->Apply();
    const std::string name = PictureFileName();
    const PhotoGallery::Permission result = photos->SaveImage(*picture, kKeep.Album, name + " {0}.png");
    Debug::Log("Keeping the picture " + name + " in the album " + kKeep.Album + ": permission result " + PermissionName(result));
    ShowSaveResult(result == PhotoGallery::Permission::Granted, std::move(picture));
}

std::optional<std::vector<uint8_t>> Painter::MakeReplayFilm()
{
    if (!m_ready || !OriginalTexture)
        return std::nullopt;
    const PixelArea area = PictureArea();
    std::vector<Color32> frame;
    for (int fps = kKeep.FilmFramesPerSecond; fps >= 1; fps /= 2) {
        ReplayCanvas film;
        if (!film.Begin(*this, m_record))
            return std::nullopt;
        AnimatedPngWriter writer(area.width, area.height);
        const int frames = static_cast<int>(std::lround(kKeep.Seconds * fps)) + 1;
        const AnimatedPngWriter::Delay delay {1, static_cast<uint16_t>(fps)};
        for (int k = 0; k < frames + kKeep.FilmHoldSeconds * fps; ++k) {
            if (k < frames) {
                film.Advance(*this, static_cast<double>(k) / fps);
                CopyArea(*film.colour, area, frame);
            }
            if (!writer.AddFrame(frame, delay))
                return std::nullopt;
        }
        auto bytes = writer.Finish();
        if (!bytes)
            return std::nullopt;
        if (bytes->size() <= kKeep.MaxFilmBytes)
            return bytes;
        Debug::Log("The replay's animated picture takes " + std::to_string(bytes->size()) + " bytes at " + std::to_string(fps)
            + " frames a second; it is made again with fewer frames");
    }
    Debug::Log("The replay's animated picture does not fit in " + std::to_string(kKeep.MaxFilmBytes) + " bytes; it is not kept");
    return std::nullopt;
}

void Painter::SaveReplayFilm()
{
    PhotoGallery* photos = Services().photos;
    if (!photos) {
        Debug::Log("No photo gallery is set up; the replay is not kept");
        ShowSaveResult(false, nullptr);
        return;
    }
    std::optional<std::vector<uint8_t>> film = MakeReplayFilm();
    if (!film) {
        Debug::Log("The replay could not be made into an animated picture; it is not kept");
        ShowSaveResult(false, nullptr);
        return;
    }
    const std::string name = PictureFileName();
    const PhotoGallery::Permission result = photos->SaveFile(*film, kKeep.Album, name + " film {0}.png");
    Debug::Log("Keeping the replay of " + name + " in the album " + kKeep.Album + ": permission result " + PermissionName(result));
    // The sign shows the finished picture going in.
    std::shared_ptr<Texture> picture;
    if (result == PhotoGallery::Permission::Granted && FinalRendererTexture) {
        const PixelArea area = PictureArea();
        std::vector<Color32> pixels;
        CopyArea(*FinalRendererTexture, area, pixels);
        picture = std::make_shared<Texture>(area.width, area.height, TextureFormat::RGB24);
        picture->SetPixels32(pixels);
        picture->Apply();
    }
    ShowSaveResult(result == PhotoGallery::Permission::Granted, std::move(picture));
}

void Painter::ShowSaveResult(bool saved, std::shared_ptr<Texture> picture)
{
    if (!SavedSign)
        return;
    if (saved)
        SavedSign->ShowSaved(std::move(picture));
    else
        SavedSign->ShowNotSaved();
}
