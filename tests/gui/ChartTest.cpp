// The battery's profile chart: the SVG, PNG and PDF files it writes, and the viewer showing it
// under its report, printing it after the report and saving it beside the report as an SVG.
#include <cmath>
#include <filesystem>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QImage>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QXmlStreamReader>

#include "chart/PowerCurve.h"
#include "chart/ProfileChart.h"
#include "common/FileOutput.h"
#include "platform/RecordingPlatform.h"
#include "results/BatteryReport.h"
#include "tests/support/Files.h"
#include "viewer/TemplateResults.h"

using namespace tarnwick;
using tarnwick::test_support::ReadFile;
using tarnwick::test_support::WriteFile;

namespace {

// Three tests, the first and the last abnormally low at a 5% cut-off.
analysis::BatteryInputs Battery(const char* lastName = "Trail Making B")
{
    analysis::BatteryInputs in;
    // The z scores are (4 - 10) / 3 = -2, (9.5 - 10) / 3 = -0.17 and (70 - 100) / 15 = -2, so the
    // outer two lie below the 5% cut-off of about -1.64. Changing a figure here shifts the marker
    // counts and the table columns checked further down.
    in.Tests = {{"Vocabulary", 10, 3, 4}, {"Digit Span", 10, 3, 9.5}, {lastName, 100, 15, 70}};
    in.R = matrix::CorrelationMatrix(3);
    in.R.SetPair(1, 0, 0.5);
    in.R.SetPair(2, 0, 0.3);
    in.R.SetPair(2, 1, 0.4);
    return in;
}
analysis::BatteryResult Computed(const analysis::BatteryInputs& in)
{
    analysis::BatteryOptions options;
    options.Draws = 2000;
    return analysis::ComputeBattery(in, options);
}
chart::ProfileChart Chart()
{
    // Kept in a local because the chart needs both the inputs and the result, and the two must
    // describe the same battery.
    const analysis::BatteryInputs in = Battery();
    return chart::BatteryProfileChart(in, Computed(in));
}

// What an SVG file shows: its texts, its paths (the low tests' triangles), its circles
// (the other tests' circles) and the x of each vertical dashed line.
struct SvgContent {
    QStringList Texts;
    int Paths = 0, Circles = 0;
    std::vector<double> DashedVerticals;
    QString Title;
    bool WellFormed = false;
};
SvgContent ReadSvg(const QByteArray& bytes)
{
    SvgContent svg;
    QXmlStreamReader xml(bytes);
    // A stack with one entry per open element, saying whether it or an element around it is
    // dashed. The false at the bottom stands for being outside the root, so back() is valid at the
    // first start tag.
    std::vector<bool> dashed{false};
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) dashed.pop_back();
        if (!xml.isStartElement()) continue;
        const QXmlStreamAttributes a = xml.attributes();
        // A dash pattern set on a group also applies to the lines inside it, so the flag is
        // inherited from the parent entry.
        dashed.push_back(dashed.back() || a.hasAttribute(QStringLiteral("stroke-dasharray")));
        const QStringView name = xml.name();
        if (name == QStringLiteral("path")) ++svg.Paths;
        if (name == QStringLiteral("circle") || name == QStringLiteral("ellipse")) ++svg.Circles;
        if (name == QStringLiteral("polyline") && dashed.back()) {
            const QStringList points = a.value(QStringLiteral("points")).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // Two points with the same x make a vertical line, as in "250,10 250,200". The x
            // values are compared as text, and the number kept is the one written in the file,
            // with no transform applied.
            if (points.size() == 2 && points[0].section(QLatin1Char(','), 0, 0) == points[1].section(QLatin1Char(','), 0, 0))
                svg.DashedVerticals.push_back(points[0].section(QLatin1Char(','), 0, 0).toDouble());
        }
        if (name == QStringLiteral("title")) {
            svg.Title = xml.readElementText();
            dashed.pop_back(); // readElementText consumed its end
        }
        // Child elements are included because the reader otherwise treats them as an error.
        // Trimming lets the tests look for a text by exact match.
        if (name == QStringLiteral("text")) svg.Texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        if (name == QStringLiteral("text")) dashed.pop_back(); // readElementText consumed its end
    }
    // atEnd() is also true after a parse error, so a broken file ends the loop normally and only
    // this check tells the two apart. What was collected before the error stays in the result.
    svg.WellFormed = !xml.hasError();
    return svg;
}

