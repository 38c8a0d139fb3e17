// The battery program: the worksheet with the item grid of tests and the correlation-matrix
// window on, typing and pasting a battery, Compute's checks, and the control data kept as typed.
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTest>

#include "GridSession.h"
#include "cli/Battery.h"
#include "cli/SingleCase.h"
#include "controldata/ControlData.h"
#include "matrix/MatrixText.h"
#include "worksheet/BatteryMode.h"
#include "worksheet/MatrixWindow.h"

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// Kept as text, because the worksheet promises to give back what was typed; a number would lose
// the difference between 0.3 and 0.300.
struct Row {
    const char* Name;
    const char* Mean;
    const char* SD;
    const char* Score;
};
const Row kBattery[] = {{"Memory", "100", "15", "70"}, {"Speed", "10", "3", "4.5"}, {"Naming", "50.25", "9.5", "48"}};

// A session on the battery program: the base class gets the program's identity and the function
// that makes its mode, and this class adds typing the sample battery.
class BatterySession : public GridSession {
public:
    BatterySession() : GridSession(BatteryIdentity(), MakeBatteryMode) {}

    // Leaves three complete tests in the grid and no correlations; a case that wants to compute
    // has to paste the matrix as well.
    void TypeBattery()
    {
        // The number of tests comes first, since it gives the grid the rows that the cells are
        // typed into.
        Type(Worksheet().txtInput1, QStringLiteral("3"));
        for (int r = 0; r < 3; ++r) {
            TypeCell(r, 0, QString::fromLatin1(kBattery[r].Name));
            TypeCell(r, 1, QString::fromLatin1(kBattery[r].Mean));
            TypeCell(r, 2, QString::fromLatin1(kBattery[r].SD));
            TypeCell(r, 3, QString::fromLatin1(kBattery[r].Score));
        }
    }
};

} // namespace

// Each slot builds its own session, so no case sees the grid, the boxes or the file of another. Qt
// Test runs a slot once for each row that the slot of the same name ending in _data adds.
class BatteryWorksheetTest : public QObject {
    Q_OBJECT

private slots:
    void gridAndMatrixFollowTheNumberOfTests();
    void retypedCountKeepsTheTests();
    void typedBatteryComputesAndComesBackAsTyped();
    void threeDecimalFileReadsAndBadFilesStartEmpty_data();
    void threeDecimalFileReadsAndBadFilesStartEmpty();
    void firstRejectionIsShownAndSelected_data();
    void firstRejectionIsShownAndSelected();
    void gridCellsTakeOnlyNumbers();
    void pastedBlockFillsTheGrid();
    void pastedCommasNeverMakeAnotherNumber_data();
    void pastedCommasNeverMakeAnotherNumber();
    void twoInstancesShareOneWholeFile();
};

