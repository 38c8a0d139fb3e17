// The covariate program: tasks and covariates in the item grid, their correlations in the
// matrix window, the prior, Compute's checks and the control data kept as typed.
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>

#include "GridSession.h"
#include "analysis/CovariateAbnormality.h"
#include "checks/CovariateChecks.h"
#include "worksheet/CovariateMode.h"

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// The published example: 28 controls, two tasks and age.
const std::vector<std::array<QString, 4>> kExample{
    {"", "0.16462360325", "0.077769503578599", "0.028149213"},
    {"", "0.1794425697142857", "0.10120695700743232", "0.10012712"},
    {"Age", "65.75", "4.703229780732637", "65"},
};
// The lower triangle of the correlation matrix as it is pasted, one line per row with a tab
// between cells: task B with task A, then age with task A and age with task B. Row 0 has nothing
// below the diagonal, so the first line belongs to row 1.
const QString kCorrelations = QStringLiteral("0.584064322729785\n0.13758577158877125\t0.17126878259732223");

// The example's values as the worksheet's cells convert them (digit by digit, as the fields do).
double Cell(const char* text) { return ConvertInputField(text, "").Value; }

// Builds directly the inputs that the worksheet should arrive at for the example. With `tasks` 1,
// task B drops out of both the task list and the matrix; any other value gives two tasks. The
// numbers go through Cell, since a plain literal could differ in the last digit from what the
// worksheet computes with.
CovariateInputs ExampleInputs(int tasks, Prior prior)
{
    CovariateInputs in;
    in.N = 28;
    const CovariateVariable a{"", Cell("0.16462360325"), Cell("0.077769503578599"), Cell("0.028149213")};
    const CovariateVariable b{"", Cell("0.1794425697142857"), Cell("0.10120695700743232"), Cell("0.10012712")};
    in.Tasks = tasks == 1 ? std::vector{a} : std::vector{a, b};
    in.Covariates = {{"Age", Cell("65.75"), Cell("4.703229780732637"), Cell("65")}};
    const double rab = Cell("0.584064322729785"), ra = Cell("0.13758577158877125"), rb = Cell("0.17126878259732223");
    // The full symmetric matrix row by row, tasks before covariates. For two tasks the rows are
    // (1, rab, ra), (rab, 1, rb) and (ra, rb, 1); for one task only r(task, age) is left off the
    // diagonal.
    in.Correlations = tasks == 1 ? std::vector<double>{1, ra, ra, 1}
                                 : std::vector<double>{1, rab, ra, rab, 1, rb, ra, rb, 1};
    in.Prior = prior;
    return in;
}

// Drives the covariate program with the example and composes the report to compare with. The
// expected lines are computed from ExampleInputs rather than stored, so a match shows that values,
// prior and correlations reached the report intact; it does not check the figures against the
// published ones.
class CovariateSession : public GridSession {
public:
    CovariateSession() : GridSession(CovariateIdentity(), MakeCovariateMode) {}
    void TypeExample()
    {
        // The counts go in first because the grid and the matrix are sized from them: 2 tasks and
        // 1 covariate make the 3 rows that TypeRows fills and the 3 by 3 matrix that takes the
        // paste.
        Type(Worksheet().txtInput1, QStringLiteral("28"));
        Type(Worksheet().txtInput2, QStringLiteral("2"));
        Type(Worksheet().txtInput3, QStringLiteral("1"));
        TypeRows(kExample);
        PasteMatrix(kCorrelations);
    }
    // Pass `areaHasLines` as true when the viewer already holds a report; the result is then only
    // the lines that the new Compute adds, to be appended to the earlier ones.
    std::vector<std::string> Expected(int tasks, Prior prior, bool areaHasLines = false)
    {
        const CovariateInputs in = ExampleInputs(tasks, prior);
        analysis::CovariateBuffers buffers;
        // The report quotes the inputs as they were typed.
        CovariateReportContent content;
        CovariateInputTexts texts;
        texts.N = "28";
        // One task takes rows 0 and 2 of the example and so skips task B. Column 0 is the name,
        // which is why the texts start at column 1.
        for (const std::array<QString, 4>* row : tasks == 1 ? std::vector{&kExample[0], &kExample[2]}
                                                            : std::vector{&kExample[0], &kExample[1], &kExample[2]})
            texts.Variables.push_back({(*row)[1].toStdString(), (*row)[2].toStdString(), (*row)[3].toStdString()});
        // The same order as in kCorrelations, without the diagonal; the one-task case keeps only
        // r(task, age).
        texts.Correlations = tasks == 1 ? std::vector<std::string>{"0.13758577158877125"}
                                        : std::vector<std::string>{"0.584064322729785", "0.13758577158877125",
                                                                   "0.17126878259732223"};
        content.Texts = std::move(texts);
        return ComposeCovariateReportLines(content, in, analysis::ComputeCovariateTest(in, 0, buffers), areaHasLines);
    }
};

} // namespace