// The exact power curve of a patient 2 SDs below the controls' mean: 23 controls, target 60%.
chart::PowerCurveChart PowerChart()
{
    // Mean 100, SD 15 and score 70 give (70 - 100) / 15 = -2, the same effect that is passed to
    // the power function below. The two must be changed together.
    analysis::DeficitPowerInputs in{100, 15, 70, {}};
    in.Question.N = 23;
    analysis::PowerFigures f = analysis::ClassicalDeficitPower(in);
    f.TargetPower = 0.6;
    // The target is set before this line because both calls take f. The function passed in
    // supplies the exact power for each n, with zeros in the remaining fields, so no random draws
    // affect the points.
    const analysis::PowerCurve curve = analysis::PowerCurveOf(f, analysis::CurveSampleSizes(f), [](std::int32_t n) {
        return analysis::SimulatedPower{analysis::ClassicalDeficitPowerAt(-2, n, 0.05, analysis::PowerAlternative::Less), 0, 0};
    });
    return {"Power of the classical single-case t-test against the number of controls", curve};
}

} // namespace

// Qt Test runs each private slot as a separate test. The class has no fields: each slot builds the
// charts, viewer and temporary folder it needs, so a slot can also be run alone.
class ChartTest : public QObject {
    Q_OBJECT

private slots:
    void svgHoldsNamesCutoffAndMarkerShapes();
    void pngAndPdfAreValid();
    void writesThroughTheSafeWriter();
    void viewerShowsPrintsAndSavesThePicture();
    void viewerForgetsADeletedPicture();
    void reportTableLinesUpNamesByCharacters();
    void boldNameOfALowTestIsWhole();
    void viewerScrollsThroughATallProfile();
    void copyLeavesThePictureOut();
    void powerCurveShowsTargetChosenNAndLimit();
};

void ChartTest::viewerScrollsThroughATallProfile()
{
    // Twenty tests: a profile taller than the text area. Each of its lines fits in the area,
    // which scrolls by lines, and scrolled to the end the last of them (axis, legend) is seen.
    analysis::BatteryInputs in;
    // The scores cycle from 4 to 10, which is z from -2 to 0, so the profile has points spread
    // along the axis.
    for (int i = 0; i < 20; ++i) in.Tests.push_back({"Test " + std::to_string(i + 1), 10, 3, 4.0 + i % 7});
    in.R = matrix::CorrelationMatrix(20);
    // Fills the pairs below the diagonal, row index above column index, 190 in all. One shared
    // positive correlation of 0.3 gives a valid correlation matrix at any size.
    for (int i = 1; i < 20; ++i)
        for (int j = 0; j < i; ++j) in.R.SetPair(i, j, 0.3);
    QTemporaryDir dir;
    platform::RecordingPlatform platform(dir.path().toStdString());
    TfrmTemplateResults viewer(platform);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    const platform::ReportPicture picture = chart::ChartPicture(chart::BatteryProfileChart(in, Computed(in)));
    // Turns points (72 to the inch) into pixels at 96 to the inch: 360 points would be 480 pixels.
    // If the picture fitted in the area, the scrolling checks below would prove nothing.
    QVERIFY(picture.Height * 96 / 72 > viewer.memoResults->viewport()->height());
    viewer.AddResultLines({"Battery report"}, picture);
    QTextDocument* document = viewer.memoResults->document();
    const int area = viewer.memoResults->viewport()->height();
    QTextBlock last;
    // Block 0 is the report's text, so the picture starts at block 1. Each of its strips is a
    // block holding a single object replacement character, and the walk stops at the first block
    // with other text, including the empty text of the invalid block past the end.
    for (QTextBlock b = document->findBlockByNumber(1); b.text() == QString(QChar::ObjectReplacementCharacter); b = b.next()) {
        QVERIFY(document->documentLayout()->blockBoundingRect(b).height() <= area);
        last = b;
    }
    // Fails if the walk found no strip at all, in which case the height check inside it never ran.
    QVERIFY(last.isValid());
    viewer.memoResults->verticalScrollBar()->setValue(viewer.memoResults->verticalScrollBar()->maximum());
    // cursorRect is relative to the viewport, so a top of at least 0 and a bottom within the area
    // mean that the whole last strip is visible.
    const QRect at = viewer.memoResults->cursorRect(QTextCursor(last));
    QVERIFY(at.top() >= 0);
    QVERIFY(at.top() + document->documentLayout()->blockBoundingRect(last).height() <= area);
}

