#pragma once
// The charts as drawings: the battery's profile and the power curve composed once, from their
// chart data, as a list of shapes in points (lines, rectangles, marks, curves, texts with their
// dashes, widths and fonts), which the desktop paints with QPainter and the page shows as SVG
// text. No Qt: a text's width is what the caller's measure says (the desktop's fonts, or the
// chart font's table of glyph widths here).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/Battery.h"
#include "analysis/Power.h"

namespace tarnwick::chart {

struct ProfilePoint {
    std::string Name;
    double Z = 0;
    bool Low = false; // abnormally low: z below the cut-off
};

// The profile chart of a battery: the patient's z score on each test (tests down the side,
// their names beside them), the cut-off line, and the abnormally low tests marked by a filled
// triangle instead of an open circle, so that it reads the same printed in black and white.
struct ProfileChart {
    std::string Title;
    std::vector<ProfilePoint> Points; // in the battery's order, drawn top to bottom
    double CutoffZ = 0;
    std::string CutoffLabel; // "Cut-off: 5th percentile (z = -1.64)"
};

// The chart of one battery's result.
ProfileChart BatteryProfileChart(const analysis::BatteryInputs& in, const analysis::BatteryResult& result);

// The power curve of a case: power against the control sample's size, with the target line,
// the chosen n and the limit the power approaches, drawn in black and white (solid curve,
// dashed target, dotted chosen n, dash-dot limit).
struct PowerCurveChart {
    std::string Title; // "Power of the classical single-case t-test against the number of controls"
    analysis::PowerCurve Curve;
};

inline constexpr const char* kPowerCurveDescription = "Power against the number of controls";

struct Point {
    double X = 0, Y = 0;
};
struct Box {
    double X = 0, Y = 0, Width = 0, Height = 0;
};
struct Colour {
    int R = 0, G = 0, B = 0;
    bool operator==(const Colour&) const = default;
};
inline constexpr Colour kBlack{0, 0, 0};
inline constexpr Colour kWhite{255, 255, 255};

// A line's pattern, in multiples of its width as the painters draw them.
enum class Stroke { Solid, Dash, Dot, DashDot };

struct Pen {
    Colour Ink = kBlack;
    double Width = 1;
    Stroke Style = Stroke::Solid;
};

enum class TextAlign { Left, Center, Right };

// One shape. Fill: the box in `Fill`. Line: Points[0] to Points[1]. Frame: the box's outline.
// Polygon: the closed outline of Points, filled with `Fill`. Polyline: the open line through
// Points. Ellipse: the ellipse in the box, filled with `Fill`. Text: `Text` in the box, in the
// chart font of `FontPoints` (bold or not), centred vertically and aligned by `Align`, in the
// frame turned by `Rotation` degrees about `Origin` (the box is in that frame).
enum class ShapeKind { Fill, Line, Frame, Polygon, Polyline, Ellipse, Text };
struct Shape {
    ShapeKind Kind = ShapeKind::Line;
    Pen Outline;
    std::optional<Colour> Fill;
    std::vector<Point> Points;
    Box Area;
    std::string Text;
    double FontPoints = 9;
    bool Bold = false;
    TextAlign Align = TextAlign::Left;
    double Rotation = 0;
    Point Origin;
};

struct Drawing {
    double Width = 0, Height = 0; // in points
    std::string Title, Description;
    std::vector<Shape> Shapes; // painted in order
};

// The width in points of `text` in the chart font (DejaVu Sans) of `points` points.
using TextWidth = std::function<double(const std::string& text, double points, bool bold)>;

// The width from a table of the chart font's glyphs (printable ASCII; any other character
// counts as a wide one), without kerning: a little wider than the font draws it.
double TableTextWidth(const std::string& text, double points, bool bold);

Drawing ProfileDrawing(const ProfileChart& chart, const TextWidth& width);
Drawing PowerCurveDrawing(const PowerCurveChart& chart);

// The drawing as an SVG document of its size in points (72 per inch), with its title and
// description; every number written with '.' decimals whatever the locale.
std::string DrawingSvg(const Drawing& drawing);

} // namespace tarnwick::chart
