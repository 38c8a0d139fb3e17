/*
 * Lays out two charts, a patient's z scores by test and power against the number of controls, as
 * lists of shapes measured in points, and writes such a list as SVG text. Each drawing function
 * first fixes the size, then appends shapes through Composer; the list's order is the painting
 * order, so the white ground goes first and markers follow the lines they cover. Y grows
 * downwards, so a higher power has a smaller y. ProfileDrawing takes its text measure from the
 * caller, because the width of the names sets where its plot begins.
 */
#include "chart/ChartDrawing.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/NumberFormat.h"

namespace tarnwick::chart {

namespace {

// The advance of each printable ASCII character (' ' to '~') of DejaVu Sans, in thousandths of
// the font's size, as its hinted metrics give them at 72 dpi.
constexpr std::array<short, 95> kRegularWidths{
    318, 401, 460, 838, 636, 950, 780, 275, 390, 390, 500, 838, 318, 361, 318, 337, 636, 636, 636, 636, 636, 636, 636, 636,
    636, 636, 337, 337, 838, 838, 838, 531, 1000, 684, 686, 698, 770, 632, 575, 775, 752, 295, 295, 656, 557, 863, 748, 787,
    603, 787, 695, 635, 611, 732, 684, 989, 685, 611, 685, 390, 337, 390, 838, 500, 500, 613, 635, 550, 635, 615, 352, 635,
    634, 278, 278, 579, 278, 974, 634, 612, 635, 635, 411, 521, 392, 634, 592, 818, 592, 592, 525, 636, 337, 636, 838};
// Same characters in the same order as the regular table, so one index serves both.
constexpr std::array<short, 95> kBoldWidths{
    348, 456, 521, 838, 696, 1002, 872, 306, 457, 457, 523, 838, 380, 415, 380, 365, 696, 696, 696, 696, 696, 696, 696, 696,
    696, 696, 400, 400, 838, 838, 838, 580, 1000, 774, 762, 734, 830, 683, 683, 821, 837, 372, 372, 775, 637, 995, 837, 850,
    733, 850, 770, 720, 682, 812, 774, 1103, 771, 724, 725, 457, 365, 457, 838, 500, 500, 675, 716, 593, 716, 678, 435, 716,
    712, 343, 343, 665, 343, 1042, 712, 687, 716, 716, 493, 595, 478, 712, 652, 924, 645, 652, 582, 712, 365, 712, 838};
// A character outside the table: as wide as 'W', so that a name never runs into the plot.
constexpr int kWideIndex = 'W' - ' ';

// Profile layout in points.
constexpr double kMargin = 18;
constexpr double kRowHeight = 20;
constexpr double kPlotWidth = 340;
constexpr double kTitleHeight = 22;
constexpr double kCutoffLabelHeight = 16;
// Holds what hangs below the plot: tick marks to 4, numbers from 5 to 17 and the caption from 17
// to 31.
constexpr double kAxisHeight = 34;
constexpr double kLegendHeight = 20;
constexpr double kValueWidth = 44; // room for the z value right of the plot
constexpr double kMarker = 5;      // half the size of a marker
// The axis stops at this z on either side; a score beyond it is drawn at the plot's edge.
constexpr double kLargestAxisZ = 10;

// Power curve layout in points.
constexpr double kAxisLabelWidth = 46; // the power's ticks and caption left of the plot
constexpr double kCurvePlotWidth = 400;
constexpr double kCurvePlotHeight = 240;

constexpr Colour kLightGrid{200, 200, 200};

// Appends shapes to a drawing it only borrows, so the drawing must outlive it. Each method sets
// the fields that DrawingSvg reads for that kind and leaves the rest at their defaults.
class Composer {
public:
    explicit Composer(Drawing& drawing) : drawing_(drawing) {}
    void Fill(Box box, Colour colour)
    {
        Shape s;
        s.Kind = ShapeKind::Fill;
        s.Area = box;
        s.Fill = colour;
        drawing_.Shapes.push_back(std::move(s));
    }
    void Line(Point a, Point b, Pen pen)
    {
        Shape s;
        s.Kind = ShapeKind::Line;
        // Exactly two points, which DrawingSvg indexes without checking.
        s.Points = {a, b};
        s.Outline = pen;
        drawing_.Shapes.push_back(std::move(s));
    }
    void Frame(Box box, Pen pen)
    {
        Shape s;
        s.Kind = ShapeKind::Frame;
        s.Area = box;
        s.Outline = pen;
        drawing_.Shapes.push_back(std::move(s));
    }
    void Path(ShapeKind kind, std::vector<Point> points, Pen pen, std::optional<Colour> fill)
    {
        Shape s;
        s.Kind = kind;
        s.Points = std::move(points);
        s.Outline = pen;
        // An empty fill is written as "none"; SVG would otherwise fill even an open polyline with
        // black.
        s.Fill = fill;
        drawing_.Shapes.push_back(std::move(s));
    }
    void Ellipse(Point at, double rx, double ry, Pen pen, Colour fill)
    {
        Shape s;
        s.Kind = ShapeKind::Ellipse;
        // Centre and radii become the bounding box: centre (50, 20) with radii 4 gives x 46, y 16
        // and sides of 8. DrawingSvg halves the sides to get the centre and radii back.
        s.Area = {at.X - rx, at.Y - ry, 2 * rx, 2 * ry};
        s.Outline = pen;
        s.Fill = fill;
        drawing_.Shapes.push_back(std::move(s));
    }
    // With a rotation other than 0, the box is measured from origin, about which the text is
    // turned; otherwise it is in the drawing's own coordinates and origin is not used.
    void Text(Box box, TextAlign align, const std::string& text, double points, bool bold = false, double rotation = 0,
              Point origin = {})
    {
        Shape s;
        s.Kind = ShapeKind::Text;
        s.Area = box;
        s.Align = align;
        s.Text = text;
        s.FontPoints = points;
        s.Bold = bold;
        s.Rotation = rotation;
        s.Origin = origin;
        drawing_.Shapes.push_back(std::move(s));
    }

private:
    Drawing& drawing_;
};

double NameWidth(const ProfileChart& chart, const TextWidth& width)
{
    // Each name in the font it is drawn in: an abnormally low test's is bold, and wider.
    double widest = 40;
    for (const ProfilePoint& p : chart.Points) widest = std::max(widest, width(p.Name, 9, p.Low));
    // The column is thus 50 to 230 points wide, 10 of them a gap, whatever the names.
    return std::min(widest, 220.0) + 10;
}

struct AxisRange {
    double Low, High;
};

// Gives an axis with whole ends that takes in -3, 3, the cut-off and the scores, up to the limit
// of 10 either way. The 0.25 keeps a score off the border: with nothing beyond 3 the axis is -4 to
// 4, and a z of -4.8 moves its low end to floor(-5.05) = -6. The ends are therefore at least 8
// apart, so scaling by their difference cannot divide by zero.
AxisRange Range(const ProfileChart& chart)
{
    double low = std::min(-3.0, chart.CutoffZ), high = 3.0;
    for (const ProfilePoint& p : chart.Points) {
        low = std::min(low, p.Z);
        high = std::max(high, p.Z);
    }
    low = std::max(-kLargestAxisZ, std::floor(low - 0.25));
    high = std::min(kLargestAxisZ, std::ceil(high + 0.25));
    return {low, high};
}

void DownTriangle(Composer& draw, Point at, double size)
{
    draw.Path(ShapeKind::Polygon,
              {{at.X - size, at.Y - size * 0.8}, {at.X + size, at.Y - size * 0.8}, {at.X, at.Y + size}}, {kBlack, 1},
              kBlack);
}

void OpenCircle(Composer& draw, Point at, double size)
{
    // The white fill hides the profile line that was drawn underneath.
    draw.Ellipse(at, size * 0.8, size * 0.8, {kBlack, 1.2}, kWhite);
}

// Takes a proportion: 0.8 reads as 80 percent, with one decimal.
std::string Percent(double p) { return FormatFixed(100 * p, 1) + "%"; }

// Round steps for the n axis: 1, 2, 5, 10, 20, 50 ... giving at most about 8 ticks.
double NStep(double span)
{
    double step = 1;
    while (span / step > 8) {
        // The factors multiply up, 1 to 2 to 5 to 10, and the outer loop repeats them a decade
        // higher. A span of 97 passes 2, 5 and 10 (9.7 steps) and stops at 20 (4.85 steps).
        for (const double f : {2.0, 2.5, 2.0}) {
            step *= f;
            if (span / step <= 8) break;
        }
    }
    return step;
}

// A number as SVG writes it: '.' decimals, at most two, no trailing zeros.
std::string Num(double value)
{
    // The '.' is passed explicitly because SVG accepts no other decimal mark. Two fixed decimals
    // guarantee a point in the text, so stripping zeros stops there at the latest: 2.50 becomes
    // 2.5 and 100.00 becomes 100, not 1. A tiny negative that rounds to -0 is written as 0.
    std::string text = FormatFixed(value, 2, '.');
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text == "-0" ? "0" : text;
}

// Works one character at a time, so an '&' it has written is not escaped again. Bytes of UTF-8
// characters pass through unchanged.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string ColourText(Colour c)
{
    if (c == kBlack) return "#000";
    if (c == kWhite) return "#fff";
    return "rgb(" + std::to_string(c.R) + "," + std::to_string(c.G) + "," + std::to_string(c.B) + ")";
}

// The stroke's attributes: its colour, width and dashes (Qt's patterns, in widths).
std::string StrokeText(const Pen& pen)
{
    std::string text = " stroke=\"" + ColourText(pen.Ink) + "\" stroke-width=\"" + Num(pen.Width) + "\"";
    std::vector<double> dashes;
    switch (pen.Style) {
    case Stroke::Solid: break;
    case Stroke::Dash: dashes = {4, 2}; break;
    case Stroke::Dot: dashes = {1, 2}; break;
    case Stroke::DashDot: dashes = {4, 2, 1, 2}; break;
    }
    if (!dashes.empty()) {
        text += " stroke-dasharray=\"";
        for (std::size_t i = 0; i < dashes.size(); ++i) {
            if (i) text += ' ';
            text += Num(dashes[i] * pen.Width);
        }
        text += "\"";
    }
    return text;
}

std::string PointsText(const std::vector<Point>& points)
{
    std::string text;
    for (const Point& p : points) {
        if (!text.empty()) text += ' ';
        text += Num(p.X);
        text += ',';
        text += Num(p.Y);
    }
    return text;
}

} // namespace

// Adds up the table's advances without kerning and scales them to the font size: "A1" in regular
// at 9 points is (684 + 636) * 9 / 1000 = 11.88. Empty text gives 0.
double TableTextWidth(const std::string& text, double points, bool bold)
{
    const std::array<short, 95>& widths = bold ? kBoldWidths : kRegularWidths;
    double thousandths = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80 && (c & 0xC0) == 0x80) continue; // a UTF-8 character counts once, at its first byte
        // Control characters and the first byte of a multi-byte character take the width of 'W';
        // an accented letter of two bytes counts 989 once in regular.
        thousandths += widths[c >= ' ' && c <= '~' ? c - ' ' : kWideIndex];
    }
    return thousandths * points / 1000;
}

