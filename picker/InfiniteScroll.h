#pragma once

#include "canvas/PaintModes.h"
#include "platform/core/Math.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tween.h"
#include "platform/ui/ScrollRect.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class GameObject;
class Image;
class RectTransform;
class SwatchStrip;
struct Sprite;

// The palette carousel beside the colouring canvas: an endless vertical
// strip of swatches that snaps the swatch nearest its rest point into
// place and makes it the paint. There is one strip per kind of paint; only
// the strip of the current one is shown, built the first time it is shown.
// Plain colours remember one swatch per painting tool.
//
// The carousel is its own scroll view (it extends ScrollRect), because the
// event system hands an object's drags to one handler only and the
// carousel must follow them too. Motion of the shown strip:
//   1. idle      - nothing moves
//   2. dragged   - the scroll view follows the finger; each drag event
//                  records the direction in positiveDrag
//   3. coasting  - the finger let go (_lerp set) and the scroll view's
//                  inertia moves on; the first frame its vertical speed is
//                  below snap.VelocityThreshold it snaps (4)
//   4. snapping  - a tween carries the strip to the chosen swatch, started
//                  by that frame (which clears _lerp) or by a tap (LerpTo)
// Whenever the strip moves, in any state, the swatches that have left the
// screen are moved to the other end (HandleVerticalScroll), as many as the
// move needs.
//
// Screen positions are pixels; layout positions are canvas units. OffsetY
// is the pixels per canvas unit (the screen height over the canvas's
// reference height), so a swatch moved to the far end lands exactly one
// swatch plus one gap beyond the last.
class InfiniteScroll : public ScrollRect {
public:
    const char* TypeName() const override { return "InfiniteScroll"; }
    std::unique_ptr<Component> Clone() const override;

    struct Snap {
        // Canvas units per second.
        float VelocityThreshold = 60;
        // Seconds of the snap and of the tool icon's tint.
        float Duration = 0.25f;
        Ease Easing = Ease::OutQuad;
    };
    // Tool icons; each is the paint part of its icon (what the tint
    // colours; the rest of the icon lies over it), and carries an Animator
    // with the bools "Normal" and "Selected" and a material whose
    // "_CustomTex" shows over that paint.
    struct Tools {
        Image* Futre = nullptr;
        Image* Brush = nullptr;
        Image* Pen = nullptr;
        Image* Bucket = nullptr;
        Image* Patterne = nullptr;
        Image* Glitter = nullptr;
        Image* AnimTools = nullptr;
    };

    static InfiniteScroll* instance;

    float OffsetY = 1;
    SwatchStrip* ColorsSwatchStrip = nullptr;
    SwatchStrip* PatterneSwatchStrip = nullptr;
    SwatchStrip* GlitterSwatchStrip = nullptr;
    SwatchStrip* AnimationGlitterSwatchStrip = nullptr;
    // The strip now shown.
    SwatchStrip* swatchstrip = nullptr;
    // Screen pixels past the screen edge before a swatch is moved round.
    float outOfBoundsThreshold = 0;
    Vector2 lastDragPosition {};
    bool positiveDrag = false;
    int32_t OldPenColorid = 1;
    int32_t OldBrushColorid = 0;
    int32_t OldFutreColorid = 8;
    int32_t OldBucketColorid = 10;
    // Copied once per swatch: an Image (tinted, or showing the swatch's
    // picture) with a ColorInfo.
    const GameObject* ColorTemplate = nullptr;
    const GameObject* ColorAnimationTemplate = nullptr;
    std::vector<Color> m_Colors;
    std::vector<std::shared_ptr<Sprite>> m_Patterne;
    std::vector<std::shared_ptr<Sprite>> m_Glitter;
    Tools tools;
    Snap snap;
    // Layout index of the selected swatch of the shown strip.
    int32_t _currentPage = 0;
    // A drag has ended and the strip waits to snap.
    bool _lerp = false;
    // The palette generator's hue (degrees), saturation and brightness.
    float h = 0;
    float s = 0.7f;
    float v = 0.95f;

    // Shows the strip of `drawMode` (building it on first use), hides the
    // others, and snaps to its selected swatch, making it the paint.
    void Spawn(DrawMode drawMode);
    // Snaps the shown strip to swatch `index` and makes it the paint of
    // `drawMode`, including the brush's soft edge.
    void LerpTo(int index, DrawMode drawMode);
    // Hides every child of the viewport but the last two (the decoration).
    void DisableParent();
    [[nodiscard]] int GetNearestPage() const;
    // Whether a swatch has left the screen far enough to be moved round.
    [[nodiscard]] bool ReachedThreshold(const RectTransform& item) const;
    // Bound to onValueChanged.
    void OnViewScroll();
    void HandleVerticalScroll();
    void HandleHorizontalScroll();

    // The palette generator: fills m_Colors (39 colours when it is empty,
    // else as many as it holds) with hue pairs, greys and white.
    void MakeColors();
    [[nodiscard]] Color GenerateColor(int i);
    [[nodiscard]] static uint8_t ToByte(float f);
    [[nodiscard]] static std::string ToRGBHex(Color c);

    // Marks the icon of the current tool and kind of paint as selected; a
    // bucket that pours glitter, animated glitter or a pattern is marked
    // with the icon of that paint, and its paint shows what it pours.
    void DoAnimationTools(DrawMode drawMode);
    // The tool strip's own switches between kinds of paint; they leave the
    // painter's tool and kind of paint as they are.
    void DefaultButton();
    void GlitterButton();
    void GlitterAnimButton();
    void PatterneButton();

    void OnBeginDrag(const PointerEventData& data) override;
    void OnDrag(const PointerEventData& data) override;
    void OnEndDrag(const PointerEventData& data) override;
    void RemapReferences(const CloneMap& map) override;
    void Describe(DumpFields& out) const override;

protected:
    void Awake() override;
    // Shows the painter's kind of paint again when the screen comes back.
    void OnEnable() override;
    void Start() override;
    // The snap test.
    void Update() override;
    void OnDestroy() override;

private:
    // The per-frame snap leaves the brush's soft edge alone; a tap sets it.
    enum class Choice { BySnap, ByTap };

    void ShowToolColours();
    // The bucket pours a kind of paint other than plain colours.
    bool IsPouring(DrawMode drawMode) const;
    void ShowBucketPaint(DrawMode drawMode);
    SwatchStrip* StripOf(DrawMode drawMode) const;
    void Build(SwatchStrip& strip, DrawMode drawMode);
    void SelectAgain(SwatchStrip& strip, DrawMode drawMode);
    void MoveStripTo(int index);
    void Apply(int index, DrawMode drawMode, Choice choice);
    void ApplyPicture(int index, const std::vector<std::shared_ptr<Sprite>>& pictures, Image* icon, Choice choice);
    Image* ToolIcon(Mode mode) const;
    int32_t* RememberedSwatch(Mode mode);
    void CarryRound(float stripLength);
    bool RecycleOne(float step);

    bool m_started = false;
    bool m_warnedNoStep = false;
    TweenHandle m_snapTween;
};