void ChartTest::copyLeavesThePictureOut()
{
    QTemporaryDir dir;
    platform::RecordingPlatform platform(dir.path().toStdString());
    TfrmTemplateResults viewer(platform);
    viewer.AddResultLines({"Battery report"}, chart::ChartPicture(Chart()));
    viewer.AddResultLines({"Next report"});
    viewer.memoResults->selectAll();
    viewer.memoResults->copy();
    // The exact match shows that the picture's blocks leave neither replacement characters nor
    // blank lines between the two reports.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Battery report\nNext report\n"));
}

void ChartTest::boldNameOfALowTestIsWhole()
{
    // The widest name is a low test's, drawn bold: measured in the regular font it would run
    // past the left margin and off the picture.
    const analysis::BatteryInputs in = Battery("WWWWWWWWWWWWWWWWWW");
    const chart::ProfileChart chart = chart::BatteryProfileChart(in, Computed(in));
    // The long name only tests the bold measurement if its test is low, so that is checked first.
    QVERIFY(chart.Points[2].Low);
    QImage png;
    QVERIFY(png.loadFromData(chart::RenderChart(chart, chart::ChartFormat::Png), "PNG"));
    // Pixels per unit of the chart's natural size, used to turn the margin of 18 into pixels: at a
    // scale of 3 it would be 54.
    const double scale = png.width() / chart::ChartSize(chart).width();
    // Starts at the full width and shrinks with each dark pixel found. It also bounds the inner
    // loop, so later rows are searched only to the left of the best so far.
    int leftmost = png.width();
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < leftmost; ++x)
            if (qGray(png.pixel(x, y)) < 128) leftmost = x;
    QVERIFY2(leftmost >= 18 * scale, qPrintable(QStringLiteral("dark at x = %1").arg(leftmost)));
}

void ChartTest::reportTableLinesUpNamesByCharacters()
{
    // "Müller-Lyer" is 11 characters in 12 bytes: its row's figures stand under the others'.
    const analysis::BatteryInputs in = Battery("M\xC3\xBCller-Lyer");
    const std::vector<std::string> lines = ComposeBatteryReportLines({}, in, Computed(in), false);
    // Picks the heading and two test rows in report order. The rows become QStrings because
    // indexOf then counts characters; counted in bytes, the figures after the two-byte letter
    // would seem one place further right.
    std::vector<QString> rows;
    for (const std::string& line : lines)
        for (const char* start : {" Test ", " Vocabulary ", " M\xC3\xBCller-Lyer "})
            if (line.starts_with(start)) rows.push_back(QString::fromStdString(line));
    QCOMPARE(rows.size(), std::size_t{3});
    QCOMPARE(rows[0].indexOf(QStringLiteral("z")), 22);  // 1 + 11 + 10 blanks
    // The seven characters of "-2.0000" fill columns 16 to 22, so the last digit stands right
    // under the heading's z.
    QCOMPARE(rows[1].indexOf(QStringLiteral("-2.0000")), 16);
    QCOMPARE(rows[2].indexOf(QStringLiteral("-2.0000")), 16);
}

