// The results viewer: the window, Save Output, Clear Results, printing through the
// recording printer and its page rules, Exit.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPageLayout>
#include <QPrinter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "GuiSession.h"
#include "tests/support/Files.h"
#include "platform/QtPlatform.h"

using namespace tarnwick;
using namespace tarnwick::test;
using Pages = std::vector<std::vector<std::string>>;

namespace {

using tarnwick::test_support::ReadFile;

} // namespace

// Each test runs on a new GuiSession. Its RecordingPlatform stands in for dialogs, boxes and the
// printer: a test first fills the answer lists (SavePaths, SaveAnswers, ConfirmAnswers), then
// clicks, then reads what was recorded. viewer_ and platform_ point into the session and are valid
// only until cleanup() resets it; init() sets them again.
class ViewerTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { session_.reset(); }
    void windowHasNoTitleBarButtons();
    void saveOutputWritesCrLfLines();
    void saveOutputFailureShowsError();
    void clearResults();
    void printAllAndSelection();
    void printWithoutSelectionOrPrinter();
    void printerPageRules();
    void exitAsksFirst();
    void unsavedResultsAsk_data();
    void unsavedResultsAsk();
    void keyboardOnly();
    void qtPrinterPages();

private:
    std::unique_ptr<GuiSession> session_;
    TfrmTemplateResults* viewer_ = nullptr;
    RecordingPlatform* platform_ = nullptr;
};

void ViewerTest::init()
{
    session_ = std::make_unique<GuiSession>();
    session_->Start();
    viewer_ = &session_->Viewer();
    platform_ = &session_->Platform();
    viewer_->show();
    session_->Worksheet().hide();
    // The tests click right after init(), so it returns only when the viewer takes clicks.
    session_->WaitForViewerClicks();
}

void ViewerTest::windowHasNoTitleBarButtons()
{
    const Qt::WindowFlags flags = viewer_->windowFlags();
    // Without this hint Qt adds its default title bar buttons by itself, and the missing button
    // flags checked next would prove nothing.
    QVERIFY(flags & Qt::CustomizeWindowHint);
    for (const Qt::WindowType button : {Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
                                        Qt::WindowMaximizeButtonHint, Qt::WindowSystemMenuHint})
        QVERIFY(!(flags & button));
    // Equal smallest and largest sizes mean that the window cannot be resized.
    QCOMPARE(viewer_->minimumSize(), viewer_->maximumSize());
    // close() returns false when the window refuses the close event.
    QVERIFY(!viewer_->close()); // only Exit ends the program
    QVERIFY(viewer_->isVisible());
    // The ampersand marks the Alt letter. S, L, R and X on the buttons and P on the menu are all
    // different, so each letter reaches one control.
    QCOMPARE(viewer_->cmdSaveOutput->text(), QStringLiteral("&Save Output"));
    QCOMPARE(viewer_->cmdClearResults->text(), QStringLiteral("C&lear Results"));
    QCOMPARE(viewer_->cmdReturn->text(), QStringLiteral("&Return to Worksheet"));
    QCOMPARE(viewer_->cmdExit->text(), QStringLiteral("E&xit"));
    // The accessible name is the button text without the ampersand, which a screen reader should
    // not meet.
    QCOMPARE(viewer_->cmdReturn->accessibleName(), QStringLiteral("Return to Worksheet"));
    QCOMPARE(viewer_->mnuPrinterOptions->title(), QStringLiteral("&Printer options..."));
    QCOMPARE(viewer_->mnuPrint->text(), QStringLiteral("Print &All"));
    QCOMPARE(viewer_->mnuPrintSelection->text(), QStringLiteral("Print &Selection"));
    QCOMPARE(viewer_->focusWidget(), viewer_->cmdReturn);
    // The selection keeps its highlight while the text area is not focused.
    const QPalette palette = viewer_->memoResults->palette();
    QCOMPARE(palette.color(QPalette::Inactive, QPalette::Highlight), palette.color(QPalette::Active, QPalette::Highlight));
}

