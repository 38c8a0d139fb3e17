// The matrix window on the worksheet: opening it, typing with the fields' key filter and the
// mirror, pasting a block with the real keys, reading a file, Clear, and Return's checks.
#include <fstream>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include "GuiSession.h"
#include "matrix/MatrixText.h"
#include "worksheet/MatrixWindow.h"

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// These are also the names in the pasted and read texts that the tests expect to be accepted.
const std::vector<std::string> kNames{"Memory", "Speed", "Naming"};

// The grid's texts below the diagonal, row by row: r21, r31, r32, ...
QStringList Lower(const MatrixWindow& window)
{
    // A 3 x 3 matrix gives three texts and a 4 x 4 one six. Because the order runs row by row, a
    // larger matrix only appends: r41, r42 and r43 come after the three that were there before.
    QStringList texts;
    for (int i = 1; i < window.Size(); ++i)
        for (int j = 0; j < i; ++j) texts << QString::fromStdString(window.CellText(i, j));
    return texts;
}

// Every cell above the diagonal shows its mirror, the diagonal 1.
bool Mirrored(const MatrixWindow& window)
{
    // For a cell above the diagonal, such as (0, 2), max and min give (2, 0), its partner below. A
    // cell below the diagonal is compared with itself and passes, and two empty partners count as
    // mirrored, so an empty grid passes as long as its diagonal shows 1.
    for (int i = 0; i < window.Size(); ++i)
        for (int j = 0; j < window.Size(); ++j)
            if (window.CellText(i, j) != (i == j ? "1" : window.CellText(std::max(i, j), std::min(i, j)))) return false;
    return true;
}

} // namespace

// Tests of the matrix window through its real widgets: keys, clicks and the clipboard go in, and
// cell texts, recorded message boxes and the accepted matrix are checked. Most tests start with
// Open(), and type through TypeInto() where whole cells are wanted.
class MatrixWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void buttonOpensTheWindowAndHelp();
    void typingIsFilteredAndMirrored();
    void pasteFillsFromTheSelectedCell_data();
    void pasteFillsFromTheSelectedCell();
    void pasteWhileTypingInACell();
    void readsAFile();
    void clearKeepsTheDiagonal();
    void returnChecksAndKeepsWhatWasTyped_data();
    void returnChecksAndKeepsWhatWasTyped();
    void newSizeKeepsTheCellsThatStay();
    void storedMatrixComesBackAsTyped();
    void opensOverTheWorksheetWithRoomForNamesAndEscapeCloses();

private:
    // Opens the window of a 3 x 3 matrix with the names above, the first correlation selected.
    MatrixWindow& Open();
    // Types into cell (row, column) key by key, as the keyboard does, and ends with Enter.
    void TypeInto(int row, int column, const QString& text);

    // Owns the worksheet, the matrix window and the platform record. References taken from it,
    // such as Open()'s result, end with cleanup().
    std::unique_ptr<GuiSession> session_;
};

// Qt Test calls this before each test function and again before each data row, so every row starts
// with an empty grid, no recorded warnings and a beep count of zero.
void MatrixWindowTest::init()
{
    session_ = std::make_unique<GuiSession>();
    session_->Start();
}

void MatrixWindowTest::cleanup() { session_.reset(); }

// Reports a window that does not show with qWarning, since QVERIFY returns without a value and
// cannot be used in a function that returns a reference.
MatrixWindow& MatrixWindowTest::Open()
{
    TfrmTemplate& worksheet = session_->Worksheet();
    // Matrix input is off after start-up, so it has to be switched on before the button is
    // clicked.
    worksheet.EnableMatrixInput(3, kNames);
    QTest::mouseClick(worksheet.cmdMatrix, Qt::LeftButton);
    MatrixWindow& window = *worksheet.frmMatrix;
    if (!QTest::qWaitForWindowExposed(&window)) qWarning("the matrix window did not show");
    window.activateWindow();
    // The tests send keys to QApplication::focusWidget(), which is null while no window of the
    // program is active.
    if (!QTest::qWaitForWindowActive(&window)) qWarning("the matrix window did not become active");
    return window;
}