void BatteryWorksheetTest::gridAndMatrixFollowTheNumberOfTests()
{
    BatterySession session;
    session.Start();
    TfrmTemplate& w = session.Worksheet();
    QVERIFY(w.ItemGrid());
    QVERIFY(w.grdData->isVisible());
    QCOMPARE(w.txtInput1->text(), QString());
    QCOMPARE(session.Focused(), w.txtInput1);
    // The cut-off: 5 at first, the usual ones offered, any typed.
    QCOMPARE(w.txtInput2->text(), QStringLiteral("5"));
    QCOMPARE(w.OfferedLists.size(), std::size_t(1));
    QCOMPARE(w.OfferedLists[0]->count(), 5);
    QCOMPARE(w.OfferedLists[0]->itemText(4), QStringLiteral("15.87"));
    // Choosing from the list writes the entry into the field, which is what Compute reads.
    w.OfferedLists[0]->setCurrentIndex(1);
    QCOMPARE(w.txtInput2->text(), QStringLiteral("2.5"));
    // Typed into the list, the cut-off passes the fields' key filter.
    w.txtInput2->setFocus();
    w.txtInput2->selectAll();
    // The 7 replaces the selected 2.5; the comma is turned away with the one warning checked
    // below. The keys go to the widget that has the focus, which need not be the field itself.
    QTest::keyClicks(session.Focused(), QStringLiteral("7,"));
    QCOMPARE(w.txtInput2->text(), QStringLiteral("7"));
    QCOMPARE(w.txtInput2->selectedText(), QString()); // the caret stays for the next key
    QCOMPARE(w.txtInput2->cursorPosition(), 1);
    QCOMPARE(session.Platform().Texts(BoxKind::Warning), std::vector<std::string>{kNumericKeyMessage});

    // Tab leads from the number of tests, which then applies, over the cut-off's list into the
    // grid's first cell.
    session.Type(w.txtInput1, QStringLiteral("4"));
    // Leaving the field is what applies the count, so the rows are looked at only after Tab.
    QTest::keyClick(session.Focused(), Qt::Key_Tab);
    QCOMPARE(w.grdData->rowCount(), 4);
    QCOMPARE(session.Focused(), static_cast<QWidget*>(w.OfferedLists[0]));
    QTest::keyClick(session.Focused(), Qt::Key_Tab);
    QCOMPARE(session.Focused(), static_cast<QWidget*>(w.grdData));
    QCOMPARE(w.grdData->currentRow(), 0);
    QCOMPARE(w.grdData->currentColumn(), 0);
    // A test without a name is called by its number, counted from 1, so the row with index 3 is
    // Test 4.
    QCOMPARE(w.grdData->verticalHeaderItem(3)->text(), QStringLiteral("Test 4"));
    QVERIFY(w.MatrixInput());
    QVERIFY(w.cmdMatrix->isVisible());
    QCOMPARE(session.Matrix().Size(), 4);
    // Names typed in the grid name the matrix's variables.
    session.TypeCell(0, 0, QStringLiteral("Memory"));
    QCOMPARE(session.Matrix().grdMatrix->verticalHeaderItem(0)->text(), QStringLiteral("Memory"));
}

// Follows the count through 8, 20, 3 and 8 again, and checks that cells and correlations survive
// each step.
void BatteryWorksheetTest::retypedCountKeepsTheTests()
{
    BatterySession session;
    session.Start();
    TfrmTemplate& w = session.Worksheet();
    session.SetCount(w.txtInput1, QStringLiteral("8"));
    for (int r = 0; r < 8; ++r) session.TypeCell(r, 0, QStringLiteral("T%1").arg(r + 1));
    // Put into the last row on purpose: a count of 3 hides this row and its correlations, while
    // the correlation in row 2, column 1 stays in view.
    session.TypeCell(7, 1, QStringLiteral("50"));
    session.Matrix().SetLower(7, 0, QStringLiteral("0.3"));
    session.Matrix().SetLower(2, 1, QStringLiteral("0.2"));
    // 8 retyped as 20: the "2" on the way is no count to apply.
    session.Type(w.txtInput1, QStringLiteral("2"));
    // 2 would be a valid count, yet the grid still has 8 rows: a count applies when the field is
    // left, not at each key.
    QCOMPARE(w.grdData->rowCount(), 8);
    QTest::keyClicks(w.txtInput1, QStringLiteral("0"));
    // Now the field reads 20 and is left, so the grid grows from 8 rows to 20 without passing
    // through 2.
    QTest::keyClick(w.txtInput1, Qt::Key_Tab);
    QCOMPARE(w.grdData->rowCount(), 20);
    QCOMPARE(session.Cell(7, 0), std::string("T8"));
    QCOMPARE(session.Matrix().CellText(7, 0), std::string("0.3"));
    // A smaller count keeps the tests beyond it out of sight, and a larger one brings them back.
    session.SetCount(w.txtInput1, QStringLiteral("3"));
    QCOMPARE(w.grdData->rowCount(), 3);
    QCOMPARE(session.Matrix().Size(), 3);
    QCOMPARE(session.Matrix().CellText(2, 1), std::string("0.2"));
    session.SetCount(w.txtInput1, QStringLiteral("8"));
    QCOMPARE(session.Cell(7, 0), std::string("T8"));
    QCOMPARE(session.Cell(7, 1), std::string("50"));
    QCOMPARE(session.Matrix().CellText(7, 0), std::string("0.3"));
    // The upper triangle mirrors the lower one, so the pair reads the same from both sides.
    QCOMPARE(session.Matrix().CellText(0, 7), std::string("0.3"));
}