void ViewerTest::saveOutputWritesCrLfLines()
{
    viewer_->AddResultLines({"", "Report", "  two blanks", ""});
    // The cursor is put at the end so that the typed words follow the last result line. This also
    // shows that the text area can be edited and that edits are saved with the results.
    QTextCursor end = viewer_->memoResults->textCursor();
    end.movePosition(QTextCursor::End);
    viewer_->memoResults->setTextCursor(end);
    QTest::keyClicks(viewer_->memoResults, "typed here");
    const std::string path = session_->Folder() + "/results.txt";
    const std::string other = session_->Folder() + "/second";

    // No path has been prepared, which the recording platform treats as a cancelled dialog. The
    // offer is still recorded, which is why four offers are expected after three real saves.
    QTest::mouseClick(viewer_->cmdSaveOutput, Qt::LeftButton); // cancelled
    QVERIFY(!std::filesystem::exists(path));
    // The third save goes to a file that already exists, so replacing a file is covered too.
    platform_->SavePaths = {path, other, path};
    for (int i = 0; i < 3; ++i) QTest::mouseClick(viewer_->cmdSaveOutput, Qt::LeftButton);
    // The dialog opens in the documents folder at first, not in the program's, then where
    // the last file went.
    QCOMPARE(platform_->SaveOffers, (std::vector<std::string>{"results.txt", "results.txt", "results.txt", "second"}));
    QCOMPARE(platform_->SaveFolders, (std::vector<std::string>{platform_->Documents, platform_->Documents,
                                                               session_->Folder(), session_->Folder()}));
    QVERIFY(platform_->Boxes.empty());
    // Every line ends in CR LF, including "typed here", which has no line end of its own in the
    // text area.
    const std::string bytes = "\r\nReport\r\n  two blanks\r\n\r\ntyped here\r\n";
    QCOMPARE(ReadFile(path), bytes);
    QCOMPARE(ReadFile(other), bytes); // no extension added

    // Saved: Clear Results asks nothing. An empty viewer has nothing to save or print.
    QTest::mouseClick(viewer_->cmdClearResults, Qt::LeftButton);
    QVERIFY(viewer_->ResultLines().empty());
    // This path must remain unused. The warning comes before any dialog, so the number of offers
    // stays at four and the file keeps its bytes.
    platform_->SavePaths = {path};
    QTest::mouseClick(viewer_->cmdSaveOutput, Qt::LeftButton);
    viewer_->mnuPrint->trigger();
    QCOMPARE(platform_->Texts(BoxKind::Warning), (std::vector<std::string>{kNothingToSave, kNothingToPrint}));
    QCOMPARE(platform_->SaveOffers.size(), std::size_t(4));
    QVERIFY(platform_->PrintJobs.empty());
    QCOMPARE(ReadFile(path), bytes);

    // The control-data file is never replaced by a report: the dialog asks again.
    session_->WriteDataFile("100 15 20 70     ");
    viewer_->AddResultLines({"more"});
    // Two paths for one click: the first is refused with a warning, and the dialog that opens
    // again receives the second.
    platform_->SavePaths = {session_->DataPath(), other};
    QTest::mouseClick(viewer_->cmdSaveOutput, Qt::LeftButton);
    QCOMPARE(platform_->Texts(BoxKind::Warning).back(), std::string(kNotOverControlData));
    QCOMPARE(session_->DataFile(), std::string("100 15 20 70     "));
    QVERIFY(ReadFile(other).ends_with("more\r\n"));
}

void ViewerTest::saveOutputFailureShowsError()
{
    viewer_->AddResultLines({"kept"});
    platform_->SavePaths = {session_->Folder()}; // a folder cannot be replaced by a file
    QTest::mouseClick(viewer_->cmdSaveOutput, Qt::LeftButton);
    // Builds the expected message from the system's own text for the error number, so the test
    // does not depend on how that text is worded.
    const auto failed = [](const std::string& path, int error) {
        return "Could not save the results to " + path + " (" + std::strerror(error) + ").";
    };
    QCOMPARE(platform_->Texts(BoxKind::Error), std::vector<std::string>{failed(session_->Folder(), EISDIR)});
    QCOMPARE(viewer_->ResultLines(), std::vector<std::string>{"kept"});
    const std::string missing = session_->Folder() + "/no such folder/results.txt";
    // The missing folder is not created for the user; the save fails with ENOENT.
    platform_->SavePaths = {missing};
    QTest::mouseClick(viewer_->cmdSaveOutput, Qt::LeftButton);
    QCOMPARE(platform_->Texts(BoxKind::Error).back(), failed(missing, ENOENT));

    // A write that fails (disk full) leaves the file that was there.
    const std::string path = session_->Folder() + "/old.txt";
    // The unnamed stream is closed at the end of this statement, so "old" is on disk before the
    // save begins.
    std::ofstream(path, std::ios::binary) << "old";
    platform_->SavePaths = {path};
    {
        // The limit lasts only for this block, so that the checks after it run under normal
        // conditions.
        NoFileGrowth limit;
        QTest::mouseClick(viewer_->cmdSaveOutput, Qt::LeftButton);
    }
    QCOMPARE(platform_->Texts(BoxKind::Error).back(), failed(path, EFBIG));
    QCOMPARE(ReadFile(path), std::string("old"));
}

