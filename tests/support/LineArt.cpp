#include "support/LineArt.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

// How a picture is made:
//  1. Groups of shapes are picked until their enclosed regions add up to the
//     request: a lone circle, ellipse or rounded rectangle (1 region), a shape
//     inside a shape (2) or inside two (3), two circles crossing at right
//     angles (3), two circles touching (2), a box with one divider (2) or a
//     cross of dividers (4).
//  2. Each group gets its own cell of a grid, so groups never meet and the
//     background stays one region.
//  3. One scale for all groups is found so that the area inside the outer
//     outlines leaves the requested background fraction.
//  4. Every outline is rasterised by exact distance: a pixel is line when its
//     centre lies within [-lineWidth / 2, lineWidth / 2) of the outline. The
//     distance changes by at most 1 between 4-neighbours, so a band at least
//     one pixel wide can never be crossed by a 4-connected fill.

namespace {

constexpr double kPi = 3.14159265358979323846;

enum class Outline { Circle, Ellipse, RoundedRect, Bar };

// One outline in pixel units (y up, pixel centres at .5). Circles use
// HalfWidth as the radius; ellipses have semi-axes HalfWidth and HalfHeight
// before the rotation by Angle; bars are straight dividers through (X, Y),
// vertical ones spanning Y +- HalfHeight, horizontal ones X +- HalfWidth.
struct Stroke {
    Outline Kind = Outline::Circle;
    double X = 0;
    double Y = 0;
    double HalfWidth = 0;
    double HalfHeight = 0;
    double Corner = 0;
    double Angle = 0;
    bool IsVertical = false;
};

enum class Group { Circle, Ellipse, RoundedRect, Nested, NestedTwice, Crossing, Touching, Divided, Window };

struct GroupKind {
    Group Kind;
    int Regions;
    int Weight;
};

constexpr GroupKind kGroupKinds[] = {
    {Group::Circle, 1, 3},
    {Group::Ellipse, 1, 3},
    {Group::RoundedRect, 1, 3},
    {Group::Nested, 2, 2},
    {Group::NestedTwice, 3, 1},
    {Group::Crossing, 3, 2},
    {Group::Touching, 2, 1},
    {Group::Divided, 2, 1},
    {Group::Window, 4, 1},
};

constexpr int kParams = 8;

// A group in its grid cell, with every random choice made up front so that
// the scale search redraws the same picture at different sizes.
struct PlacedGroup {
    GroupKind Kind;
    double CellX = 0;
    double CellY = 0;
    double RoomX = 0; // half the cell, less the margin
    double RoomY = 0;
    double Size = 1; // this group's share of the room at scale 1, at least 0.8
    double JitterX = 0; // -1..1 of the room left over
    double JitterY = 0;
    double P[kParams] {};
};

struct BuiltGroup {
    std::vector<Stroke> Strokes;
    int Shapes = 0;
    // Area inside the outer outlines including their outer half, in pixels.
    double Footprint = 0;
};

double Unit(Random& random) { return static_cast<double>(random.Value()); }

// Area of a convex shape grown by h (Steiner's formula, exact for convex sets).
double GrownArea(double area, double perimeter, double h) { return area + perimeter * h + kPi * h * h; }

double EllipsePerimeter(double a, double b)
{
    double l = (a - b) / (a + b);
    return kPi * (a + b) * (1 + 3 * l * l / (10 + std::sqrt(4 - 3 * l * l)));
}

// Area shared by two discs of radii r1, r2 whose centres are d apart.
double LensArea(double r1, double r2, double d)
{
    if (d >= r1 + r2)
        return 0;
    if (d <= std::abs(r1 - r2))
        return kPi * std::min(r1, r2) * std::min(r1, r2);
    double a1 = std::acos(std::clamp((d * d + r1 * r1 - r2 * r2) / (2 * d * r1), -1.0, 1.0));
    double a2 = std::acos(std::clamp((d * d + r2 * r2 - r1 * r1) / (2 * d * r2), -1.0, 1.0));
    double k = (-d + r1 + r2) * (d + r1 - r2) * (d - r1 + r2) * (d + r1 + r2);
    return r1 * r1 * a1 + r2 * r2 * a2 - 0.5 * std::sqrt(std::max(0.0, k));
}

Stroke Circle(double x, double y, double r) { return {Outline::Circle, x, y, r, r, 0, 0, false}; }

Stroke RoundedRect(double x, double y, double hx, double hy, double corner)
{
    return {Outline::RoundedRect, x, y, hx, hy, corner, 0, false};
}

double CircleFootprint(double r, double h) { return kPi * (r + h) * (r + h); }

double RoundedRectFootprint(const Stroke& s, double h)
{
    double area = 4 * s.HalfWidth * s.HalfHeight - (4 - kPi) * s.Corner * s.Corner;
    double perimeter = 4 * (s.HalfWidth + s.HalfHeight) - (8 - 2 * kPi) * s.Corner;
    return GrownArea(area, perimeter, h);
}

// The outer shape of a nested group or a divided box: a circle filling the
// box or a rounded rectangle nearly filling it. Returns the radius of the
// disc about its centre that fits inside it.
double AddOuter(const PlacedGroup& g, double x, double y, double hx, double hy, double h, BuiltGroup& out)
{
    if (g.P[0] < 0.5) {
        double r = std::min(hx, hy);
        out.Strokes.push_back(Circle(x, y, r));
        out.Footprint = CircleFootprint(r, h);
        return r;
    }
    double w = hx * (0.8 + 0.2 * g.P[1]);
    double t = hy * (0.8 + 0.2 * g.P[2]);
    Stroke box = RoundedRect(x, y, w, t, std::min(w, t) * (0.2 + 0.3 * g.P[3]));
    out.Strokes.push_back(box);
    out.Footprint = RoundedRectFootprint(box, h);
    // A rounded rectangle is its core rectangle grown by the corner radius,
    // so it holds the disc of its shorter half-side.
    return std::min(w, t);
}

// A circle or ellipse that fits in the disc of radius r about (x, y).
void AddInner(double x, double y, double r, double pick, double shape, BuiltGroup& out)
{
    if (pick < 0.5) {
        out.Strokes.push_back(Circle(x, y, r));
        return;
    }
    out.Strokes.push_back({Outline::Ellipse, x, y, r, r * (0.55 + 0.3 * shape), 0, kPi * shape, false});
}

BuiltGroup BuildGroup(const PlacedGroup& g, double scale, double h)
{
    BuiltGroup out;
    // Past a scale of 1 groups grow until they fill their room, which lets
    // sparse pictures get denser.
    double hx = g.RoomX * std::min(1.0, g.Size * scale);
    double hy = g.RoomY * std::min(1.0, g.Size * scale);
    double x = g.CellX + g.JitterX * (g.RoomX - hx);
    double y = g.CellY + g.JitterY * (g.RoomY - hy);
    bool isTall = hy > hx;
    double along = std::max(hx, hy);
    double across = std::min(hx, hy);
    // Offsets along the longer side of the box.
    auto alongAt = [&](double offset) { return isTall ? std::pair(x, y + offset) : std::pair(x + offset, y); };

    switch (g.Kind.Kind) {
    case Group::Circle: {
        double r = across;
        out.Strokes.push_back(Circle(x, y, r));
        out.Footprint = CircleFootprint(r, h);
        break;
    }
    case Group::Ellipse: {
        double aspect = 0.5 + 0.3 * g.P[0];
        double angle = kPi * g.P[1];
        double c = std::cos(angle), s = std::sin(angle);
        // Semi-major axis such that the rotated ellipse fits the box.
        double a = std::min(hx / std::sqrt(c * c + aspect * aspect * s * s), hy / std::sqrt(s * s + aspect * aspect * c * c));
        double b = a * aspect;
        out.Strokes.push_back({Outline::Ellipse, x, y, a, b, 0, angle, false});
        out.Footprint = GrownArea(kPi * a * b, EllipsePerimeter(a, b), h);
        break;
    }
    case Group::RoundedRect: {
        double w = hx * (0.75 + 0.25 * g.P[0]);
        double t = hy * (0.75 + 0.25 * g.P[1]);
        Stroke box = RoundedRect(x, y, w, t, std::min(w, t) * (0.15 + 0.35 * g.P[2]));
        out.Strokes.push_back(box);
        out.Footprint = RoundedRectFootprint(box, h);
        break;
    }
    case Group::Nested: {
        double room = AddOuter(g, x, y, hx, hy, h, out);
        double r = room * (0.42 + 0.15 * g.P[4]);
        double slack = 0.2 * (room - r);
        AddInner(x + slack * (2 * g.P[5] - 1), y + slack * (2 * g.P[6] - 1), r, g.P[7], g.P[5], out);
        break;
    }
    case Group::NestedTwice: {
        double room = AddOuter(g, x, y, hx, hy, h, out);
        double middle = room * 0.6;
        double slack = 0.2 * (room - middle);
        double mx = x + slack * (2 * g.P[5] - 1);
        double my = y + slack * (2 * g.P[6] - 1);
        out.Strokes.push_back(Circle(mx, my, middle));
        AddInner(mx, my, middle * 0.5, g.P[7], g.P[4], out);
        break;
    }
    case Group::Crossing: {
        // Circles meeting at right angles, so every corner where the
        // outlines cross is a wide wedge without one-pixel pockets.
        double q = 0.7 + 0.3 * g.P[0];
        double d = std::sqrt(1 + q * q);
        double r1 = std::min(2 * along / (1 + d + q), across);
        double r2 = q * r1;
        double extent = r1 * (1 + d + q);
        double first = -extent / 2 + r1;
        double second = first + d * r1;
        if (g.P[1] < 0.5) {
            first = -first;
            second = -second;
        }
        auto [x1, y1] = alongAt(first);
        auto [x2, y2] = alongAt(second);
        out.Strokes.push_back(Circle(x1, y1, r1));
        out.Strokes.push_back(Circle(x2, y2, r2));
        out.Footprint = CircleFootprint(r1, h) + CircleFootprint(r2, h) - LensArea(r1 + h, r2 + h, d * r1);
        break;
    }
    case Group::Touching: {
        // Centres on one axis of the grid: the background in the cusps at
        // the touching point then always reaches out along the other axis.
        double q = 0.6 + 0.4 * g.P[0];
        double r1 = std::min(along / (1 + q), across);
        double r2 = q * r1;
        auto [x1, y1] = alongAt(-r2);
        auto [x2, y2] = alongAt(r1);
        out.Strokes.push_back(Circle(x1, y1, r1));
        out.Strokes.push_back(Circle(x2, y2, r2));
        out.Footprint = CircleFootprint(r1, h) + CircleFootprint(r2, h) - LensArea(r1 + h, r2 + h, r1 + r2);
        break;
    }
    case Group::Divided:
    case Group::Window: {
        double w = hx * (0.85 + 0.15 * g.P[0]);
        double t = hy * (0.85 + 0.15 * g.P[1]);
        Stroke box = RoundedRect(x, y, w, t, std::min(w, t) * (0.15 + 0.15 * g.P[2]));
        out.Strokes.push_back(box);
        out.Footprint = RoundedRectFootprint(box, h);
        // Dividers end on straight edges, never in a rounded corner.
        double reachX = 0.3 * (w - box.Corner);
        double reachY = 0.3 * (t - box.Corner);
        bool isVertical = g.Kind.Kind == Group::Window || w >= t;
        bool isHorizontal = g.Kind.Kind == Group::Window || w < t;
        if (isVertical)
            out.Strokes.push_back({Outline::Bar, x + reachX * (2 * g.P[3] - 1), y, 0, t, 0, 0, true});
        if (isHorizontal)
            out.Strokes.push_back({Outline::Bar, x, y + reachY * (2 * g.P[4] - 1), w, 0, 0, 0, false});
        break;
    }
    }
    for (const Stroke& s : out.Strokes) {
        if (s.Kind != Outline::Bar)
            ++out.Shapes;
    }
    return out;
}

// Signed distance from (y0, y1), both >= 0, to the ellipse with semi-axes
// e0 >= e1 > 0: the closest point solves a one-variable equation that is
// bracketed and bisected, which is exact to double precision.
double EllipseDistanceQuadrant(double e0, double e1, double y0, double y1)
{
    double z0 = y0 / e0, z1 = y1 / e1;
    double g = z0 * z0 + z1 * z1 - 1;
    double sign = g < 0 ? -1 : 1;
    if (y1 > 0) {
        if (y0 <= 0)
            return y1 - e1;
        if (g == 0)
            return 0;
        double r0 = (e0 / e1) * (e0 / e1);
        double n0 = r0 * z0;
        double s0 = z1 - 1;
        double s1 = g < 0 ? 0 : std::hypot(n0, z1) - 1;
        double s = 0;
        for (int i = 0; i < 200; ++i) {
            s = 0.5 * (s0 + s1);
            if (s == s0 || s == s1)
                break;
            double ratio0 = n0 / (s + r0), ratio1 = z1 / (s + 1);
            double value = ratio0 * ratio0 + ratio1 * ratio1 - 1;
            if (value > 0)
                s0 = s;
            else if (value < 0)
                s1 = s;
            else
                break;
        }
        double x0 = r0 * y0 / (s + r0), x1 = y1 / (s + 1);
        return sign * std::hypot(x0 - y0, x1 - y1);
    }
    double numer0 = e0 * y0, denom0 = e0 * e0 - e1 * e1;
    if (numer0 < denom0) {
        double xde0 = numer0 / denom0;
        double x0 = e0 * xde0, x1 = e1 * std::sqrt(1 - xde0 * xde0);
        return sign * std::hypot(x0 - y0, x1);
    }
    return y0 - e0;
}

void DrawStroke(const Stroke& s, double h, bool isAntiAliased, int width, int height, std::vector<uint8_t>& ink)
{
    double reachX = s.Kind == Outline::Bar && s.IsVertical ? 0 : s.HalfWidth;
    double reachY = s.Kind == Outline::Bar && !s.IsVertical ? 0 : s.HalfHeight;
    if (s.Kind == Outline::Ellipse)
        reachX = reachY = std::max(s.HalfWidth, s.HalfHeight);
    int x0 = std::max(0, static_cast<int>(std::floor(s.X - reachX - h - 2)));
    int x1 = std::min(width - 1, static_cast<int>(std::ceil(s.X + reachX + h + 2)));
    int y0 = std::max(0, static_cast<int>(std::floor(s.Y - reachY - h - 2)));
    int y1 = std::min(height - 1, static_cast<int>(std::ceil(s.Y + reachY + h + 2)));
    // Beyond this distance a pixel gets no ink in either mode.
    double farAway = h + 1;
    double shortAxis = std::min(s.HalfWidth, s.HalfHeight);
    double cosine = std::cos(s.Angle), sine = std::sin(s.Angle);

    for (int py = y0; py <= y1; ++py) {
        for (int px = x0; px <= x1; ++px) {
            double dx = px + 0.5 - s.X;
            double dy = py + 0.5 - s.Y;
            double d = 0;
            switch (s.Kind) {
            case Outline::Circle:
                d = std::hypot(dx, dy) - s.HalfWidth;
                break;
            case Outline::Ellipse: {
                // The ellipse maps to the unit circle by a map that stretches
                // no more than 1 / shortAxis, which bounds the distance from
                // below and skips the exact solve away from the outline.
                double lx = std::abs(dx * cosine + dy * sine);
                double ly = std::abs(-dx * sine + dy * cosine);
                double k = std::hypot(lx / s.HalfWidth, ly / s.HalfHeight);
                if (shortAxis * std::abs(k - 1) >= farAway)
                    continue;
                d = s.HalfWidth >= s.HalfHeight ? EllipseDistanceQuadrant(s.HalfWidth, s.HalfHeight, lx, ly)
                                                : EllipseDistanceQuadrant(s.HalfHeight, s.HalfWidth, ly, lx);
                break;
            }
            case Outline::RoundedRect: {
                double qx = std::abs(dx) - (s.HalfWidth - s.Corner);
                double qy = std::abs(dy) - (s.HalfHeight - s.Corner);
                d = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - s.Corner;
                break;
            }
            case Outline::Bar:
                if (s.IsVertical ? std::abs(dy) > s.HalfHeight : std::abs(dx) > s.HalfWidth)
                    continue;
                d = s.IsVertical ? dx : dy;
                break;
            }
            uint8_t& pixel = ink[static_cast<size_t>(px) + static_cast<size_t>(py) * static_cast<size_t>(width)];
            if (isAntiAliased) {
                double cover = std::clamp(h + 0.5 - std::abs(d), 0.0, 1.0);
                pixel = std::max(pixel, static_cast<uint8_t>(std::lround(cover * 255)));
            } else if (d >= -h && d < h) {
                pixel = 255;
            }
        }
    }
}

Texture InkToTexture(const std::vector<uint8_t>& ink, int width, int height)
{
    Texture texture(width, height);
    std::span<Color32> pixels = texture.Pixels();
    for (size_t i = 0; i < pixels.size(); ++i) {
        auto v = static_cast<uint8_t>(255 - ink[i]);
        pixels[i] = Color32(v, v, v, 255);
    }
    return texture;
}

int ClampOption(const char* name, int value, int low, int high)
{
    int clamped = std::clamp(value, low, high);
    if (clamped != value) {
        Debug::Log("LineArt: " + std::string(name) + " " + std::to_string(value) + " is outside " + std::to_string(low)
            + ".." + std::to_string(high) + "; using " + std::to_string(clamped));
    }
    return clamped;
}

// Picks groups until their regions add up to `regions`, or until `maxGroups`.
std::vector<GroupKind> PickGroups(Random& random, int regions, int maxGroups)
{
    std::vector<GroupKind> picked;
    int left = regions;
    while (left > 0 && static_cast<int>(picked.size()) < maxGroups) {
        int total = 0;
        for (const GroupKind& k : kGroupKinds)
            total += k.Regions <= left ? k.Weight : 0;
        int roll = random.Range(0, total);
        for (const GroupKind& k : kGroupKinds) {
            if (k.Regions > left)
                continue;
            if (roll < k.Weight) {
                picked.push_back(k);
                left -= k.Regions;
                break;
            }
            roll -= k.Weight;
        }
    }
    return picked;
}

}