ProfileChart BatteryProfileChart(const analysis::BatteryInputs& in, const analysis::BatteryResult& result)
{
    ProfileChart chart;
    chart.Title = "Profile of the patient's z scores";
    // Stops at the shorter of the two lists, so a result without z scores gives a chart with no
    // points. Low comes from the battery's own rule, which keeps the markers in agreement with its
    // counts of low scores.
    for (std::size_t i = 0; i < in.Tests.size() && i < result.Patient.Z.size(); ++i)
        chart.Points.push_back({in.Tests[i].Name, result.Patient.Z[i], result.Rule.IsLow(result.Patient.Z[i])});
    chart.CutoffZ = result.Rule.ZCrit;
    chart.CutoffLabel = "Cut-off: " + analysis::CutoffPercentileText(in.CutoffPercent) + " (z = " +
                        FormatFixed(result.Rule.ZCrit, 2) + ")";
    return chart;
}

Drawing ProfileDrawing(const ProfileChart& chart, const TextWidth& width)
{
    Drawing drawing;
    drawing.Title = chart.Title;
    drawing.Description = chart.CutoffLabel;
    const double names = NameWidth(chart, width);
    // At least one row, so a chart without tests still has a plot of some height.
    const double rows = static_cast<double>(std::max<std::size_t>(chart.Points.size(), 1));
    drawing.Width = 2 * kMargin + names + kPlotWidth + kValueWidth;
    // Twelve tests, for example, give 36 + 22 + 16 + 240 + 34 + 20 = 368 points.
    drawing.Height = 2 * kMargin + kTitleHeight + kCutoffLabelHeight + rows * kRowHeight + kAxisHeight + kLegendHeight;
    Composer draw(drawing);
    draw.Fill({0, 0, drawing.Width, drawing.Height}, kWhite);

    const double left = kMargin + names, right = left + kPlotWidth;
    const double top = kMargin + kTitleHeight + kCutoffLabelHeight;
    const double bottom = top + rows * kRowHeight;
    const AxisRange range = Range(chart);
    // Maps z to the plot's width: on an axis of -4 to 4, z = -2 lies 85 points right of the left
    // edge. Clamping keeps markers and lines for extreme scores inside the frame.
    const auto x = [&](double z) {
        const double clamped = std::clamp(z, range.Low, range.High);
        return left + (clamped - range.Low) / (range.High - range.Low) * kPlotWidth;
    };
    const auto rowY = [&](std::size_t i) { return top + (static_cast<double>(i) + 0.5) * kRowHeight; };

    draw.Text({kMargin, kMargin, drawing.Width - 2 * kMargin, kTitleHeight}, TextAlign::Left, chart.Title, 11, true);

    // Grid: a light line at every whole z (every other one on a wide axis), a darker one at 0.
    const int step = range.High - range.Low > 12 ? 2 : 1;
    // Range returns whole numbers, so the casts lose nothing.
    for (int z = static_cast<int>(range.Low); z <= static_cast<int>(range.High); ++z) {
        // Testing the remainder, and not counting from the low end, keeps 0 on the grid when only
        // even values are drawn; it works for negative z too, as -3 % 2 is -1.
        if (z % step != 0) continue;
        draw.Line({x(z), top}, {x(z), bottom}, z == 0 ? Pen{{90, 90, 90}, 1.0} : Pen{kLightGrid, 0.6});
        draw.Line({x(z), bottom}, {x(z), bottom + 4}, {});
        draw.Text({x(z) - 15, bottom + 5, 30, 12}, TextAlign::Center, std::to_string(z), 8);
    }
    draw.Frame({left, top, kPlotWidth, bottom - top}, {});
    draw.Text({left, bottom + 17, kPlotWidth, 14}, TextAlign::Center, "z score (the patient's score against the test's norms)", 9);

    // The cut-off: a dashed line across every row, its label above the plot.
    draw.Line({x(chart.CutoffZ), top - 4}, {x(chart.CutoffZ), bottom}, {kBlack, 1.4, Stroke::Dash});
    // Centres the label, 200 wide, on the cut-off but holds it between the margin and the plot's
    // right edge. The names column is at least 50 wide, so the upper bound stays above the lower,
    // as std::clamp requires.
    const double labelX = std::clamp(x(chart.CutoffZ) - 100, kMargin, right - 200);
    draw.Text({labelX, top - kCutoffLabelHeight, 200, kCutoffLabelHeight - 4}, TextAlign::Center, chart.CutoffLabel, 8);

    // Names, the profile line, the markers and each z value.
    for (std::size_t i = 0; i < chart.Points.size(); ++i) {
        const ProfilePoint& p = chart.Points[i];
        draw.Text({kMargin, rowY(i) - kRowHeight / 2, names - 8, kRowHeight}, TextAlign::Right, p.Name, 9, p.Low);
    }
    // Joins each test to the one before it, so one test draws no line. This must come before the
    // markers, which cover the joints.
    for (std::size_t i = 1; i < chart.Points.size(); ++i)
        draw.Line({x(chart.Points[i - 1].Z), rowY(i - 1)}, {x(chart.Points[i].Z), rowY(i)}, {{60, 60, 60}, 1.2});
    for (std::size_t i = 0; i < chart.Points.size(); ++i) {
        const ProfilePoint& p = chart.Points[i];
        const Point at{x(p.Z), rowY(i)};
        if (p.Low) DownTriangle(draw, at, kMarker + 1);
        else OpenCircle(draw, at, kMarker);
        // Prints the true z even where the marker was held at the axis end.
        draw.Text({right + 4, rowY(i) - kRowHeight / 2, kValueWidth - 4, kRowHeight}, TextAlign::Left, FormatFixed(p.Z, 2), 8);
    }

    // The legend: the two marker shapes and what they mean.
    const double legendY = bottom + kAxisHeight + kLegendHeight / 2;
    DownTriangle(draw, {left + 6, legendY}, kMarker + 1);
    draw.Text({left + 16, legendY - 8, 150, 16}, TextAlign::Left, "abnormally low (below the cut-off)", 8);
    OpenCircle(draw, {left + 186, legendY}, kMarker);
    draw.Text({left + 196, legendY - 8, 150, 16}, TextAlign::Left, "not abnormally low", 8);
    return drawing;
}