// Takes one battery through its whole life: compute, compare with the command line, restart,
// compute for the next patient, and clear. Each part starts from the state the one before left.
void BatteryWorksheetTest::typedBatteryComputesAndComesBackAsTyped()
{
    BatterySession session;
    session.Start();
    session.TypeBattery();
    // The lower triangle without its diagonal: the first line is the second test's correlation
    // with the first, the second line the third test's with the first two.
    session.PasteMatrix(QStringLiteral("0.5841\n0.3\t0.25\n"));
    QCOMPARE(session.Matrix().CellText(1, 0), std::string("0.5841"));
    QCOMPARE(session.Matrix().CellText(0, 2), std::string("0.3"));
    session.ClickCompute();
    // Shows the text of the first box if there is one; the condition keeps Boxes[0] from being
    // read when the list is empty.
    QVERIFY2(session.Platform().Boxes.empty(),
             session.Platform().Boxes.empty() ? "" : session.Platform().Boxes[0].Text.c_str());
    QVERIFY(session.Viewer().isVisible());
    // The report of `tarnwick-cli battery` on the same inputs, and the chart with it.
    const std::string tests = session.Folder() + "/tests.csv", correlations = session.Folder() + "/r.csv";
    // The temporary stream closes the file at the end of the statement, so the text is on disk
    // before RunBattery opens it.
    std::ofstream(tests) << "name,mean,sd,score\nMemory,100,15,70\nSpeed,10,3,4.5\nNaming,50.25,9.5,48\n";
    // The command line reads the triangle with its diagonal of ones, unlike the pasted text above.
    std::ofstream(correlations) << "1\n0.5841,1\n0.3,0.25,1\n";
    cli::BatteryOptions options;
    options.TestsFile = tests;
    options.CorrelationsFile = correlations;
    std::ostringstream out, err;
    QCOMPARE(cli::RunBattery(options, out, err), cli::kExitOk);
    const std::vector<std::string> report = SplitLines(out.str());
    // Compared line by line with the command line's output, so a change to the report has to reach
    // both programs alike.
    QCOMPARE(session.ViewerLines(), report);
    QCOMPARE(session.Viewer().Pictures().size(), std::size_t(1));

    // The file holds every value as typed, the correlations too.
    QCOMPARE(session.DataFile(), std::string("3 5       Memory 100 15 % Speed 10 3 % Naming 50.25 9.5 %  0.5841 0.3 0.25"));

    // In the file a % holds the place of each score. The new start has nothing but this file to
    // read from, so what the grid shows below has been through it.
    session.Restart();
    TfrmTemplate& w = session.Worksheet();
    QCOMPARE(w.txtInput1->text(), QStringLiteral("3"));
    QCOMPARE(w.txtInput2->text(), QStringLiteral("5"));
    for (int r = 0; r < 3; ++r) {
        QCOMPARE(session.Cell(r, 0), std::string(kBattery[r].Name));
        QCOMPARE(session.Cell(r, 1), std::string(kBattery[r].Mean));
        QCOMPARE(session.Cell(r, 2), std::string(kBattery[r].SD));
        QCOMPARE(session.Cell(r, 3), std::string()); // the patient's scores are not kept
    }
    QCOMPARE(session.Matrix().CellText(1, 0), std::string("0.5841"));
    QCOMPARE(session.Matrix().CellText(2, 1), std::string("0.25"));
    // The next patient's first score is where typing goes.
    QCOMPARE(session.Focused(), static_cast<QWidget*>(w.grdData));
    QCOMPARE(w.grdData->currentRow(), 0);
    QCOMPARE(w.grdData->currentColumn(), 3);

    // The next patient's scores alone compute, the last one still being typed in its cell.
    for (const QString& score : {QStringLiteral("70\n"), QStringLiteral("4.5\n"), QStringLiteral("48")})
        for (const QChar c : score)
            QTest::keyClick(QApplication::focusWidget(), c == QLatin1Char('\n') ? Qt::Key_Down : Qt::Key(c.unicode()));
    // The 48 has no line end after it, so its editor is still open. A mouse click could take the
    // focus and close it; click() does not, so Compute itself has to pick up the text being typed.
    w.cmdCompute->click(); // as its Alt+C does: the focus stays in the cell
    QVERIFY(session.Platform().Boxes.empty());
    // The same report as from the battery typed in full, so the restored means, SDs and
    // correlations are the ones that were typed.
    QCOMPARE(session.ViewerLines(), report);
    session.WaitForViewerClicks();
    QTest::mouseClick(session.Viewer().cmdReturn, Qt::LeftButton);

    // Clear Data asks before it erases a battery; No keeps everything, file and all.
    const std::string file = session.DataFile();
    // No answer has been queued for the question, and the recording platform then counts as having
    // said No.
    QTest::mouseClick(w.btnclearData, Qt::LeftButton);
    // Three tests have 3 * 2 / 2 = 3 correlations, so the two numbers in the text agree here by
    // their size only.
    QCOMPARE(session.Platform().Texts(BoxKind::Confirm),
             std::vector<std::string>{"Clear Data erases 3 rows of the grid and 3 correlations with the fields and the "
                                      "notes, and the control data kept for the next start. Clear all the data?"});
    QCOMPARE(session.Cell(0, 1), std::string("100"));
    QCOMPARE(session.Matrix().CellText(1, 0), std::string("0.5841"));
    QCOMPARE(session.DataFile(), file);
    // Yes empties the grid and the matrix, deletes the file, and the cut-off is 5 again.
    session.Platform().ConfirmAnswers.push_back(true);
    // This time the queued answer is Yes, so the same click goes through.
    QTest::mouseClick(w.btnclearData, Qt::LeftButton);
    QCOMPARE(session.Cell(0, 1), std::string());
    QCOMPARE(session.Matrix().CellText(1, 0), std::string());
    QCOMPARE(w.txtInput2->text(), QStringLiteral("5"));
    QCOMPARE(session.DataFile(), std::string());
}

