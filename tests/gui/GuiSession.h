#pragma once
// A run of the desktop program on the recording platform, in a folder of its own.
#include <deque>
#include <memory>
#include <sys/resource.h>
#include <string>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/RecordingPlatform.h"
#include "viewer/TemplateResults.h"
#include "worksheet/TemplateForm.h"

namespace tarnwick::test {

using platform::RecordingPlatform;
using BoxKind = RecordingPlatform::BoxKind;

class GuiSession {
public:
    // The single-task program, '.' as separator, an empty program folder; no forms yet.
    GuiSession();
    // The same for the program of this identity and worksheet mode.
    using ModeFactory = std::unique_ptr<WorksheetMode> (*)(ProgramIdentity);
    GuiSession(ProgramIdentity identity, ModeFactory makeMode);
    ~GuiSession();

    // Creates the two windows as the program does and shows the worksheet.
    void Start();
    // Closes the windows and starts again on the same folder and platform record.
    void Restart();

    TfrmTemplate& Worksheet() { return *forms_.frmTemplate; }
    TfrmTemplateResults& Viewer() { return *forms_.frmTemplateResults; }
    RecordingPlatform& Platform() { return *platform_; }

    std::string Folder() const;
    std::string DataPath() const;
    // The control-data file's bytes; empty when there is none.
    std::string DataFile() const;
    void WriteDataFile(const std::string& bytes) const;

    // Replaces a field's text by typing `text` into it key by key.
    void Type(QLineEdit* field, const QString& text);
    void Fill(const QString& mean, const QString& sd, const QString& n, const QString& score);
    void ClickCompute();
    // Waits until the viewer takes clicks (it ignores them for a double-click interval after
    // it was shown).
    void WaitForViewerClicks();
    std::vector<std::string> ViewerLines() { return Viewer().ResultLines(); }
    // The application's focus widget, or the active window's remembered focus.
    QWidget* Focused();

private:
    ProgramIdentity identity_;
    ModeFactory makeMode_ = MakeSingleTaskMode;
    QTemporaryDir dir_;
    std::unique_ptr<RecordingPlatform> platform_;
    Forms forms_;
};

// Writes fail with "File too large" while it lives (root ignores read-only folders).
class NoFileGrowth {
public:
    NoFileGrowth();
    ~NoFileGrowth() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};

// On the real platform layer: answers each message box as it opens, with the next answer in
// the queue, OK or No when empty.
class BoxAnswerer {
public:
    BoxAnswerer()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
        timer_.start(10);
    }
    std::deque<QMessageBox::StandardButton> Answers;
    QStringList Texts;

private:
    void Answer()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        Texts << box->text();
        QMessageBox::StandardButton answer = box->button(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No;
        if (!Answers.empty()) {
            answer = Answers.front();
            Answers.pop_front();
        }
        box->button(answer)->click();
    }
    QTimer timer_;
};

// Lines of a text, split at '\n', a last empty piece dropped.
std::vector<std::string> SplitLines(const std::string& text);

} // namespace tarnwick::test
