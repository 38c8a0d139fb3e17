/*
 * Plays the desktop services without a screen or a printer: calls are written into lists, and the
 * answers a user would give are taken from queues filled beforehand. An answer is used up when
 * read, and an empty queue gives the cautious one: No, Cancel or no path. Printed text goes
 * through the same layout functions as on a real printer, on a grid where a character and a line
 * both measure 1.
 */
#include "platform/RecordingPlatform.h"

#include <algorithm>
#include <cmath>

#include "platform/PrintLayout.h"

namespace tarnwick::platform {

void RecordingPlatform::Record(BoxKind kind, const std::string& text)
{
    Boxes.push_back({kind, text});
    // Kept so that it can be told afterwards whether the box appeared under the hourglass.
    BusyDuringLastBox = Busy;
}

void RecordingPlatform::Warning(const std::string& text) { Record(BoxKind::Warning, text); }

bool RecordingPlatform::Confirm(const std::string& text)
{
    Record(BoxKind::Confirm, text);
    if (ConfirmAnswers.empty()) return false;
    const bool yes = ConfirmAnswers.front();
    ConfirmAnswers.pop_front();
    return yes;
}

void RecordingPlatform::Error(const std::string& text) { Record(BoxKind::Error, text); }

SaveAnswer RecordingPlatform::AskToSave(const std::string& text)
{
    Record(BoxKind::AskToSave, text);
    if (SaveAnswers.empty()) return SaveAnswer::Cancel;
    const SaveAnswer answer = SaveAnswers.front();
    SaveAnswers.pop_front();
    return answer;
}

void RecordingPlatform::SetBusyCursor(bool busy)
{
    Busy = busy;
    BusyChanges.push_back(busy);
}

std::vector<std::string> RecordingPlatform::Texts(BoxKind kind) const
{
    std::vector<std::string> texts;
    for (const Box& box : Boxes)
        if (box.Kind == kind) texts.push_back(box.Text);
    return texts;
}

std::optional<std::string> RecordingPlatform::RunSaveDialog(const std::string& folder, const std::string& offeredName)
{
    // Recorded before the answer is looked up, so cancelled dialogs count as well.
    SaveOffers.push_back(offeredName);
    SaveFolders.push_back(folder);
    if (SavePaths.empty()) return std::nullopt;
    std::optional<std::string> path = SavePaths.front();
    SavePaths.pop_front();
    return path;
}

std::optional<std::string> RecordingPlatform::OpenFileName(const std::string& caption, const std::string&)
{
    OpenCaptions.push_back(caption);
    if (OpenPaths.empty()) return std::nullopt;
    std::optional<std::string> path = OpenPaths.front();
    OpenPaths.pop_front();
    return path;
}

void RecordingPlatform::PrintWithDialog(const std::string& text, const std::vector<PrintPicture>& pictures)
{
    // Counts a refused dialog too; the text is laid out only if the dialog was accepted.
    ++PrintDialogs;
    if (PrintDialogAccepted) PrintOnDefaultPrinter(text, pictures);
}

void RecordingPlatform::PrintOnDefaultPrinter(const std::string& text, const std::vector<PrintPicture>& pictures)
{
    PrintMetrics metrics;
    metrics.Width = [](const QString& s) { return static_cast<double>(s.size()); };
    metrics.AverageCharWidth = 1;
    metrics.PageWidth = PrinterColumns;
    metrics.LineHeight = 1;
    metrics.PageHeight = PrinterLines;
    PrintJob job{kPrinterFontFamily, kPrinterPointSize, {}, pictures};
    // A character of Courier 8 pt is 4.8 points wide, a line about 9 points high.
    std::vector<PictureRoom> rooms;
    for (const PrintPicture& p : pictures) {
        // Points are turned into grid lines. With 80 columns (384 points), a picture 768 wide and
        // 270 high is halved; its 135 points fill 15 lines of 9, provided the height limit is no
        // tighter.
        const double scale = std::min({1.0, PrinterColumns * 4.8 / p.Picture.Width,
                                       kPictureShareOfPage * PrinterLines * 9.0 / p.Picture.Height});
        rooms.push_back({p.AfterLine, static_cast<int>(std::ceil(p.Picture.Height * scale / 9.0))});
    }
    const QString laidOut = pictures.empty() ? QString::fromStdString(text)
                                             : TextWithPictureRoom(QString::fromStdString(text), rooms, metrics);
    for (const PrintPage& page : LayoutPrintText(laidOut, metrics)) {
        std::vector<std::string> lines;
        const std::vector<QString> fixed = FixedPitchLines(page);
        for (std::size_t l = 0; l < fixed.size(); ++l) {
            // FixedPitchLines gives one string per line, so `l` fits both lists. The marker's
            // number counts from 0, the printed label from 1.
            const std::optional<std::size_t> picture = PictureAt(page[l]);
            lines.push_back(picture ? "[picture " + std::to_string(*picture + 1) + "]" : fixed[l].toStdString());
        }
        job.Pages.push_back(std::move(lines));
    }
    PrintJobs.push_back(std::move(job));
}

} // namespace tarnwick::platform
