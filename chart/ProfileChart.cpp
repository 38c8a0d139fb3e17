#include "chart/ProfileChart.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <stdexcept>

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSvgGenerator>

#include "common/FileOutput.h"
#include "common/NumberFormat.h"
#include "common/Text.h"

namespace tarnwick::chart {

namespace {

// Layout in points.
constexpr double kMargin = 18;
constexpr double kRowHeight = 20;
constexpr double kPlotWidth = 340;
constexpr double kTitleHeight = 22;
constexpr double kCutoffLabelHeight = 16;
constexpr double kAxisHeight = 34;
constexpr double kLegendHeight = 20;
constexpr double kValueWidth = 44; // room for the z value right of the plot
constexpr double kMarker = 5;      // half the size of a marker
constexpr double kLargestAxisZ = 10;

QString Text(const std::string& text) { return QString::fromStdString(text); }

// A painter's device may have any resolution; the chart's coordinates are points.
double NameWidth(const ProfileChart& chart)
{
    // Measured on a 72 dpi image, so that one unit is one point whatever the device.
    QImage probe(1, 1, QImage::Format_ARGB32);
    probe.setDotsPerMeterX(2835);
    probe.setDotsPerMeterY(2835);
    // Each name in the font it is drawn in: an abnormally low test's is bold, and wider.
    const QFontMetricsF regular(ChartFont(9), &probe), bold(ChartFont(9, true), &probe);
    double width = 40;
    for (const ProfilePoint& p : chart.Points)
        width = std::max(width, (p.Low ? bold : regular).horizontalAdvance(Text(p.Name)));
    return std::min(width, 220.0) + 10;
}

struct AxisRange {
    double Low, High;
};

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

void DownTriangle(QPainter& painter, QPointF at, double size)
{
    QPainterPath path;
    path.moveTo(at.x() - size, at.y() - size * 0.8);
    path.lineTo(at.x() + size, at.y() - size * 0.8);
    path.lineTo(at.x(), at.y() + size);
    path.closeSubpath();
    painter.setBrush(Qt::black);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawPath(path);
}

void OpenCircle(QPainter& painter, QPointF at, double size)
{
    painter.setBrush(Qt::white);
    painter.setPen(QPen(Qt::black, 1.2));
    painter.drawEllipse(at, size * 0.8, size * 0.8);
}

QtMessageHandler gQtMessages = nullptr;

// Qt's notes on its set-up (no runtime folder, say) are no business of a command-line user;
// its errors still pass.
void QuietNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg) gQtMessages(type, context, message);
}

QGuiApplication* EnsureGuiApplication()
{
    // Fonts need an application object; a command-line run has none, so it gets one that
    // draws off screen.
    if (QGuiApplication::instance()) return nullptr;
    gQtMessages = qInstallMessageHandler(QuietNotes);
    static int argc = 3;
    static char name[] = "tarnwick-cli", option[] = "-platform", platform[] = "offscreen";
    static char* argv[] = {name, option, platform, nullptr};
    static QGuiApplication application(argc, argv);
    return &application;
}

} // namespace

