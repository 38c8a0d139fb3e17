// The two-task program: the same worksheet with eight inputs, six of them read back, its own
// checks and the report of `tarnwick-cli dissociation`.
#include <sstream>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include "GuiSession.h"
#include "checks/DissociationChecks.h"
#include "cli/Dissociation.h"
#include "cli/SingleCase.h"
#include "common/NumberFormat.h"
#include "platform/QtPlatform.h"
#include "results/DissociationReport.h"
#include "results/Metrics_Papers.h"
#include "worksheet/TwoTaskMode.h"

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// The published example, cut to the fields' six characters.
const cli::DissociationTexts kExample{"0.1646", "0.0778", "0.1794", "0.1012", "0.5841", "28", "0.0281", "0.1001"};

class TwoTaskSession : public GuiSession {
public:
    TwoTaskSession() : GuiSession(DissociationIdentity(), MakeTwoTaskMode) {}
    void FillAll(const cli::DissociationTexts& texts)
    {
        for (int k = 0; k < kDissociationInputCount; ++k) Type(Worksheet().Inputs[k], QString::fromStdString(texts[k]));
    }
};

} // namespace

class DissociationWorksheetTest : public QObject {
    Q_OBJECT

private slots:
    void eightLabelledFields();
    void reportIsTheCommandLinesAndControlsComeBack();
    void firstRejectedFieldIsShownAndFocused_data();
    void firstRejectedFieldIsShownAndFocused();
    void failedBayesianFigureWritesNoReport();
    void rejectedCorrelationOnTheRealPlatform();
    void directionChoiceBesideEachScoreReachesTheReport();
};

