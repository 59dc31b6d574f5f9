// Keeping a colouring: what recording adds to a stroke, and the replay's
// animated picture written as an animated PNG by the project's own encoder
// beside a GIF written with giflib (the reference, linked into this program
// only when scripts/bench has installed libgif-dev).
#include "FillFixture.h"

#include "canvas/ColouringRecord.h"
#include "canvas/Painter.h"
#include "content/shaders/CanvasShaders.h"
#include "platform/codec/AnimatedPng.h"
#include "platform/core/Engine.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/RenderTexture.h"

#include <benchmark/benchmark.h>

#if COLOUR_MEADOW_HAS_GIFLIB
#include <gif_lib.h>
#endif

#include <cstring>

namespace {

// Builds one painter on the first call and hands out the same one afterwards. Its mode, colour and
// painted picture therefore carry over from one caller to the next, so a caller that depends on
// any of them has to set it first.
Painter& KeepPainter()
{
    // Declared before the painter because the painter's initialiser creates its object in this
    // engine, and the pointer kept below is into that object.
    static Engine engine;
    static Painter* painter = [] {
        const Texture& picture = FillPicture();
        Painter& p = engine.CreateObject("Painter").AddComponent<Painter>();
        int w = picture.Width(), h = picture.Height();
        p.OriginalTexture = std::make_shared<Texture>(picture);
        p.FinalRendererTexture = std::make_shared<RenderTexture>(w, h);
        p.StarRendererTexture = std::make_shared<RenderTexture>(w, h);
        Graphics::Blit(picture, *p.FinalRendererTexture);
        p.Mat = std::make_shared<Material>(BrushShader());
        p.Mat->SetFloat("_isBrush", 1);
        p.StarTexture = std::make_shared<Texture>(w, h);
        // One white, fully transparent pixel for each pixel of the picture, used both for the star
        // texture and for the painter's working copy.
        p.DefaultStarPixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), Color32 {255, 255, 255, 0});
        p.StarTexture->SetPixels32(p.DefaultStarPixels);
        p.StarTexutrePixels = p.DefaultStarPixels;
        p.LoadOutline(picture.GetPixels32(), w, h);
        return &p;
    }();
    return *painter;
}

// The fractions keep the point inside the seed pixel: cutting it back to whole numbers gives
// FillSeed again, the pixel the area lock is made from.
Vector2 Seed() { return {static_cast<float>(FillSeed().X) + 0.37f, static_cast<float>(FillSeed().Y) + 0.61f}; }

// A stroke of kSegments frames, each a few pixels on, as a finger draws.
constexpr int kSegments = 60;
// x advances 3.13 a step while y climbs in a sawtooth of seven points, from 0 to 6.42, then drops
// back. Point 60 lies 187.8 right of the seed and 4.28 above it in y, as 60 % 7 is 4.
Vector2 StrokePoint(int i) { return Seed() + Vector2 {3.13f * static_cast<float>(i), 1.07f * static_cast<float>(i % 7)}; }

// The painting of one stroke: a brush segment and its star disc a frame.
void BM_Stroke(benchmark::State& state)
{
    Painter& painter = KeepPainter();
    painter.mode = Mode::Brush;
    painter.PaintColor = Color {0.2f, 0.8f, 0.3f, 1};
    for (auto _ : state) {
        // The lock is made once per stroke, before its first segment. The picture is not reset
        // between iterations, so later strokes go over the same path again.
        painter.CreateAreaLock(FillSeed().X, FillSeed().Y);
        for (int i = 1; i <= kSegments; ++i) {
            painter.PaintLine(StrokePoint(i - 1), StrokePoint(i), 15);
            painter.Circle(static_cast<int>(StrokePoint(i).x), static_cast<int>(StrokePoint(i).y), 15);
        }
    }
}
BENCHMARK(BM_Stroke)->Unit(benchmark::kMicrosecond);