void MatrixWindowTest::opensOverTheWorksheetWithRoomForNamesAndEscapeCloses()
{
    TfrmTemplate& worksheet = session_->Worksheet();
    const std::vector<std::string> names{"Memory", "Trail Making B (seconds)", "Naming"};
    worksheet.EnableMatrixInput(3, names);
    QTest::mouseClick(worksheet.cmdMatrix, Qt::LeftButton);
    MatrixWindow& window = *worksheet.frmMatrix;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Only the window's centre has to lie within the worksheet, so the window may still reach over
    // its edges.
    QVERIFY(worksheet.frameGeometry().contains(window.frameGeometry().center()));
    const QFontMetrics metrics(window.grdMatrix->horizontalHeader()->font());
    // Measured in the header's own font; the strict comparison asks for a column wider than the
    // bare text of the longest name.
    QVERIFY(window.grdMatrix->columnWidth(1) > metrics.horizontalAdvance(QStringLiteral("Trail Making B (seconds)")));
    // Escape in a cell being typed ends the typing, and the next one closes the window.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.grdMatrix->setFocus();
    window.grdMatrix->setCurrentCell(1, 0);
    // The 5 opens an editor in the cell, so the focus widget that gets the first Escape is that
    // editor and not the grid. The focus is asked for again before the second Escape, because it
    // has moved by then.
    QTest::keyClick(window.grdMatrix, Qt::Key_5);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(window.isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!window.isVisible());
}