class CovariateWorksheetTest : public QObject {
    Q_OBJECT

private slots:
    void rowsFollowTasksAndCovariates();
    void publishedExampleAndItsControlsComeBack();
    void oneTaskWithoutTheSecondRow();
    void aCovariateNeverBecomesATask();
    void firstRejectionIsShownAndSelected_data();
    void firstRejectionIsShownAndSelected();
    void matrixNotPositiveDefiniteSelectsItsCell();
};

void CovariateWorksheetTest::rowsFollowTasksAndCovariates()
{
    CovariateSession session;
    session.Start();
    TfrmTemplate& w = session.Worksheet();
    QCOMPARE(session.Focused(), w.txtInput1);
    QVERIFY(w.Label_N->isVisible());
    // One task and one covariate at first; the prior offered, calibrated first.
    QCOMPARE(session.Grid().rowCount(), 2);
    QCOMPARE(session.Grid().verticalHeaderItem(0)->text(), QStringLiteral("Task"));
    QCOMPARE(w.ChoiceLists.size(), std::size_t(1));
    QCOMPARE(w.ChoiceLists[0]->currentText(), QStringLiteral("calibrated"));
    QCOMPARE(w.ChoiceLists[0]->itemText(1), QStringLiteral("standard"));
    // Choosing two tasks and three covariates from the lists.
    w.OfferedLists[0]->setCurrentIndex(1);
    // The covariate list starts at 0 and the task list at 1, so index 3 here means three
    // covariates while index 1 above means two tasks: 2 + 3 = 5 rows.
    w.OfferedLists[1]->setCurrentIndex(3);
    QCOMPARE(session.Grid().rowCount(), 5);
    QStringList captions;
    for (int r = 0; r < 5; ++r) captions << session.Grid().verticalHeaderItem(r)->text();
    QCOMPARE(captions, (QStringList{"Task A", "Task B", "Covariate 1", "Covariate 2", "Covariate 3"}));
    QCOMPARE(session.Matrix().Size(), 5);
    // One task without covariates has no correlations to enter.
    w.OfferedLists[0]->setCurrentIndex(0);
    w.OfferedLists[1]->setCurrentIndex(0);
    QCOMPARE(session.Grid().rowCount(), 1);
    QVERIFY(!w.cmdMatrix->isVisible());
}

