/*
 * Paints a list of shapes onto a Qt painter and turns such paintings into SVG, PNG or PDF. The
 * profile chart is laid out with text widths measured by Qt, which needs an application object, so
 * the render and write routes create one before asking for the chart's size. RenderPainting then
 * opens a painter on the chosen format's device and calls back into PaintDrawing. File output goes
 * through the same bytes, with the format taken from the path's suffix.
 */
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

QString Text(const std::string& text) { return QString::fromStdString(text); }

// A text's width in points, measured on a 72 dpi image so that one unit is one point whatever
// the device.
double QtTextWidth(const std::string& text, double points, bool bold)
{
    // The setters take dots per metre: 72 / 0.0254 is 2834.6, rounded to 2835.
    QImage probe(1, 1, QImage::Format_ARGB32);
    probe.setDotsPerMeterX(2835);
    probe.setDotsPerMeterY(2835);
    return QFontMetricsF(ChartFont(points, bold), &probe).horizontalAdvance(Text(text));
}

QColor Q(Colour c) { return QColor(c.R, c.G, c.B); }

QPen QtPen(const Pen& pen)
{
    const Qt::PenStyle style = pen.Style == Stroke::Dash      ? Qt::DashLine
                               : pen.Style == Stroke::Dot     ? Qt::DotLine
                               : pen.Style == Stroke::DashDot ? Qt::DashDotLine
                                                              : Qt::SolidLine;
    return QPen(Q(pen.Ink), pen.Width, style);
}

QRectF Rect(const Box& box) { return QRectF(box.X, box.Y, box.Width, box.Height); }

// The handler that was in place before QuietNotes, set by EnsureGuiApplication when it installs
// that filter.
QtMessageHandler gQtMessages = nullptr;

// Qt's notes on its set-up (no runtime folder, say) are no business of a command-line user;
// its errors still pass.
void QuietNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Debug, info and warning messages are dropped; critical and fatal ones go on to the earlier
    // handler.
    if (type == QtCriticalMsg || type == QtFatalMsg) gQtMessages(type, context, message);
}

// Returns the application it created, or null if one already existed, so repeated calls are
// harmless and a desktop program keeps its own application and message handler.
QGuiApplication* EnsureGuiApplication()
{
    // Fonts need an application object; a command-line run has none, so it gets one that
    // draws off screen.
    if (QGuiApplication::instance()) return nullptr;
    // Installed before the application is constructed, so that the notes of its start-up are
    // filtered too.
    gQtMessages = qInstallMessageHandler(QuietNotes);
    // QGuiApplication keeps references to argc and argv, so they must live as long as it does;
    // hence the statics.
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
    // The hint steers Qt to another sans serif font where DejaVu Sans is not installed.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Measures with fonts, so an application object must exist before this is called, directly or
// through ChartSize.
Drawing ProfileChartDrawing(const ProfileChart& chart) { return ProfileDrawing(chart, QtTextWidth); }

QSizeF ChartSize(const ProfileChart& chart)
{
    const Drawing drawing = ProfileChartDrawing(chart);
    return {drawing.Width, drawing.Height};
}

// Fits the drawing into the area with one scale for both directions, so its proportions hold and
// spare room is left at the right or bottom. A 400 by 300 drawing in an 800 by 450 area gets
// min(2, 1.5) = 1.5 and covers 600 by 450. The drawing's width and height must be above zero.
void PaintDrawing(QPainter& painter, const QRectF& area, const Drawing& drawing)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(area.topLeft());
    const double scale = std::min(area.width() / drawing.Width, area.height() / drawing.Height);
    painter.scale(scale, scale);
    // Whatever the device's resolution, a font of n points is n units high here.
    const double dpi = painter.device() ? painter.device()->logicalDpiY() : 72;
    // Later shapes cover earlier ones, so the order of the list matters.
    for (const Shape& s : drawing.Shapes) {
        switch (s.Kind) {
        case ShapeKind::Fill: painter.fillRect(Rect(s.Area), Q(s.Fill.value_or(kWhite))); break;
        case ShapeKind::Line:
            painter.setPen(QtPen(s.Outline));
            // A Line shape must hold at least two points; they are not checked here.
            painter.drawLine(QPointF(s.Points[0].X, s.Points[0].Y), QPointF(s.Points[1].X, s.Points[1].Y));
            break;
        case ShapeKind::Frame:
            painter.setPen(QtPen(s.Outline));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(Rect(s.Area));
            break;
        case ShapeKind::Polygon:
        case ShapeKind::Polyline: {
            QPainterPath path;
            for (std::size_t i = 0; i < s.Points.size(); ++i) {
                const QPointF at(s.Points[i].X, s.Points[i].Y);
                if (i == 0) path.moveTo(at);
                else path.lineTo(at);
            }
            if (s.Kind == ShapeKind::Polygon) path.closeSubpath();
            // The brush is set either way, since the painter still holds the one from the shape
            // before.
            if (s.Fill) painter.setBrush(Q(*s.Fill));
            else painter.setBrush(Qt::NoBrush);
            painter.setPen(QtPen(s.Outline));
            painter.drawPath(path);
            break;
        }
        case ShapeKind::Ellipse:
            painter.setBrush(Q(s.Fill.value_or(kWhite)));
            painter.setPen(QtPen(s.Outline));
            painter.drawEllipse(Rect(s.Area));
            break;
        case ShapeKind::Text: {
            QFont font = ChartFont(s.FontPoints, s.Bold);
            // Qt turns points into device pixels by dpi / 72, which this cancels. At 300 dpi a 9
            // point font is set to 2.16 points, which comes out 9 units high before the painter's
            // scale enlarges it with the rest.
            font.setPointSizeF(s.FontPoints * 72 / dpi);
            painter.setPen(Qt::black);
            painter.setFont(font);
            const int align = s.Align == TextAlign::Left    ? Qt::AlignLeft | Qt::AlignVCenter
                              : s.Align == TextAlign::Right ? Qt::AlignRight | Qt::AlignVCenter
                                                            : int(Qt::AlignCenter);
            if (s.Rotation != 0) {
                // The box is given in the turned frame, so the origin is moved first and then
                // rotated; the inner save and restore keep the turn from reaching later shapes.
                painter.save();
                painter.translate(s.Origin.X, s.Origin.Y);
                painter.rotate(s.Rotation);
                painter.drawText(Rect(s.Area), align, Text(s.Text));
                painter.restore();
            } else {
                painter.drawText(Rect(s.Area), align, Text(s.Text));
            }
            break;
        }
        }
    }
    painter.restore();
}