Drawing PowerCurveDrawing(const PowerCurveChart& chart)
{
    Drawing drawing;
    drawing.Title = chart.Title;
    drawing.Description = kPowerCurveDescription;
    drawing.Width = 2 * kMargin + kAxisLabelWidth + kCurvePlotWidth;
    drawing.Height = 2 * kMargin + kTitleHeight + kCurvePlotHeight + kAxisHeight + kLegendHeight;
    Composer draw(drawing);
    draw.Fill({0, 0, drawing.Width, drawing.Height}, kWhite);

    const analysis::PowerCurve& c = chart.Curve;
    const double left = kMargin + kAxisLabelWidth, top = kMargin + kTitleHeight;
    const double right = left + kCurvePlotWidth, bottom = top + kCurvePlotHeight;
    // Takes the first and last points as the ends of the axis, so the points must be in ascending
    // n. With no points the axis is 3 to 20; a single point gets an axis one control wide, so that
    // x does not divide by zero.
    const double nLow = c.Points.empty() ? 3 : c.Points.front().N;
    const double nHigh = c.Points.empty() ? 20 : std::max<double>(c.Points.back().N, nLow + 1);
    const auto x = [&](double n) { return left + (n - nLow) / (nHigh - nLow) * kCurvePlotWidth; };
    // Power 0 lies on the bottom edge and 1 on the top; 0.5 is 120 points up. The clamp also keeps
    // error bars that pass 0 or 1 inside the frame.
    const auto y = [&](double p) { return bottom - std::clamp(p, 0.0, 1.0) * kCurvePlotHeight; };

    draw.Text({kMargin, kMargin, drawing.Width - 2 * kMargin, kTitleHeight}, TextAlign::Left, chart.Title, 11, true);

    // Grid and ticks: power every 0.2, n at round steps.
    for (int i = 0; i <= 5; ++i) {
        const double p = i / 5.0;
        draw.Line({left, y(p)}, {right, y(p)}, {kLightGrid, 0.6});
        draw.Text({left - 34, y(p) - 6, 30, 12}, TextAlign::Right, FormatFixed(p, 1), 8);
    }
    const double step = NStep(nHigh - nLow);
    // Starts at the first multiple of the step not below nLow: 3 to 20 gives step 5 and ticks at
    // 5, 10, 15 and 20. The 1e-9 keeps a last tick that falls on nHigh from being lost to
    // rounding.
    for (double n = std::ceil(nLow / step) * step; n <= nHigh + 1e-9; n += step) {
        draw.Line({x(n), top}, {x(n), bottom}, {kLightGrid, 0.6});
        draw.Line({x(n), bottom}, {x(n), bottom + 4}, {});
        draw.Text({x(n) - 20, bottom + 5, 40, 12}, TextAlign::Center, std::to_string(static_cast<long long>(std::llround(n))), 8);
    }
    draw.Frame({left, top, kCurvePlotWidth, kCurvePlotHeight}, {});
    draw.Text({left, bottom + 17, kCurvePlotWidth, 14}, TextAlign::Center, "controls (n)", 9);
    // The box is centred on the origin, from -120 to 120 across and -8 to 8 down, so turning it by
    // -90 leaves the caption centred beside the plot, reading upwards.
    draw.Text({-kCurvePlotHeight / 2, -8, kCurvePlotHeight, 16}, TextAlign::Center, "power", 9, false, -90,
              {kMargin + 6, top + kCurvePlotHeight / 2});

    // The limit (dash-dot), the target (dashed) and the chosen n (dotted), each labelled.
    if (c.Limit) {
        draw.Line({left, y(*c.Limit)}, {right, y(*c.Limit)}, {kBlack, 1, Stroke::DashDot});
        draw.Text({right - 150, y(*c.Limit) - 14, 146, 12}, TextAlign::Right, "limit " + Percent(*c.Limit), 8);
    }
    if (c.TargetPower) {
        draw.Line({left, y(*c.TargetPower)}, {right, y(*c.TargetPower)}, {kBlack, 1.4, Stroke::Dash});
        // Below its line when the limit's line runs just above it.
        const bool below = c.Limit && *c.Limit > *c.TargetPower && *c.Limit - *c.TargetPower < 0.08;
        // The label covers 2 to 14 points above its line. A gap of 0.08 is 19.2 points at this
        // height, so from there on it fits under the limit's line.
        draw.Text({left + 4, y(*c.TargetPower) + (below ? 2 : -14), 146, 12}, TextAlign::Left,
                  "target " + Percent(*c.TargetPower), 8);
    }
    // x does not clamp n, so a chosen n off the axis would be drawn outside the frame; it is left
    // out instead.
    if (c.ChosenN && *c.ChosenN >= nLow && *c.ChosenN <= nHigh) {
        draw.Line({x(*c.ChosenN), top}, {x(*c.ChosenN), bottom}, {kBlack, 1.2, Stroke::Dot});
        draw.Text({x(*c.ChosenN) + 4, bottom - 16, 80, 12}, TextAlign::Left, "n = " + std::to_string(*c.ChosenN), 8);
    }

    // The curve, and the simulated points' two standard errors either side.
    std::vector<Point> curve;
    for (const analysis::PowerCurvePoint& p : c.Points) curve.push_back({x(p.N), y(p.Power)});
    draw.Path(ShapeKind::Polyline, std::move(curve), {kBlack, 1.8}, std::nullopt);
    // A standard error of 0 draws no bar. A power of 0.5 with an error of 0.005 gets one from 0.49
    // to 0.51.
    for (const analysis::PowerCurvePoint& p : c.Points)
        if (p.McSe > 0) draw.Line({x(p.N), y(p.Power - 2 * p.McSe)}, {x(p.N), y(p.Power + 2 * p.McSe)}, {kBlack, 0.8});

    // The legend.
    const double legendY = bottom + kAxisHeight + kLegendHeight / 2;
    // The styles named in the calls below must match the lines drawn above, as nothing else ties
    // them together.
    const auto legend = [&](double at, Stroke style, const char* what) {
        draw.Line({at, legendY}, {at + 24, legendY}, {kBlack, 1.4, style});
        draw.Text({at + 28, legendY - 8, 100, 16}, TextAlign::Left, what, 8);
    };
    legend(left, Stroke::Solid, "power");
    legend(left + 100, Stroke::Dash, "target");
    legend(left + 200, Stroke::Dot, "chosen n");
    legend(left + 300, Stroke::DashDot, "limit");
    return drawing;
}