LineArt DrawLineArt(const LineArtOptions& options)
{
    int width = ClampOption("width", options.width, 16, 8192);
    int height = ClampOption("height", options.height, 16, 8192);
    int lineWidth = ClampOption("lineWidth", options.lineWidth, 1, 32);
    int regions = ClampOption("regions", options.regions, 0, 100000);
    double background = static_cast<double>(options.backgroundFraction);
    if (!(background >= 0.05 && background <= 0.98)) {
        double clamped = std::isnan(background) ? 0.64 : std::clamp(background, 0.05, 0.98);
        Debug::Log("LineArt: backgroundFraction " + std::to_string(background) + " is outside 0.05..0.98; using "
            + std::to_string(clamped));
        background = clamped;
    }
    double h = lineWidth / 2.0;
    Random random(options.seed);

    // The smallest box half-side that still leaves every region of every
    // group a few pixels across its walls (the narrowest is the ring of a
    // nested group, a quarter of the box).
    double minRoom = 5.0 * lineWidth + 18;
    double margin = lineWidth + 2;
    double minCell = 2 * (minRoom / 0.8 + margin);
    int maxGroups = std::max(0, static_cast<int>(width / minCell)) * std::max(0, static_cast<int>(height / minCell));
    std::vector<GroupKind> kinds = PickGroups(random, regions, maxGroups);
    int placedRegions = 0;
    for (const GroupKind& k : kinds)
        placedRegions += k.Regions;
    if (placedRegions < regions) {
        Debug::Log("LineArt: a " + std::to_string(width) + "x" + std::to_string(height) + " picture with lines of "
            + std::to_string(lineWidth) + " px holds " + std::to_string(placedRegions) + " of the "
            + std::to_string(regions) + " regions asked for");
    }

    std::vector<PlacedGroup> groups;
    int count = static_cast<int>(kinds.size());
    if (count > 0) {
        // The grid whose cells are the largest, so that groups stay roomy.
        int columns = 1;
        double best = -1;
        for (int c = 1; c <= count; ++c) {
            int r = (count + c - 1) / c;
            double side = std::min(static_cast<double>(width) / c, static_cast<double>(height) / r);
            if (side > best) {
                best = side;
                columns = c;
            }
        }
        int rows = (count + columns - 1) / columns;
        double cellW = static_cast<double>(width) / columns;
        double cellH = static_cast<double>(height) / rows;
        std::vector<int> cells(static_cast<size_t>(columns * rows));
        for (size_t i = 0; i < cells.size(); ++i)
            cells[i] = static_cast<int>(i);
        for (size_t i = cells.size() - 1; i > 0; --i)
            std::swap(cells[i], cells[static_cast<size_t>(random.Range(0, static_cast<int>(i) + 1))]);
        for (int i = 0; i < count; ++i) {
            PlacedGroup g {kinds[static_cast<size_t>(i)]};
            int cell = cells[static_cast<size_t>(i)];
            g.CellX = (cell % columns + 0.5) * cellW;
            g.CellY = (cell / columns + 0.5) * cellH;
            g.RoomX = cellW / 2 - margin;
            g.RoomY = cellH / 2 - margin;
            g.Size = 0.8 + 0.2 * Unit(random);
            g.JitterX = 2 * Unit(random) - 1;
            g.JitterY = 2 * Unit(random) - 1;
            for (double& p : g.P)
                p = Unit(random);
            groups.push_back(g);
        }
    }

    // Every footprint grows with the scale, so bisection finds the one that
    // leaves the requested background.
    auto covered = [&](double scale) {
        double sum = 0;
        for (const PlacedGroup& g : groups)
            sum += BuildGroup(g, scale, h).Footprint;
        return sum / (static_cast<double>(width) * height);
    };
    double low = 0;
    for (const PlacedGroup& g : groups)
        low = std::max(low, minRoom / (g.Size * std::min(g.RoomX, g.RoomY)));
    low = std::min(low, 1.0);
    double high = 1.25;
    double target = 1 - background;
    double scale = 1;
    if (!groups.empty()) {
        if (covered(low) >= target) {
            scale = low;
        } else if (covered(high) <= target) {
            scale = high;
        } else {
            for (int i = 0; i < 50; ++i) {
                scale = 0.5 * (low + high);
                (covered(scale) < target ? low : high) = scale;
            }
        }
        double reached = 1 - covered(scale);
        if (std::abs(reached - background) > 0.01) {
            Debug::Log("LineArt: background fraction " + std::to_string(background) + " is out of reach for "
                + std::to_string(placedRegions) + " regions on " + std::to_string(width) + "x" + std::to_string(height)
                + "; it will be about " + std::to_string(reached));
        }
    }

    std::vector<uint8_t> ink(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    int shapes = 0;
    for (const PlacedGroup& g : groups) {
        BuiltGroup built = BuildGroup(g, scale, h);
        shapes += built.Shapes;
        for (const Stroke& s : built.Strokes)
            DrawStroke(s, h, options.antiAliased, width, height, ink);
    }
    return {InkToTexture(ink, width, height), shapes, placedRegions};
}

Texture MakeLineArt(const LineArtOptions& options) { return DrawLineArt(options).Picture; }

Texture MakeGridArt(int width, int height, int cell, int line, Color32 lineColour)
{
    width = ClampOption("grid width", width, 1, 8192);
    height = ClampOption("grid height", height, 1, 8192);
    line = ClampOption("grid line", line, 1, 8191);
    cell = ClampOption("grid cell", cell, line + 1, 8192);
    Texture texture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bool isLine = x % cell < line || y % cell < line || x >= width - line || y >= height - line;
            texture.SetPixel(x, y, isLine ? lineColour : Color32(255, 255, 255, 255));
        }
    }
    return texture;
}

Texture MakeRingArt(int width, int height, int lineWidth)
{
    width = ClampOption("ring width", width, 1, 8192);
    height = ClampOption("ring height", height, 1, 8192);
    lineWidth = ClampOption("ring lineWidth", lineWidth, 1, 8192);
    std::vector<uint8_t> ink(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    double r = std::min(width, height) / 3.0;
    DrawStroke(Circle(width / 2 + 0.5, height / 2 + 0.5, r), lineWidth / 2.0, false, width, height, ink);
    return InkToTexture(ink, width, height);
}
