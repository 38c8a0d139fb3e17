/*
 * Runs the desktop program inside a test. The constructor only prepares the folder and recording
 * platform; the windows exist from Start() on, so calls that reach the worksheet or viewer must
 * follow it. Input goes in as simulated keys and clicks, and results come back from the viewer,
 * the data file or the platform's record.
 */
#include "GuiSession.h"

#include <csignal>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "common/NumberFormat.h"
#include "results/Metrics_Papers.h"
#include "tests/support/Files.h"

namespace tarnwick::test {

GuiSession::GuiSession() : GuiSession(SingleTaskIdentity(), MakeSingleTaskMode) {}

GuiSession::GuiSession(ProgramIdentity identity, ModeFactory makeMode)
    : identity_(std::move(identity)), makeMode_(makeMode),
      platform_(std::make_unique<RecordingPlatform>(dir_.path().toStdString()))
{
    SetDecimalSeparator('.');
}

GuiSession::~GuiSession() = default;

void GuiSession::Start()
{
    forms_ = CreateForms(*platform_, makeMode_(identity_));
    Worksheet().show();
    Worksheet().activateWindow();
    if (!QTest::qWaitForWindowActive(&Worksheet())) qWarning("the worksheet did not become active");
}

void GuiSession::Restart()
{
    // Destroys the old windows before new ones are created; platform_ and dir_ stay, so recorded
    // boxes and the data file carry over.
    forms_ = Forms();
    Start();
}

std::string GuiSession::Folder() const { return dir_.path().toStdString(); }

std::string GuiSession::DataPath() const { return DataFilePath(Folder(), identity_.DataFileName); }

std::string GuiSession::DataFile() const
{
    return test_support::ReadFile(DataPath());
}

void GuiSession::WriteDataFile(const std::string& bytes) const
{
    std::ofstream(DataPath(), std::ios::binary) << bytes;
}

void GuiSession::Type(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

void GuiSession::Fill(const QString& mean, const QString& sd, const QString& n, const QString& score)
{
    Type(Worksheet().txtInput1, mean);
    Type(Worksheet().txtInput2, sd);
    Type(Worksheet().txtInput3, n);
    Type(Worksheet().txtInput4, score);
}

void GuiSession::ClickCompute() { QTest::mouseClick(Worksheet().cmdCompute, Qt::LeftButton); }

void GuiSession::WaitForViewerClicks()
{
    if (!QTest::qWaitFor([this] { return Viewer().AcceptsClicks(); }, 5000)) qWarning("the viewer takes no clicks");
}

QWidget* GuiSession::Focused()
{
    // With no active window Qt reports no focus widget, so the visible window's own remembered one
    // stands in, worksheet first.
    if (QWidget* w = QApplication::focusWidget()) return w;
    for (QWidget* window : {static_cast<QWidget*>(&Worksheet()), static_cast<QWidget*>(&Viewer())})
        if (window->isVisible()) return window->focusWidget();
    return nullptr;
}

NoFileGrowth::NoFileGrowth()
{
    // By default SIGXFSZ ends the process; ignored, the write just fails.
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit none = saved_;
    // Only the soft limit drops, so the destructor may raise it again without privileges.
    none.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &none);
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

} // namespace tarnwick::test
