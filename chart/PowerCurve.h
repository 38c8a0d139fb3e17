#pragma once
// The power curve of a case (chart/ChartDrawing.h composes it), painted with QPainter like
// the profile chart,
// onto a widget or a printer page, or into SVG, PNG or PDF.
#include <string>

#include <QRectF>
#include <QSizeF>

#include "analysis/Power.h"
#include "chart/ProfileChart.h"
#include "platform/ReportPicture.h"

class QPainter;

namespace tarnwick::chart {

// The chart's size in points.
QSizeF PowerCurveSize();

// Paints the chart into `area` of `painter` (any device: widget, image, SVG, printer).
void PaintPowerCurve(QPainter& painter, const QRectF& area, const PowerCurveChart& chart);

// The chart as a picture for the results viewer (shown, printed and saved with its report).
platform::ReportPicture PowerCurvePicture(const PowerCurveChart& chart);

// The chart as the bytes of a file of that format.
QByteArray RenderPowerCurve(const PowerCurveChart& chart, ChartFormat format);

// Writes the chart to `path` in the format of its suffix, as WriteChartFile does.
void WritePowerCurveFile(const PowerCurveChart& chart, const std::string& path);

} // namespace tarnwick::chart