void ViewerTest::clearResults()
{
    viewer_->AddResultLines({"", "one"});
    // The results have not been saved, so Clear Results asks first; this is the prepared answer.
    platform_->SaveAnswers = {platform::SaveAnswer::Discard};
    QTest::mouseClick(viewer_->cmdClearResults, Qt::LeftButton);
    QVERIFY(viewer_->ResultLines().empty());
    QCOMPARE(platform_->Texts(BoxKind::AskToSave).size(), std::size_t(1));
    // The next report starts without a rule line again.
    viewer_->memoResults->setPlainText(QStringLiteral("text without a line end"));
    viewer_->AddResultLines({"next"});
    QCOMPARE(viewer_->ResultLines(), (std::vector<std::string>{"text without a line end", "next"}));
}

void ViewerTest::printAllAndSelection()
{
    viewer_->AddResultLines({"", "A\tB", "line one", "  B"});
    viewer_->mnuPrint->trigger();
    QCOMPARE(platform_->PrintJobs.size(), std::size_t(1));
    QCOMPARE(platform_->PrintJobs[0].FontFamily, std::string("Courier New"));
    QCOMPARE(platform_->PrintJobs[0].PointSize, 8);
    // Tabs go to the next multiple of eight columns: A fills column 0, seven blanks follow, and B
    // stands in column 8. The line end after "  B" adds no further line.
    QCOMPARE(platform_->PrintJobs[0].Pages, (Pages{{"", "A       B", "line one", "  B"}}));

    // Select from inside "line one" to the end of "  B"; the focus then goes elsewhere.
    const QString text = viewer_->memoResults->toPlainText();
    QTextCursor cursor = viewer_->memoResults->textCursor();
    // The anchor falls two characters into "line one", so the first printed line must be the
    // partial "ne one". The search for "  B" cannot hit "A\tB", because the text area still holds
    // the tab itself.
    cursor.setPosition(static_cast<int>(text.indexOf("ne one")));
    cursor.setPosition(static_cast<int>(text.indexOf("  B") + 3), QTextCursor::KeepAnchor);
    viewer_->memoResults->setTextCursor(cursor);
    // Opening the menu takes the focus from the text as well, so the selection has to survive
    // without it.
    viewer_->cmdExit->setFocus();
    viewer_->mnuPrintSelection->trigger();
    QCOMPARE(platform_->PrintJobs.size(), std::size_t(2));
    QCOMPARE(platform_->PrintJobs[1].Pages, (Pages{{"ne one", "  B"}}));
    QVERIFY(platform_->Boxes.empty());
}

void ViewerTest::printWithoutSelectionOrPrinter()
{
    viewer_->AddResultLines({"report"});
    viewer_->mnuPrintSelection->trigger();
    QCOMPARE(platform_->Texts(BoxKind::Warning), std::vector<std::string>{"You have not selected any text."});
    QVERIFY(platform_->PrintJobs.empty());

    // Without a default printer the print dialog chooses one; cancelled, nothing is printed.
    platform_->PrinterPresent = false;
    viewer_->mnuPrint->trigger();
    QCOMPARE(platform_->PrintDialogs, 1);
    // The dialog is accepted unless a test says otherwise, so this job is printed after one
    // dialog.
    QCOMPARE(platform_->PrintJobs.size(), std::size_t(1));
    platform_->PrintDialogAccepted = false;
    // Something must be selected here, or the command would stop at the "not selected" warning and
    // the cancelled dialog would not be tested.
    viewer_->memoResults->selectAll();
    viewer_->mnuPrintSelection->trigger();
    QCOMPARE(platform_->PrintDialogs, 2);
    QCOMPARE(platform_->PrintJobs.size(), std::size_t(1));
    QVERIFY(platform_->Texts(BoxKind::Error).empty());
}