// Two files that read and two that do not. An empty error marks a file that reads; r21 is then the
// text expected in row 2, column 1 of the matrix, counted from 1.
void BatteryWorksheetTest::threeDecimalFileReadsAndBadFilesStartEmpty_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("r21");
    QTest::addColumn<QString>("error");
    // The template's layout: fields, grid cells each followed by a blank, " %1.3f" correlations.
    QTest::newRow("three decimals") << "3 10       Trail%20Making%20B 75 20 % Speed 10 3 % Naming 50 10 %  0.584 0.300 0.250"
                                    << "0.584" << "";
    // Blanks, tabs and line ends separate values alike, and a number may stand in the score's
    // place.
    QTest::newRow("lines and tabs") << "3\n10\tA 1 2 9\nB 1 2 9\nC 1 2 9\n0.5\n0.5\n0.5\n" << "0.5" << "";
    // The x stands where the first test's SD belongs: count, cut-off, name, mean, then SD.
    QTest::newRow("a letter for an SD") << "3 10 A 1 x 9 B 1 2 9 C 1 2 9 0.5 0.5 0.5" << ""
                                        << "Invalid numeric input: the standard deviation in row 1";
    // Three tests need three correlations; the file ends after two.
    QTest::newRow("a matrix cut short") << "3 10 A 1 2 9 B 1 2 9 C 1 2 9 0.5 0.5" << ""
                                        << "the file ends before the correlation matrix is complete";
}

