#pragma once
// The profile chart of a battery (chart/ChartDrawing.h composes it) painted with QPainter, onto a widget or a printer page, or into SVG, PNG or PDF.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QFont>
#include <QRectF>
#include <QSizeF>

#include "analysis/Battery.h"
#include "chart/ChartDrawing.h"
#include "platform/ReportPicture.h"

class QPainter;

namespace tarnwick::chart {

// The chart's drawing, its names measured in the chart font as Qt draws it.
Drawing ProfileChartDrawing(const ProfileChart& chart);

// Paints a drawing into `area` of `painter` (any device: widget, image, SVG, printer), scaled
// to fit; its fonts are the chart font at its points whatever the device's resolution.
void PaintDrawing(QPainter& painter, const QRectF& area, const Drawing& drawing);

// The chart's natural size in points (1/72 inch): wide enough for its names, tall enough for its tests.
QSizeF ChartSize(const ProfileChart& chart);

// Paints the chart into `area` of `painter` (any device: widget, image, SVG, printer).
void PaintProfileChart(QPainter& painter, const QRectF& area, const ProfileChart& chart);

// The chart as a picture for the results viewer (shown, printed and saved with its report).
platform::ReportPicture ChartPicture(const ProfileChart& chart);

enum class ChartFormat { Svg, Png, Pdf };

// The format a file name asks for by its suffix (.svg, .png, .pdf, any case); none for another.
std::optional<ChartFormat> ChartFormatOf(const std::string& path);

// The chart as the bytes of a file of that format.
QByteArray RenderChart(const ProfileChart& chart, ChartFormat format);

// Paints a chart of `size` points into an area of a painter (`paint(painter, area)`).
using ChartPainting = std::function<void(QPainter& painter, const QRectF& area)>;

// Any chart of `size` points as the bytes of a file of that format (SVG at 72 dpi with the title
// and description, PNG at 200 dpi, PDF at 300 dpi on a page of the chart's size); every chart's
// files are made here.
QByteArray RenderPainting(const QSizeF& size, const std::string& title, const std::string& description,
                          const ChartPainting& paint, ChartFormat format);

// Writes the bytes of a chart to `path` through the project's safe writer, in the format of
// its suffix: std::invalid_argument for a suffix that is none of the three; FileOutputError
// when the file cannot be written.
void WritePaintingFile(const QSizeF& size, const std::string& title, const std::string& description,
                       const ChartPainting& paint, const std::string& path);

// The charts' font: DejaVu Sans of `points` points.
QFont ChartFont(double points, bool bold = false);

// Writes the chart to `path` through the project's safe writer, in the format of its suffix.
// std::invalid_argument for a suffix that is none of the three; FileOutputError when the file
// cannot be written (what was there is left as it was).
void WriteChartFile(const ProfileChart& chart, const std::string& path);

} // namespace tarnwick::chart
