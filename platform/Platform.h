#pragma once
// The desktop services the forms use: message boxes, the open and save dialogs, the printer's
// text output, the busy cursor, the beep, the program's own folder and its ending.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/ReportPicture.h"

namespace tarnwick::platform {

inline constexpr const char* kNoPrinterMessage = "There is no default printer currently selected";
inline constexpr const char* kDefaultSaveName = "results.txt";
inline constexpr const char* kSaveFilter = "*.txt";
inline constexpr const char* kPrinterFontFamily = "Courier New";
inline constexpr int kPrinterPointSize = 8;
inline constexpr double kPrinterMarginMm = 15;

// A picture printed with a text: after the text's first `AfterLine` lines.
struct PrintPicture {
    std::size_t AfterLine = 0;
    ReportPicture Picture;
};

// The answer to "save the reports first?".
enum class SaveAnswer { Save, Discard, Cancel };

class Platform {
public:
    virtual ~Platform() = default;

    // Warning box with an OK button; each "\r" breaks the line.
    virtual void Warning(const std::string& text) = 0;
    // Confirmation box with Yes and No; true for Yes.
    virtual bool Confirm(const std::string& text) = 0;
    // The same before data are erased: No is the default button, so that Enter keeps them.
    virtual bool ConfirmErase(const std::string& text) = 0;
    // Error box for a command that failed.
    virtual void Error(const std::string& text) = 0;
    // Question box with Save, Discard and Cancel (Cancel also for Escape or the box's close).
    virtual SaveAnswer AskToSave(const std::string& text) = 0;

    // Path chosen in the save dialog (filter "*.txt", asks before overwriting), or nothing
    // when cancelled. It offers the last chosen name, "results.txt" at first, in the folder
    // last saved to, the user's documents folder at first.
    std::optional<std::string> SaveFileName();
    // Path of an existing file chosen in an open-file dialog, or nothing when cancelled.
    // `filter` as Qt's dialogs take it: "Correlation matrix (*.csv *.tsv *.txt);;All files (*)".
    virtual std::optional<std::string> OpenFileName(const std::string& caption, const std::string& filter) = 0;
    // The name the next save dialog offers.
    const std::string& LastSaveName() const { return lastSaveName_; }

    // Prints `text` on the default printer in Courier New 8 pt without a dialog: LF new
    // line, CR ignored, FF new page, TAB to the next multiple of 8 average character
    // widths, over-long lines continued below (broken at a blank where there is one), a new
    // page when a line would not fit; margins of 15 mm, the date at the head of each page
    // and its number at the foot. Without a default printer the print dialog chooses the
    // printer (or a PDF file); cancelling it prints nothing. Each picture is printed after its
    // line, as wide as its natural size allows within the page, on the next page when the
    // rest of the page is too short for it.
    void PrintText(const std::string& text, const std::vector<PrintPicture>& pictures = {});

    // Hourglass cursor on or off.
    virtual void SetBusyCursor(bool busy) = 0;
    // The system's default beep.
    virtual void Beep() = 0;
    // Folder of the running executable, no trailing separator.
    virtual std::string ExecutableFolder() = 0;
    // The user's folder for the program's data ("" when unknown), used where the
    // executable's folder cannot be written.
    virtual std::string UserConfigFolder() = 0;
    // Ends the program's event loop at once, whatever windows are open.
    virtual void Terminate() = 0;

protected:
    // The dialog proper: chosen path or nothing; `offeredName` is preselected.
    virtual std::optional<std::string> RunSaveDialog(const std::string& folder, const std::string& offeredName) = 0;
    // The user's documents folder (the home folder when there is none).
    virtual std::string DocumentsFolder() = 0;
    virtual bool HasDefaultPrinter() = 0;
    // Text output on the default printer, known to exist.
    virtual void PrintOnDefaultPrinter(const std::string& text, const std::vector<PrintPicture>& pictures) = 0;
    // The print dialog, then the text on the printer chosen; nothing when it is cancelled.
    virtual void PrintWithDialog(const std::string& text, const std::vector<PrintPicture>& pictures) = 0;

private:
    std::string lastSaveName_ = kDefaultSaveName;
    std::string lastSaveFolder_;
};

} // namespace tarnwick::platform