// A file is either taken whole or not at all: after an error the worksheet opens as if there were
// no file, with the focus on the number of tests.
void BatteryWorksheetTest::threeDecimalFileReadsAndBadFilesStartEmpty()
{
    QFETCH(QString, file);
    QFETCH(QString, r21);
    QFETCH(QString, error);
    BatterySession session;
    // Written before the start, because the control data is read when the program starts.
    session.WriteDataFile(file.toStdString());
    session.Start();
    TfrmTemplate& w = session.Worksheet();
    if (error.isEmpty()) {
        QVERIFY(session.Platform().Boxes.empty());
        QCOMPARE(w.grdData->rowCount(), 3);
        QCOMPARE(session.Matrix().CellText(1, 0), r21.toStdString());
        // Of the two files that read, only the first begins this way; the other has a line end
        // after the 3. Its %20 becomes a blank in the name, and 0.250 keeps its last zero because
        // the matrix holds the text, not the number.
        if (file.startsWith(QStringLiteral("3 10 "))) {
            QCOMPARE(session.Cell(0, 0), std::string("Trail Making B"));
            QCOMPARE(session.Matrix().CellText(2, 1), std::string("0.250"));
        }
        return;
    }
    const std::vector<std::string> errors = session.Platform().Texts(BoxKind::Error);
    QCOMPARE(errors.size(), std::size_t(1));
    // Looks for the reason anywhere in the box, since the box may say more around it.
    QVERIFY2(errors[0].find(error.toStdString()) != std::string::npos, errors[0].c_str());
    QCOMPARE(w.txtInput1->text(), QString());
    QCOMPARE(session.Focused(), w.txtInput1);
}

// Each row spoils one input of a battery that is otherwise valid, and names the place that has to
// be selected. An empty message leaves the wording open and checks only that there is one warning
// and where it leads.
void BatteryWorksheetTest::firstRejectionIsShownAndSelected_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("cutoff");
    QTest::addColumn<int>("sdRow"); // a row whose SD is typed as 0, -1 for none
    QTest::addColumn<QString>("r21");
    QTest::addColumn<QString>("message"); // the start of the warning
    QTest::addColumn<QString>("where");   // "field N", "cell R C" or "matrix R C"
    QTest::newRow("21 tests") << "21" << "5" << -1 << "0.5"
                              << "INPUT ERROR\r(  Number of tests in the battery:  21  )\rThe number of tests must be a "
                                 "whole number from 2 to 20."
                              << "field 1";
    QTest::newRow("a cut-off of 50") << "3" << "50" << -1 << "0.5" << "" << "field 2";
    QTest::newRow("an empty cut-off") << "3" << "" << -1 << "0.5"
                                      << "INPUT ERROR\r\r(  Cut-off for an abnormally low score (percentile):  )"
                                      << "field 2";
    // The warning counts tests from 1 and the grid counts rows from 0, so Test 2 is the cell in
    // row 1; column 2 holds the SDs.
    QTest::newRow("an SD of 0") << "3" << "5" << 1 << "0.5" << "INPUT ERROR\r(  SD of Test 2 (Speed):  0  )" << "cell 1 2";
    QTest::newRow("r of 1") << "3" << "5" << -1 << "1" << "" << "matrix 1 0";
    QTest::newRow("r missing") << "3" << "5" << -1 << "" << "The correlation in row 2, column 1 (Speed, Memory) has not been entered."
                               << "matrix 1 0";
    // Each correlation possible, the three together not: the row that fails its leading block.
    QTest::newRow("not positive definite") << "3" << "5" << -1 << "-0.9"
                                           << "The correlation matrix is not positive definite: its leading 3 x 3 block"
                                           << "matrix 2 0";
}

