#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/Sprite.h"

#include <functional>
#include <memory>
#include <vector>

class Camera;
class CanvasGroup;
class Line;
class LineLayer;
class Renderer;
class SaveSign;
class ScrollRect;

// The glow drawing screen. Every stroke is a narrow white core line over a
// wider coloured line, each on its own layer, which the glow camera draws
// with its bloom while the screen is open; on release both are smoothed.
//
// The component's object carries the screen quad (mesh, renderer, collider)
// and, as its only children, the strokes: a "White line " object whose single
// child is its "Color line ". Strokes stack by sorting order: with
// OrderCount = c before a stroke, its coloured line gets c + 1, its white
// line c + 2, and OrderCount ends at c + 2. A finished stroke never changes,
// so its lines go to StrokeLayer, which shades them once; the stroke being
// drawn draws itself.
//
// A stroke, frame by frame (MousePaint):
//   pointer over the interface  -> the stroke in progress is forgotten as drawn
//   pointer went down           -> a new stroke, both lines empty
//   pointer held                -> the pointer position goes to both lines
//   pointer went up             -> both lines smoothed, finish effect
class GlowManager : public ComponentOf<GlowManager> {
public:
    const char* TypeName() const override { return "GlowManager"; }

    static GlowManager* instance;

    // What the glow screen asks of the shell, which lives above this
    // library and fills these in when it wakes; one left empty does nothing.
    struct ShellHooks {
        // The burst at the end of a finished stroke, in its colour.
        std::function<void(Color)> FinishEffect;
        // Leaves the screen for home.
        std::function<void()> Leave;
    };
    inline static ShellHooks Shell;

    // The colour list's layout, canvas units: the gap between two buttons,
    // and where every button sits horizontally from its anchor in the list.
    static constexpr float ButtonGap = 10;
    static constexpr float ButtonX = 30;

    Camera* Maincam = nullptr;
    Camera* Glowcam = nullptr;
    GameObject* LineTemplate = nullptr;
    Color DrawColor {1, 0, 0, 1};
    // One colour button per element; element 0 is the gradient button and
    // its colour is not shown.
    std::vector<Color> PaintColors;
    Gradient GradientColor;
    bool GradientMode = false;
    std::shared_ptr<Sprite> GradientTool;
    // World units.
    float WhiteLineSize = 0.1f;
    float ColorLineSize = 0.2f;
    Line* WhiteLine = nullptr;
    Line* ColorLine = nullptr;
    ScrollRect* ColorRect = nullptr;
    GameObject* GlowBrushTemplate = nullptr;
    int WhiteLineLayer = 0;
    int ColorLineLayer = 0;
    // Pixels.
    Vector2 NewPos {};
    Renderer* myRenderer = nullptr;
    float Scale = 0;
    int OrderCount = 0;
    // The group over the screen's interface, made clear for the one frame a
    // picture is captured. Clear rather than deactivated: the strokes live
    // under the same screen and would go with it, and the buttons keep
    // taking the pointer, so the release on the save button is not taken
    // for the end of a stroke.
    CanvasGroup* MainCanvas = nullptr;
    bool Saving = false;
    // Shows the child that the picture went into the gallery, or that it did
    // not. Under MainCanvas, and hidden as a save begins, so it is never in
    // a picture.
    SaveSign* SavedSign = nullptr;
    // Draws the finished strokes, seen by the glow camera; without one every
    // stroke draws itself, every frame.
    LineLayer* StrokeLayer = nullptr;

    // Game start: the screen quad and the colour buttons.
    void Initialized();
    // Right after the screen is shown.
    void Setup();
    void CreateQuad();
    void MousePaint();
    void DrawLine(Vector2 start);
    [[nodiscard]] Vector3 PixelToWorld(int x, int y);
    [[nodiscard]] bool IsPointerOverUIObject() const;
    // 31 colours: the hues 0, 12, ..., 336 degrees at full saturation and
    // brightness in elements 1 to 29, white in 30; element 0 stays clear.
    void GeneratColor();
    void ClearLine();
    void Undo();
    void Back();

    // The picture export (GlowManagerSave.cpp): the interface is hidden for
    // one frame, the screen captured and saved to the album "Glow", then
    // SavedSign tells how it went.
    void Save_Image();
    Routine TakeScreenshotAndSave();
    void NativeToolkit_OnImageSaved();

    void RemapReferences(const CloneMap& map) override;
    void Describe(DumpFields& out) const override;

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void BuildColorButtons();
    // The strokes not already marked for removal.
    std::vector<GameObject*> LiveStrokes() const;
    // The stroke in progress is done (released, or cut by the interface):
    // its lines go to StrokeLayer, and are forgotten.
    void FinishStroke();
    void ForgetStroke();

    float m_canvasAlpha = 1; // of MainCanvas before it was hidden
    bool m_reportedNoRenderer = false;
    bool m_reportedNoTemplate = false;
};