void DissociationWorksheetTest::eightLabelledFields()
{
    TwoTaskSession session;
    session.Start();
    TfrmTemplate& w = session.Worksheet();
    QCOMPARE(w.windowTitle(), QString::fromLatin1(kDissociationTitle));
    QCOMPARE(w.InputCount(), 8);
    QCOMPARE(w.SavedInputCount(), 6);
    QCOMPARE(session.Focused(), w.txtInput1);
    for (int k = 0; k < kDissociationInputCount; ++k) {
        QVERIFY(w.Inputs[k]->isVisible());
        QVERIFY(w.Labels[k]->isVisible());
        QCOMPARE(w.Labels[k]->text(), QString::fromLatin1(kDissociationInputCaptions[k]));
        QCOMPARE(w.Inputs[k]->accessibleName(), w.Labels[k]->text());
        // The caption is not cut and stays clear of its field.
        QVERIFY(w.Labels[k]->width() >= w.Labels[k]->sizeHint().width());
        QVERIFY(w.Labels[k]->geometry().right() < w.Inputs[k]->x());
    }
    // "r" and "N" stand between their captions and fields 5 and 6.
    const std::pair<QLabel*, int> letters[] = {{w.lbl_r, 4}, {w.Label_N, 5}};
    for (const auto& [letter, k] : letters) {
        QVERIFY(letter->isVisible());
        QVERIFY(w.Labels[k]->geometry().right() < letter->x());
        QVERIFY(letter->geometry().right() < w.Inputs[k]->x());
        QVERIFY(letter->geometry().intersects(QRect(0, w.Inputs[k]->y(), w.width(), w.Inputs[k]->height())));
    }
    // The report gives the difference test's two-sided limits only: no choice to offer.
    QVERIFY(!w.RadioGroup1->isVisible());
    QVERIFY(w.DescripFld->toPlainText().startsWith(QStringLiteral("This program is one of the programs that accompany")));
    QCOMPARE(w.DescripFld->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // The same key filter on every field: a letter in the last one is refused with its warning.
    session.Type(w.txtinput8, QStringLiteral("1a"));
    QCOMPARE(w.txtinput8->text(), QStringLiteral("1"));
    QCOMPARE(session.Platform().Texts(BoxKind::Warning), std::vector<std::string>{kNumericKeyMessage});

    // Tab runs through the eight fields, then to the notes.
    w.txtInput1->setFocus();
    const std::vector<QWidget*> order{w.txtInput2, w.txtInput3, w.txtInput4,  w.txtInput5,
                                      w.txtInput6, w.txtInput7, w.txtinput8, w.memoComments};
    for (QWidget* next : order) {
        QTest::keyClick(session.Focused(), Qt::Key_Tab);
        QCOMPARE(session.Focused(), next);
    }
}

void DissociationWorksheetTest::reportIsTheCommandLinesAndControlsComeBack()
{
    TwoTaskSession session;
    session.Start();
    session.FillAll(kExample);
    session.ClickCompute();
    QVERIFY(session.Platform().Boxes.empty());
    QCOMPARE(session.Platform().BusyChanges, (std::vector<bool>{true, false}));
    QVERIFY(session.Viewer().isVisible());
    QCOMPARE(session.Viewer().windowTitle(), QString::fromStdString(std::string("Results viewer: ") + kDissociationTitle));
    // The viewer carries the program's own identity, not the first program's.
    QCOMPARE(session.Viewer().Identity().ProgramTitle, std::string(kDissociationTitle));
    QCOMPARE(session.Viewer().Identity().DataFileName, DissociationIdentity().DataFileName);

    cli::DissociationOptions options;
    options.Inputs = kExample;
    std::ostringstream out, err;
    QCOMPARE(cli::RunDissociation(options, out, err), cli::kExitOk);
    const std::vector<std::string> report = SplitLines(out.str());
    QCOMPARE(session.ViewerLines(), report);
    for (const char* line : {" Unstandardised difference test (for tasks on the same scale):",
                             " Revised standardised difference test:",
                             " Bayesian standardised difference test (p values akin to frequentist significance test):"})
        QVERIFY2(std::find(report.begin(), report.end(), line) != report.end(), line);

    // The controls' six texts are saved; the patient's two scores are written but not read back.
    QCOMPARE(session.DataFile(), std::string("0.1646 0.0778 0.1794 0.1012 0.5841 28   "));

    // Every Compute starts from the fixed seeds: the second report repeats the first.
    session.WaitForViewerClicks();
    QTest::mouseClick(session.Viewer().cmdReturn, Qt::LeftButton);
    QCOMPARE(session.Focused(), session.Worksheet().txtInput7);
    session.ClickCompute();
    std::vector<std::string> twice = report;
    twice.push_back(kReportRule);
    twice.insert(twice.end(), report.begin(), report.end());
    QCOMPARE(session.ViewerLines(), twice);

    session.Restart();
    TfrmTemplate& w = session.Worksheet();
    for (int k = 0; k < 6; ++k) QCOMPARE(w.Inputs[k]->text(), QString::fromStdString(kExample[k]));
    QCOMPARE(w.txtInput7->text(), QString());
    QCOMPARE(w.txtinput8->text(), QString());
    QCOMPARE(session.Focused(), w.txtInput7);
}

void DissociationWorksheetTest::firstRejectedFieldIsShownAndFocused_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString r = QString::fromLatin1(kDissociationInputCaptions[4]);
    QTest::newRow("r of 1") << 5 << "1"
                            << "INPUT ERROR\r(  " + r +
                                   "  1  )\rThe correlation between the tasks must be greater than -1 and less than 1.";
    QTest::newRow("r of -1") << 5 << "-1"
                             << "INPUT ERROR\r(  " + r +
                                    "  -1  )\rThe correlation between the tasks must be greater than -1 and less than 1.";
    QTest::newRow("SD of task B of 0") << 4 << "0"
                                       << QString::fromStdString(PositiveSDProblem(kDissociationInputCaptions[3], 0, "0"));
    QTest::newRow("sample size of 2") << 6 << "2"
                                      << QString::fromStdString(SampleSizeProblem(kDissociationInputCaptions[5], 2, "2"));
    QTest::newRow("empty score on task B") << 8 << ""
                                           << QString::fromStdString(
                                                  ConvertInputField("", kDissociationInputCaptions[7]).Message);
}