void ViewerTest::printerPageRules()
{
    // Ten columns, three lines a page.
    platform_->PrinterColumns = 10;
    platform_->PrinterLines = 3;
    // CR LF counts as one line end. After the form feed, "ef" is filled up to column 8 and the 13
    // characters of the next line split into 10 and 3, which fills the second page. L1 to L3 fill
    // the third, and the empty line after them does not open a fourth.
    platform_->PrintText("ab\r\ncd\fef\tg\n0123456789ABC\nL1\nL2\nL3\n\n");
    QCOMPARE(platform_->PrintJobs.back().Pages, (Pages{{"ab", "cd"}, {"ef      g", "0123456789", "ABC"}, {"L1", "L2", "L3"}}));
    platform_->PrinterColumns = 20;
    // X lands in column 16. The next tab stop, 24, lies beyond 20 columns, so the first of the two
    // tabs ends the line and the second moves to column 8 of the new line, where Y is printed.
    platform_->PrintText("12345678\tX\t\tY\n\n\nZ");
    QCOMPARE(platform_->PrintJobs.back().Pages, (Pages{{"12345678        X", "        Y"}, {"", "Z"}}));
    // Long lines break after a blank, so words stay whole; a word wider than the line is cut.
    platform_->PrinterColumns = 10;
    // The first word has 12 letters and is cut after 10. The rest, "on in tasks", has 11
    // characters, so it breaks after its last blank, which stays at the end of "on in ".
    platform_->PrintText("dissociation in tasks\n");
    QCOMPARE(platform_->PrintJobs.back().Pages, (Pages{{"dissociati", "on in ", "tasks"}}));
    // A word too wide for any line still begins on a line of its own: it is not cut to fill the
    // five columns left after "in a ".
    platform_->PrintText("in a dissociation\n");
    QCOMPARE(platform_->PrintJobs.back().Pages, (Pages{{"in a ", "dissociati", "on"}}));
    platform_->PrinterColumns = 20;
    platform_->PrintText("a\f\f");
    QCOMPARE(platform_->PrintJobs.back().Pages, (Pages{{"a"}, {}, {}})); // form feeds begin pages even when nothing follows
}

void ViewerTest::exitAsksFirst()
{
    viewer_->AddResultLines({"report"});
    // With nothing unsaved, Exit asks its plain question and not the one about saving.
    viewer_->memoResults->document()->setModified(false); // as after a save
    QTest::mouseClick(viewer_->cmdExit, Qt::LeftButton);
    QCOMPARE(platform_->Texts(BoxKind::Confirm), std::vector<std::string>{"Exit from program?"});
    // With no answer prepared the question counts as answered No. Ending the program is only
    // counted by the recording platform, so the test can go on after a Yes.
    QCOMPARE(platform_->Terminations, 0);
    QCOMPARE(viewer_->ResultLines(), std::vector<std::string>{"report"});
    platform_->ConfirmAnswers.push_back(true);
    QTest::mouseClick(viewer_->cmdExit, Qt::LeftButton);
    QCOMPARE(platform_->Terminations, 1);
}

void ViewerTest::unsavedResultsAsk_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("answer"); // SaveAnswer
    QTest::addColumn<bool>("goesOn");
    using platform::SaveAnswer;
    // Five ways of losing the results times three answers give fifteen rows. "goesOn" says whether
    // the chosen action is carried out after the answer.
    for (const char* how : {"viewer Exit", "Clear Results", "worksheet Exit", "worksheet close box", "viewer Alt+F4"}) {
        // The enum travels through the table as an int and is cast back in the test.
        QTest::addRow("%s, Save", how) << how << int(SaveAnswer::Save) << true;
        QTest::addRow("%s, Discard", how) << how << int(SaveAnswer::Discard) << true;
        QTest::addRow("%s, Cancel", how) << how << int(SaveAnswer::Cancel) << false;
    }
}

void ViewerTest::unsavedResultsAsk()
{
    // Reports not yet saved are never dropped without a question: Save writes them first,
    // Discard drops them, Cancel keeps everything as it was.
    QFETCH(QString, how);
    QFETCH(int, answer);
    QFETCH(bool, goesOn);
    viewer_->AddResultLines({"report"});
    platform_->SaveAnswers = {static_cast<platform::SaveAnswer>(answer)};
    const std::string path = session_->Folder() + "/kept.txt";
    // The path is prepared in every row, but only Save may use it; the check that the file exists
    // shows whether it did.
    platform_->SavePaths = {path};
    TfrmTemplate& sheet = session_->Worksheet();
    // The worksheet rows hide the viewer first, so unsaved results must count even when their
    // window is not showing.
    if (how.startsWith("worksheet")) {
        viewer_->hide();
        sheet.show();
    }
    bool closed = false;
    if (how == "viewer Exit") QTest::mouseClick(viewer_->cmdExit, Qt::LeftButton);
    else if (how == "Clear Results") QTest::mouseClick(viewer_->cmdClearResults, Qt::LeftButton);
    else if (how == "worksheet Exit") QTest::mouseClick(sheet.ExitBtn, Qt::LeftButton);
    else if (how == "worksheet close box") closed = sheet.close();
    else viewer_->close();
    QCOMPARE(platform_->Texts(BoxKind::AskToSave), std::vector<std::string>{kUnsavedQuestion});
    // The question about saving takes the place of "Exit from program?", so the user answers one
    // box, not two.
    QVERIFY(platform_->Texts(BoxKind::Confirm).empty());
    const bool saved = static_cast<platform::SaveAnswer>(answer) == platform::SaveAnswer::Save;
    QCOMPARE(std::filesystem::exists(path), saved);
    // Clearing does not end the program, so its effect is read from the viewer's lines; the other
    // ways are judged by the termination count.
    if (how == "Clear Results") QCOMPARE(viewer_->ResultLines().empty(), goesOn);
    else QCOMPARE(platform_->Terminations, goesOn ? 1 : 0);
    if (how == "worksheet close box") QCOMPARE(closed, goesOn);
    if (!goesOn) QCOMPARE(viewer_->ResultLines(), std::vector<std::string>{"report"});
}

