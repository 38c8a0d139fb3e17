#include "platform/QtPlatform.h"

#include <cstdlib>

#include <QApplication>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "checks/ExeFolder.h"
#include "platform/PrintLayout.h"

namespace tarnwick::platform {

namespace {

// A box's text with each "\r" as a line break.
QString BoxText(const std::string& text)
{
    QString s = QString::fromStdString(text);
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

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
    return RunBox(QMessageBox::Question, "Confirm", text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
           QMessageBox::Yes;
}

void QtPlatform::Error(const std::string& text)
{
    RunBox(QMessageBox::Critical, "Error", text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtPlatform::SetBusyCursor(bool busy)
{
    if (busy) {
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
    return tarnwick::UserConfigFolder([](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    });
}

// exit(), not quit(): quit() first asks every visible window to close and gives up when one
// refuses, and the results viewer refuses the window system's close requests.
void QtPlatform::Terminate() { QCoreApplication::exit(0); }

std::optional<std::string> QtPlatform::RunSaveDialog(const std::string& offeredName)
{
    // QFileDialog asks before replacing an existing file and adds no extension of its own.
    const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(),
                                                      QString::fromStdString(offeredName),
                                                      QString::fromLatin1(kSaveFilter));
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

bool QtPlatform::HasDefaultPrinter() { return !QPrinterInfo::defaultPrinter().isNull(); }

void QtPlatform::PrintOnDefaultPrinter(const std::string& text)
{
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    printer.setDocName(QApplication::applicationName());
    if (!PrintTextOn(printer, text)) Error(kNoPrinterMessage);
}

bool PrintTextOn(QPrinter& printer, const std::string& text)
{
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    QFont font(QString::fromLatin1(kPrinterFontFamily));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(kPrinterPointSize);
    painter.setFont(font);
    const QFontMetricsF fm(painter.font(), painter.device());
    PrintMetrics metrics;
    metrics.Width = [&fm](const QString& s) { return fm.horizontalAdvance(s); };
    metrics.AverageCharWidth = fm.averageCharWidth();
    metrics.PageWidth = painter.device()->width();
    metrics.LineHeight = fm.lineSpacing();
    metrics.PageHeight = painter.device()->height();

    const std::vector<PrintPage> pages = LayoutPrintText(QString::fromStdString(text), metrics);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        if (p > 0) printer.newPage();
        for (std::size_t l = 0; l < pages[p].size(); ++l)
            for (const PrintRun& run : pages[p][l])
                painter.drawText(QPointF(run.X, l * metrics.LineHeight + fm.ascent()), run.Text);
    }
    return painter.end();
}

} // namespace tarnwick::platform
