#pragma once

#include "platform/core/Component.h"
#include "platform/core/Liveness.h"
#include "platform/core/Math.h"
#include "platform/graphics/Physics.h"

#include <memory>
#include <vector>

class BandLayer;
class Camera;
class Line;
class LineLayer;
class Renderer;
struct Sprite;

// The fireworks drawing screen. Each stroke gets a fresh random bright
// colour; the pointer path is walked pixel by pixel, mapped onto the drawing
// plane and collected by a Line, which on release is smoothed and launched
// as a firework (Line::FireWorksSetting). The object carries the screen quad
// (mesh, renderer, collider) and, as children, only the stroke lines ("Fire
// line ") and the bursts of launched fireworks. Hiding the screen or pausing
// the application removes them all.
//
// Pointer, once a frame while enabled:
//   press    over UI -> "IsPointerOverUIObject", ignored; off the quad ->
//            ClickOutside; on it -> a new line in a new colour
//   held     off the quad -> ClickOutside; on it -> the path from the last
//            sample to this one (from this one alone after ClickOutside)
//   release  with a line: Check, BezierInterpolate, FireWorksSetting
class FireworksManager : public ComponentOf<FireworksManager> {
public:
    const char* TypeName() const override { return "FireworksManager"; }

    static FireworksManager* instance;

    Camera* Maincam = nullptr; // places the quad and casts the pointer rays
    Camera* Glowcam = nullptr; // its post-process is switched off here
    GameObject* LineTemplate = nullptr; // a LineRenderer and a Line
    GameObject* Mecha = nullptr;        // the flying firework
    std::vector<GameObject*> Fire;      // burst templates, at least one
    std::vector<std::shared_ptr<Sprite>> FireImage; // burst pictures, at least one
    Color32 DrawColor {0, 0, 0, 0};     // of the current stroke
    float Size = 0.2f;                  // stroke width, world units
    Line* CurrentLine = nullptr;        // the stroke in progress
    RaycastHit hit;
    bool ClickOutside = false;
    int paintLayerMask = 1;
    Vector2 NewPos {}; // pointer pixels
    Vector2 OldPos {};
    Renderer* myRenderer = nullptr; // the quad's; its bounds size the drawing area
    float Speed = 0;  // seconds between the steps of a flight
    float Scale = 0;  // tangent scale of the smoothing
    int Offset = 0;   // a path sample every Offset + 1 pixels
    // Draws the fuses of the launched fireworks, which change only where
    // they burn away; without one each fuse draws itself, every frame.
    LineLayer* FuseLayer = nullptr;
    // Draws the flying fireworks and the bursts together, in bands of rows
    // over every processor; without one each draws itself.
    BandLayer* FlightLayer = nullptr;

    // Each time the screen opens: hides the banner, builds the quad and
    // switches the glow camera's post-process off.
    void Setup();
    // The screen quad: four corners of the screen just in front of the
    // main camera's plane (uv 0..1 over the screen), and a collider.
    void CreateQuad();
    void MousePaint();
    // Walks the pixels from start to end, one coordinate per step (so a
    // diagonal pixel takes two), offering every (Offset + 1)-th pixel of the
    // walk, counted from its first, to CurrentLine. Each call counts afresh.
    void DrawLine(int startX, int startY, int endX, int endY);
    // The same with the coordinates truncated toward zero.
    void DrawLine(Vector2 start, Vector2 end);
    // A pointer pixel on the drawing plane (z 0), taking the quad to be
    // centred on the world origin.
    Vector3 PixelToWorld(int x, int y) const;
    bool IsPointerOverUIObject() const;

    void RemapReferences(const CloneMap& map) override;

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    // Casts the pointer ray into `hit`; true when it met the quad.
    bool CastPointer();
    void BeginStroke();
    // Forgets the stroke and removes every line, flying firework and burst.
    void ClearScreen();

    Liveness m_currentLineLife; // CurrentLine's, in case its object goes first
    bool m_quitting = false;
};