void ViewerTest::keyboardOnly()
{
    QVERIFY(viewer_->testAttribute(Qt::WA_KeyboardFocusChange)); // Return to Worksheet shows its focus
    // The printer menu opens by its mnemonic, by F10 and by Alt alone.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> openers[] = {
        {Qt::Key_P, Qt::AltModifier}, {Qt::Key_F10, Qt::NoModifier}, {Qt::Key_Alt, Qt::AltModifier}};
    for (const auto& [key, modifiers] : openers) {
        // The key goes to a button, not to the menu bar, because the menu must open from wherever
        // the focus is.
        QTest::keyClick(viewer_->cmdReturn, key, modifiers);
        QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget*>(viewer_->mnuPrinterOptions));
        // Its first item highlighted, so that the first Enter prints.
        QCOMPARE(viewer_->mnuPrinterOptions->activeAction(), viewer_->mnuPrint);
        viewer_->mnuPrinterOptions->close();
        // The popup must be gone before the next key is tried, or the menu left from the previous
        // one would satisfy the check.
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }
    // Enter presses the focused button, as Space does.
    viewer_->AddResultLines({"report"});
    platform_->SaveAnswers = {platform::SaveAnswer::Discard};
    viewer_->cmdClearResults->setFocus();
    QTest::keyClick(viewer_->cmdClearResults, Qt::Key_Return);
    QVERIFY(viewer_->ResultLines().empty());
    viewer_->cmdExit->setFocus();
    QTest::keyClick(viewer_->cmdExit, Qt::Key_Space);
    // The unanswered question counts as No, so the program stays and the second key can ask again.
    // Two questions show that both keys worked.
    QTest::keyClick(viewer_->cmdExit, Qt::Key_Enter);
    QCOMPARE(platform_->Texts(BoxKind::Confirm).size(), std::size_t(2));
}

void ViewerTest::qtPrinterPages()
{
    // The program's own printer output, sent to a PDF file: one page per form feed, and
    // more lines than a page holds continue on the next page.
    const auto pagesOf = [this](const std::string& text) {
        const std::string path = session_->Folder() + "/print.pdf";
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(path));
        if (!platform::PrintTextOn(printer, text, QStringLiteral("2026-01-01"))) return -1;
        const QMarginsF margins = printer.pageLayout().margins(QPageLayout::Millimeter);
        // The small tolerance allows for rounding when the margins are converted to millimetres.
        for (const double side : {margins.left(), margins.top(), margins.right(), margins.bottom()})
            if (side < 15 - 1e-9) return -2; // pages keep at least 15 mm on every side
        // The printer object still exists here, so the count relies on PrintTextOn having finished
        // its painting before it returns.
        const std::string pdf = ReadFile(path);
        int pages = 0;
        // Each page is an object marked "/Type /Page". The page tree's "/Type /Pages" begins with
        // the same 11 characters, so the twelfth is compared to leave it out.
        for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
            if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
        return pages;
    };
    QCOMPARE(pagesOf("one\ftwo\fthree\n"), 3);
    std::string long_text;
    for (int i = 0; i < 150; ++i) long_text += "line\r\n";
    // 150 lines on two pages mean that a page holds at least 75 and fewer than 150. The text has
    // no form feed, so the break comes from the page height alone.
    QCOMPARE(pagesOf(long_text), 2);
}

QTEST_MAIN(ViewerTest)
#include "ViewerTest.moc"