void ChartTest::svgHoldsNamesCutoffAndMarkerShapes()
{
    const chart::ProfileChart chart = Chart();
    QCOMPARE(chart.Points.size(), std::size_t{3});
    QVERIFY(chart.Points[0].Low && !chart.Points[1].Low && chart.Points[2].Low);
    QCOMPARE(chart.CutoffLabel, std::string("Cut-off: 5th percentile (z = -1.64)"));
    const SvgContent svg = ReadSvg(chart::RenderChart(chart, chart::ChartFormat::Svg));
    QVERIFY(svg.WellFormed);
    for (const char* text : {"Vocabulary", "Digit Span", "Trail Making B", "Cut-off: 5th percentile (z = -1.64)",
                             "abnormally low (below the cut-off)", "not abnormally low"})
        QVERIFY2(svg.Texts.contains(QString::fromUtf8(text)), text);
    // Triangles for the two low tests and the legend's; circles for the other test and the legend's.
    QCOMPARE(svg.Paths, 3);
    QCOMPARE(svg.Circles, 2);
    // The cut-off is the only vertical dashed line, so any other line drawn that way would break
    // this count.
    QCOMPARE(svg.DashedVerticals.size(), std::size_t{1});
}

void ChartTest::powerCurveShowsTargetChosenNAndLimit()
{
    const chart::PowerCurveChart chart = PowerChart();
    // The axis runs from 3 to 46, twice the chosen 23. The expected position of the chosen n below
    // is worked out from these two ends.
    QCOMPARE(chart.Curve.Points.front().N, 3);
    QCOMPARE(chart.Curve.Points.back().N, 46);
    const SvgContent svg = ReadSvg(chart::RenderPowerCurve(chart, chart::ChartFormat::Svg));
    QVERIFY(svg.WellFormed);
    // The limit is the power with endlessly many controls: the critical value tends to -1.645, and
    // the chance that a normal score centred on -2 falls below it is that of z < 0.355, about
    // 63.9%. The target text comes from the 0.6 set in PowerChart.
    for (const char* text : {"Power of the classical single-case t-test against the number of controls", "target 60.0%",
                             "n = 23", "limit 63.9%", "controls (n)", "power", "chosen n"})
        QVERIFY2(svg.Texts.contains(QString::fromUtf8(text)), text);
    // The chosen n is the one vertical dotted line, at n = 23 on an axis from 3 to 46 across 400
    // points from x = 64.
    QCOMPARE(svg.DashedVerticals.size(), std::size_t{1});
    // (23 - 3) / (46 - 3) of 400 is about 186, so the line belongs near x = 250. Writing 20.0
    // keeps the division from being done in integers, which would give 0.
    QVERIFY(std::fabs(svg.DashedVerticals[0] - (64 + 20.0 / 43 * 400)) < 0.5);
    QImage png;
    QVERIFY(png.loadFromData(chart::RenderPowerCurve(chart, chart::ChartFormat::Png), "PNG"));
    // Samples every third pixel both ways, so 200 dark samples stand for roughly 1800 dark pixels.
    int dark = 0;
    for (int y = 0; y < png.height(); y += 3)
        for (int x = 0; x < png.width(); x += 3) dark += qGray(png.pixel(x, y)) < 80;
    QVERIFY(dark > 200);
    QVERIFY(chart::RenderPowerCurve(chart, chart::ChartFormat::Pdf).startsWith("%PDF-"));
}