void CovariateWorksheetTest::publishedExampleAndItsControlsComeBack()
{
    CovariateSession session;
    session.Start();
    session.TypeExample();
    session.ClickCompute();
    // On failure the text of the first box is printed; the condition keeps Boxes[0] from being
    // read when no box was shown.
    QVERIFY2(session.Platform().Boxes.empty(),
             session.Platform().Boxes.empty() ? "" : session.Platform().Boxes[0].Text.c_str());
    QVERIFY(session.Viewer().isVisible());
    std::vector<std::string> expected = session.Expected(2, Prior::Calibrated);
    QCOMPARE(session.ViewerLines(), expected);

    // The standard prior, chosen on the worksheet, reaches the computation.
    session.WaitForViewerClicks();
    QTest::mouseClick(session.Viewer().cmdReturn, Qt::LeftButton);
    session.Worksheet().ChoiceLists[0]->setCurrentIndex(1);
    session.ClickCompute();
    const std::vector<std::string> second = session.Expected(2, Prior::Standard, true);
    expected.insert(expected.end(), second.begin(), second.end());
    QCOMPARE(session.ViewerLines(), expected);

    session.Restart();
    QCOMPARE(session.Worksheet().txtInput1->text(), QStringLiteral("28"));
    QCOMPARE(session.Grid().rowCount(), 3);
    // Columns 0 to 2, the name, mean and standard deviation, come back exactly as typed. Column 3
    // holds the patient's own values, which must be entered afresh, so it is checked to be empty.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) QCOMPARE(QString::fromStdString(session.Cell(r, c)), kExample[r][c]);
    QCOMPARE(session.Cell(2, 3), std::string());
    QCOMPARE(session.Matrix().CellText(1, 0), std::string("0.584064322729785"));
    QCOMPARE(session.Matrix().CellText(2, 1), std::string("0.17126878259732223"));
}

void CovariateWorksheetTest::oneTaskWithoutTheSecondRow()
{
    // The deficit test: from two tasks to one, task A stays the task and age stays the
    // covariate with r(task, age); task B waits out of sight until Compute.
    CovariateSession session;
    session.Start();
    session.TypeExample();
    session.SetCount(session.Worksheet().txtInput2, QStringLiteral("1"));
    QCOMPARE(session.Grid().rowCount(), 2);
    QCOMPARE(session.Cell(0, 1), std::string("0.16462360325"));
    QCOMPARE(session.Cell(1, 0), std::string("Age"));
    QCOMPARE(session.Matrix().CellText(1, 0), std::string("0.13758577158877125"));
    session.SetCount(session.Worksheet().txtInput2, QStringLiteral("2"));
    QCOMPARE(session.Cell(1, 1), std::string("0.1794425697142857"));
    QCOMPARE(session.Cell(2, 0), std::string("Age"));
    QCOMPARE(session.Matrix().CellText(1, 0), std::string("0.584064322729785"));
    QCOMPARE(session.Matrix().CellText(2, 1), std::string("0.17126878259732223"));
    session.SetCount(session.Worksheet().txtInput2, QStringLiteral("1"));
    session.ClickCompute();
    QVERIFY(session.Platform().Boxes.empty());
    QCOMPARE(session.ViewerLines(), session.Expected(1, Prior::Calibrated));
    // Compute let task B go: two tasks again start with an empty task B.
    session.WaitForViewerClicks();
    QTest::mouseClick(session.Viewer().cmdReturn, Qt::LeftButton);
    session.Worksheet().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&session.Worksheet()));
    session.SetCount(session.Worksheet().txtInput2, QStringLiteral("2"));
    QCOMPARE(session.Cell(1, 1), std::string());
    QCOMPARE(session.Cell(2, 0), std::string("Age"));
}

void CovariateWorksheetTest::aCovariateNeverBecomesATask()
{
    // From one task to two, age stays a covariate; task B is empty and Compute says so there.
    CovariateSession session;
    session.Start();
    session.Type(session.Worksheet().txtInput1, QStringLiteral("28"));
    session.SetCount(session.Worksheet().txtInput2, QStringLiteral("1"));
    session.SetCount(session.Worksheet().txtInput3, QStringLiteral("1"));
    session.TypeRows({kExample[0], kExample[2]});
    session.Matrix().grdMatrix->item(1, 0)->setText(QStringLiteral("0.13758577158877125"));
    session.SetCount(session.Worksheet().txtInput2, QStringLiteral("2"));
    QCOMPARE(session.Grid().verticalHeaderItem(2)->text(), QStringLiteral("Covariate 1"));
    QCOMPARE(session.Cell(2, 0), std::string("Age"));
    QCOMPARE(session.Cell(1, 1), std::string());
    QCOMPARE(session.Matrix().CellText(2, 0), std::string("0.13758577158877125"));
    QCOMPARE(session.Matrix().CellText(1, 0), std::string());
    session.ClickCompute();
    QVERIFY(!session.Viewer().isVisible());
    QCOMPARE(session.Grid().currentRow(), 1);
    QCOMPARE(session.Grid().currentColumn(), 1);
}

