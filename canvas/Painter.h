#pragma once

#include "canvas/CanvasView.h"
#include "canvas/ColouringRecord.h"
#include "canvas/PaintModes.h"
#include "canvas/PictureRegions.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/graphics/Physics.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class Camera;
class Image;
class Material;
class RectTransform;
class RenderTexture;
class SaveSign;
class Texture;
struct Sprite;

// The colouring canvas. It shows the picture chosen in the gallery, keeps
// the child's paint in the colour layer (a render target that only brush
// passes draw into), keeps animated glitter in the star layer, confines
// every stroke and fill to the region where the press began, and keeps a
// short undo history.
class Painter : public ComponentOf<Painter> {
public:
    const char* TypeName() const override { return "Painter"; }
    Painter();
    ~Painter() override;

    struct Point {
        int16_t x;
        int16_t y;
        Point(int16_t px, int16_t py) : x(px), y(py) {}
        Point(int32_t px, int32_t py) : x(static_cast<int16_t>(px)), y(static_cast<int16_t>(py)) {}
    };
    struct FloodFillRange {
        FloodFillRange(int32_t startX, int32_t endX, int32_t y) : StartX(startX), EndX(endX), Y(y) {}
        int32_t StartX;
        int32_t EndX;
        int32_t Y;
    };
    // The current segment in canvas pixels, its radius, and its bounding box
    // grown by the radius and clamped to the canvas.
    struct PaintData {
        Vector2 from {};
        Vector2 to {};
        float stY = 0;
        float stX = 0;
        float endY = 0;
        float endX = 0;
        float rad = 0;
        void SetData(Vector2 vFrom, Vector2 vTo, float vRad, Vector2 size);
    };

    static Painter* instance;

    // What the canvas asks of the shell, which lives above this library and
    // fills these in when it wakes. Without them the canvas has no picture
    // to open, and leaves, celebrates and bursts nowhere.
    struct ShellHooks {
        // The picture chosen in the gallery; nothing without a shell.
        std::function<std::optional<int32_t>()> SelectedPicture;
        // The line art of a picture of the catalogue; nothing when the
        // catalogue has no such picture.
        std::function<std::optional<std::shared_ptr<Sprite>>(int32_t)> LineArtOf;
        // The burst at the end of a press, in the paint colour.
        std::function<void(Color)> FinishEffect;
        // The picture was just coloured all over.
        std::function<void()> Celebrate;
        // Back to the gallery.
        std::function<void()> Leave;
        // The shell's own reference to the canvas, known before the
        // colouring screen is first shown and this painter wakes.
        std::function<Painter*()> ColouringCanvas;

        [[nodiscard]] std::optional<int32_t> ChosenPicture() const { return SelectedPicture ? SelectedPicture() : std::nullopt; }
    };
    inline static ShellHooks Shell;
    // The palette beside the canvas, which lives above this library and
    // fills these in when it wakes; without it the tools change the paint
    // alone, and a recording names no swatch picture.
    struct PaletteHooks {
        // Shows the swatches of a kind of paint and marks the current tool.
        std::function<void(::DrawMode)> Show;
        // The pictures of the glitter or the pattern strip, which a
        // recording names by their place; null without them.
        std::function<const std::vector<std::shared_ptr<Sprite>>*(ColouringRecord::PatternSet)> Pictures;
    };
    inline static PaletteHooks Palette;