void DissociationWorksheetTest::firstRejectedFieldIsShownAndFocused()
{
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    TwoTaskSession session;
    session.Start();
    cli::DissociationTexts texts = kExample;
    texts[field - 1] = text.toStdString();
    if (field < 7) texts[7 - 1] = ""; // never read: the earlier field stops the check
    session.FillAll(texts);
    session.ClickCompute();
    QCOMPARE(session.Platform().Texts(BoxKind::Warning), std::vector<std::string>{message.toStdString()});
    QCOMPARE(session.Focused(), session.Worksheet().Inputs[field - 1]);
    QVERIFY(!session.Viewer().isVisible());
    QCOMPARE(session.DataFile(), std::string());
}

void DissociationWorksheetTest::failedBayesianFigureWritesNoReport()
{
    // A score on task A 100000 SDs from its controls' mean: as on the command line, no report.
    TwoTaskSession session;
    session.Start();
    session.FillAll({"0", ".001", "0", "1", "0.5", "20", "100", "0"});
    session.ClickCompute();
    const std::vector<std::string> errors = session.Platform().Texts(BoxKind::Error);
    QCOMPARE(errors.size(), std::size_t(1));
    // The single-task program's plain sentence, not the library's bare argument error.
    QVERIFY(errors[0].starts_with("The patient's score lies too many standard deviations from the control mean for "
                                  "the computation: the result would be 0% or 100%. No report was written."));
    QCOMPARE(session.Platform().BusyChanges, (std::vector<bool>{true, false}));
    QVERIFY(!session.Viewer().isVisible());
    QVERIFY(session.ViewerLines().empty());
}

void DissociationWorksheetTest::rejectedCorrelationOnTheRealPlatform()
{
    SetDecimalSeparator('.');
    platform::QtPlatform platform;
    Forms forms = CreateForms(platform, MakeTwoTaskMode());
    TfrmTemplate& sheet = *forms.frmTemplate;
    sheet.show();
    QVERIFY(QTest::qWaitForWindowActive(&sheet));
    for (int k = 0; k < kDissociationInputCount; ++k) sheet.Inputs[k]->setText(QString::fromStdString(kExample[k]));
    sheet.txtInput5->setText(QStringLiteral("1"));
    BoxAnswerer answerer;
    QTest::mouseClick(sheet.cmdCompute, Qt::LeftButton);
    QCOMPARE(answerer.Texts.size(), 1);
    QVERIFY(answerer.Texts[0].contains(QStringLiteral("The correlation between the tasks must be greater")));
    // Once the box has closed and the window is active again (as a window manager makes it),
    // the focus is in the r field.
    sheet.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&sheet));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(sheet.txtInput5));
    QVERIFY(!forms.frmTemplateResults->isVisible());
}

void DissociationWorksheetTest::directionChoiceBesideEachScoreReachesTheReport()
{
    TwoTaskSession session;
    session.Start();
    TfrmTemplate& w = session.Worksheet();
    QCOMPARE(w.DirectionChoices.size(), std::size_t(2));
    for (int t = 0; t < 2; ++t) {
        QComboBox* choice = w.DirectionChoices[t];
        QCOMPARE(choice->currentText(), QStringLiteral("low"));
        QVERIFY(choice->isVisible());
        // Between the caption and the field of the task's score, on its line.
        QVERIFY(choice->geometry().right() < w.Inputs[6 + t]->x());
        QVERIFY(w.Labels[6 + t]->geometry().right() < choice->x());
        QCOMPARE(choice->y(), w.Inputs[6 + t]->y());
    }
    // Task B far above its controls, where high scores indicate impairment.
    const cli::DissociationTexts texts{"0", "1", "0", "1", "0.5", "28", "0", "3.5", "low", "high"};
    session.FillAll(texts);
    w.DirectionChoices[1]->setCurrentIndex(1);
    session.ClickCompute();
    QVERIFY(session.Platform().Boxes.empty());
    cli::DissociationOptions options;
    options.Inputs = texts;
    std::ostringstream out, err;
    QCOMPARE(cli::RunDissociation(options, out, err), cli::kExitOk);
    const std::vector<std::string> report = SplitLines(out.str());
    QCOMPARE(session.ViewerLines(), report);
    QVERIFY(std::find(report.begin(), report.end(), " Task B: high scores indicate impairment") != report.end());
}

QTEST_MAIN(DissociationWorksheetTest)
#include "DissociationWorksheetTest.moc"
