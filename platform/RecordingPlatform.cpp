#include "platform/RecordingPlatform.h"

#include "platform/PrintLayout.h"

namespace tarnwick::platform {

void RecordingPlatform::Record(BoxKind kind, const std::string& text)
{
    Boxes.push_back({kind, text});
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
    SaveOffers.push_back(offeredName);
    SaveFolders.push_back(folder);
    if (SavePaths.empty()) return std::nullopt;
    std::optional<std::string> path = SavePaths.front();
    SavePaths.pop_front();
    return path;
}

void RecordingPlatform::PrintWithDialog(const std::string& text)
{
    ++PrintDialogs;
    if (PrintDialogAccepted) PrintOnDefaultPrinter(text);
}

void RecordingPlatform::PrintOnDefaultPrinter(const std::string& text)
{
    PrintMetrics metrics;
    metrics.Width = [](const QString& s) { return static_cast<double>(s.size()); };
    metrics.AverageCharWidth = 1;
    metrics.PageWidth = PrinterColumns;
    metrics.LineHeight = 1;
    metrics.PageHeight = PrinterLines;
    PrintJob job{kPrinterFontFamily, kPrinterPointSize, {}};
    for (const PrintPage& page : LayoutPrintText(QString::fromStdString(text), metrics)) {
        std::vector<std::string> lines;
        for (const QString& line : FixedPitchLines(page)) lines.push_back(line.toStdString());
        job.Pages.push_back(std::move(lines));
    }
    PrintJobs.push_back(std::move(job));
}

} // namespace tarnwick::platform