    Color PaintColor {1, 0, 0, 1};
    bool AnimationGlitter = false;
    Mode mode = Mode::Brush;
    // Named like its type; inside the class the type is ::DrawMode.
    ::DrawMode DrawMode = ::DrawMode::Default;
    float BrushSize = 24;
    float Hardness = 10;
    RectTransform* MainCanvas = nullptr;
    std::shared_ptr<Texture> OriginalTexture;
    std::shared_ptr<RenderTexture> FinalRendererTexture;
    std::shared_ptr<Texture> StarTexture;
    std::shared_ptr<RenderTexture> StarRendererTexture;
    std::shared_ptr<RenderTexture> OriginalRendererTexture;
    std::shared_ptr<Texture> drawingTexture;
    Camera* Maincam = nullptr;
    RaycastHit hit;
    bool ClickOutside = false;
    int paintLayerMask = 1;
    Vector2 pixelUV {};
    Vector2 pixelUVOld {};
    int32_t texWidth = 0;
    int32_t texHeight = 0;
    std::vector<Color32> Pixels;
    std::vector<Color32> StarTexutrePixels;
    std::vector<Color32> DefaultStarPixels;
    std::vector<uint8_t> PixelState;
    std::vector<uint8_t> LockPixelState;
    std::shared_ptr<Material> Mat;
    std::shared_ptr<RenderTexture> CustomRenderTex;
    RectTransform* CustomSize = nullptr;
    Image* TargetTex = nullptr;
    bool PointerOverUIObject = false;
    std::deque<FloodFillRange> ranges;
    PaintData data;
    int32_t SavedElement = 0;
    int32_t MaxElement = 4;
    std::vector<std::shared_ptr<Texture>> DrawHistory;
    std::vector<std::shared_ptr<Texture>> StarDrawHistory;
    // Set in the scene: the sign that shows a kept picture going into the
    // photo gallery, or that it could not.
    SaveSign* SavedSign = nullptr;
    // The most a picture's record takes, encoded bytes (its Base64 in the
    // store is a third more); past it the oldest steps are merged into a
    // snapshot.
    size_t RecordBytes;

    // The space the drawing area leaves at its bottom for the banner, in
    // canvas units: 50 density-independent pixels and 3 units more, on a
    // canvas `canvasHeight` units high (the screen's height and dpi decide the
    // rest). The scene keeps its side bars' controls above it too.
    static float BannerReserve(float canvasHeight);

    // Set-up and textures.
    void CreateQuad();
    void SetTexture();
    void RendererTexturetoTexture2D();
    // Takes `pixels` (w x h, row 0 at the bottom) as the outline picture the
    // fills test against, with fresh visited flags and no area lock.
    void LoadOutline(std::vector<Color32> pixels, int w, int h);
    // True once the opening routine has finished, so presses can paint.
    bool IsReady() const { return m_ready; }
    // The canvas position under a screen point, through the zoom and pan of
    // the view, or nothing off the canvas.
    std::optional<Vector2> PointerToCanvas(Vector2 screen);
    // Canvas pixels of a texture coordinate of the quad. The far edges (u or
    // v exactly 1) count as the last column or row, so every position names
    // a pixel of the canvas.
    static Vector2 CanvasPosition(Vector2 uv, int width, int height);

    // Fill and area lock.
    // The fill's wall threshold, on the 0..255 scale of a colour channel: a
    // pixel of the line art whose red, green and blue are all below it is a
    // wall that paint never crosses. The fillable runs of an open picture are
    // made from it, so SetTolerance remakes them; a value that is not a
    // finite number is logged and ignored.
    static constexpr float kDefaultTolerance = 200;
    float Tolerance() const { return tolerance; }
    void SetTolerance(float value);
    bool CheckPixel(int i) const;
    void CreateAreaLock(int posX, int posY);
    void ClearArea(int aX, int aY);
    void LinearFill(int x, int y);
    void DrawLine(float x, float x2, float y, float y2);

    // Zoom and pan. Two fingers pinch to zoom and move together to pan; the
    // wheel zooms about the mouse and the right or middle button drags the
    // picture. Opening a picture and leaving it show it whole again.
    const CanvasView& View() const { return m_view; }
    void ResetView();

    // Strokes.
    void MouseDraw();
    void PaintLine(Vector2 from, Vector2 to, float rad);
    void Circle(int cx, int cy, int r);
    bool IsPointerOverUIObject() const;

    // History and leaving the canvas. A press takes its snapshot when it
    // begins (SaveHistory) and keeps it as an undo step when it ends
    // (CommitHistory), only if it changed the colour layer or the star layer
    // meanwhile, so a press that paints nothing costs no step. A clear is a
    // step like a press.
    void SaveHistory();
    void CommitHistory();
    void Undo();
    void Clear();
    void Back();