void CovariateWorksheetTest::firstRejectionIsShownAndSelected_data()
{
    QTest::addColumn<int>("field"); // 1-based field to type `text` into, 0 for none
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focusField"); // the field selected, 0 when a grid cell is
    QTest::newRow("three tasks") << 2 << "3"
                                 << "INPUT ERROR\r(  Number of tasks (1 or 2):  3  )\rThe number of tasks must be a whole "
                                    "number from 1 to 2."
                                 << 2;
    // Two tasks, one covariate and the calibrated prior need five controls.
    CovariateInputs small = ExampleInputs(2, Prior::Calibrated);
    // Apart from the sample size these are the values that TypeExample enters, so the message
    // taken from the checker is the one the worksheet should show for them.
    small.N = 4;
    QTest::newRow("four controls") << 1 << "4" << QString::fromStdString(CovariateInputProblem(small)) << 1;
    QTest::newRow("empty sample size") << 1 << "" << "INPUT ERROR\r\r(  Sample size of the control sample:  )\r\rData have not been entered in this field." << 1;
}

void CovariateWorksheetTest::firstRejectionIsShownAndSelected()
{
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(int, focusField);
    CovariateSession session;
    session.Start();
    session.TypeExample();
    // One field is overwritten after a complete valid example, so the expected warning can come
    // only from that field. Fields count from 1: field 2 is Inputs[1].
    session.Type(session.Worksheet().Inputs[field - 1], text);
    session.ClickCompute();
    QCOMPARE(session.Platform().Texts(BoxKind::Warning), std::vector<std::string>{message.toStdString()});
    QLineEdit* focused = session.Worksheet().Inputs[focusField - 1];
    // An editable combo box is the focus proxy of its line edit, so for a field inside a list the
    // focus is reported on the parent.
    QVERIFY(session.Focused() == focused || session.Focused() == focused->parentWidget());
    QVERIFY(!session.Viewer().isVisible());
    // A rejected input must stop Compute before the control data are written.
    QCOMPARE(session.DataFile(), std::string());
}

// Correlations each possible alone but not together: Compute opens the matrix window on the
// first correlation of the row that cannot go with those above it.
void CovariateWorksheetTest::matrixNotPositiveDefiniteSelectsItsCell()
{
    CovariateSession session;
    session.Start();
    session.TypeExample();
    session.PasteMatrix(QStringLiteral("0.9\n0.9\t-0.9"));
    session.Grid().setFocus();
    session.ClickCompute();
    QCOMPARE(session.Platform().Texts(BoxKind::Warning),
             std::vector<std::string>{"The correlation matrix is not positive definite: its leading 3 x 3 block (rows "
                                      "and columns 1 to 3) is not. Such correlations cannot occur together; check the "
                                      "values typed in rows 1 to 3."});
    QVERIFY(session.Matrix().isVisible());
    QCOMPARE(session.Matrix().grdMatrix->currentRow(), 2);
    QCOMPARE(session.Matrix().grdMatrix->currentColumn(), 0);
    // The window's focus child (the offscreen platform does not activate a second window).
    QCOMPARE(session.Matrix().focusWidget(), static_cast<QWidget*>(session.Matrix().grdMatrix));
    QVERIFY(!session.Viewer().isVisible());
    QCOMPARE(session.DataFile(), std::string());
}

QTEST_MAIN(CovariateWorksheetTest)
#include "CovariateWorksheetTest.moc"