void PaintProfileChart(QPainter& painter, const QRectF& area, const ProfileChart& chart)
{
    PaintDrawing(painter, area, ProfileChartDrawing(chart));
}

// The size is measured at once, so an application object must already exist; the chart is copied
// into the painting, which runs later.
platform::ReportPicture ChartPicture(const ProfileChart& chart)
{
    const QSizeF size = ChartSize(chart);
    return {size.width(), size.height(),
            [chart](QPainter& painter, const QRectF& area) { PaintProfileChart(painter, area, chart); }, chart.Title,
            chart.CutoffLabel};
}

std::optional<ChartFormat> ChartFormatOf(const std::string& path)
{
    // Only the text after the last dot counts, in any case: "a.b.SVG" is an SVG, while a name with
    // no dot or ending in one has no format.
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
    // Capturing the chart by reference is enough, because the painting runs before RenderPainting
    // returns.
    return RenderPainting(
        ChartSize(chart), chart.Title, chart.CutoffLabel,
        [&chart](QPainter& painter, const QRectF& area) { PaintProfileChart(painter, area, chart); }, format);
}

QByteArray RenderPainting(const QSizeF& size, const std::string& title, const std::string& description,
                          const ChartPainting& paint, ChartFormat format)
{
    // Repeated here for callers that come directly, such as the power curve, whose size needs no
    // fonts.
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
        // The size is rounded to whole units while the view box keeps the exact one, so the
        // painting's coordinates stay in points.
        svg.setSize(size.toSize());
        svg.setViewBox(QRectF(QPointF(0, 0), size));
        // Declared after the generator and so destroyed before it, which finishes the document in
        // the buffer before the bytes are returned.
        QPainter painter(&svg);
        paint(painter, QRectF(QPointF(0, 0), size));
        break;
    }
    case ChartFormat::Png: {
        // 200 dpi: sharp enough to print.
        constexpr double kScale = 200.0 / 72;
        // A drawing 360 points wide becomes 360 * 200 / 72 = 1000 pixels.
        QImage image((size * kScale).toSize(), QImage::Format_RGB32);
        // 200 dpi in dots per metre: 200 / 0.0254 is 7874.
        image.setDotsPerMeterX(7874);
        image.setDotsPerMeterY(7874);
        // A new QImage's pixels are uninitialised, so the background has to be filled before
        // painting.
        image.fill(Qt::white);
        {
            // The block ends the painter before the image is saved.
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
        // Page size, margins and resolution are set before the painter begins, since that starts
        // the first page.
        pdf.setPageSize(QPageSize(size, QPageSize::Point));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setResolution(300);
        QPainter painter(&pdf);
        // The area is in device pixels at the resolution set above: 72 points become 300. With no
        // margins its origin is the page's corner.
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
    // The suffix is checked and the whole chart rendered in memory before the write begins, so a
    // refused name throws without touching a file.
    const QByteArray bytes = RenderPainting(size, title, description, paint, FileFormatOf(path));
    // The length is passed along because PNG and PDF bytes can contain zeros; the view stays valid
    // as long as the byte array does.
    WriteFileReplacing(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

} // namespace tarnwick::chart