void ChartTest::pngAndPdfAreValid()
{
    const chart::ProfileChart chart = Chart();
    QImage png;
    QVERIFY(png.loadFromData(chart::RenderChart(chart, chart::ChartFormat::Png), "PNG"));
    const QSizeF natural = chart::ChartSize(chart);
    // More than twice the natural size each way, so the image has finer detail than one pixel per
    // point.
    QVERIFY(png.width() > natural.width() * 2 && png.height() > natural.height() * 2);
    // Black marks on white: the chart is drawn, not left blank.
    int dark = 0;
    for (int y = 0; y < png.height(); y += 3)
        for (int x = 0; x < png.width(); x += 3) dark += qGray(png.pixel(x, y)) < 80;
    QVERIFY(dark > 200);
    const QByteArray pdf = chart::RenderChart(chart, chart::ChartFormat::Pdf);
    QVERIFY(pdf.startsWith("%PDF-"));
    // The end marker shows that the document was finished. Trimming allows for a line break after
    // it.
    QVERIFY(pdf.trimmed().endsWith("%%EOF"));
    QVERIFY(pdf.contains("/Type /Page"));
}

void ChartTest::writesThroughTheSafeWriter()
{
    QTemporaryDir dir;
    // The upper-case ending checks that the format is chosen without regard to case.
    const std::string path = dir.filePath(QStringLiteral("chart.SVG")).toStdString();
    // The existing file must be replaced as a whole: leftover old text would make the SVG fail to
    // parse.
    WriteFile(path, "old");
    chart::WriteChartFile(Chart(), path);
    QVERIFY(ReadSvg(QByteArray::fromStdString(ReadFile(path))).WellFormed);
    const std::string jpg = dir.filePath(QStringLiteral("chart.jpg")).toStdString();
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, chart::WriteChartFile(Chart(), jpg));
    // An unsupported ending is refused before anything is created on disk.
    QVERIFY(!std::filesystem::exists(jpg));
    // The folder "no" does not exist, so the ending is accepted but the file cannot be written,
    // which is reported as a different exception.
    const std::string missing = dir.filePath(QStringLiteral("no/chart.png")).toStdString();
    QVERIFY_THROWS_EXCEPTION(FileOutputError, chart::WriteChartFile(Chart(), missing));
}

