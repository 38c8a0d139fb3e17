/*
 * Hands the power curve's drawing to PaintDrawing and wraps that painting as a report picture, as
 * bytes or as a file. The picture and both outputs take their size from PowerCurveSize, so they
 * agree.
 */
#include "chart/PowerCurve.h"

#include <QPainter>

namespace tarnwick::chart {

QSizeF PowerCurveSize()
{
    // An empty chart stands in for the real one, so the drawing's size must not depend on the
    // chart's contents.
    const Drawing drawing = PowerCurveDrawing(PowerCurveChart{});
    return {drawing.Width, drawing.Height};
}

void PaintPowerCurve(QPainter& painter, const QRectF& area, const PowerCurveChart& chart)
{
    PaintDrawing(painter, area, PowerCurveDrawing(chart));
}

platform::ReportPicture PowerCurvePicture(const PowerCurveChart& chart)
{
    // The picture holds a copy of the chart because it is painted after this call returns.
    const QSizeF size = PowerCurveSize();
    // A saved picture carries the chart's title and description, as its --chart file does.
    return {size.width(), size.height(),
            [chart](QPainter& painter, const QRectF& area) { PaintPowerCurve(painter, area, chart); }, chart.Title,
            kPowerCurveDescription};
}

QByteArray RenderPowerCurve(const PowerCurveChart& chart, ChartFormat format)
{
    return RenderPainting(
        PowerCurveSize(), chart.Title, kPowerCurveDescription,
        [&chart](QPainter& painter, const QRectF& area) { PaintPowerCurve(painter, area, chart); }, format);
}

void WritePowerCurveFile(const PowerCurveChart& chart, const std::string& path)
{
    WritePaintingFile(
        PowerCurveSize(), chart.Title, kPowerCurveDescription,
        [&chart](QPainter& painter, const QRectF& area) { PaintPowerCurve(painter, area, chart); }, path);
}

} // namespace tarnwick::chart