    // The tool strip.
    void BucketButton();
    void BrushButton(bool isBrush);
    void PenButton();
    void GlitterButton();
    void GlitterAnimButton();
    void PatternButton();
    void SetMode(bool State);

    // Keeping the picture and watching it again (PainterReplay.cpp).
    // SavePicture puts the coloured picture into the photo gallery: the
    // picture's own area of the canvas, at the canvas's resolution, as the
    // child sees it (the colour layer holds the line art). During a replay
    // it keeps the replay instead, as an animated picture. Either way the
    // save sign shows what became of it.
    void SavePicture();
    // Plays the colouring back from the bare line art in about ten seconds,
    // fills popping in and strokes drawing themselves, and then shows the
    // picture as it is again. The child's picture, its undo history and its
    // record are never touched; Back, a pause, leaving the screen, a press
    // on the picture, undo and clear stop it at once. Again while it plays,
    // it starts over.
    void Replay();
    void StopReplay();
    [[nodiscard]] bool IsReplaying() const;
    // The colour layer the replay shows now; null when none plays.
    [[nodiscard]] const RenderTexture* ReplayLayer() const;
    // The replay as an animated PNG of the picture's area, as SavePicture
    // keeps it; std::nullopt (logged) when it cannot be made.
    [[nodiscard]] std::optional<std::vector<uint8_t>> MakeReplayFilm();
    // The part of the canvas the picture's line art covers, in whole canvas
    // pixels (row 0 at the bottom): the picture fitted into the drawing
    // area, keeping its aspect, as the outline display draws it.
    struct PixelArea {
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
    };
    [[nodiscard]] PixelArea PictureArea() const;
    // The name a kept picture's file takes: the line art's file name made
    // readable ("17-cow.png" gives "Cow", "08-apple-tree.png" "Apple tree").
    [[nodiscard]] static std::string PictureName(const std::string& fileName);
    // How this picture was coloured so far, as a replay plays it.
    [[nodiscard]] const ColouringRecord& Record() const { return m_record; }

    void RemapReferences(const CloneMap& map) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    // A texture of the canvas's kind (four channels, bilinear, clamped): the
    // line art, the layers' CPU copies and the undo snapshots.
    static std::shared_ptr<Texture> MakeCanvasTexture(int w, int h, std::string name);
    void ShowPaletteOfTool();
    // The zoom and pan gestures of this frame; they run before MouseDraw.
    void UpdateView();
    void BeginPinch(Vector2 first, Vector2 second);
    void ApplyView();
    // The display quad on the screen, in screen pixels; empty without one.
    Rect QuadScreenRect() const;
    // A screen point in texture coordinates of the quad, also off it.
    std::optional<Vector2> QuadCoordinate(Vector2 screen) const;
    bool IsOverUi(Vector2 screen) const;
    // Takes back the press in progress, paint and undo step, as if the
    // finger had never touched: a pinch's first finger is no stroke.
    void CancelHeldPress();
    Routine Initialization();
    // What the back operation stores, without leaving the screen. Back
    // stores `soon`, off the frame loop; a pause or quit stores at once, as
    // the game may be gone the moment after.
    enum class StoreWhen { Now, Soon };
    void StorePicture(StoreWhen when);
    void Press(Vector2 position);
    // Ends a press that is still held when the canvas is paused, left,
    // undone or cleared: what it painted is kept, as an undo step, and the
    // rest of that press paints nothing.
    void EndHeldPress();
    // Celebrates a picture the moment its last area is coloured, once until
    // it is cleared.
    void CelebrateIfFinished();
    void UploadStarLayer();
    bool PressChangedCanvas() const;
    void ResetVisitedBox();
    void GrowSpans();
    void PrepareFillableRuns();
    // Index of the first fillable run of row y that ends after column x;
    // the row's runs are [m_rowFirstRun[y], m_rowFirstRun[y + 1]).
    int32_t FirstRunEndingAfter(int x, int y) const;
    int32_t RunAt(int x, int y) const;
    int NextUnvisited(int x, int last, int y) const;