void BatteryWorksheetTest::firstRejectionIsShownAndSelected()
{
    QFETCH(QString, count);
    QFETCH(QString, cutoff);
    QFETCH(int, sdRow);
    QFETCH(QString, r21);
    QFETCH(QString, message);
    QFETCH(QString, where);
    BatterySession session;
    session.Start();
    session.TypeBattery();
    // A matrix that passes, so that the row's own change is the only reason for a refusal.
    session.PasteMatrix(QStringLiteral("0.5\n0.3\t0.25"));
    // Set on the item directly, past the key filter and the cell's editor, so a value of any kind
    // reaches Compute's check. An empty text removes the correlation.
    session.Matrix().grdMatrix->item(1, 0)->setText(r21);
    if (sdRow >= 0) session.Grid().item(sdRow, 2)->setText(QStringLiteral("0"));
    session.Type(session.Worksheet().txtInput2, cutoff);
    session.Type(session.Worksheet().txtInput1, count);
    session.ClickCompute();
    const std::vector<std::string> warnings = session.Platform().Texts(BoxKind::Warning);
    // One warning and no more: Compute stops at the first rejection and does not go on to list
    // others.
    QCOMPARE(warnings.size(), std::size_t(1));
    QVERIFY2(warnings[0].starts_with(message.toStdString()), warnings[0].c_str());
    QVERIFY(!session.Viewer().isVisible());
    // A refused battery is not saved; the file is still missing after the click.
    QCOMPARE(session.DataFile(), std::string());
    // A place such as "cell 1 2" splits into its kind and one or two numbers. Fields are counted
    // from 1, cells of the grid and the matrix from 0.
    const QStringList at = where.split(QLatin1Char(' '));
    if (at[0] == QStringLiteral("field")) {
        // The cut-off's field is the text of its list, which holds the focus for it.
        QLineEdit* field = session.Worksheet().Inputs[at[1].toInt() - 1];
        QVERIFY(session.Focused() == field || session.Focused() == field->parentWidget());
        // The whole text is selected, so the next key replaces it. For the empty cut-off both
        // sides are empty.
        QCOMPARE(field->selectedText(), field->text());
    } else if (at[0] == QStringLiteral("cell")) {
        QCOMPARE(session.Focused(), static_cast<QWidget*>(&session.Grid()));
        QCOMPARE(session.Grid().currentRow(), at[1].toInt());
        QCOMPARE(session.Grid().currentColumn(), at[2].toInt());
    } else {
        // The matrix is a window of its own, so it has to be shown for the selected cell to be
        // seen.
        QVERIFY(session.Matrix().isVisible());
        QCOMPARE(session.Matrix().grdMatrix->currentRow(), at[1].toInt());
        QCOMPARE(session.Matrix().grdMatrix->currentColumn(), at[2].toInt());
    }
}

