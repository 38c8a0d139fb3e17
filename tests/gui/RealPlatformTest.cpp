// The forms on the real Qt platform layer (offscreen): every way out of the program, with the
// event loop really running, and text that enters a field by the clipboard, the context menu
// or a drop, with real message boxes answered as a user would.
#include <deque>
#include <functional>
#include <memory>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "results/Metrics_Papers.h"
#include "GuiSession.h"
#include "common/NumberFormat.h"
#include "platform/QtPlatform.h"
#include "viewer/TemplateResults.h"
#include "worksheet/TemplateForm.h"

using namespace tarnwick;
using tarnwick::test::BoxAnswerer;

namespace {

// Runs the application's event loop with `action` as its first event: true when the program
// ended (the loop returned 0 by itself), false when it was still running after two seconds.
bool ProgramEnds(const std::function<void()>& action)
{
    // The timeout exit code is 99 and the program's own way out gives 0, so the code returned by
    // exec() tells the two endings apart.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(2000);
    // A zero timer fires only once exec() is running. Called directly, the action would come
    // before the loop, and a request to quit made then would have no effect.
    QTimer::singleShot(0, action);
    const int code = QApplication::exec();
    guard.stop();
    return code == 0;
}

// The real platform layer with the program's folder and the user's configuration folder in a
// scratch folder of its own, removed with it: a control-data file that one test writes (or
// the user's own) never reaches another test or another run.
class ScratchFolderPlatform : public platform::QtPlatform {
public:
    std::string ExecutableFolder() override { return folder_.path().toStdString(); }
    std::string UserConfigFolder() override { return folder_.path().toStdString() + "/config/tarnwick"; }

private:
    QTemporaryDir folder_;
};

} // namespace

class RealPlatformTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void exitPaths_data();
    void exitPaths();
    void pasteFollowsTheKeyFilter();
    void contextMenuOffersWhatWorks();
    void correctionReplacesRejectedText_data();
    void correctionReplacesRejectedText();

private:
    std::unique_ptr<ScratchFolderPlatform> platform_;
    Forms forms_;
};

void RealPlatformTest::init()
{
    SetDecimalSeparator('.');
    platform_ = std::make_unique<ScratchFolderPlatform>();
    forms_ = CreateForms(*platform_);
    forms_.frmTemplate->show();
    QVERIFY(QTest::qWaitForWindowActive(forms_.frmTemplate.get()));
}

void RealPlatformTest::cleanup()
{
    forms_ = Forms();
    platform_.reset();
}

// "yes" is the answer prepared for the exit question and "ends" is whether the event loop should
// finish by itself. In the two "close" rows no box is expected, so their "yes" is not used. The
// same close request ends the program from the worksheet but is refused by the viewer.
void RealPlatformTest::exitPaths_data()
{
    QTest::addColumn<bool>("inViewer");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("ends");
    QTest::newRow("worksheet Exit, Yes") << false << "click" << true << true;
    QTest::newRow("worksheet Exit, No") << false << "click" << false << false;
    QTest::newRow("worksheet close box") << false << "close" << false << true;
    QTest::newRow("viewer Exit, Yes") << true << "click" << true << true;
    QTest::newRow("viewer Exit by Enter, Yes") << true << "enter" << true << true;
    QTest::newRow("viewer Exit, No") << true << "click" << false << false;
    QTest::newRow("viewer close request") << true << "close" << false << false;
}

void RealPlatformTest::exitPaths()
{
    QFETCH(bool, inViewer);
    QFETCH(QString, how);
    QFETCH(bool, yes);
    QFETCH(bool, ends);
    TfrmTemplate& sheet = *forms_.frmTemplate;
    TfrmTemplateResults& viewer = *forms_.frmTemplateResults;
    QWidget* window = &sheet;
    QPushButton* exit = sheet.ExitBtn;
    if (inViewer) {
        viewer.show();
        sheet.hide();
        // A click sent before the viewer reports that it takes clicks could be lost, and the row
        // would then fail for the wrong reason.
        QVERIFY(QTest::qWaitFor([&] { return viewer.AcceptsClicks(); }));
        window = &viewer;
        exit = viewer.cmdExit;
    }
    // A marker value: when the answer is No, it must still be in the field afterwards.
    sheet.txtInput1->setText(QStringLiteral("42"));
    BoxAnswerer answerer;
    // The answer has to be ready before the loop starts, since a message box holds up the action
    // that opened it until it is answered.
    answerer.Answers = {yes ? QMessageBox::Yes : QMessageBox::No};
    const bool ended = ProgramEnds([&] {
        if (how == "click") QTest::mouseClick(exit, Qt::LeftButton);
        else if (how == "enter") {
            exit->setFocus();
            QTest::keyClick(exit, Qt::Key_Return);
        } else window->close();
    });
    QCOMPARE(ended, ends);
    QCOMPARE(answerer.Texts, how == "close" ? QStringList() : QStringList{QStringLiteral("Exit from program?")});
    // These rows use up the full two seconds of ProgramEnds, because only its guard timer stops
    // the loop.
    if (!ends) {
        QVERIFY(window->isVisible());
        QCOMPARE(sheet.txtInput1->text(), QStringLiteral("42"));
    }
}

