#include "chart/PowerCurve.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "common/NumberFormat.h"

namespace tarnwick::chart {

namespace {

// Layout in points.
constexpr double kMargin = 18;
constexpr double kTitleHeight = 22;
constexpr double kAxisLabelWidth = 46; // the power's ticks and caption left of the plot
constexpr double kPlotWidth = 400;
constexpr double kPlotHeight = 240;
constexpr double kAxisHeight = 34;
constexpr double kLegendHeight = 20;

QString Text(const std::string& text) { return QString::fromStdString(text); }

std::string Percent(double p) { return FormatFixed(100 * p, 1) + "%"; }

// Round steps for the n axis: 1, 2, 5, 10, 20, 50 ... giving at most about 8 ticks.
double NStep(double span)
{
    double step = 1;
    while (span / step > 8) {
        for (const double f : {2.0, 2.5, 2.0}) {
            step *= f;
            if (span / step <= 8) break;
        }
    }
    return step;
}

} // namespace

QSizeF PowerCurveSize()
{
    return {2 * kMargin + kAxisLabelWidth + kPlotWidth, 2 * kMargin + kTitleHeight + kPlotHeight + kAxisHeight + kLegendHeight};
}

void PaintPowerCurve(QPainter& painter, const QRectF& area, const PowerCurveChart& chart)
{
    const QSizeF natural = PowerCurveSize();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(area.topLeft());
    const double scale = std::min(area.width() / natural.width(), area.height() / natural.height());
    painter.scale(scale, scale);
    const double dpi = painter.device() ? painter.device()->logicalDpiY() : 72;
    const auto font = [&](double points, bool bold = false) {
        QFont f = ChartFont(points, bold);
        f.setPointSizeF(points * 72 / dpi);
        return f;
    };
    painter.fillRect(QRectF(QPointF(0, 0), natural), Qt::white);

    const analysis::PowerCurve& c = chart.Curve;
    const double left = kMargin + kAxisLabelWidth, top = kMargin + kTitleHeight;
    const double right = left + kPlotWidth, bottom = top + kPlotHeight;
    const double nLow = c.Points.empty() ? 3 : c.Points.front().N;
    const double nHigh = c.Points.empty() ? 20 : std::max<double>(c.Points.back().N, nLow + 1);
    const auto x = [&](double n) { return left + (n - nLow) / (nHigh - nLow) * kPlotWidth; };
    const auto y = [&](double p) { return bottom - std::clamp(p, 0.0, 1.0) * kPlotHeight; };

    painter.setPen(Qt::black);
    painter.setFont(font(11, true));
    painter.drawText(QRectF(kMargin, kMargin, natural.width() - 2 * kMargin, kTitleHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, Text(chart.Title));

    // Grid and ticks: power every 0.2, n at round steps.
    painter.setFont(font(8));
    for (int i = 0; i <= 5; ++i) {
        const double p = i / 5.0;
        painter.setPen(QPen(QColor(200, 200, 200), 0.6));
        painter.drawLine(QPointF(left, y(p)), QPointF(right, y(p)));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(left - 34, y(p) - 6, 30, 12), Qt::AlignRight | Qt::AlignVCenter,
                         Text(FormatFixed(p, 1)));
    }
    const double step = NStep(nHigh - nLow);
    for (double n = std::ceil(nLow / step) * step; n <= nHigh + 1e-9; n += step) {
        painter.setPen(QPen(QColor(200, 200, 200), 0.6));
        painter.drawLine(QPointF(x(n), top), QPointF(x(n), bottom));
        painter.setPen(Qt::black);
        painter.drawLine(QPointF(x(n), bottom), QPointF(x(n), bottom + 4));
        painter.drawText(QRectF(x(n) - 20, bottom + 5, 40, 12), Qt::AlignCenter, QString::number(n, 'f', 0));
    }
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(left, top, kPlotWidth, kPlotHeight));
    painter.setFont(font(9));
    painter.drawText(QRectF(left, bottom + 17, kPlotWidth, 14), Qt::AlignCenter, QStringLiteral("controls (n)"));
    painter.save();
    painter.translate(kMargin + 6, top + kPlotHeight / 2);
    painter.rotate(-90);
    painter.drawText(QRectF(-kPlotHeight / 2, -8, kPlotHeight, 16), Qt::AlignCenter, QStringLiteral("power"));
    painter.restore();