QFont ChartFont(double points, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

ProfileChart BatteryProfileChart(const analysis::BatteryInputs& in, const analysis::BatteryResult& result)
{
    ProfileChart chart;
    chart.Title = "Profile of the patient's z scores";
    for (std::size_t i = 0; i < in.Tests.size() && i < result.Patient.Z.size(); ++i)
        chart.Points.push_back({in.Tests[i].Name, result.Patient.Z[i], result.Rule.IsLow(result.Patient.Z[i])});
    chart.CutoffZ = result.Rule.ZCrit;
    chart.CutoffLabel = "Cut-off: " + analysis::CutoffPercentileText(in.CutoffPercent) + " (z = " +
                        FormatFixed(result.Rule.ZCrit, 2) + ")";
    return chart;
}

QSizeF ChartSize(const ProfileChart& chart)
{
    const double rows = static_cast<double>(std::max<std::size_t>(chart.Points.size(), 1));
    return {2 * kMargin + NameWidth(chart) + kPlotWidth + kValueWidth,
            2 * kMargin + kTitleHeight + kCutoffLabelHeight + rows * kRowHeight + kAxisHeight + kLegendHeight};
}

void PaintProfileChart(QPainter& painter, const QRectF& area, const ProfileChart& chart)
{
    const QSizeF natural = ChartSize(chart);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(area.topLeft());
    const double scale = std::min(area.width() / natural.width(), area.height() / natural.height());
    painter.scale(scale, scale);
    // Whatever the device's resolution, a font of n points is n units high here.
    const double dpi = painter.device() ? painter.device()->logicalDpiY() : 72;
    const auto font = [&](double points, bool bold = false) {
        QFont f = ChartFont(points, bold);
        f.setPointSizeF(points * 72 / dpi);
        return f;
    };
    painter.fillRect(QRectF(QPointF(0, 0), natural), Qt::white);

    const double names = NameWidth(chart);
    const double left = kMargin + names, right = left + kPlotWidth;
    const double top = kMargin + kTitleHeight + kCutoffLabelHeight;
    const double rows = static_cast<double>(std::max<std::size_t>(chart.Points.size(), 1));
    const double bottom = top + rows * kRowHeight;
    const AxisRange range = Range(chart);
    const auto x = [&](double z) {
        const double clamped = std::clamp(z, range.Low, range.High);
        return left + (clamped - range.Low) / (range.High - range.Low) * kPlotWidth;
    };
    const auto rowY = [&](std::size_t i) { return top + (static_cast<double>(i) + 0.5) * kRowHeight; };

    painter.setPen(Qt::black);
    painter.setFont(font(11, true));
    painter.drawText(QRectF(kMargin, kMargin, natural.width() - 2 * kMargin, kTitleHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, Text(chart.Title));

    // Grid: a light line at every whole z (every other one on a wide axis), a darker one at 0.
    const int step = range.High - range.Low > 12 ? 2 : 1;
    painter.setFont(font(8));
    for (int z = static_cast<int>(range.Low); z <= static_cast<int>(range.High); ++z) {
        if (z % step != 0) continue;
        painter.setPen(QPen(z == 0 ? QColor(90, 90, 90) : QColor(200, 200, 200), z == 0 ? 1.0 : 0.6));
        painter.drawLine(QPointF(x(z), top), QPointF(x(z), bottom));
        painter.setPen(Qt::black);
        painter.drawLine(QPointF(x(z), bottom), QPointF(x(z), bottom + 4));
        painter.drawText(QRectF(x(z) - 15, bottom + 5, 30, 12), Qt::AlignCenter, QString::number(z));
    }
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(left, top, kPlotWidth, bottom - top));
    painter.setFont(font(9));
    painter.drawText(QRectF(left, bottom + 17, kPlotWidth, 14), Qt::AlignCenter,
                     QStringLiteral("z score (the patient's score against the test's norms)"));

    // The cut-off: a dashed line across every row, its label above the plot.
    QPen dashed(Qt::black, 1.4, Qt::DashLine);
    painter.setPen(dashed);
    painter.drawLine(QPointF(x(chart.CutoffZ), top - 4), QPointF(x(chart.CutoffZ), bottom));
    painter.setPen(Qt::black);
    painter.setFont(font(8));
    const double labelX = std::clamp(x(chart.CutoffZ) - 100, kMargin, right - 200);
    painter.drawText(QRectF(labelX, top - kCutoffLabelHeight, 200, kCutoffLabelHeight - 4), Qt::AlignCenter,
                     Text(chart.CutoffLabel));

    // Names, the profile line, the markers and each z value.
    painter.setFont(font(9));
    for (std::size_t i = 0; i < chart.Points.size(); ++i) {
        const ProfilePoint& p = chart.Points[i];
        painter.setPen(Qt::black);
        painter.setFont(font(9, p.Low));
        painter.drawText(QRectF(kMargin, rowY(i) - kRowHeight / 2, names - 8, kRowHeight),
                         Qt::AlignRight | Qt::AlignVCenter, Text(p.Name));
    }
    painter.setPen(QPen(QColor(60, 60, 60), 1.2));
    for (std::size_t i = 1; i < chart.Points.size(); ++i)
        painter.drawLine(QPointF(x(chart.Points[i - 1].Z), rowY(i - 1)), QPointF(x(chart.Points[i].Z), rowY(i)));
    painter.setFont(font(8));
    for (std::size_t i = 0; i < chart.Points.size(); ++i) {
        const ProfilePoint& p = chart.Points[i];
        const QPointF at(x(p.Z), rowY(i));
        if (p.Low) DownTriangle(painter, at, kMarker + 1);
        else OpenCircle(painter, at, kMarker);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(right + 4, rowY(i) - kRowHeight / 2, kValueWidth - 4, kRowHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(FormatFixed(p.Z, 2)));
    }

    // The legend: the two marker shapes and what they mean.
    const double legendY = bottom + kAxisHeight + kLegendHeight / 2;
    DownTriangle(painter, QPointF(left + 6, legendY), kMarker + 1);
    painter.setPen(Qt::black);
    painter.setFont(font(8));
    painter.drawText(QRectF(left + 16, legendY - 8, 150, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("abnormally low (below the cut-off)"));
    OpenCircle(painter, QPointF(left + 186, legendY), kMarker);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(left + 196, legendY - 8, 150, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("not abnormally low"));
    painter.restore();
}

platform::ReportPicture ChartPicture(const ProfileChart& chart)
{
    const QSizeF size = ChartSize(chart);
    return {size.width(), size.height(),
            [chart](QPainter& painter, const QRectF& area) { PaintProfileChart(painter, area, chart); }, chart.Title,
            chart.CutoffLabel};
}

std::optional<ChartFormat> ChartFormatOf(const std::string& path)
{
    const auto dot = path.rfind('.');
    if (dot == std::string::npos) return std::nullopt;
    const std::string suffix = LowerCase(path.substr(dot + 1));
    if (suffix == "svg") return ChartFormat::Svg;
    if (suffix == "png") return ChartFormat::Png;
    if (suffix == "pdf") return ChartFormat::Pdf;
    return std::nullopt;
}

namespace {

// The format of a chart file's name; std::invalid_argument for a suffix that is none of the three.
ChartFormat FileFormatOf(const std::string& path)
{
    const std::optional<ChartFormat> format = ChartFormatOf(path);
    if (!format) throw std::invalid_argument("A chart file's name ends in .svg, .png or .pdf; " + path + " does not.");
    return *format;
}

} // namespace

QByteArray RenderChart(const ProfileChart& chart, ChartFormat format)
{
    EnsureGuiApplication(); // before ChartSize: the names are measured with fonts
    return RenderPainting(
        ChartSize(chart), chart.Title, chart.CutoffLabel,
        [&chart](QPainter& painter, const QRectF& area) { PaintProfileChart(painter, area, chart); }, format);
}

QByteArray RenderPainting(const QSizeF& size, const std::string& title, const std::string& description,
                          const ChartPainting& paint, ChartFormat format)
{
    EnsureGuiApplication();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    switch (format) {
    case ChartFormat::Svg: {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setTitle(Text(title));
        svg.setDescription(Text(description));
        svg.setResolution(72);
        svg.setSize(size.toSize());
        svg.setViewBox(QRectF(QPointF(0, 0), size));
        QPainter painter(&svg);
        paint(painter, QRectF(QPointF(0, 0), size));
        break;
    }
    case ChartFormat::Png: {
        // 200 dpi: sharp enough to print.
        constexpr double kScale = 200.0 / 72;
        QImage image((size * kScale).toSize(), QImage::Format_RGB32);
        image.setDotsPerMeterX(7874);
        image.setDotsPerMeterY(7874);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            paint(painter, QRectF(QPointF(0, 0), size * kScale));
        }
        image.save(&buffer, "PNG");
        break;
    }
    case ChartFormat::Pdf: {
        QPdfWriter pdf(&buffer);
        pdf.setTitle(Text(title));
        pdf.setCreator(QStringLiteral("Tarnwick"));
        pdf.setPageSize(QPageSize(size, QPageSize::Point));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setResolution(300);
        QPainter painter(&pdf);
        paint(painter, QRectF(QPointF(0, 0), size * (300.0 / 72)));
        break;
    }
    }
    return bytes;
}

void WriteChartFile(const ProfileChart& chart, const std::string& path)
{
    (void)FileFormatOf(path); // a wrong suffix is refused before Qt starts
    EnsureGuiApplication(); // before ChartSize: the names are measured with fonts
    WritePaintingFile(
        ChartSize(chart), chart.Title, chart.CutoffLabel,
        [&chart](QPainter& painter, const QRectF& area) { PaintProfileChart(painter, area, chart); }, path);
}

void WritePaintingFile(const QSizeF& size, const std::string& title, const std::string& description,
                       const ChartPainting& paint, const std::string& path)
{
    const QByteArray bytes = RenderPainting(size, title, description, paint, FileFormatOf(path));
    WriteFileReplacing(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

} // namespace tarnwick::chart