void RealPlatformTest::pasteFollowsTheKeyFilter()
{
    TfrmTemplate& sheet = *forms_.frmTemplate;
    QLineEdit* sd = sheet.txtInput2;
    BoxAnswerer answerer;
    const auto shiftInsert = [sd] { QTest::keyClick(sd, Qt::Key_Insert, Qt::ShiftModifier); };
    sd->setFocus();

    QApplication::clipboard()->setText(QStringLiteral("1 5"));
    shiftInsert();
    QCOMPARE(sd->text(), QString());
    QCOMPARE(answerer.Texts, QStringList{QStringLiteral("INPUT ERROR\n\nEnter numeric data only.")});

    QApplication::clipboard()->setText(QStringLiteral("12.5\n"));
    shiftInsert();
    QCOMPARE(sd->text(), QStringLiteral("12.5"));

    // A copied cell's tab or blank goes; a decimal comma is told how to write it.
    for (const char* cell : {"85 ", "85\t", "\t85\r\n"}) {
        sd->clear();
        QApplication::clipboard()->setText(QString::fromLatin1(cell));
        shiftInsert();
        QCOMPARE(sd->text(), QStringLiteral("85"));
    }
    sd->clear();
    QApplication::clipboard()->setText(QStringLiteral("12,5"));
    QTest::keyClick(sd, Qt::Key_V, Qt::ControlModifier); // Ctrl+V goes through the same filter
    QCOMPARE(sd->text(), QString());
    QCOMPARE(answerer.Texts.back(), QStringLiteral("INPUT ERROR\n\nUse a decimal point, not a comma (12.5, not 12,5)."));

    // Too long: refused whole with the length message, not cut to a number nobody meant.
    sd->setText(QStringLiteral("20"));
    QApplication::clipboard()->setText(QStringLiteral("1234567890"));
    QTest::keyClick(sd, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(sd->text(), QStringLiteral("20"));
    QCOMPARE(answerer.Texts.size(), 3);
    QCOMPARE(answerer.Texts.back(), QStringLiteral("Maximum length of input is 6 characters."));
    // Nothing changed: the caret stays where it was, and typing goes on from there.
    QCOMPARE(sd->selectedText(), QString());
    QCOMPARE(sd->cursorPosition(), 2);

    // Dropped text, refused whole.
    sd->setText(QStringLiteral("15"));
    QMimeData mime;
    mime.setText(QStringLiteral("1 5"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(sd, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(sd, &drop);
    QTRY_COMPARE(answerer.Texts.size(), 4);
    QCOMPARE(sd->text(), QStringLiteral("15"));
    QCOMPARE(drop.dropAction(), Qt::CopyAction); // the source keeps its text
}

void RealPlatformTest::contextMenuOffersWhatWorks()
{
    TfrmTemplate& sheet = *forms_.frmTemplate;
    QLineEdit* mean = sheet.txtInput1;
    BoxAnswerer answerer;
    mean->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("1 5"));
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5), mean->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(mean, &request);
    // The menu must open without blocking: sendEvent() has to return while it is still showing, or
    // this lookup by object name would not be reached.
    QMenu* menu = mean->findChild<QMenu*>(QStringLiteral("InputMenu"));
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QAction* paste = nullptr;
    for (QAction* action : menu->actions()) {
        // Qt keeps a shortcut shown beside a menu item in the action's text, after a tab, so
        // searching the whole text finds it.
        for (const char* refused : {"Ctrl+Z", "Ctrl+Y", "Ctrl+C", "Ctrl+V", "Ctrl+X", "Ctrl+A"})
            QVERIFY2(!action->text().contains(QLatin1String(refused)), qPrintable(action->text()));
        if (action->text().startsWith(QStringLiteral("&Paste"))) paste = action;
    }
    QVERIFY(paste);
    paste->trigger();
    menu->close();
    QCOMPARE(mean->text(), QString());
    QCOMPARE(answerer.Texts, QStringList{QStringLiteral("INPUT ERROR\n\nEnter numeric data only.")});
    QApplication::clipboard()->setText(QStringLiteral("-3.5"));
    QContextMenuEvent again(QContextMenuEvent::Mouse, QPoint(5, 5), mean->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(mean, &again);
    // The menu is looked up again, as the one behind the old pointer has been closed and may be
    // gone.
    menu = mean->findChild<QMenu*>(QStringLiteral("InputMenu"));
    QVERIFY(menu);
    for (QAction* action : menu->actions())
        if (action->text().startsWith(QStringLiteral("&Paste"))) action->trigger();
    menu->close();
    QCOMPARE(mean->text(), QStringLiteral("-3.5"));
}

void RealPlatformTest::correctionReplacesRejectedText_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("after");
    // A refused key changes nothing: typing goes on at the caret (2, a letter, then 20 is 220).
    QTest::newRow("refused key") << "key" << "220";
    QTest::newRow("Compute's rejection, by the button") << "compute" << "20";
    QTest::newRow("Compute's rejection, by Enter in the field") << "enter" << "20";
}

void RealPlatformTest::correctionReplacesRejectedText()
{
    // After Compute's box, typing replaces the rejected text: 2, rejected, then 20 is 20, not 220.
    QFETCH(QString, how);
    QFETCH(QString, after);
    TfrmTemplate& sheet = *forms_.frmTemplate;
    BoxAnswerer answerer;
    for (int k = 0; k < 4; ++k) sheet.Inputs[k]->setText(QStringList{"100", "15", "", "70"}[k]);
    QLineEdit* n = sheet.txtInput3;
    n->setFocus();
    QTest::keyClicks(n, how == "key" ? QStringLiteral("2a") : QStringLiteral("2"));
    if (how == "compute") QTest::mouseClick(sheet.cmdCompute, Qt::LeftButton);
    else if (how == "enter") QTest::keyClick(n, Qt::Key_Return);
    QTRY_COMPARE(answerer.Texts.size(), 1);
    // The window gets the focus back from the closed box, as a window manager gives it.
    sheet.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&sheet));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(n));
    QTest::keyClicks(n, QStringLiteral("20"));
    QCOMPARE(n->text(), after);
}

QTEST_MAIN(RealPlatformTest)
#include "RealPlatformTest.moc"
