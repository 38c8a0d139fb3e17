#pragma once
// The desktop services as a record, for driving the forms without a screen: boxes are
// noted and answered from queues, printing is laid out on a fixed-pitch page.
#include <deque>
#include <vector>

#include "platform/Platform.h"

namespace tarnwick::platform {

class RecordingPlatform : public Platform {
public:
    explicit RecordingPlatform(std::string executableFolder)
        : ConfigFolder(executableFolder + "/config/tarnwick"), Documents(executableFolder + "/Documents"),
          folder_(std::move(executableFolder))
    {
    }

    enum class BoxKind { Warning, Confirm, Error, AskToSave };
    struct Box {
        BoxKind Kind;
        std::string Text;
    };
    // One print job: font asked for and the pages as lines of text; a picture's room begins
    // with the line "[picture N]" (N from 1), followed by its empty lines.
    struct PrintJob {
        std::string FontFamily;
        int PointSize = 0;
        std::vector<std::vector<std::string>> Pages;
        std::vector<PrintPicture> Pictures;
    };

    void Warning(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    bool ConfirmErase(const std::string& text) override { return Confirm(text); } // one record, one queue of answers
    void Error(const std::string& text) override;
    SaveAnswer AskToSave(const std::string& text) override;
    void SetBusyCursor(bool busy) override;
    void Beep() override { ++Beeps; }
    std::string ExecutableFolder() override { return folder_; }
    std::string UserConfigFolder() override { return ConfigFolder; }
    void Terminate() override { ++Terminations; }
    std::optional<std::string> OpenFileName(const std::string& caption, const std::string& filter) override;

    // The program's folder from now on.
    void MoveExecutable(std::string folder) { folder_ = std::move(folder); }

    // Texts of the boxes of one kind, in order.
    std::vector<std::string> Texts(BoxKind kind) const;

    std::string ConfigFolder; // the user's configuration folder
    std::vector<Box> Boxes;
    std::deque<bool> ConfirmAnswers;                 // next Confirm answers; No when empty
    std::deque<SaveAnswer> SaveAnswers;              // next AskToSave answers; Cancel when empty
    std::deque<std::optional<std::string>> SavePaths; // next save dialogs; cancelled when empty
    std::vector<std::string> SaveOffers;             // name each save dialog offered
    std::deque<std::optional<std::string>> OpenPaths; // next open-file dialogs; cancelled when empty
    std::vector<std::string> OpenCaptions;            // caption of each open-file dialog
    std::vector<std::string> SaveFolders;            // folder each save dialog opened in
    std::string Documents;                           // the user's documents folder
    int PrintDialogs = 0;                            // print dialogs shown
    bool PrintDialogAccepted = true;                 // their answer
    bool PrinterPresent = true;
    int PrinterColumns = 116; // Courier 8 pt on the printable width of an A4 page
    int PrinterLines = 88;
    std::vector<PrintJob> PrintJobs;
    int Beeps = 0;
    bool Busy = false;
    std::vector<bool> BusyChanges;
    bool BusyDuringLastBox = false;
    int Terminations = 0;

protected:
    std::optional<std::string> RunSaveDialog(const std::string& folder, const std::string& offeredName) override;
    std::string DocumentsFolder() override { return Documents; }
    bool HasDefaultPrinter() override { return PrinterPresent; }
    void PrintOnDefaultPrinter(const std::string& text, const std::vector<PrintPicture>& pictures) override;
    void PrintWithDialog(const std::string& text, const std::vector<PrintPicture>& pictures) override;

private:
    void Record(BoxKind kind, const std::string& text);
    std::string folder_;
};

} // namespace tarnwick::platform