// Writes the shapes in list order, so later ones cover earlier ones. Size in pt and viewBox carry
// the same numbers, which makes one SVG unit one point and lets coordinates go out unconverted.
std::string DrawingSvg(const Drawing& drawing)
{
    const std::string w = Num(drawing.Width), h = Num(drawing.Height);
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "pt\" height=\"" + h + "pt\" viewBox=\"0 0 " +
                      w + " " + h + "\" role=\"img\" font-family=\"DejaVu Sans, Verdana, sans-serif\">\n";
    svg += "<title>" + Escaped(drawing.Title) + "</title>\n<desc>" + Escaped(drawing.Description) + "</desc>\n";
    for (const Shape& s : drawing.Shapes) {
        const std::string fill = s.Fill ? ColourText(*s.Fill) : "none";
        switch (s.Kind) {
        case ShapeKind::Fill:
            svg += "<rect x=\"" + Num(s.Area.X) + "\" y=\"" + Num(s.Area.Y) + "\" width=\"" + Num(s.Area.Width) + "\" height=\"" +
                   Num(s.Area.Height) + "\" fill=\"" + fill + "\"/>\n";
            break;
        case ShapeKind::Line:
            svg += "<line x1=\"" + Num(s.Points[0].X) + "\" y1=\"" + Num(s.Points[0].Y) + "\" x2=\"" + Num(s.Points[1].X) +
                   "\" y2=\"" + Num(s.Points[1].Y) + "\"" + StrokeText(s.Outline) + "/>\n";
            break;
        case ShapeKind::Frame:
            // No fill, since the frame is drawn after the grid and would hide it.
            svg += "<rect x=\"" + Num(s.Area.X) + "\" y=\"" + Num(s.Area.Y) + "\" width=\"" + Num(s.Area.Width) + "\" height=\"" +
                   Num(s.Area.Height) + "\" fill=\"none\"" + StrokeText(s.Outline) + "/>\n";
            break;
        case ShapeKind::Polygon:
        case ShapeKind::Polyline:
            svg += s.Kind == ShapeKind::Polygon ? "<polygon" : "<polyline";
            svg += " points=\"" + PointsText(s.Points) + "\" fill=\"" + fill + "\"" + StrokeText(s.Outline) +
                   " stroke-linejoin=\"round\"/>\n";
            break;
        case ShapeKind::Ellipse:
            svg += "<ellipse cx=\"" + Num(s.Area.X + s.Area.Width / 2) + "\" cy=\"" + Num(s.Area.Y + s.Area.Height / 2) +
                   "\" rx=\"" + Num(s.Area.Width / 2) + "\" ry=\"" + Num(s.Area.Height / 2) + "\" fill=\"" + fill + "\"" +
                   StrokeText(s.Outline) + "/>\n";
            break;
        case ShapeKind::Text: {
            // SVG text has an anchor point and no box, so the alignment picks the box's left edge,
            // right edge or middle: a right-aligned box at 100, 30 wide, is anchored by its end at
            // 130. Vertically the text is centred on the box's mid height.
            const double x = s.Align == TextAlign::Left    ? s.Area.X
                             : s.Align == TextAlign::Right ? s.Area.X + s.Area.Width
                                                           : s.Area.X + s.Area.Width / 2;
            const char* anchor = s.Align == TextAlign::Left ? "start" : s.Align == TextAlign::Right ? "end" : "middle";
            svg += "<text x=\"" + Num(x) + "\" y=\"" + Num(s.Area.Y + s.Area.Height / 2) + "\" font-size=\"" +
                   Num(s.FontPoints) + "\"" + (s.Bold ? " font-weight=\"bold\"" : "") + " text-anchor=\"" + anchor +
                   "\" dominant-baseline=\"central\"";
            // SVG applies the rightmost transform first: the text is turned about (0, 0), then
            // moved to Origin.
            if (s.Rotation != 0)
                svg += " transform=\"translate(" + Num(s.Origin.X) + " " + Num(s.Origin.Y) + ") rotate(" + Num(s.Rotation) + ")\"";
            svg += ">" + Escaped(s.Text) + "</text>\n";
            break;
        }
        }
    }
    return svg + "</svg>\n";
}

} // namespace tarnwick::chart