    // The limit (dash-dot), the target (dashed) and the chosen n (dotted), each labelled.
    painter.setFont(font(8));
    if (c.Limit) {
        painter.setPen(QPen(Qt::black, 1, Qt::DashDotLine));
        painter.drawLine(QPointF(left, y(*c.Limit)), QPointF(right, y(*c.Limit)));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(right - 150, y(*c.Limit) - 14, 146, 12), Qt::AlignRight | Qt::AlignVCenter,
                         Text("limit " + Percent(*c.Limit)));
    }
    if (c.TargetPower) {
        painter.setPen(QPen(Qt::black, 1.4, Qt::DashLine));
        painter.drawLine(QPointF(left, y(*c.TargetPower)), QPointF(right, y(*c.TargetPower)));
        painter.setPen(Qt::black);
        // Below its line when the limit's line runs just above it.
        const bool below = c.Limit && *c.Limit > *c.TargetPower && *c.Limit - *c.TargetPower < 0.08;
        painter.drawText(QRectF(left + 4, y(*c.TargetPower) + (below ? 2 : -14), 146, 12), Qt::AlignLeft | Qt::AlignVCenter,
                         Text("target " + Percent(*c.TargetPower)));
    }
    if (c.ChosenN && *c.ChosenN >= nLow && *c.ChosenN <= nHigh) {
        painter.setPen(QPen(Qt::black, 1.2, Qt::DotLine));
        painter.drawLine(QPointF(x(*c.ChosenN), top), QPointF(x(*c.ChosenN), bottom));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(x(*c.ChosenN) + 4, bottom - 16, 80, 12), Qt::AlignLeft | Qt::AlignVCenter,
                         Text("n = " + std::to_string(*c.ChosenN)));
    }

    // The curve, and the simulated points' two standard errors either side.
    QPainterPath path;
    for (std::size_t i = 0; i < c.Points.size(); ++i) {
        const QPointF at(x(c.Points[i].N), y(c.Points[i].Power));
        if (i == 0) path.moveTo(at);
        else path.lineTo(at);
    }
    painter.setPen(QPen(Qt::black, 1.8));
    painter.drawPath(path);
    painter.setPen(QPen(Qt::black, 0.8));
    for (const analysis::PowerCurvePoint& p : c.Points)
        if (p.McSe > 0)
            painter.drawLine(QPointF(x(p.N), y(p.Power - 2 * p.McSe)), QPointF(x(p.N), y(p.Power + 2 * p.McSe)));

    // The legend.
    const double legendY = bottom + kAxisHeight + kLegendHeight / 2;
    const auto legend = [&](double at, Qt::PenStyle style, const char* what) {
        painter.setPen(QPen(Qt::black, 1.4, style));
        painter.drawLine(QPointF(at, legendY), QPointF(at + 24, legendY));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(at + 28, legendY - 8, 100, 16), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(what));
    };
    legend(left, Qt::SolidLine, "power");
    legend(left + 100, Qt::DashLine, "target");
    legend(left + 200, Qt::DotLine, "chosen n");
    legend(left + 300, Qt::DashDotLine, "limit");
    painter.restore();
}

platform::ReportPicture PowerCurvePicture(const PowerCurveChart& chart)
{
    const QSizeF size = PowerCurveSize();
    // A saved picture carries the chart's title and description, as its --chart file does.
    return {size.width(), size.height(),
            [chart](QPainter& painter, const QRectF& area) { PaintPowerCurve(painter, area, chart); }, chart.Title,
            "Power against the number of controls"};
}

QByteArray RenderPowerCurve(const PowerCurveChart& chart, ChartFormat format)
{
    return RenderPainting(
        PowerCurveSize(), chart.Title, "Power against the number of controls",
        [&chart](QPainter& painter, const QRectF& area) { PaintPowerCurve(painter, area, chart); }, format);
}

void WritePowerCurveFile(const PowerCurveChart& chart, const std::string& path)
{
    WritePaintingFile(
        PowerCurveSize(), chart.Title, "Power against the number of controls",
        [&chart](QPainter& painter, const QRectF& area) { PaintPowerCurve(painter, area, chart); }, path);
}

} // namespace tarnwick::chart
