#pragma once
// The results viewer: the reports of the Compute command, to save, print, clear or leave.
#include <functional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include "platform/Platform.h"
#include "platform/ReportPicture.h"
#include "results/Metrics_Papers.h"

class QAction;
class QFrame;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTextBlock;

namespace tarnwick {

inline constexpr const char* kExitQuestion = "Exit from program?";
inline constexpr const char* kNoSelectionMessage = "You have not selected any text.";
inline constexpr const char* kResultsCaptionPrefix = "Results viewer: ";
inline constexpr const char* kUnsavedQuestion =
    "The results viewer holds results that have not been saved.\r\rSave them first?";
inline constexpr const char* kNothingToSave = "There are no results to save.";
inline constexpr const char* kNothingToPrint = "There are no results to print.";
inline constexpr const char* kNotOverControlData =
    "The results cannot be saved over the control-data file. Choose another name.";

// Lines of a text area's text, split at line ends; a last empty line does not count.
std::vector<QString> TextAreaLines(const QString& text);

// The text as a file holds it: every line followed by CR LF, in UTF-8.
QByteArray CrLfText(const QString& text);

// A text edit's selection with its paragraph separators as line feeds.
QString PlainSelection(const QString& selectedText);

class TfrmTemplateResults : public QWidget {
    Q_OBJECT

public:
    explicit TfrmTemplateResults(platform::Platform& platform, QWidget* parent = nullptr);

    // The window that "Return to Worksheet" shows.
    void SetWorksheet(QWidget* worksheet) { worksheet_ = worksheet; }
    // The files that Save Output must not replace (the control data).
    void SetProtectedFiles(std::function<std::vector<std::string>()> files) { protectedFiles_ = std::move(files); }
    // The program whose results the viewer shows: its title is the viewer's caption once
    // results are shown (ShowProgramCaption).
    void SetIdentity(ProgramIdentity identity) { identity_ = std::move(identity); }
    const ProgramIdentity& Identity() const { return identity_; }
    // "Results viewer: " and the program's title as the window's caption.
    void ShowProgramCaption();

    // True when the viewer holds results added or edited since they were last saved.
    bool HasUnsavedResults() const;
    // Before results would be lost: asks to save them when there are unsaved ones. True when
    // the caller may go on (saved, discarded, or nothing to save), false for Cancel or a
    // save that did not happen.
    bool SettleUnsavedResults();

    // The text area's lines (TextAreaLines), without the pictures.
    std::vector<std::string> ResultLines() const;
    // The text area's text as it is saved and printed: the pictures' lines left out.
    QString ReportText() const;
    // Adds lines at the end of the text area.
    void AddResultLines(const std::vector<std::string>& lines);
    // Adds a report's lines with its picture: the picture is shown under the text area while
    // the report is in view, printed after the report's lines, and Save Output writes it beside
    // the results file as an SVG of the same base name ("results.svg"; with several pictures
    // "results.svg", "results-2.svg", ...).
    void AddResultLines(const std::vector<std::string>& lines, platform::ReportPicture picture);
    // The pictures the text area shows, in their order (a picture whose line was deleted is gone).
    std::vector<platform::ReportPicture> Pictures() const;
    // The files beside `reportPath` that Save Output writes the pictures to: the report's name
    // with ".svg" ("results.txt": "results.svg", then "results-2.svg", ...).
    static std::vector<std::string> PictureFileNames(const std::string& reportPath, std::size_t count);

    QMenuBar* MainMenu1;
    QMenu* mnuPrinterOptions;
    QAction* mnuPrint;
    QAction* mnuPrintSelection;
    QFrame* Panel1;
    QPlainTextEdit* memoResults;
    QFrame* Panel2;
    QPushButton* cmdSaveOutput;
    QPushButton* cmdClearResults;
    QPushButton* cmdReturn;
    QPushButton* cmdExit;

    void FormCreate();
    void FormShow();
    void FormActivate() {}
    void cmdSaveOutputClick();
    // Save Output; true when the file was written.
    bool SaveOutput();
    void cmdClearResultsClick();
    void cmdReturnClick();
    void cmdExitClick();
    void mnuPrintClick();
    void mnuPrintSelectionClick();

    // False for the platform's double-click interval after the viewer was shown: the second
    // click of a double-click on Compute lands here and must not press a button.
    bool AcceptsClicks() const;
    // Opens the printer menu, as F10 or Alt alone do.
    void OpenPrinterMenu();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    platform::Platform& platform_;
    QWidget* worksheet_ = nullptr;
    std::function<std::vector<std::string>()> protectedFiles_;
    ProgramIdentity identity_;
    QElapsedTimer shown_;
    bool altAlone_ = false; // Alt pressed with no other key yet
    // Every picture ever added since the last clearing, by the number its character carries.
    std::vector<platform::ReportPicture> pictures_;
    // The pictures of the text area with the line of the saved text each follows.
    std::vector<platform::PrintPicture> PlacedPictures() const;
    QObject* pictureHandler_ = nullptr;
    QScrollArea* scrollClient_ = nullptr; // holds the form's area
};

} // namespace tarnwick
