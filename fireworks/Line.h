#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <optional>
#include <vector>

class LineRenderer;

// One drawn stroke, next to the LineRenderer that shows it. While the finger
// moves it collects world points (one whenever the finger has moved more
// than 0.1 world units in x-y) and shows them as a polyline; on release it
// shows a smoothed polyline of Bezier curves through them instead. It is a
// component so that the launch of a firework can run as a routine on it.
class Line : public ComponentOf<Line> {
public:
    const char* TypeName() const override { return "Line"; }

    // Offers one sampled position (world space). The first call starts the
    // line with that point twice and leaves m_Scale alone; later calls take
    // the point only when it is more than 0.1 from the last point in x-y
    // (exactly 0.1 is not taken) and always set m_Scale = Scale.
    void UpdateLine(Vector3 mousePos, bool addPoint, float Scale);
    // Appends `point` if addPoint, then shows all points on the renderer.
    // Before Start there is no renderer yet: the points are kept and shown by
    // the next call after it.
    void SetPoint(Vector3 point, bool addPoint);
    // Shows the smoothed points (kept in bezierDrawingPoints) through the
    // stroke points, with m_Scale as the tangent scale; `points` stays as it
    // is. A line without points shows an empty polyline.
    void BezierInterpolate();
    // Removes this line's object at the end of the frame if it never got a
    // point.
    void Check();
    // Launches the finished stroke as a firework: StarFireWorks on this
    // line, whose first step runs inside this call.
    void FireWorksSetting(float _time, Color _color);
    // The flight along `points`, one step every `_time` seconds, and the
    // bursts in `_color` at its end (FireworkLaunch.cpp).
    Routine StarFireWorks(float _time, Color _color);

    void RemapReferences(const CloneMap& map) override;
    void Describe(DumpFields& out) const override;

    LineRenderer* lineRenderer = nullptr; // the renderer beside it, from Start on
    // None until the first UpdateLine; from then on at least two points, in
    // the order drawn.
    std::optional<std::vector<Vector3>> points;
    std::vector<Vector3> bezierDrawingPoints; // empty until BezierInterpolate
    float m_Scale = 0;

protected:
    void Start() override;

private:
    void Show(const std::vector<Vector3>& shown);
};