// What recording adds to the same stroke, as the canvas's hooks do it: the
// paint taken at the press, a point for each segment, and the step joining
// a record of thirty steps (which sizes it by encoding it).
void BM_StrokeRecording(benchmark::State& state)
{
    ColouringRecord record(FillPicture().Width(), FillPicture().Height());
    ColouringRecord::Step typical;
    typical.kind = ColouringRecord::StepKind::Stroke;
    // 61 points for 60 segments: the flag is false for the point the stroke starts from and true
    // for those a segment ends at.
    for (int i = 0; i <= kSegments; ++i)
        typical.points.push_back(ColouringRecord::ToPoint(StrokePoint(i), i > 0));
    for (int i = 0; i < 30; ++i)
        record.Append(typical);
    Painter& painter = KeepPainter();
    for (auto _ : state) {
        ColouringRecord::Step step;
        step.kind = ColouringRecord::StepKind::Stroke;
        step.paint.tool = painter.mode;
        step.paint.colour = painter.PaintColor;
        step.paint.size = painter.BrushSize;
        step.paint.softEdge = painter.Mat->GetFloat("_isBrush") != 0;
        step.paint.usePattern = painter.Mat->GetFloat("_UsePattern") != 0;
        // The texture is not used here; DoNotOptimize keeps the lookup in the timed work.
        benchmark::DoNotOptimize(painter.Mat->GetTexture("_PatternTex"));
        step.points.push_back(ColouringRecord::ToPoint(StrokePoint(0), false));
        for (int i = 1; i <= kSegments; ++i) {
            const ColouringRecord::Point from = ColouringRecord::ToPoint(StrokePoint(i - 1), false);
            // A segment's start is stored when it differs from the last stored point. Here
            // segments join end to end, so a start that converts to the same coordinates adds
            // nothing and the step stays at 61 points.
            if (step.points.back().x != from.x || step.points.back().y != from.y)
                step.points.push_back(from);
            step.points.push_back(ColouringRecord::ToPoint(StrokePoint(i), true));
        }
        record.Append(std::move(step));
        benchmark::DoNotOptimize(record.EncodedSize());
        // Takes the step off again, so that the next iteration also joins a record of thirty
        // steps; otherwise the cost would grow with the iteration count.
        record.PopLast();
    }
}
BENCHMARK(BM_StrokeRecording)->Unit(benchmark::kMicrosecond);

// The frames of a replay's film: a 540 x 960 part of the generated picture
// coloured in 30 steps (fills of its regions and strokes), at 15 frames a
// second for ten seconds, as the replay paints it.
const std::vector<std::vector<Color32>>& FilmFrames()
{
    // Painted once and kept, so both encoders get identical frames and the painting stays out of
    // their timed loops. The pixels take 540 * 960 * 4 * 151 bytes, about 313 MB.
    static const std::vector<std::vector<Color32>> frames = [] {
        Painter& painter = KeepPainter();
        const Texture& picture = FillPicture();
        // The painter is shared and may hold earlier strokes, so the film starts by putting the
        // bare picture back.
        Graphics::Blit(picture, *painter.FinalRendererTexture);
        constexpr int w = 540, h = 960, count = 151;
        auto crop = [&] {
            std::vector<Color32> out(static_cast<size_t>(w) * h);
            auto pixels = painter.FinalRendererTexture->Pixels();
            // Copies row by row because the strides differ: row y starts at y * 540 in the crop
            // but at y * picture.Width() in the painted texture.
            for (int y = 0; y < h; ++y)
                std::memcpy(&out[static_cast<size_t>(y) * w], &pixels[static_cast<size_t>(y) * static_cast<size_t>(picture.Width())],
                    static_cast<size_t>(w) * sizeof(Color32));
            return out;
        };
        std::vector<std::vector<Color32>> out {crop()};
        int frame = 1;
        for (int step = 0; step < 30 && frame < count; ++step) {
            const Color colour {static_cast<float>(step % 5) / 4, static_cast<float>(step % 3) / 2, static_cast<float>(step % 7) / 6, 1};
            painter.PaintColor = colour;
            // Scatters the steps while keeping them 20 pixels inside the crop's edges: step 10
            // gives x = 20 + 970 % 500 = 490 and y = 20 + 2110 % 920 = 290.
            const Vector2 at {static_cast<float>(20 + (step * 97) % (w - 40)), static_cast<float>(20 + (step * 211) % (h - 40))};
            // Fifteen even steps of 2 frames and fifteen odd ones of 8 make 150, which with the
            // opening frame is exactly count.
            const int stepFrames = step % 2 == 0 ? 2 : 8;
            // The index uses the full picture's width, not the crop's. An even step that fails the
            // check becomes a brush stroke of two frames.
            if (step % 2 == 0 && painter.CheckPixel(static_cast<int>(at.x) + static_cast<int>(at.y) * picture.Width())) {
                painter.mode = Mode::FloodFill;
                painter.CreateAreaLock(static_cast<int>(at.x), static_cast<int>(at.y));
                painter.PaintLine(at, at, static_cast<float>(picture.Width() * picture.Height()));
            } else {
                painter.mode = Mode::Brush;
                painter.CreateAreaLock(static_cast<int>(at.x), static_cast<int>(at.y));
            }
            // A fill is complete before this loop, so its two frames are identical. A brush step
            // grows by (4, 2) a frame, each segment starting where the one before ended.
            for (int f = 0; f < stepFrames && frame < count; ++f, ++frame) {
                if (painter.mode == Mode::Brush) {
                    const Vector2 from = at + Vector2 {4.0f * static_cast<float>(f), 2.0f * static_cast<float>(f)};
                    painter.PaintLine(from, from + Vector2 {4, 2}, 15);
                }
                out.push_back(crop());
            }
        }
        // Holds the last picture if the steps end early; with the present numbers it adds nothing.
        while (static_cast<int>(out.size()) < count)
            out.push_back(out.back());
        // Leaves the shared painter with the bare picture again, though its mode and colour stay
        // as the last step set them.
        Graphics::Blit(picture, *painter.FinalRendererTexture);
        return out;
    }();
    return frames;
}