    // The record (PainterRecord.cpp). A press opens a step, its segments
    // add to it, and it joins the record only when the press becomes an
    // undo step; an undo takes it out again and a clear empties the record,
    // both as the history does, so the record always leads to the picture.
    struct RecordUndo {
        // An undo of a press removes its step. After a merge took the step
        // into a snapshot it cannot, and the record then ends on a snapshot
        // of the picture as the undo left it.
        bool removesStep = true;
        // A clear's undo gives the steps back.
        std::optional<std::vector<ColouringRecord::Step>> cleared;
    };
    ColouringRecord::Paint CurrentPaint() const;
    void BeginRecordedStep(Vector2 press);
    void RecordSegment(Vector2 from, Vector2 to);
    void KeepRecordedStep();
    void UndoRecordedStep();
    void LoadRecord();
    void StoreRecord(int pictureNumber);
    void KeepRecordInBudget();
    // The canvas as it is now, as a snapshot step of the record.
    std::shared_ptr<const ColouringRecord::Snapshot> SnapshotOfCanvas(const Texture& colour, std::span<const Color32> star) const;

    // Replays (PainterReplay.cpp): a canvas of its own that steps of the
    // record are painted into with this painter's fills and strokes.
    struct ReplayCanvas;
    class ReplayScope;
    void UpdateReplay();
    void ShowLayers(std::shared_ptr<RenderTexture> colour, std::shared_ptr<RenderTexture> star);
    void SavePictureStill();
    void SaveReplayFilm();
    void ShowSaveResult(bool saved, std::shared_ptr<Texture> picture);
    std::string PictureFileName() const;

    ColouringRecord m_record;
    std::optional<ColouringRecord::Step> m_recordStep;
    bool m_recordClearing = false;
    std::vector<RecordUndo> m_recordUndo;
    std::unique_ptr<ReplayCanvas> m_replay;
    CanvasView m_viewBeforeReplay;
    // A press that stopped a replay paints nothing until it is released.
    bool m_swallowPress = false;

    bool m_ready = false;
    // The picture's areas, found on a thread of their own while it opens (a
    // labelling of the whole outline takes longer than a frame); the first
    // check waits for them.
    std::shared_future<PictureRegions> m_regions;
    // The picture's stored layers, decoded on threads of their own over the
    // frames the picture takes to open; empty once taken.
    std::future<std::unique_ptr<Texture>> m_openingColour;
    std::future<std::unique_ptr<Texture>> m_openingStar;
    std::unique_ptr<Texture> TakeStoredLayerOfPicture(std::future<std::unique_ptr<Texture>>& opening, const std::string& key);
    CanvasView m_view;
    // A two-finger gesture owns the fingers: the middle between them and
    // their spread as last seen, in screen pixels.
    bool m_pinching = false;
    Vector2 m_pinchMiddle {};
    float m_pinchSpread = 0;
    // The pan button drags the picture.
    bool m_panning = false;
    // When and where the primary pointer last went down.
    double m_pressTime = 0;
    Vector2 m_pressScreen {};
    // A press that missed the canvas; the drag that enters it presses there.
    bool m_pressPending = false;
    // The press was ended before its release; it paints no more.
    bool m_pressEnded = false;
    // The snapshot of the press in progress while m_pressOpen, otherwise
    // textures kept to take the next one without allocating.
    bool m_pressOpen = false;
    std::shared_ptr<Texture> m_pressColour;
    std::shared_ptr<Texture> m_pressStar;
    // Canvas pixels that paint may have changed since the snapshot, half
    // open; only there can the press differ from it.
    struct PaintedBox {
        int32_t x0 = 0;
        int32_t y0 = 0;
        int32_t x1 = 0;
        int32_t y1 = 0;
        void Add(int32_t left, int32_t bottom, int32_t right, int32_t top);
    };
    PaintedBox m_painted;
    // Fillable runs of each row of the outline, made once per picture so a
    // press can find its region by runs instead of pixel by pixel.
    struct Run {
        int32_t start;
        int32_t end; // exclusive
    };
    float tolerance = kDefaultTolerance;
    std::vector<Run> m_runs;
    std::vector<int32_t> m_rowFirstRun; // index of each row's first run; one more entry at the end
    std::vector<uint8_t> m_fillable;
};
