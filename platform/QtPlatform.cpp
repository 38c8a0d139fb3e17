/*
 * Puts the program's boxes, file dialogs, busy cursor and printing on Qt Widgets, with std::string
 * in UTF-8 on the outside and QString within. Warnings, errors and yes-or-no questions share
 * RunBox; the save question builds its own box in order to set an escape button. The two printing
 * methods prepare a QPrinter, from the system default or from a dialog, and pass it to
 * PrintTextOn, which fits the margins, measures the font on that device, makes room for pictures,
 * then lays out and draws the pages. Boxes and dialogs need an existing QApplication, whose active
 * window becomes their parent.
 */
#include "platform/QtPlatform.h"

#include <cstdlib>

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QLocale>
#include <QPageLayout>
#include <QPrintDialog>
#include <QStandardPaths>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "common/ExeFolder.h"
#include "platform/PrintLayout.h"

namespace tarnwick::platform {

namespace {

// A box's text with each "\r" as a line break.
QString BoxText(const std::string& text)
{
    QString s = QString::fromStdString(text);
    // One break for one "\r", so a text with "\r\n" would show an empty line in between.
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

// Blocks in the box's own event loop until it is answered. The active window as parent keeps the
// box in front of the form that caused it; when no window of the program is active the parent is
// null and the box stands alone. `byDefault` is the button that Enter presses.
QMessageBox::StandardButton RunBox(QMessageBox::Icon icon, const char* title, const std::string& text,
                                   QMessageBox::StandardButtons buttons, QMessageBox::StandardButton byDefault)
{
    QMessageBox box(icon, QString::fromLatin1(title), BoxText(text), buttons, QApplication::activeWindow());
    box.setDefaultButton(byDefault);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

void QtPlatform::Warning(const std::string& text)
{
    RunBox(QMessageBox::Warning, "Warning", text, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtPlatform::Confirm(const std::string& text)
{
    // With Yes and No as the buttons, Qt takes No for Escape and for closing the box, so both
    // return false.
    return RunBox(QMessageBox::Question, "Confirm", text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
           QMessageBox::Yes;
}

bool QtPlatform::ConfirmErase(const std::string& text)
{
    return RunBox(QMessageBox::Question, "Confirm", text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

void QtPlatform::Error(const std::string& text)
{
    RunBox(QMessageBox::Critical, "Error", text, QMessageBox::Ok, QMessageBox::Ok);
}

SaveAnswer QtPlatform::AskToSave(const std::string& text)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), BoxText(text),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save: return SaveAnswer::Save;
    case QMessageBox::Discard: return SaveAnswer::Discard;
    default: return SaveAnswer::Cancel;
    }
}

void QtPlatform::SetBusyCursor(bool busy)
{
    if (busy) {
        // Qt stacks override cursors: two calls with true need two with false before the normal
        // cursor is back. A false with nothing on the stack changes nothing.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Let the window system see the cursor before the handler keeps the thread busy.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void QtPlatform::Beep() { QApplication::beep(); }

std::string QtPlatform::ExecutableFolder() { return GetExeFolder(); }

std::string QtPlatform::UserConfigFolder()
{
    // The qualified name reaches the shared function instead of calling this method again. getenv
    // gives null for an unset variable, which must not go into a std::string, so such a variable
    // reads as "".
    return tarnwick::UserConfigFolder([](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    });
}

// exit(), not quit(): quit() first asks every visible window to close and gives up when one
// refuses, and the results viewer refuses the window system's close requests.
void QtPlatform::Terminate() { QCoreApplication::exit(0); }

std::optional<std::string> QtPlatform::RunSaveDialog(const std::string& folder, const std::string& offeredName)
{
    // QFileDialog asks before replacing an existing file and adds no extension of its own.
    const QString offered = folder.empty() ? QString::fromStdString(offeredName)
                                           : QDir(QString::fromStdString(folder)).filePath(QString::fromStdString(offeredName));
    const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), offered,
                                                      QString::fromLatin1(kSaveFilter));
    // Qt reports a cancelled dialog as an empty path.
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

std::optional<std::string> QtPlatform::OpenFileName(const std::string& caption, const std::string& filter)
{
    const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), QString::fromStdString(caption),
                                                      QString(), QString::fromStdString(filter));
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

std::string QtPlatform::DocumentsFolder()
{
    // The location can come back empty, or name a folder that was never created; the home folder
    // stands in for both.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    return folder.toStdString();
}

bool QtPlatform::HasDefaultPrinter() { return !QPrinterInfo::defaultPrinter().isNull(); }

namespace {

// The date that heads each printed page, the same in every language.
QString PrintDate() { return QLocale::c().toString(QDate::currentDate(), QStringLiteral("yyyy-MM-dd")); }

} // namespace

void QtPlatform::PrintOnDefaultPrinter(const std::string& text, const std::vector<PrintPicture>& pictures)
{
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    printer.setDocName(QApplication::applicationName());
    if (!PrintTextOn(printer, text, PrintDate(), pictures)) Error(kNoPrinterMessage);
}

void QtPlatform::PrintWithDialog(const std::string& text, const std::vector<PrintPicture>& pictures)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QApplication::applicationName());
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    // The dialog writes the chosen printer and its settings into `printer`, so the text can be
    // laid out only after it is accepted. Returning here leaves the painter unopened and no job is
    // started.
    if (dialog.exec() != QDialog::Accepted) return;
    if (!PrintTextOn(printer, text, PrintDate(), pictures)) Error("The printer could not be opened.");
}

bool PrintTextOn(QPrinter& printer, const std::string& text, const QString& date,
                 const std::vector<PrintPicture>& pictures)
{
    // At least 15 mm on every side, more where the printer cannot print so near the edge.
    const QMarginsF asked(kPrinterMarginMm, kPrinterMarginMm, kPrinterMarginMm, kPrinterMarginMm);
    QPageLayout layout = printer.pageLayout();
    // The units come first, because minimumMargins() answers in the layout's current unit and is
    // compared with millimetres. A printer that needs 5, 5, 5 and 18 mm gets margins of 15, 15, 15
    // and 18.
    layout.setUnits(QPageLayout::Millimeter);
    const QMarginsF least = layout.minimumMargins();
    layout.setMargins(QMarginsF(std::max(asked.left(), least.left()), std::max(asked.top(), least.top()),
                                std::max(asked.right(), least.right()), std::max(asked.bottom(), least.bottom())));
    // Set before the painter begins, so that the device width and height read below are those
    // inside the margins.
    printer.setPageLayout(layout);
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    QFont font(QString::fromLatin1(kPrinterFontFamily));
    // Where the named font is not installed, the hint makes Qt look for another fixed-pitch one,
    // which the columns of a report need to line up.
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(kPrinterPointSize);
    painter.setFont(font);
    // Measured on the printer, not the screen: at 600 dpi an 8 point font is about 67 device units
    // high, and the page's width and height are in the same units.
    const QFontMetricsF fm(painter.font(), painter.device());
    PrintMetrics metrics;
    // Holds `fm` by reference, so `metrics` must not outlive this function.
    metrics.Width = [&fm](const QString& s) { return fm.horizontalAdvance(s); };
    metrics.AverageCharWidth = fm.averageCharWidth();
    metrics.PageWidth = painter.device()->width();
    metrics.LineHeight = fm.lineSpacing();
    // The head and the foot take two lines each: their text and a blank line.
    const double top = 2 * metrics.LineHeight;
    // With a line height of 100 on a page 7000 high, the text has 6600: it runs from 200 to 6800,
    // and the foot stands in the last line, from 6900.
    metrics.PageHeight = painter.device()->height() - 4 * metrics.LineHeight;

    // Each picture as large as its natural size within the page's width and most of its height.
    const double pointsToDevice = painter.device()->logicalDpiY() / 72.0;
    std::vector<PictureRoom> rooms;
    std::vector<QSizeF> sizes;
    for (const PrintPicture& p : pictures) {
        const QSizeF natural(p.Picture.Width * pointsToDevice, p.Picture.Height * pointsToDevice);
        // One scale for both directions keeps the proportions, and the 1.0 prevents enlarging. A
        // picture of 5000 by 4000 on a text area of 4000 by 6600 has the ratios 0.8 and 1.485, so
        // it is drawn at 0.8, as 4000 by 3200.
        const double scale = std::min({1.0, metrics.PageWidth / natural.width(),
                                       kPictureShareOfPage * metrics.PageHeight / natural.height()});
        sizes.push_back(natural * scale);
        // Rounded up to whole lines, so that the text below does not run into the picture: 3200 at
        // a line height of 100 takes 32 lines, 3210 takes 33. `rooms` and `sizes` keep the index
        // of `pictures`, which must come in the order of their lines.
        rooms.push_back({p.AfterLine, static_cast<int>(std::ceil(natural.height() * scale / metrics.LineHeight))});
    }
    const QString laidOut = pictures.empty() ? QString::fromStdString(text)
                                             : TextWithPictureRoom(QString::fromStdString(text), rooms, metrics);
    const std::vector<PrintPage> pages = LayoutPrintText(laidOut, metrics);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        // begin() has already opened the first page; a new one is asked for between pages, which
        // leaves no blank sheet at either end.
        if (p > 0) printer.newPage();
        // drawText places the baseline, so the ascent is added to the top of the line here and
        // below.
        painter.drawText(QPointF(0, fm.ascent()), date);
        const QString foot = PageFooter(static_cast<int>(p) + 1, static_cast<int>(pages.size()));
        painter.drawText(QPointF((metrics.PageWidth - fm.horizontalAdvance(foot)) / 2,
                                 painter.device()->height() - metrics.LineHeight + fm.ascent()),
                         foot);
        for (std::size_t l = 0; l < pages[p].size(); ++l) {
            // A marker line is replaced by its picture, and the empty lines after it keep the
            // space free. A marker whose number has no picture is printed as ordinary text.
            if (const std::optional<std::size_t> picture = PictureAt(pages[p][l]); picture && *picture < pictures.size()) {
                const QRectF area(QPointF(0, top + l * metrics.LineHeight), sizes[*picture]);
                pictures[*picture].Picture.Paint(painter, area);
                // Paint may leave its own font and pen behind, which would change the lines that
                // follow. Other painter state, such as a transform, is not put back here.
                painter.setFont(font);
                painter.setPen(Qt::black);
                continue;
            }
            for (const PrintRun& run : pages[p][l])
                painter.drawText(QPointF(run.X, top + l * metrics.LineHeight + fm.ascent()), run.Text);
        }
    }
    // A job that fails to close also gives false, so the callers show their error box then too.
    return painter.end();
}

} // namespace tarnwick::platform