void BM_FilmAnimatedPng(benchmark::State& state)
{
    const auto& frames = FilmFrames();
    size_t bytes = 0;
    for (auto _ : state) {
        AnimatedPngWriter writer(540, 960);
        for (const auto& frame : frames)
            if (!writer.AddFrame(frame, {1, 15}))
                state.SkipWithError("a frame was refused");
        auto film = writer.Finish();
        if (!film)
            state.SkipWithError("the film was not made");
        bytes = film ? film->size() : 0;
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
// Judged by wall-clock time rather than the main thread's CPU time, as the GIF benchmark is, so
// the two compare directly.
BENCHMARK(BM_FilmAnimatedPng)->Unit(benchmark::kMillisecond)->UseRealTime();

#if COLOUR_MEADOW_HAS_GIFLIB
// The output callback of giflib: UserData is the vector given to EGifOpen, and returning the full
// length reports the write as complete.
int AppendBytes(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// The same film as a GIF: each frame's changed rectangle quantised to its
// own 256 colours by giflib's median cut, laid over the frame before.
std::vector<uint8_t> EncodeGif(const std::vector<std::vector<Color32>>& frames, int w, int h)
{
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendBytes, &error);
    if (!gif)
        return {};
    // Asks for GIF89a, the version that has the extension blocks written below.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, w, h, 8, 0, nullptr);
    const uint8_t loop[] = {1, 0, 0};
    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
    EGifPutExtensionBlock(gif, 3, loop);
    EGifPutExtensionTrailer(gif);
    std::vector<uint8_t> r, g, b, index;
    for (size_t f = 0; f < frames.size(); ++f) {
        int x0 = 0, y0 = 0, x1 = w - 1, y1 = h - 1;
        if (f > 0) {
            // Starts with an inside-out box, so the first differing pixel sets all four sides: a
            // lone change at (10, 20) gives x0 = x1 = 10 and y0 = y1 = 20.
            x0 = w, y0 = h, x1 = -1, y1 = -1;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const size_t i = static_cast<size_t>(y) * w + x;
                    if (std::memcmp(&frames[f][i], &frames[f - 1][i], 4) != 0) {
                        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                    }
                }
            // Nothing changed, as in the second frame of a fill. The box would be -540 wide, so
            // one pixel is written instead and the frame keeps its delay.
            if (x1 < 0)
                x0 = x1 = y0 = y1 = 0;
        }
        const int pw = x1 - x0 + 1, ph = y1 - y0 + 1;
        const size_t n = static_cast<size_t>(pw) * ph;
        r.resize(n), g.resize(n), b.resize(n), index.resize(n);
        // GIF rows run top-down, texture rows bottom-up.
        for (int row = 0; row < ph; ++row)
            for (int col = 0; col < pw; ++col) {
                const Color32 c = frames[f][static_cast<size_t>(y1 - row) * w + x0 + col];
                const size_t i = static_cast<size_t>(row) * pw + col;
                r[i] = c.r, g[i] = c.g, b[i] = c.b;
            }
        int colours = 256;
        GifColorType map[256];
        GifQuantizeBuffer(static_cast<unsigned>(pw), static_cast<unsigned>(ph), &colours, r.data(), g.data(), b.data(), index.data(), map);
        ColorMapObject* colourMap = GifMakeMapObject(256, map);
        // Delays are in hundredths of a second: 1/15 s is 6.67, rounded to 7, and the last frame
        // stays for 2 s. Not disposing of a frame leaves it in place under the next rectangle.
        GraphicsControlBlock control {DISPOSE_DO_NOT, false, f + 1 == frames.size() ? 200 : 7, NO_TRANSPARENT_COLOR};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        // The top edge is counted from the top of the screen: with h = 960 and y1 = 20 it is 939.
        EGifPutImageDesc(gif, x0, h - 1 - y1, pw, ph, false, colourMap);
        for (int row = 0; row < ph; ++row)
            EGifPutLine(gif, &index[static_cast<size_t>(row) * pw], pw);
        GifFreeMapObject(colourMap);
    }
    // Closing writes the end of the file through AppendBytes, so it must come before out is
    // returned.
    EGifCloseFile(gif, &error);
    return out;
}

void BM_FilmGif(benchmark::State& state)
{
    const auto& frames = FilmFrames();
    size_t bytes = 0;
    for (auto _ : state)
        bytes = EncodeGif(frames, 540, 960).size();
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FilmGif)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}
