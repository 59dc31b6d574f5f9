#pragma once

#include "platform/core/Math.h"

#include <optional>
#include <vector>

class InputState;

// Turns the browser's pointers (a mouse, a pen, each finger on a phone) into
// the game's fingers, as a phone's system does:
//  1. The first pointer down is the primary pointer, the next one down the
//     second (two fingers pinch and pan the colouring); the input layer
//     ignores any more until one of those lifts.
//  2. Each pointer's moves reach the game as its own.
//  3. A release ends a press where it was released; a cancel (the browser
//     took the touch for a gesture) or the page losing focus ends it where it
//     was last seen.
//  4. A press outside the frame (on the bars beside it) is not a press; moves
//     of a held pointer that leave the frame stay on its edge.
// Positions come in CSS pixels from the canvas's top-left corner, with the
// canvas's CSS size; the game gets frame pixels from the bottom-left.
class PointerTracker {
public:
    PointerTracker(InputState& input, int frameWidth, int frameHeight);

    struct Sample {
        int id = 0;
        double x = 0;
        double y = 0;
        double canvasWidth = 0;
        double canvasHeight = 0;
    };
    void Down(const Sample& sample);
    void Move(const Sample& sample);
    void Up(const Sample& sample);
    void Cancel(int id);
    void ReleaseAll();

    bool IsHeld() const { return !m_held.empty(); }

private:
    // Null when the canvas has no size.
    std::optional<Vector2> ToFrame(const Sample& sample, bool clampToFrame) const;

    struct Held {
        int id;
        Vector2 last;
    };
    Held* Find(int id);

    InputState& m_input;
    int m_frameWidth;
    int m_frameHeight;
    std::vector<Held> m_held;
};