void BatteryWorksheetTest::gridCellsTakeOnlyNumbers()
{
    BatterySession session;
    session.Start();
    session.Type(session.Worksheet().txtInput1, QStringLiteral("2"));
    // A letter typed into a mean's cell is refused with the fields' warning; a name takes it.
    session.TypeCell(0, 1, QStringLiteral("1x2"));
    // Only the x is refused; the digits before and after it stay, which gives 12.
    QCOMPARE(session.Cell(0, 1), std::string("12"));
    QCOMPARE(session.Platform().Texts(BoxKind::Warning), std::vector<std::string>{kNumericKeyMessage});
    session.TypeCell(0, 0, QStringLiteral("Digit span"));
    QCOMPARE(session.Cell(0, 0), std::string("Digit span"));
    // A name is kept without its trailing blank; the 41st character is refused, and said so.
    session.TypeCell(1, 0, QStringLiteral("Speed "));
    QCOMPARE(session.Cell(1, 0), std::string("Speed"));
    session.TypeCell(1, 0, QString(41, QLatin1Char('x')));
    // The first 40 characters stay; only the one too many is lost.
    QCOMPARE(session.Cell(1, 0), std::string(40, 'x'));
    QCOMPARE(session.Platform().Texts(BoxKind::Warning).back(), std::string("A name in the grid may have up to 40 characters."));
    // Clears the warnings recorded so far, so that the count at the end is that of the two pastes
    // alone.
    session.Platform().Boxes.clear();
    session.Grid().setCurrentCell(0, 0); // out of the next cell's editor
    // A pasted text that is no number goes in not at all, inside a cell as onto the grid.
    session.Grid().setCurrentCell(1, 1);
    // 1e3 would pass as a number in many readers, but a cell does not take the exponent form.
    QApplication::clipboard()->setText(QStringLiteral("1e3"));
    // Typing on the selected cell opens its editor with a 1 in it, so the paste that follows goes
    // into the editor and not onto the grid. The refused text leaves that 1 as it was.
    QTest::keyClick(&session.Grid(), Qt::Key_1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(session.Cell(1, 1), std::string("1"));
    // The same text once more with no editor open, which takes the grid's own way of pasting; the
    // empty cell stays empty.
    session.Grid().setFocus();
    session.Grid().setCurrentCell(1, 2);
    QTest::keyClick(&session.Grid(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(session.Cell(1, 2), std::string());
    QCOMPARE(session.Platform().Texts(BoxKind::Warning).size(), std::size_t(2));
}

// A paste onto the grid fills it from the current cell to the right and down, or is refused as a
// whole with one warning.
void BatteryWorksheetTest::pastedBlockFillsTheGrid()
{
    BatterySession session;
    session.Start();
    session.Type(session.Worksheet().txtInput1, QStringLiteral("3"));
    // Rows copied from a spreadsheet, decimal commas and all, from the selected cell.
    QApplication::clipboard()->setText(QStringLiteral("Memory\t100\t15\t70\nSpeed\t10,5\t3\t4\r\n"));
    session.Grid().setFocus();
    session.Grid().setCurrentCell(1, 0);
    // Two rows of four cells from row 1 fill rows 1 and 2 of the three. The line end after the
    // last row does not count as a further row, which would not fit.
    QTest::keyClick(&session.Grid(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(session.Cell(1, 0), std::string("Memory"));
    // The comma in 10,5 can only be a decimal comma, so the cell gets the point.
    QCOMPARE(session.Cell(2, 1), std::string("10.5"));
    QCOMPARE(session.Cell(2, 3), std::string("4"));
    QVERIFY(session.Platform().Boxes.empty());
    // A block that does not fit, or holds a word among the numbers, changes nothing.
    for (const char* block : {"1\t2\n3\t4\n5\t6", "Naming\t50\tten\t40"}) {
        // The first block has three rows where only two are left below row 1. The second fits, but
        // has a word where the SD belongs; its name and mean must not go in either.
        QApplication::clipboard()->setText(QString::fromLatin1(block));
        session.Grid().setCurrentCell(1, 0);
        QTest::keyClick(&session.Grid(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(session.Cell(1, 0), std::string("Memory"));
        QCOMPARE(session.Cell(1, 2), std::string("15"));
    }
    // One warning for each refused block, however many of its cells are at fault.
    QCOMPARE(session.Platform().Texts(BoxKind::Warning).size(), std::size_t(2));
}

// A comma is converted only where it has one possible reading. Text that could mean two numbers is
// refused with a question, and the cell keeps its 7.
void BatteryWorksheetTest::pastedCommasNeverMakeAnotherNumber_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<bool>("editing"); // pasted into a cell being typed in, else onto the grid
    QTest::addColumn<QString>("cell");    // the mean's cell afterwards
    QTest::addColumn<QString>("warning"); // the message, or empty
    // Both ways of pasting ask the same question; only the opening line differs, and onto the grid
    // the cell is named as well.
    const QString asked = QStringLiteral("\"1,234\" could be 1234 (a thousands separator) or 1.234 (a decimal comma). "
                                         "Which was meant? Enter it with a decimal point and without a thousands separator.");
    const QString block = QStringLiteral("The pasted text cannot go into the grid:\r\r");
    const QString cell = QStringLiteral("The pasted text cannot go into the cell:\r\r");
    QTest::newRow("thousands or decimals, onto the grid") << "1,234" << false << "7" << block + "Mean of Test 1: " + asked;
    QTest::newRow("thousands or decimals, into a cell") << "1,234" << true << "7" << cell + asked;
    // The sign does not settle the question, and one doubtful cell is enough to refuse a block of
    // two.
    QTest::newRow("negative, three digits") << "-12,500\t3" << false << "7"
                                            << block + "Mean of Test 1: \"-12,500\" could be -12500 (a thousands "
                                                       "separator) or -12.500 (a decimal comma). Which was meant? Enter "
                                                       "it with a decimal point and without a thousands separator.";
    // Thousands come in groups of three digits, so a single digit after the comma makes it a
    // decimal comma.
    QTest::newRow("a decimal comma that cannot separate thousands") << "12,5" << false << "12.5" << "";
    // A number with thousands does not begin with a lone 0, so three digits after the comma are no
    // obstacle here.
    QTest::newRow("a leading zero is no thousands") << "0,125" << true << "0.125" << "";
    QTest::newRow("four digits after the comma") << "1,2345" << false << "1.2345" << "";
    // With a comma and a point together the text is refused outright, without the question about
    // its meaning.
    QTest::newRow("thousands with a point") << "1,234.5" << false << "7"
                                            << block + "\"1,234.5\" in Mean of Test 1 is not a number.";
    // The length has its own message, so that a proper number is not called no number: 36 digits
    // against a limit of 32 characters.
    QTest::newRow("36 digits are too long, not no number")
        << "123456789012345678901234567890123456" << false << "7"
        << block + "\"123456789012345678901234567890123456\" in Mean of Test 1 is too long: a cell takes numbers of up "
                   "to 32 characters.";
}

void BatteryWorksheetTest::pastedCommasNeverMakeAnotherNumber()
{
    QFETCH(QString, clipboard);
    QFETCH(bool, editing);
    QFETCH(QString, cell);
    QFETCH(QString, warning);
    BatterySession session;
    session.Start();
    session.SetCount(session.Worksheet().txtInput1, QStringLiteral("2"));
    // A value to lose: if a refused paste emptied or changed the cell, the 7 would be gone.
    session.TypeCell(0, 1, QStringLiteral("7"));
    QApplication::clipboard()->setText(clipboard);
    session.Grid().setFocus();
    session.Grid().setCurrentCell(0, 1);
    if (editing) {
        QTest::keyClick(&session.Grid(), Qt::Key_F2);
        // F2 puts the focus into the cell's editor, so the focused widget has to be a line edit;
        // if it were not, the cast would give null and the check after it stops the case.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        // The paste would replace the selected 7. Tab then closes the editor, so the cell shows
        // what was really accepted.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Tab);
    } else {
        QTest::keyClick(&session.Grid(), Qt::Key_V, Qt::ControlModifier);
    }
    QCOMPARE(QString::fromStdString(session.Cell(0, 1)), cell);
    const std::vector<std::string> warnings = session.Platform().Texts(BoxKind::Warning);
    // Compares the whole list, so a conversion must come without any warning and a refusal with
    // exactly one.
    QCOMPARE(warnings, warning.isEmpty() ? std::vector<std::string>{} : std::vector<std::string>{warning.toStdString()});
}

void BatteryWorksheetTest::twoInstancesShareOneWholeFile()
{
    // Two programs on one folder: each Compute replaces the file whole, and a start reads the
    // battery of the last one.
    BatterySession first;
    first.Start();
    first.TypeBattery();
    first.PasteMatrix(QStringLiteral("0.5\n0.3\t0.25"));
    // A platform of its own on the same folder stands for the second program: it shares the file,
    // but records its boxes separately from the first session's.
    platform::RecordingPlatform other(first.Folder());
    Forms second = CreateForms(other, MakeBatteryMode());
    second.frmTemplate->show();
    // Started before the first Compute, when there is no file yet, so it opens empty.
    QCOMPARE(second.frmTemplate->txtInput1->text(), QString());
    first.ClickCompute();
    const std::string written = first.DataFile();
    // Started after the Compute, so it finds the battery that the first program wrote.
    Forms third = CreateForms(other, MakeBatteryMode());
    QCOMPARE(third.frmTemplate->txtInput1->text(), QStringLiteral("3"));
    QCOMPARE(third.frmTemplate->frmMatrix->CellText(2, 0), std::string("0.3"));
    QVERIFY(other.Boxes.empty());
    // Starting from the file only reads it; the text is the same before and after.
    QCOMPARE(first.DataFile(), written);
}

// Supplies a main with the QApplication that widgets need. The .moc file is included after it
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(BatteryWorksheetTest)
#include "BatteryWorksheetTest.moc"