// Needs an active matrix window. The text must be Latin-1, since each character is sent as a
// single such key.
void MatrixWindowTest::TypeInto(int row, int column, const QString& text)
{
    MatrixWindow& window = *session_->Worksheet().frmMatrix;
    window.grdMatrix->setFocus();
    window.grdMatrix->setCurrentCell(row, column);
    // The focus widget is looked up anew for each key: the first one reaches the grid and opens an
    // editor, and the following ones must go to that editor.
    for (const QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents(); // the cell takes the text after the key
}

void MatrixWindowTest::buttonOpensTheWindowAndHelp()
{
    TfrmTemplate& worksheet = session_->Worksheet();
    // Checked before Open(), which switches the matrix input on: without it the worksheet shows no
    // Help button.
    QVERIFY(!worksheet.MatrixInput());
    QVERIFY(!worksheet.cmdHelp->isVisible());
    MatrixWindow& window = Open();
    QVERIFY(worksheet.MatrixInput());
    QVERIFY(worksheet.cmdMatrix->isVisible());
    QVERIFY(worksheet.cmdHelp->isVisible());
    QVERIFY(window.isVisible());
    QCOMPARE(window.grdMatrix->rowCount(), 3);
    QCOMPARE(window.grdMatrix->horizontalHeaderItem(1)->text(), QStringLiteral("Speed"));
    QCOMPARE(window.grdMatrix->verticalHeaderItem(2)->text(), QStringLiteral("Naming"));
    // Only the cells below the diagonal take typing.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            QCOMPARE(bool(window.grdMatrix->item(i, j)->flags() & Qt::ItemIsEditable), i > j);
    // No correlation has been entered yet, so this shows that the diagonal holds 1 from the start
    // and the other cells agree.
    QVERIFY(Mirrored(window));

    // The worksheet and the matrix window each have a help panel of their own. The worksheet's is
    // tried with the matrix window put away, and the later click on cmdMatrix brings the window
    // back for its own.
    window.hide();
    QTest::mouseClick(worksheet.cmdHelp, Qt::LeftButton);
    QVERIFY(worksheet.pnlHelp->isVisible());
    QVERIFY(worksheet.lblHelp->text().contains(QStringLiteral("Reading the matrix from a file")));
    QTest::mouseClick(worksheet.cmdReturn, Qt::LeftButton);
    QVERIFY(!worksheet.pnlHelp->isVisible());

    QTest::mouseClick(worksheet.cmdMatrix, Qt::LeftButton);
    QTest::mouseClick(window.cmdMatrixHelp, Qt::LeftButton);
    QVERIFY(window.pnlMatrixHelp->isVisible());
    QVERIFY(window.lblMatrixHelp->text().contains(QStringLiteral("CSV")));
    QTest::mouseClick(window.cmdCloseMatrixHelp, Qt::LeftButton);
    QVERIFY(!window.pnlMatrixHelp->isVisible());
}

void MatrixWindowTest::typingIsFilteredAndMirrored()
{
    MatrixWindow& window = Open();
    RecordingPlatform& platform = session_->Platform();
    window.grdMatrix->setFocus();
    window.grdMatrix->setCurrentCell(2, 0);
    // The first key opens the cell; the mirror follows each key before the cell is left.
    for (const char c : std::string("-0.5841")) QTest::keyClick(QApplication::focusWidget(), c);
    // Read while the editor in (2, 0) is still open: no Return has been sent yet, so the mirror
    // must come from the text being typed.
    QCOMPARE(QString::fromStdString(window.CellText(0, 2)), QStringLiteral("-0.5841"));
    // A refused key gives one warning and one beep and leaves the text alone, so the cell holds
    // -0.5841 without the x after Return.
    QTest::keyClick(QApplication::focusWidget(), 'x');
    QCOMPARE(platform.Texts(BoxKind::Warning), std::vector<std::string>{kNumericKeyMessage});
    QCOMPARE(platform.Beeps, 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents(); // the cell takes the text after the key
    QCOMPARE(QString::fromStdString(window.CellText(2, 0)), QStringLiteral("-0.5841"));
    QVERIFY(Mirrored(window));

    // A refused key on the grid itself opens no cell.
    window.grdMatrix->setCurrentCell(1, 0);
    QTest::keyClick(window.grdMatrix, 'a');
    // Beeps is a running total: one from the x above and one from this a.
    QCOMPARE(platform.Beeps, 2);
    // An open cell would have its line edit in focus, so a focus widget of another kind shows that
    // no editing began.
    QVERIFY(!qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    QCOMPARE(window.CellText(1, 0), "");

    // Delete empties the selected cells below the diagonal and their mirrors.
    window.grdMatrix->setCurrentCell(2, 0);
    QTest::keyClick(window.grdMatrix, Qt::Key_Delete);
    QCOMPARE(window.CellText(2, 0), "");
    // The mirror (0, 2) must now be empty as well, or it would differ from (2, 0).
    QVERIFY(Mirrored(window));
}

// Each row gives the clipboard text, the selected cell counted from 0, the key used and the
// expected outcome. Accepted rows leave the warning empty; refused ones expect the grid just as it
// was.
void MatrixWindowTest::pasteFillsFromTheSelectedCell_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("shiftInsert");
    QTest::addColumn<QStringList>("lower"); // r21, r31, r32 afterwards
    QTest::addColumn<QString>("warning");   // a piece of the message, or empty

    // The texts the test puts into the grid before each paste. A refused paste must leave all
    // three, including cells for which the block held a good number.
    const QStringList before{"0.1", "0.2", "0.3"};
    // The selected cell is the last one, (2, 2), yet the block fills the matrix from its top left:
    // a whole matrix goes in the same way wherever the selection is. Decimal commas become points,
    // so 0,5 is stored as 0.5.
    QTest::newRow("whole matrix with tabs, decimal commas, from any cell")
        << "1\t0,5\t0,3\r\n0,5\t1\t-0,25\r\n0,3\t-0,25\t1\r\n" << 2 << 2 << false
        << QStringList{"0.5", "0.3", "-0.25"} << QString();
    // The first line and first column hold names, which match the grid's, and the commas here
    // separate cells. Speed's 0.5 becomes r21, and Naming's 0.3 and -0.25 become r31 and r32.
    QTest::newRow("named triangle from a file's text")
        << ",Memory,Speed,Naming\nSpeed,0.5\nNaming,0.3,-0.25\n" << 0 << 0 << true
        << QStringList{"0.5", "0.3", "-0.25"} << QString();
    // Runs of blanks separate the cells, and a number keeps its spelling: .45 does not turn into
    // 0.45.
    QTest::newRow("manual's triangle with blanks")
        << "1.00\n .45  1.00\n .30  .25  1.00" << 1 << 0 << false << QStringList{".45", ".30", ".25"} << QString();
    // Lines may differ in length. From (1, 0), 0.6 goes to r21, and the second line's 0.7 and 0.8
    // go to r31 and r32.
    QTest::newRow("block from the selected cell") << "0.6\n0.7\t0.8\n" << 1 << 0 << false
                                                  << QStringList{"0.6", "0.7", "0.8"} << QString();
    QTest::newRow("decimal commas and blanks") << "0,6\n0,7 0,8" << 1 << 0 << false
                                               << QStringList{"0.6", "0.7", "0.8"} << QString();
    // From (0, 1) the two values land on (0, 1) and (0, 2), whose partners are r21 and r31. r32 is
    // not touched and keeps 0.3.
    QTest::newRow("one row into the upper triangle is mirrored") << "0.6\t0.7" << 0 << 1 << true
                                                                 << QStringList{"0.6", "0.7", "0.3"} << QString();
    // The second line puts 0.7 into r31, leaves r32 at 0.3 because its cell is blank, and meets
    // the diagonal with a 1, which is allowed there.
    QTest::newRow("blank cell keeps the grid's") << "0.6\t\t\n0.7\t\t1" << 1 << 0 << false
                                                 << QStringList{"0.6", "0.7", "0.3"} << QString();
    // The 0.6 is a good number, but the paste is refused as a whole, so r21 stays 0.1.
    QTest::newRow("no number") << "0.6\t-\n" << 1 << 0 << false << before
                               << "Line 1, column 2: \"-\" is not a number.";
    QTest::newRow("other variables' names, as a file of them is told")
        << ",Memory,Sim,Naming\nSim,0.5\nNaming,0.3,-0.25\n" << 0 << 0 << false << before
        << "The text names variable 2 \"Sim\", but it is \"Speed\" here.";
    // Three digits after the comma leave 1,250 open to two readings. In the accepted rows the
    // decimal commas have one or two digits after them, as in 0,6 or -0,25.
    QTest::newRow("a comma before three digits is asked about, not read")
        << "0,6\n0,7\t1,250" << 1 << 0 << false << before
        << "\"1,250\" could be 1250 (a thousands separator) or 1.250 (a decimal comma). Which was meant?";
    // Three columns from column index 1 would need index 3, but the last is 2. The message counts
    // rows and columns from 1.
    QTest::newRow("does not fit") << "0.6\t0.7\t0.8" << 1 << 1 << false << before
                                  << "block of 1 rows and 3 columns does not fit into the 3 x 3 matrix from row 2, column 2 (Speed, Speed)";
    // From (1, 0) the second value falls on (1, 1), where only 1 may stand.
    QTest::newRow("diagonal not 1") << "0.6\t0.9" << 1 << 0 << false << before
                                    << "puts 0.9 on the diagonal (row 2, column 2 (Speed, Speed)), which is fixed at 1";
    // The block covers both halves: 0.5 for (0, 1) and 0.4 for (1, 0) contradict each other, and
    // neither is preferred.
    QTest::newRow("not symmetric") << "1\t0.5\n0.4\t1" << 0 << 0 << false << before
                                   << "not symmetric: it puts 0.4 in row 2, column 1 (Speed, Memory) but 0.5 in row 1, column 2";
}

void MatrixWindowTest::pasteFillsFromTheSelectedCell()
{
    QFETCH(QString, clipboard);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, shiftInsert);
    QFETCH(QStringList, lower);
    QFETCH(QString, warning);
    MatrixWindow& window = Open();
    // Set through the items and not typed, so no editor is open and the paste key reaches the grid
    // itself. The values are those of `before` in the data function.
    window.grdMatrix->item(1, 0)->setText(QStringLiteral("0.1"));
    window.grdMatrix->item(2, 0)->setText(QStringLiteral("0.2"));
    window.grdMatrix->item(2, 1)->setText(QStringLiteral("0.3"));
    QApplication::clipboard()->setText(clipboard);
    window.grdMatrix->setFocus();
    window.grdMatrix->setCurrentCell(row, column);
    // Both usual paste keys are covered; the data row chooses which one is sent.
    if (shiftInsert) QTest::keyClick(window.grdMatrix, Qt::Key_Insert, Qt::ShiftModifier);
    else QTest::keyClick(window.grdMatrix, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(Lower(window), lower);
    QVERIFY(Mirrored(window));
    // The platform record is new for each row, so any warning found here comes from this paste.
    const auto warnings = session_->Platform().Texts(BoxKind::Warning);
    if (warning.isEmpty()) {
        QVERIFY(warnings.empty());
    } else {
        QCOMPARE(warnings.size(), std::size_t{1});
        // The data holds only a piece of the message; QVERIFY2 prints the full text when the piece
        // is not in it.
        QVERIFY2(QString::fromStdString(warnings[0]).contains(warning), warnings[0].c_str());
    }
}

void MatrixWindowTest::pasteWhileTypingInACell()
{
    MatrixWindow& window = Open();
    RecordingPlatform& platform = session_->Platform();
    window.grdMatrix->setFocus();
    window.grdMatrix->setCurrentCell(2, 0);
    // This key opens the editor, which now holds 0 with the cursor behind it.
    QTest::keyClick(window.grdMatrix, '0');
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    // One copied cell goes into the cell being typed, as a pasted cell is read; a refused one
    // beeps and says why.
    QApplication::clipboard()->setText(QStringLiteral(",35\r\n"));
    QTest::keyClick(editor, Qt::Key_Insert, Qt::ShiftModifier);
    // The typed 0 is followed by the pasted ,35 with its comma turned into a point and its line
    // end dropped, which gives 0.35.
    QCOMPARE(editor->text(), QStringLiteral("0.35"));
    QApplication::clipboard()->setText(QStringLiteral("abc"));
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(editor->text(), QStringLiteral("0.35"));
    QCOMPARE(platform.Texts(BoxKind::Warning),
             std::vector<std::string>{"The pasted text cannot go into the cell:\r\r\"abc\" is not a number."});
    // A block ends the typing and fills the grid from that cell.
    QApplication::clipboard()->setText(QStringLiteral("0.4\t0.45\n"));
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
    // The block's two values start at the cell that was being typed, (2, 0): 0.4 replaces the
    // unfinished 0.35 there, 0.45 goes to r32, and r21 was never filled.
    QCOMPARE(Lower(window), (QStringList{"", "0.4", "0.45"}));
    QVERIFY(Mirrored(window));
}

void MatrixWindowTest::readsAFile()
{
    MatrixWindow& window = Open();
    RecordingPlatform& platform = session_->Platform();
    const std::string good = session_->Folder() + "/norms.csv";
    // Semicolons separate the cells here, so the commas can only be decimal ones. The cells above
    // the diagonal are blank, and r21 is read as 0.5841.
    std::ofstream(good, std::ios::binary) << "Test;Memory;Speed;Naming\r\nMemory;1;;\r\nSpeed;0,5841;1;\r\nNaming;0,3;-0,25;1\r\n";
    const std::string wrongNames = session_->Folder() + "/other.csv";
    std::ofstream(wrongNames, std::ios::binary) << ",Memory,Fluency,Naming\nMemory,1\nFluency,0.5,1\nNaming,0.3,0.2,1\n";

    // The answers to the file dialog, one for each of the four clicks below and in that order;
    // std::nullopt stands for a cancelled dialog.
    platform.OpenPaths = {good, wrongNames, session_->Folder(), std::nullopt};
    QTest::mouseClick(window.cmdReadMatrix, Qt::LeftButton);
    QCOMPARE(platform.OpenCaptions, std::vector<std::string>{kReadMatrixCaption});
    QCOMPARE(Lower(window), (QStringList{"0.5841", "0.3", "-0.25"}));
    QVERIFY(Mirrored(window));
    QVERIFY(platform.Texts(BoxKind::Warning).empty());

    // A file that does not fit changes nothing and says why; so does a folder; cancel is silent.
    QTest::mouseClick(window.cmdReadMatrix, Qt::LeftButton);
    QTest::mouseClick(window.cmdReadMatrix, Qt::LeftButton);
    QTest::mouseClick(window.cmdReadMatrix, Qt::LeftButton);
    QCOMPARE(Lower(window), (QStringList{"0.5841", "0.3", "-0.25"}));
    const auto warnings = platform.Texts(BoxKind::Warning);
    // Three clicks follow the good file but only two warn, since the cancelled dialog adds none.
    // The first two texts are from other.csv and the folder, in the order of the answers.
    QCOMPARE(warnings.size(), std::size_t{2});
    QCOMPARE(warnings[0], std::string("The correlation matrix could not be read from other.csv:\r\r"
                                      "The text names variable 2 \"Fluency\", but it is \"Speed\" here."));
    QVERIFY2(warnings[1].find("it is not a file that can be read") != std::string::npos, warnings[1].c_str());
}

void MatrixWindowTest::clearKeepsTheDiagonal()
{
    MatrixWindow& window = Open();
    // A triangle with its diagonal is recognised as a whole matrix, so the test need not select a
    // cell before pasting.
    QApplication::clipboard()->setText(QStringLiteral("1\n0.5 1\n0.3 0.2 1"));
    window.grdMatrix->setFocus();
    QTest::keyClick(window.grdMatrix, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(Lower(window), (QStringList{"0.5", "0.3", "0.2"}));
    QTest::mouseClick(window.cmdClearMatrix, Qt::LeftButton);
    QCOMPARE(Lower(window), (QStringList{"", "", ""}));
    // With the lower cells empty, this checks that the upper ones are empty too and that the
    // diagonal still shows 1.
    QVERIFY(Mirrored(window));
}

// Each row types three texts and names the exact warning Return must give. All but the first are
// refused, each for a different reason.
void MatrixWindowTest::returnChecksAndKeepsWhatWasTyped_data()
{
    QTest::addColumn<QStringList>("typed"); // r21, r31, r32
    QTest::addColumn<QString>("warning");   // the message, or empty when accepted
    // The spellings differ on purpose from a tidy number: -.3 has no leading zero and 0.10 a
    // trailing one, and both must survive.
    QTest::newRow("accepted") << QStringList{"0.5841", "-.3", "0.10"} << QString();
    QTest::newRow("empty cell") << QStringList{"0.5", "", "0.2"}
                                << "The correlation in row 3, column 1 (Naming, Memory) has not been entered.";
    QTest::newRow("lone minus") << QStringList{"0.5", "-", "0.2"}
                                << "The correlation in row 3, column 1 (Naming, Memory): \"-\" is not a number.";
    QTest::newRow("correlation of 1") << QStringList{"0.5", "1", "0.2"}
                                      << "A correlation must lie between -1 and 1 (both excluded): row 3, column 1 (Naming, Memory) holds 1.";
    // Every pair is possible by itself: a 2 x 2 block has the determinant 1 - 0.81 = 0.19. All
    // three together give 1 + 2(0.9)(0.9)(-0.9) - 3(0.81) = -2.888, so the check first fails at
    // the leading 3 x 3 block.
    QTest::newRow("not positive definite")
        << QStringList{"0.9", "0.9", "-0.9"}
        << "The correlation matrix is not positive definite: its leading 3 x 3 block (rows and columns 1 to 3) is not. "
           "Such correlations cannot occur together; check the values typed in rows 1 to 3.";
}

void MatrixWindowTest::returnChecksAndKeepsWhatWasTyped()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, warning);
    MatrixWindow& window = Open();
    // The spy has to be connected before Return is clicked, or the signal would go uncounted.
    QSignalSpy accepted(&window, &MatrixWindow::MatrixAccepted);
    // Listed in the order of `typed`, which is also the order Lower() returns, so the two lists
    // can be compared directly below.
    const std::pair<int, int> cells[] = {{1, 0}, {2, 0}, {2, 1}};
    for (int c = 0; c < 3; ++c)
        if (!typed[c].isEmpty()) TypeInto(cells[c].first, cells[c].second, typed[c]);
    QTest::mouseClick(window.cmdReturnMatrix, Qt::LeftButton);
    // Holds for accepted and refused matrices alike: Return never rewrites or clears what was
    // typed.
    QCOMPARE(Lower(window), typed);
    const auto warnings = session_->Platform().Texts(BoxKind::Warning);
    if (!warning.isEmpty()) {
        QCOMPARE(warnings, std::vector<std::string>{warning.toStdString()});
        // After a refusal the window stays open for correction, no signal goes out and Accepted()
        // is null. The rest of the test reads the accepted matrix, so the refused rows end here.
        QVERIFY(window.isVisible());
        QCOMPARE(accepted.count(), 0);
        QVERIFY(!window.Accepted());
        return;
    }
    QVERIFY(warnings.empty());
    QVERIFY(!window.isVisible());
    QCOMPARE(accepted.count(), 1);
    const matrix::CorrelationMatrix& R = *window.Accepted();
    QCOMPARE(R.Names(), kNames);
    QCOMPARE(R.Text(1, 0), std::string("0.5841"));
    // Asked for the upper cell, the matrix gives the text typed in the lower one, (2, 0). The
    // number behind -.3 is checked as -0.3 below.
    QCOMPARE(R.Text(0, 2), std::string("-.3"));
    QCOMPARE(R(2, 1), R(1, 2));
    QCOMPARE(R(2, 0), -0.3);
}

void MatrixWindowTest::newSizeKeepsTheCellsThatStay()
{
    MatrixWindow& window = Open();
    TypeInto(1, 0, QStringLiteral("0.5"));
    TypeInto(2, 1, QStringLiteral("0.25"));
    // A cell still being typed in keeps its text too.
    window.grdMatrix->setCurrentCell(2, 0);
    // No Return follows, so the 7 is still only in the open editor when the size changes.
    QTest::keyClick(window.grdMatrix, '7');
    session_->Worksheet().EnableMatrixInput(4);
    // The first three texts keep their places, with 7 as r31; the new fourth row adds three empty
    // cells. No names were passed this time, and the new column is headed by its number, 4.
    QCOMPARE(Lower(window), (QStringList{"0.5", "7", "0.25", "", "", ""}));
    QCOMPARE(window.grdMatrix->horizontalHeaderItem(3)->text(), QStringLiteral("4"));
    QVERIFY(Mirrored(window));
    session_->Worksheet().EnableMatrixInput(2);
    // With two variables only r21 remains; the cells of rows 3 and 4 are gone.
    QCOMPARE(Lower(window), QStringList{"0.5"});
}

void MatrixWindowTest::storedMatrixComesBackAsTyped()
{
    // The control data's triangle (an older file's three decimals beside a typed 0.5841) goes
    // into the grid; one cell retyped; Return gives texts that are written back unchanged.
    MatrixWindow& window = Open();
    // Tokens come in the order r21, r31, r32, so -0.171 belongs to cell (2, 1), the one retyped
    // below.
    const matrix::MatrixReadResult stored = matrix::ReadTriangleTokens({"0.584", "0.5841", "-0.171"}, 3);
    QVERIFY(stored.Ok);
    window.SetMatrix(stored.Matrix);
    QCOMPARE(Lower(window), (QStringList{"0.584", "0.5841", "-0.171"}));
    // Typing into a filled cell replaces its text: the result is -0.17125, not an addition to
    // -0.171.
    TypeInto(2, 1, QStringLiteral("-0.17125"));
    QTest::mouseClick(window.cmdReturnMatrix, Qt::LeftButton);
    QVERIFY(window.Accepted());
    // Each token is written with a blank before it, the first one too. 0.584 stays at three
    // decimals beside the longer ones, because the texts are written and not numbers formatted
    // anew.
    QCOMPARE(matrix::WriteTriangleTokens(*window.Accepted()), std::string(" 0.584 0.5841 -0.17125"));
}

// Provides main() with a QApplication, which the widgets need, and runs the private slots as
// tests.
QTEST_MAIN(MatrixWindowTest)
#include "MatrixWindowTest.moc"