void ChartTest::viewerShowsPrintsAndSavesThePicture()
{
    QTemporaryDir dir;
    platform::RecordingPlatform platform(dir.path().toStdString());
    TfrmTemplateResults viewer(platform);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    // The blank first and last lines are deliberate: they must survive in the viewer, in print and
    // in the saved file. With four lines, numbered 0 to 3, the picture begins at block 4.
    const std::vector<std::string> report{"", "Battery report", " 2 abnormally low scores", ""};
    viewer.AddResultLines(report, chart::ChartPicture(Chart()));
    viewer.AddResultLines({"Next report"});
    QCOMPARE(viewer.ResultLines(), (std::vector<std::string>{"", "Battery report", " 2 abnormally low scores", "",
                                                             "Next report"}));
    QCOMPARE(viewer.Pictures().size(), std::size_t{1});

    // Shown under its report as a column of lines, together as tall as the picture, and painted.
    QTextDocument* document = viewer.memoResults->document();
    const QTextBlock pictureLine = document->findBlockByNumber(4);
    QCOMPARE(pictureLine.text(), QString(QChar::ObjectReplacementCharacter));
    const QRectF box = document->documentLayout()->blockBoundingRect(pictureLine);
    // Adds up the strips, since a single block holds only a slice of the picture.
    double height = 0;
    for (QTextBlock b = pictureLine; b.text() == QString(QChar::ObjectReplacementCharacter); b = b.next())
        height += document->documentLayout()->blockBoundingRect(b).height();
    QVERIFY2(height > 200, qPrintable(QString::number(height)));
    const QImage shown = viewer.memoResults->viewport()->grab().toImage();
    int dark = 0;
    for (int y = static_cast<int>(box.top()); y < shown.height(); y += 2)
        for (int x = 0; x < shown.width(); x += 2) dark += qGray(shown.pixel(x, y)) < 80;
    QVERIFY2(dark > 100, qPrintable(QString::number(dark)));

    // Printed after its report's lines, then the next report.
    viewer.mnuPrintClick();
    QCOMPARE(platform.PrintJobs.size(), std::size_t{1});
    const std::vector<std::string>& page = platform.PrintJobs[0].Pages.at(0);
    QCOMPARE(page.at(1), std::string("Battery report"));
    QCOMPARE(page.at(4), std::string("[picture 1]"));
    QVERIFY(std::find(page.begin() + 5, page.end(), "Next report") != page.end());
    QCOMPARE(platform.PrintJobs[0].Pictures.size(), std::size_t{1});
    // Four report lines come before the picture, which matches its place at index 4 of the page.
    QCOMPARE(platform.PrintJobs[0].Pictures[0].AfterLine, std::size_t{4});

    // Saved beside the report as an SVG of the same base name; the report holds only text.
    const std::string path = dir.filePath(QStringLiteral("patient.txt")).toStdString();
    platform.SavePaths = {path};
    QVERIFY(viewer.SaveOutput());
    // Every line ends in CR LF, blank ones included, and nothing marks where the picture stood.
    QCOMPARE(ReadFile(path), std::string("\r\nBattery report\r\n 2 abnormally low scores\r\n\r\nNext report\r\n"));
    const SvgContent svg = ReadSvg(QByteArray::fromStdString(ReadFile(dir.filePath(QStringLiteral("patient.svg")).toStdString())));
    QVERIFY(svg.WellFormed);
    QVERIFY(svg.Texts.contains(QStringLiteral("Trail Making B")));
    QCOMPARE(svg.Title, QString::fromStdString(Chart().Title)); // as the command line's --chart gives
    QVERIFY(!viewer.HasUnsavedResults());
    QVERIFY(platform.Boxes.empty());

    // The first picture takes the report's base name and the second adds "-2". A report that is
    // itself named .svg gets "-chart" instead, so the picture cannot overwrite it.
    QCOMPARE(TfrmTemplateResults::PictureFileNames("/a/r.txt", 2), (std::vector<std::string>{"/a/r.svg", "/a/r-2.svg"}));
    QCOMPARE(TfrmTemplateResults::PictureFileNames("/a/r.svg", 1), (std::vector<std::string>{"/a/r-chart.svg"}));

    // Clearing must drop the pictures along with the text. The document is marked unmodified
    // first, so there are no pending changes when it is cleared.
    viewer.memoResults->document()->setModified(false);
    viewer.cmdClearResultsClick();
    QVERIFY(viewer.Pictures().empty());
}

void ChartTest::viewerForgetsADeletedPicture()
{
    QTemporaryDir dir;
    platform::RecordingPlatform platform(dir.path().toStdString());
    TfrmTemplateResults viewer(platform);
    viewer.AddResultLines({"Battery report"}, chart::ChartPicture(Chart()));
    // Selects from the picture's first strip to the end of the document and deletes it through the
    // document itself, as an edit would. The viewer is not told, so Pictures() has to follow what
    // the text still holds.
    QTextCursor cursor(viewer.memoResults->document()->findBlockByNumber(1));
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    QVERIFY(viewer.Pictures().empty());
    const std::string path = dir.filePath(QStringLiteral("patient.txt")).toStdString();
    platform.SavePaths = {path};
    QVERIFY(viewer.SaveOutput());
    // Saving still succeeds, but with no picture left no SVG is written beside the report.
    QVERIFY(!std::filesystem::exists(dir.filePath(QStringLiteral("patient.svg")).toStdString()));
}

// Creates the QApplication that the widgets, fonts and clipboard need before running the slots.
// The moc output is included afterwards because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_MAIN(ChartTest)
#include "ChartTest.moc"
