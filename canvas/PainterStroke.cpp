#include "canvas/Painter.h"

#include "sound/SoundManager.h"

#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/graphics/GL.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/ui/EventSystem.h"

#include <cmath>

bool Painter::IsPointerOverUIObject() const
{
    EventSystem* events = EventSystem::Current();
    return events && events->IsPointerOverAnything(Input::mousePosition().XY());
}

// The press on the canvas: fix the region strokes may paint in, keep an
// undo snapshot, and play the tool's sound.
void Painter::Press(Vector2 position)
{
    CreateAreaLock(static_cast<int>(position.x), static_cast<int>(position.y));
    SaveHistory();
    BeginRecordedStep(position);
    if (mode == Mode::FloodFill)
        SoundManager::PlayEffect(SoundManager::OnFill);
    else if (mode == Mode::Brush || mode == Mode::Pen)
        SoundManager::PlayEffect(SoundManager::OnBrush);
}

// The pointer, once a frame, in four stages:
//   press  (the frame it went down): on UI -> ignore this press; joining
//          a pinch or a pan drag -> no press; off the canvas -> "Outside";
//          on the canvas -> area lock, snapshot, sound
//   held   (every frame it is down): the press frame paints a dot of the
//          tool, so a tap paints too; later frames paint one brush segment
//          from the previous sample to this one; leaving and re-entering the
//          canvas restarts the chain at the entry point
//   bucket (press frame only): the bucket fills the locked region
//   release: the press's snapshot becomes an undo step if it painted, the
//          finish effect plays, and the star layer is uploaded
// A drag that begins off the canvas presses where it enters it. A press
// ended early (the game paused, undo or clear meanwhile, or a pinch or pan
// begun) paints nothing more until it is released. Positions go through the
// view, so all of this works alike at any zoom.
void Painter::MouseDraw()
{
    const bool wentDown = Input::GetMouseButtonDown(0);
    const bool held = Input::GetMouseButton(0);
    const bool wentUp = Input::GetMouseButtonUp(0);
    const Vector2 pointer = Input::mousePosition().XY();
    bool pressedNow = false;

    if (wentDown) {
        m_pressEnded = false;
        m_pressTime = Time::time();
        m_pressScreen = pointer;
        if (IsPointerOverUIObject()) {
            PointerOverUIObject = true;
        } else if (m_pinching || m_panning) {
            // A finger that joins a pinch, or a press while the picture is
            // dragged, moves the view and paints nothing.
            m_pressEnded = true;
        } else if (!PointerOverUIObject) {
            auto sample = PointerToCanvas(pointer);
            if (!sample) {
                Debug::Log("Outside");
                ClickOutside = true;
                m_pressPending = true;
                return;
            }
            m_pressPending = false;
            pixelUV = *sample;
            Press(pixelUV);
            pressedNow = true;
        }
    }

    const bool painting = !PointerOverUIObject && !m_pressEnded;
    if (held && painting) {
        auto sample = PointerToCanvas(pointer);
        if (!sample) {
            Debug::Log("Outside");
            ClickOutside = true;
            return;
        }
        pixelUVOld = pixelUV;
        pixelUV = *sample;
        if (ClickOutside) {
            pixelUVOld = pixelUV;
            ClickOutside = false;
        }
        if (m_pressPending) {
            // Pressed off the canvas and dragged onto it: the press happens
            // here, so the stroke is confined to this region and undoable.
            m_pressPending = false;
            Press(pixelUV);
            pressedNow = true;
            if (mode == Mode::FloodFill)
                PaintLine(pixelUV, pixelUV, static_cast<float>(texWidth * texHeight));
        }
        if (mode != Mode::FloodFill && (pressedNow || Vector2::Distance(pixelUV, pixelUVOld) > 0)) {
            PaintLine(pixelUVOld, pixelUV, BrushSize);
            Circle(static_cast<int>(pixelUV.x), static_cast<int>(pixelUV.y), static_cast<int>(BrushSize));
            RecordSegment(pixelUVOld, pixelUV);
        }
    }

    if (wentDown && painting) {
        auto sample = PointerToCanvas(pointer);
        if (!sample) {
            Debug::Log("Outside");
            return;
        }
        if (mode == Mode::FloodFill)
            PaintLine(pixelUVOld, pixelUV, static_cast<float>(texWidth * texHeight));
        pixelUVOld = pixelUV;
    }

    if (wentUp) {
        if (PointerOverUIObject) {
            PointerOverUIObject = false;
            return;
        }
        if (m_pressEnded) {
            m_pressEnded = false;
            return;
        }
        m_pressPending = false;
        CommitHistory();
        if (Shell.FinishEffect)
            Shell.FinishEffect(PaintColor);
        UploadStarLayer();
    }
}

// One brush pass: the segment from `from` to `to` with radius `rad`, drawn
// span by span into the colour layer, confined to the area lock.
void Painter::PaintLine(Vector2 from, Vector2 to, float rad)
{
    if (!FinalRendererTexture || !Mat || PixelState.empty())
        return;
    data.SetData(from, to, rad, {static_cast<float>(texWidth), static_cast<float>(texHeight)});
    ResetVisitedBox();
    RenderTexture::active = FinalRendererTexture.get();
    GL::PushMatrix();
    GL::LoadPixelMatrix(0, static_cast<float>(texWidth), 0, static_cast<float>(texHeight));
    Mat->SetVector("_From", {from.x, from.y, 0, 0});
    Mat->SetVector("_To", {to.x, to.y, 0, 0});
    Mat->SetFloat("_Rad", rad);
    Mat->SetFloat("_Hardness", Hardness);
    Mat->SetVector("_Size", {static_cast<float>(texWidth), static_cast<float>(texHeight), 0, 0});
    Mat->SetTexture("_Outline", OriginalTexture);
    Mat->SetVector("_ControlColor", {PaintColor.r, PaintColor.g, PaintColor.b, PaintColor.a});
    Mat->SetPass(0);
    // The fill reads only the outline and its own flags, never the colour
    // layer, so its lines can all be drawn when it is done.
    GL::BeginDeferred();
    GrowSpans();
    GL::FlushDeferred();
    GL::PopMatrix();
    RenderTexture::active = nullptr;
}

// Marks the star layer in a disc around the end of a segment, inside the
// area lock: opaque white for animated glitter, transparent white otherwise.
void Painter::Circle(int cx, int cy, int r)
{
    const Color32 mark = AnimationGlitter ? Color32 {255, 255, 255, 255} : Color32 {255, 255, 255, 0};
    if (r < 0)
        return;
    const long length = static_cast<long>(StarTexutrePixels.size());
    m_painted.Add(cx - r, cy - r, cx + r + 1, cy + r + 1);
    for (int i = 0; i <= r; ++i) {
        int h = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(r * r - i * i))));
        for (int j = 0; j <= h; ++j) {
            const int px[4] = {cx + i, cx - i, cx + i, cx - i};
            const int py[4] = {cy + j, cy + j, cy - j, cy - j};
            for (int k = 0; k < 4; ++k) {
                // A disc near the left or right edge must not wrap round to
                // the other side of the canvas.
                if (px[k] < 0 || px[k] >= texWidth)
                    continue;
                long p = static_cast<long>(px[k]) + static_cast<long>(py[k]) * texWidth;
                if (p >= 0 && p < length && LockPixelState[static_cast<size_t>(p)])
                    StarTexutrePixels[static_cast<size_t>(p)] = mark;
            }
        }
    }
}
