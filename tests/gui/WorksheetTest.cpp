// The worksheet: start-up, controls, key checks, the Compute command's input messages,
// the notes field, the control-data file as loaded, Clear Data and Exit.
#include <filesystem>
#include <tuple>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTestEventList>

#include "GuiSession.h"
#include "common/NumberFormat.h"
#include "controldata/ControlData.h"
#include "results/Metrics_Papers.h"

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// A key as the keyboard sends it: pressed in the focused control, released in the one
// that has the focus afterwards.
void Stroke(GuiSession& session, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // QTest::keyClick would send both halves to one widget. Two calls that each ask for the focus
    // let a Tab press move it in between, as tabOrderAndNotesHeight relies on.
    QTest::keyPress(session.Focused(), key, modifiers);
    QTest::keyRelease(session.Focused(), key, modifiers);
}

} // namespace

// Each slot builds its own GuiSession, so forms, recorded boxes and the data file do not carry
// over from one test to the next. The clipboard and the decimal separator belong to the whole
// process, so the tests that need them set them themselves. A slot ending in _data fills the table
// for the slot of the same name, which Qt Test then runs once per row.
class WorksheetTest : public QObject {
    Q_OBJECT

private slots:
    void startsEmptyWithControlsAsConfigured();
    void tabOrderAndNotesHeight();
    void keyFilter_data();
    void keyFilter();
    void sixCharacterCut();
    void eachWorksheetWarnsOnItsOwnPlatform();
    void computeRejectsInputs_data();
    void computeRejectsInputs();
    void notesBlockInReport();
    void loadsControlData_data();
    void loadsControlData();
    void controlTokens();
    void savedTextsReadBackAsTheSameNumber();
    void dataFileWhereTheUserCanWrite();
    void dataFileThatIsNoRegularFile();
    void fieldsShowSixCharacters();
    void enterPressesTheFocusedButton();
    void exitAsksFirst();
};

// Pins the first start, when no data file exists yet: which controls show, their texts and names,
// and which template parts stay hidden. Much of it compares literal wording, so a changed caption
// has to be changed here too.
void WorksheetTest::startsEmptyWithControlsAsConfigured()
{
    GuiSession session;
    session.Start();
    TfrmTemplate& w = session.Worksheet();
    QVERIFY(session.Platform().Boxes.empty());
    QCOMPARE(w.windowTitle(), QString::fromStdString(SingleTaskIdentity().ProgramTitle));
    QCOMPARE(session.Viewer().windowTitle(), QStringLiteral("Output"));
    QVERIFY(!session.Viewer().isVisible());
    // Without a data file the fields stay blank. An empty file is a different case:
    // loadsControlData expects zeros for it.
    for (QLineEdit* field : w.Inputs) QCOMPARE(field->text(), QString());
    QCOMPARE(session.Focused(), w.txtInput1);
    QCOMPARE(w.RadioGroup1ItemIndex(), 0);
    // Four fields are in use but three come back at the next start: the score belongs to one
    // individual, the other three to the control sample.
    QCOMPARE(w.InputCount(), 4);
    QCOMPARE(w.SavedInputCount(), 3);

    // These captions are also quoted inside the rejection messages of computeRejectsInputs_data,
    // so a new wording has to be made in both places.
    const char* labels[] = {"Mean of the control or normative sample:", "Standard deviation for the control sample:",
                            "Sample size of the control sample:", "Individual's test score:"};
    for (int k = 0; k < 4; ++k) {
        QCOMPARE(w.Labels[k]->text(), QString::fromLatin1(labels[k]));
        QVERIFY(w.Inputs[k]->isVisible());
        QCOMPARE(w.Inputs[k]->accessibleName(), w.Labels[k]->text());
    }
    // Each button with its Alt letter; Compute is the default button.
    QCOMPARE(w.findChild<QPushButton*>("cmdCompute")->text(), QStringLiteral("&Compute"));
    // The ampersand marks the Alt letter and must not reach assistive technology, so the
    // accessible name checked below is the same text without it, trailing blank included.
    QCOMPARE(w.findChild<QPushButton*>("btnclearData")->text(), QStringLiteral("C&lear Data "));
    QCOMPARE(w.findChild<QPushButton*>("ExitBtn")->text(), QStringLiteral("E&xit"));
    QCOMPARE(w.btnclearData->accessibleName(), QStringLiteral("Clear Data "));
    QVERIFY(w.cmdCompute->isDefault());
    QCOMPARE(w.findChild<QLabel*>("lblComments")->text(), QStringLiteral("User's Notes:"));
    QCOMPARE(w.findChild<QGroupBox*>("RadioGroup1")->title(), QStringLiteral("Reqired 95% limits..."));
    QStringList items;
    for (QAbstractButton* b : w.RadioGroup1Items->buttons()) items << b->text();
    QCOMPARE(items, (QStringList{"two-sided", "one-sided lower", "one-sided upper"}));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    QCOMPARE(w.minimumSize(), w.maximumSize());

    // The switched-off parts of the template exist but never show.
    const char* hidden[] = {"txtInput5", "txtInput6", "txtInput7", "txtinput8", "Label5", "Label6",
                            "Label7", "Label8", "grdData", "lblGridColumnsTitle", "lblCol1", "lblCol6",
                            "lblItems", "Label_N", "lbl_r", "cmdHelp", "pnlHelp", "cmdReturn"};
    // The lookup goes by object name, and the null check comes first: a renamed control fails with
    // its name as the message instead of crashing on isVisible.
    for (const char* name : hidden) {
        QWidget* control = w.findChild<QWidget*>(name);
        QVERIFY2(control, name);
        QVERIFY2(!control->isVisible(), name);
    }
    QCOMPARE(w.Labels[4]->text(), QStringLiteral("Input 5"));
    QCOMPARE(w.Labels[7]->text(), QStringLiteral("Input 8 :"));

    // Every control the user can reach has a name for assistive technology.
    for (QWidget* control : w.findChildren<QWidget*>())
        if (control->isVisible() && control->focusPolicy() != Qt::NoFocus &&
            !control->inherits("QScrollBar"))
            QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));

    // The description is compared at its start, in one middle passage and at its end. The text
    // between these pieces can change without failing the test, but the joins between sentences,
    // with their double blanks, are pinned.
    const QString description = w.DescripFld->toPlainText();
    QVERIFY(description.startsWith("This program is one of three programs that accompany the paper by " +
                                   QString::fromStdString(PublicationReferenceText()) +
                                   "  The program is used to draw inferences"));
    QVERIFY(description.contains("patient;"
                                 " it also provides an interval estimate of this quantity."
                                 "  The control sample data are saved to file. These data are read back"));
    QVERIFY(description.endsWith("additional patients).  If you want to enter new control data then click on "
                                 "\"Clear Data\". The methods are computationally intensive, so there will "
                                 "typically be a few seconds delay before the results are displayed. The "
                                 "results can be viewed on screen, printed or saved to file."));
    // The length has to exceed the threshold for the scroll bar check below to mean anything: the
    // text is too long for its area, so the bar is always on.
    QVERIFY(description.size() > kDescriptionScrollLength);
    QCOMPARE(w.DescripFld->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(w.DescripFld->isReadOnly());
    // Without focus the description stays out of the Tab ring that tabOrderAndNotesHeight walks.
    QCOMPARE(w.DescripFld->focusPolicy(), Qt::NoFocus);
}

// Walks the Tab ring once forwards and once backwards with real key strokes, then follows the
// height of the notes field as its focus and its line count change.
void WorksheetTest::tabOrderAndNotesHeight()
{
    GuiSession session;
    session.Start();
    TfrmTemplate& w = session.Worksheet();
    // Tab enters a group of exclusive radio buttons at the checked one, which is item 0 at start,
    // so one button stands for the whole group in the order.
    QWidget* radio = w.RadioGroup1Items->button(0);
    // The first field stands at both ends to close the ring: ten entries make nine strokes, and
    // the ninth Tab has to land on txtInput1 again.
    const std::vector<QWidget*> order{w.txtInput1, w.txtInput2, w.txtInput3, w.txtInput4, radio,
                                      w.memoComments, w.cmdCompute, w.btnclearData, w.ExitBtn, w.txtInput1};
    for (std::size_t i = 1; i < order.size(); ++i) {
        Stroke(session, Qt::Key_Tab);
        QCOMPARE(session.Focused(), order[i]);
    }
    // The forward walk ended on the last entry, which is txtInput1, so the backward walk can start
    // from there without setting the focus again.
    for (std::size_t i = order.size() - 1; i > 0; --i) {
        Stroke(session, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(session.Focused(), order[i - 1]);
    }

    // Notes: 25 pixels high, 70 at Enter or with more than one line while focused.
    w.memoComments->setFocus(Qt::TabFocusReason);
    QCOMPARE(w.memoComments->height(), kNotesHeight);
    QTest::keyClicks(w.memoComments, "first");
    QCOMPARE(w.memoComments->height(), kNotesHeight);
    // Return opens the field at once, before anything is typed on the second line. One line of
    // text alone, as checked above, leaves it closed.
    Stroke(session, Qt::Key_Return);
    QCOMPARE(w.memoComments->height(), kNotesOpenHeight);
    QTest::keyClicks(w.memoComments, "second");
    // Tab leaves the notes instead of typing a tab character, which the text comparison below
    // confirms. Losing the focus closes the field although it holds two lines.
    Stroke(session, Qt::Key_Tab);
    QCOMPARE(session.Focused(), w.cmdCompute);
    QCOMPARE(w.memoComments->height(), kNotesHeight);
    QCOMPARE(w.memoComments->toPlainText(), QStringLiteral("first\nsecond"));
    // Coming back opens the field without a new Enter, because it already holds more than one
    // line.
    Stroke(session, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(session.Focused(), w.memoComments);
    QCOMPARE(w.memoComments->height(), kNotesOpenHeight);

    // At most 250 characters.
    w.memoComments->clear();
    // 250 + 5 = 255 keys are sent and the last five have to be dropped.
    QTest::keyClicks(w.memoComments, QString(kNotesMaxLength + 5, QLatin1Char('n')));
    QCOMPARE(w.memoComments->toPlainText().size(), kNotesMaxLength);
}

// Each row gives the text before, the keys, the text after and the number of refused keys. That
// number is compared with both the warning boxes and the beeps, so a refused key has to cause
// exactly one of each.
void WorksheetTest::keyFilter_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("warnings");

    QTestEventList numeric;
    numeric.addKeyClicks("-12.5");
    QTest::newRow("minus, digits, point") << "" << numeric << "-12.5" << 0;
    // The comma and the letter e are refused as keys, although a data file may hold a number such
    // as 1e3. What can be typed and what can be loaded are two separate rules.
    for (const char c : {'a', 'Z', ' ', '+', ',', 'e', '/'}) {
        QTestEventList one;
        one.addKeyClick(c);
        QTest::addRow("'%c' refused", c) << "12" << one << "12" << 1;
    }
    // The usual editing keys edit, without the key filter's message; Ctrl+V pastes through it.
    const std::tuple<const char*, Qt::Key, const char*> controls[] = {
        {"Ctrl+V", Qt::Key_V, "1299"}, {"Ctrl+C", Qt::Key_C, "12"}, {"Ctrl+A", Qt::Key_A, "12"}, {"Ctrl+Z", Qt::Key_Z, "12"}};
    for (const auto& [name, key, after] : controls) {
        QTestEventList one;
        one.addKeyClick(key, Qt::ControlModifier);
        QTest::addRow("%s edits", name) << "12" << one << after << 0;
    }
    QTestEventList selectAll;
    // The selection made by Ctrl+A has to be a real one: 7 then replaces 12 instead of making 127.
    selectAll.addKeyClick(Qt::Key_A, Qt::ControlModifier);
    selectAll.addKeyClicks("7");
    QTest::newRow("Ctrl+A, then typing replaces") << "12" << selectAll << "7" << 0;
    QTestEventList other;
    // A Ctrl combination outside the usual editing keys is refused with the message like any other
    // wrong key.
    other.addKeyClick(Qt::Key_B, Qt::ControlModifier);
    QTest::newRow("Ctrl+B refused") << "12" << other << "12" << 1;
    for (const auto& [name, modifiers] : {std::pair{"Alt+p", Qt::KeyboardModifiers(Qt::AltModifier)},
                                          std::pair{"Ctrl+Alt+p", Qt::ControlModifier | Qt::AltModifier}}) {
        QTestEventList menuKey;
        menuKey.addKeyClick('p', modifiers);
        // The digit 5 would be accepted by itself. With Alt held it has to type nothing either,
        // and without a warning, since Alt combinations are meant for menus and buttons.
        menuKey.addKeyClick('5', Qt::AltModifier);
        QTest::addRow("%s types nothing", name) << "12" << menuKey << "12" << 0;
    }
    QTestEventList escape;
    escape.addKeyClick(Qt::Key_Escape);
    QTest::newRow("Escape does nothing") << "12" << escape << "12" << 0;
    QTestEventList backspace;
    backspace.addKeyClick(Qt::Key_End);
    backspace.addKeyClick(Qt::Key_Backspace);
    QTest::newRow("backspace passes") << "123" << backspace << "12" << 0;
    // Traced from 12345: Home and Delete give 2345, Right moves behind the 2, and Delete removes
    // the 3, giving 245. End and Left put the caret before the 5, Shift and F2 change nothing, and
    // 7 gives 2475.
    QTestEventList editing;
    editing.addKeyClick(Qt::Key_Home);
    editing.addKeyClick(Qt::Key_Delete);
    editing.addKeyClick(Qt::Key_Right);
    editing.addKeyClick(Qt::Key_Delete);
    editing.addKeyClick(Qt::Key_End);
    editing.addKeyClick(Qt::Key_Left);
    editing.addKeyClick(Qt::Key_Shift);
    editing.addKeyClick(Qt::Key_F2);
    editing.addKeyClick('7');
    QTest::newRow("arrows, Delete, Home, End pass unfiltered") << "12345" << editing << "2475" << 0;
}

// Runs one row of keyFilter_data on the second field of a fresh worksheet. The clipboard has to be
// filled before the keys are replayed, or the Ctrl+V row would paste whatever was there.
void WorksheetTest::keyFilter()
{
    QFETCH(QString, before);
    QFETCH(QTestEventList, keys);
    QFETCH(QString, after);
    QFETCH(int, warnings);
    GuiSession session;
    session.Start();
    QApplication::clipboard()->setText(QStringLiteral("99"));
    QLineEdit* field = session.Worksheet().txtInput2;
    field->setText(before);
    // Text selected on taking the focus would be replaced by the first key. Clearing the selection
    // and moving the caret to the end makes the keys add to the given text.
    field->setFocus();
    field->deselect();
    field->end(false);
    keys.simulate(field);
    QCOMPARE(field->text(), after);
    // The parentheses choose the constructor that takes a count and a value: so many copies of the
    // one message, and an empty vector for 0, which then demands that no warning was shown.
    const std::vector<std::string> expected(static_cast<std::size_t>(warnings), kNumericKeyMessage);
    QCOMPARE(session.Platform().Texts(BoxKind::Warning), expected);
    QCOMPARE(session.Platform().Beeps, warnings);
}

void WorksheetTest::eachWorksheetWarnsOnItsOwnPlatform()
{
    // Two worksheets at once, each with its own platform: a refused key warns on its own
    // worksheet's alone, and one worksheet going leaves the other's warnings in place.
    GuiSession first;
    first.Start();
    {
        GuiSession second;
        second.Start();
        QTest::keyClick(second.Worksheet().txtInput1, 'x');
        // The braces hold one string, so the comparison demands exactly one warning on the second
        // platform.
        QCOMPARE(second.Platform().Texts(BoxKind::Warning), std::vector<std::string>{kNumericKeyMessage});
        QVERIFY(first.Platform().Boxes.empty());
        QCOMPARE(first.Platform().Beeps, 0);
    }
    // The second session is gone by now. A filter that kept a pointer to the last platform created
    // would fail here.
    QTest::keyClick(first.Worksheet().txtInput1, 'x');
    // Six of the seven digits fit. The seventh brings the length message, so the first platform
    // ends with two warnings and two beeps.
    QTest::keyClicks(first.Worksheet().txtInput2, "1234567");
    QCOMPARE(first.Platform().Texts(BoxKind::Warning),
             (std::vector<std::string>{kNumericKeyMessage, kMaxLengthMessage}));
    QCOMPARE(first.Platform().Beeps, 2);
}

void WorksheetTest::sixCharacterCut()
{
    GuiSession session;
    session.Start();
    TfrmTemplate& w = session.Worksheet();
    QTest::keyClicks(w.txtInput1, "123456");
    QVERIFY(session.Platform().Boxes.empty());
    // The seventh key is taken back and the whole text selected, so the next key would start the
    // number afresh.
    QTest::keyClick(w.txtInput1, '7');
    QCOMPARE(w.txtInput1->text(), QStringLiteral("123456"));
    QCOMPARE(w.txtInput1->selectedText(), QStringLiteral("123456"));
    QCOMPARE(session.Platform().Texts(BoxKind::Warning), std::vector<std::string>{kMaxLengthMessage});
    QCOMPARE(session.Platform().Beeps, 1);

    // The cut is for typing: a value typed as .12345 comes back as typed, and a longer loaded
    // value (from a file edited by hand) is not cut by a key that leaves it as it is.
    session.WriteDataFile(".12345 1234567 4");
    session.Restart();
    TfrmTemplate& again = session.Worksheet();
    // Printed with \"%g\" this value would be 0.12345, seven characters, so the typed form without
    // the leading zero is shown. 1234567 has no form of six characters and appears as 1.23457e+06,
    // longer than typing allows.
    QCOMPARE(again.txtInput1->text(), QStringLiteral(".12345"));
    QCOMPARE(again.txtInput2->text(), QStringLiteral("1.23457e+06"));
    again.txtInput1->setFocus();
    QTest::keyClick(again.txtInput1, Qt::Key_Tab);
    QTest::keyClick(again.txtInput2, Qt::Key_Right);
    QCOMPARE(again.txtInput1->text(), QStringLiteral(".12345"));
    QCOMPARE(again.txtInput2->text(), QStringLiteral("1.23457e+06"));
    // The recorded boxes run on across Restart: the one warning counted here is the one from the
    // first part, so Tab and Right added none.
    QCOMPARE(session.Platform().Texts(BoxKind::Warning).size(), std::size_t(1));
    // With the caret at the end and nothing selected, 6 becomes a seventh character and is
    // refused. On selected text it would have replaced the value.
    again.txtInput1->end(false);
    QTest::keyClick(again.txtInput1, '6');
    QCOMPARE(again.txtInput1->text(), QStringLiteral(".12345"));
    QCOMPARE(session.Platform().Texts(BoxKind::Warning).size(), std::size_t(2));
}

// The messages come in three shapes. An empty field shows its caption without a value, between
// double line ends. A text that is no number is quoted, with a double line end after it. A number
// out of range is quoted too, with a single line end. The field column counts from 1.
void WorksheetTest::computeRejectsInputs_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("field");

    QTest::newRow("empty mean, others filled")
        << QStringList{"", "15", "20", "70"}
        << "INPUT ERROR\r\r(  Mean of the control or normative sample:  )\r\rData have not been entered in this field."
        << 1;
    // The key filter judges single keys, so a minus typed after a digit gets into the field. It is
    // Compute that finds 5- to be no number.
    QTest::newRow("minus after the first position")
        << QStringList{"5-", "15", "20", "70"}
        << "INPUT ERROR\r(  Mean of the control or normative sample:  5-  )\r\rEnter numeric data only." << 1;
    // The standard deviation is empty, the sample size too small and the score empty as well.
    // Checking goes from the first field on and stops at the first rejection, so one box names the
    // mean.
    QTest::newRow("first rejection wins") << QStringList{"1.2.3", "", "2", ""}
                                          << "INPUT ERROR\r(  Mean of the control or normative sample:  1.2.3  )"
                                             "\r\rEnter numeric data only."
                                          << 1;
    QTest::newRow("sd 0") << QStringList{"100", "0", "20", "70"}
                          << "INPUT ERROR\r(  Standard deviation for the control sample:  0  )\r"
                             "Standard deviations must have a positive value."
                          << 2;
    QTest::newRow("sd negative") << QStringList{"100", "-1.5", "20", "70"}
                                 << "INPUT ERROR\r(  Standard deviation for the control sample:  -1.5  )\r"
                                    "Standard deviations must have a positive value."
                                 << 2;
    QTest::newRow("sd empty") << QStringList{"100", "", "20", "70"}
                              << "INPUT ERROR\r\r(  Standard deviation for the control sample:  )\r\r"
                                 "Data have not been entered in this field."
                              << 2;
    QTest::newRow("sample size 2") << QStringList{"100", "15", "2", "70"}
                                   << "INPUT ERROR\r(  Sample size of the control sample:  2  )\r"
                                      "The value for sample size must be an integer greater than 2."
                                   << 3;
    // 3.5 is greater than 2 and fails for not being whole. The smallest size accepted is 3.
    QTest::newRow("sample size 3.5") << QStringList{"100", "15", "3.5", "70"}
                                     << "INPUT ERROR\r(  Sample size of the control sample:  3.5  )\r"
                                        "The value for sample size must be an integer greater than 2."
                                     << 3;
    // The check for a number comes before the rule for sample sizes, so --3 gets the numeric
    // message and not the one about integers.
    QTest::newRow("sample size --3") << QStringList{"100", "15", "--3", "70"}
                                     << "INPUT ERROR\r(  Sample size of the control sample:  --3  )\r\r"
                                        "Enter numeric data only."
                                     << 3;
    QTest::newRow("empty score") << QStringList{"100", "15", "20", ""}
                                 << "INPUT ERROR\r\r(  Individual's test score:  )\r\r"
                                    "Data have not been entered in this field."
                                 << 4;
}

// Types the four texts key by key, presses Compute and checks that a rejection leaves no trace
// besides its one box and the moved focus.
void WorksheetTest::computeRejectsInputs()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, message);
    QFETCH(int, field);
    GuiSession session;
    session.Start();
    TfrmTemplate& w = session.Worksheet();
    for (int k = 0; k < 4; ++k) session.Type(w.Inputs[k], texts[k]);
    QVERIFY(session.Platform().Boxes.empty()); // every key typed here passes the filter
    session.ClickCompute();
    QCOMPARE(session.Platform().Texts(BoxKind::Warning), std::vector<std::string>{message.toStdString()});
    // The line above looks at warnings alone. Counting the boxes of any kind rules out an error or
    // a question beside the warning.
    QCOMPARE(session.Platform().Boxes.size(), std::size_t(1));
    // The column counts from 1, the array from 0.
    QCOMPARE(session.Focused(), w.Inputs[field - 1]);
    QVERIFY(w.isVisible());
    QVERIFY(!session.Viewer().isVisible());
    QVERIFY(session.ViewerLines().empty());
    // Busy was never switched on and no data file exists, so both the calculation and the saving
    // wait until the inputs have been accepted.
    QVERIFY(session.Platform().BusyChanges.empty());
    QVERIFY(!std::filesystem::exists(session.DataPath()));
    for (int k = 0; k < 4; ++k) QCOMPARE(w.Inputs[k]->text(), texts[k]);
}

// Takes the notes as the worksheet breaks them into lines and finds the same lines in the report,
// so the test does not depend on where the font makes the long line wrap.
void WorksheetTest::notesBlockInReport()
{
    GuiSession session;
    session.Start();
    TfrmTemplate& w = session.Worksheet();
    // Two typed lines and a third long enough to wrap in the notes area, then a line end.
    QString words;
    // Gives word00 to word23: 24 pieces of seven characters, less the trimmed last blank, are 167.
    // With the other lines the text has 185 characters and stays below the limit of 250.
    for (int i = 0; i < 24; ++i) words += QStringLiteral("word%1 ").arg(i, 2, 10, QLatin1Char('0'));
    words = words.trimmed();
    w.memoComments->setPlainText("Patient A\nretest\n" + words + "\n");
    const std::vector<std::string> notes = w.NotesLines();
    QVERIFY(notes.size() >= 4);
    QCOMPARE(notes[0], std::string("Patient A"));
    QCOMPARE(notes[1], std::string("retest"));
    std::string joined;
    // The pieces are joined with nothing between them and still have to equal the original, so a
    // wrapped line keeps the blank at which it was broken.
    for (std::size_t i = 2; i < notes.size(); ++i) joined += notes[i];
    QCOMPARE(joined, words.toStdString());

    session.Fill("100", "15", "20", "100");
    // Item 2 is the one-sided upper limit, which is why the report below has to hold a single
    // credible limit line, the upper one.
    QTest::mouseClick(w.RadioGroup1Items->button(2), Qt::LeftButton);
    session.ClickCompute();
    const std::vector<std::string> report = session.ViewerLines();
    const auto inputs = std::find(report.begin(), report.end(), " INPUTS:");
    QVERIFY(inputs != report.end());
    const std::size_t first = 7; // empty, title, empty, heading, two reference lines, empty
    QCOMPARE(report[first - 1], std::string());
    QCOMPARE(report[first], " User's Notes: " + notes[0]);
    // The heading \" User's Notes: \" is 15 characters long, so the further lines are indented by
    // 15 blanks to stand under the first.
    for (std::size_t i = 1; i < notes.size(); ++i) QCOMPARE(report[first + i], std::string(15, ' ') + notes[i]);
    QCOMPARE(report[first + notes.size()], std::string(" "));
    // One line holding a single blank separates the notes from the inputs. With five note lines,
    // for example, the notes take indexes 7 to 11, the blank 12 and the heading 13.
    QCOMPARE(static_cast<std::size_t>(inputs - report.begin()), first + notes.size() + 1);
    QVERIFY(std::count_if(report.begin(), report.end(),
                          [](const std::string& l) { return l.find("credible limit") != std::string::npos; }) == 1);
    QVERIFY(report[report.size() - 2].starts_with(" 95% (one-sided) upper credible limit on the percentage = "));
}

// Each row gives the raw bytes of the file, the decimal separator in force while it is read, the
// first three fields afterwards and whether the file is rejected as a whole.
void WorksheetTest::loadsControlData_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<char>("separator");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<bool>("invalid");

    // Four values are in the file but three are loaded: the 70 is passed over and the score field
    // stays empty.
    QTest::newRow("as written") << QByteArray("100 15 20 70     ") << '.' << QStringList{"100", "15", "20"} << false;
    QTest::newRow("comma locale keeps points") << QByteArray("12.5 3.25 20") << ',' << QStringList{"12.5", "3.25", "20"}
                                               << false;
    // Values the file does not hold are shown as 0 and are no error.
    QTest::newRow("one value") << QByteArray("12.5") << '.' << QStringList{"12.5", "0", "0"} << false;
    QTest::newRow("empty file") << QByteArray("") << '.' << QStringList{"0", "0", "0"} << false;
    QTest::newRow("lines and tabs") << QByteArray("\t100\r\n\n 15\x01\t20\n") << '.' << QStringList{"100", "15", "20"}
                                    << false;
    // A lone minus or a lone point counts as 0, while the lone plus further down is rejected.
    QTest::newRow("what the input check accepts") << QByteArray("- . -.5 ") << '.' << QStringList{"0", "0", "-0.5"}
                                                  << false;
    QTest::newRow("usual notation") << QByteArray("1e3 +2.50 007") << '.' << QStringList{"1000", "2.5", "7"} << false;
    QTest::newRow("beyond six characters")
        << QByteArray("1234567 0.0000012 .12345") << '.' << QStringList{"1.23457e+06", "1.2e-06", ".12345"} << false;
    // Each of these fits six characters as typed, but \"%g\" would print -0.1234, 1e-05 and
    // -0.9999: two are too long, and the third needs a letter the field refuses.
    QTest::newRow("typed values that print longer") << QByteArray("-.1234 .00001 -.9999") << '.'
                                                    << QStringList{"-.1234", ".00001", "-.9999"} << false;
    // A token ends after 64 characters. Of 65 ones the first 64 make a number of about
    // 1.11111e+63, the one left over becomes the second value, and the third is missing and so 0.
    QTest::newRow("64-character tokens") << QByteArray(65, '1') << '.' << QStringList{"1.11111e+63", "1", "0"}
                                         << false;
    QTest::newRow("not a number first") << QByteArray("abc 15 20") << '.' << QStringList{"", "", ""} << true;
    // One bad token discards the whole file: the 100 before it is not kept, so the worksheet never
    // starts with half a set of control data.
    QTest::newRow("not a number second, none kept") << QByteArray("100 1,5 20") << '.' << QStringList{"", "", ""}
                                                    << true;
    QTest::newRow("lone plus") << QByteArray("+ 15 20") << '.' << QStringList{"", "", ""} << true;
    // The notation is fine, but the value does not fit a double and is treated like a text that is
    // no number.
    QTest::newRow("overflow") << QByteArray("1e999") << '.' << QStringList{"", "", ""} << true;
}

void WorksheetTest::loadsControlData()
{
    QFETCH(QByteArray, file);
    QFETCH(char, separator);
    QFETCH(QStringList, fields);
    QFETCH(bool, invalid);
    GuiSession session;
    // The separator has to be set before Start, which reads the file. It is put back right after,
    // ahead of the comparisons, because a failing comparison leaves the function and the comma
    // would stay in force for the tests that follow.
    SetDecimalSeparator(separator);
    session.WriteDataFile(file.toStdString());
    session.Start();
    SetDecimalSeparator('.');
    TfrmTemplate& w = session.Worksheet();
    // The message names the file, which a user may then mend or remove.
    QCOMPARE(session.Platform().Texts(BoxKind::Error),
             invalid ? std::vector<std::string>{"Could not read the control data from " + session.DataPath() + " (" +
                                                kInvalidNumericInput + "); the worksheet starts without them."}
                     : std::vector<std::string>{});
    for (int k = 0; k < 3; ++k) QCOMPARE(w.Inputs[k]->text(), fields[k]);
    QCOMPARE(w.txtInput4->text(), QString());
    QVERIFY(w.isVisible());
    for (int k = 0; k < 4; ++k) QVERIFY(w.Inputs[k]->isVisible());
    QVERIFY(!w.Inputs[4]->isVisible());
}

void WorksheetTest::controlTokens()
{
    // Tokens that a program-written file cannot hold, read as the usual notation has them.
    QCOMPARE(ParseControlToken("5."), std::optional<double>(5));
    QCOMPARE(ParseControlToken("-.5e1"), std::optional<double>(-5));
    QCOMPARE(ParseControlToken("2E-2"), std::optional<double>(0.02));
    QCOMPARE(ParseControlToken("+."), std::optional<double>(0));
    // The exponent needs a digit before it and after it. Hexadecimal, inf and nan, which the C
    // library's strtod would take, are refused as well.
    for (const char* bad : {"+", "e5", "1e", "1e+", ".e1", "1.2.3", "--1", "0x10", "1,5", "inf", "nan"})
        QVERIFY2(!ParseControlToken(bad), bad);
    // Each of the eight texts is followed by one blank, empty ones too. After 70 that makes five
    // blanks: its own and those of the four unused fields.
    QCOMPARE(ControlDataText({"100", "15", "20", "70", "", "", "", ""}), std::string("100 15 20 70     "));
    // A value just below 1e-5 that "%g" rounds up to 1e-05 is shown as a decimal the field accepts.
    QCOMPARE(LoadedFieldText(9.9999995e-6), std::string("0.00001"));
    // Shown as a decimal rather than -4.5e-05, although its nine characters are more than could be
    // typed.
    QCOMPARE(LoadedFieldText(-4.5e-5), std::string("-0.000045"));
}

// Follows one text through the whole round: converted as typed, written as file text, read as a
// value, turned into field text and converted again.
void WorksheetTest::savedTextsReadBackAsTheSameNumber()
{
    // Every text Compute accepts, saved and read back, shows a text of the same number.
    for (const char* typed : {"100", "-5", "5.", ".5", "-.5", "12.50", "007", "0", "-0", "999999",
                              "-12.34", ".00001", "0.0001", " 7 ", "85\t", " -1.5"}) {
        const FieldConversion before = ConvertInputField(typed, "x");
        QVERIFY2(!before.Error, typed);
        const std::string file = ControlDataText({typed, "", "", "", "", "", "", ""});
        const ControlDataValues read = ReadControlValues(file, 1);
        QVERIFY2(!read.Invalid, typed);
        const FieldConversion after = ConvertInputField(LoadedFieldText(read.Values[0]), "x");
        QVERIFY2(!after.Error, typed);
        // The two doubles are compared exactly, without a tolerance. The text itself may change,
        // as 007 coming back as 7 does; the number may not.
        QVERIFY2(after.Value == before.Value, typed);
    }
}

// Works on forms of its own instead of the session's, which is never started and lends its scratch
// folder here.
void WorksheetTest::dataFileWhereTheUserCanWrite()
{
    // The program's folder cannot be written (here: it does not exist): the control data go to
    // the user's configuration folder, which Compute creates, and come back from there.
    GuiSession session;
    // A folder that does not exist refuses the file to any user, whereas missing write permission
    // would not stop root.
    const std::string exeFolder = session.Folder() + "/usr/bin";
    RecordingPlatform platform(exeFolder);
    platform.ConfigFolder = session.Folder() + "/home/.config/tarnwick";
    for (int run = 0; run < 2; ++run) {
        // The forms live for one pass of the loop. The second pass builds new ones, so what it
        // shows can have come from the file alone.
        Forms forms = CreateForms(platform);
        TfrmTemplate& w = *forms.frmTemplate;
        w.show();
        if (run == 0) {
            for (int k = 0; k < 4; ++k) w.Inputs[k]->setText(QStringList{"100", "15", "20", "70"}[k]);
            QTest::mouseClick(w.cmdCompute, Qt::LeftButton);
            // Falling back to the other folder is not reported to the user.
            QVERIFY(platform.Boxes.empty());
        } else {
            QCOMPARE(w.txtInput2->text(), QStringLiteral("15"));
        }
    }
    QVERIFY(!std::filesystem::exists(exeFolder + "/tarnwick.txt"));
    QVERIFY(std::filesystem::exists(platform.ConfigFolder + "/tarnwick.txt"));
}

void WorksheetTest::dataFileThatIsNoRegularFile()
{
    // A FIFO where the data file belongs: start-up says so and does not wait for a writer.
    GuiSession session;
    // Opening a FIFO for reading normally blocks until something opens it for writing, so a
    // start-up that simply opened the path would hang here. It has to exist before Start.
    QCOMPARE(::mkfifo(session.DataPath().c_str(), 0600), 0);
    session.Start();
    QCOMPARE(session.Platform().Texts(BoxKind::Error),
             std::vector<std::string>{"Could not read the control data from " + session.DataPath() +
                                      " (not a regular file); the worksheet starts without them."});
    QVERIFY(session.Worksheet().isVisible());
}

// Measures with the style and font in use whether six characters fit, so the field widths are
// checked against the real metrics and not against fixed pixel numbers.
void WorksheetTest::fieldsShowSixCharacters()
{
    GuiSession session;
    session.Start();
    for (int k = 0; k < 4; ++k) {
        QLineEdit* field = session.Worksheet().Inputs[k];
        // QLineEdit's own initStyleOption is protected, so the option is filled by hand with what
        // the style needs to work out the contents rectangle.
        QStyleOptionFrame option;
        option.initFrom(field);
        option.rect = field->rect();
        option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
        const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
        for (const QString text : {"999999", "-12.34", "-88888", "000000"}) {
            // The line edit draws its text 2 pixels in from each side of its contents.
            const int room = contents.width() - field->textMargins().left() - field->textMargins().right() - 4;
            QVERIFY2(QFontMetrics(field->font()).horizontalAdvance(text) < room, qPrintable(text));
        }
        QVERIFY(field->geometry().left() > session.Worksheet().Labels[k]->geometry().right());
        QVERIFY(field->geometry().right() < session.Worksheet().Panel1->width());
    }
}

void WorksheetTest::enterPressesTheFocusedButton()
{
    GuiSession session;
    session.Start();
    TfrmTemplate& w = session.Worksheet();
    QVERIFY(w.testAttribute(Qt::WA_KeyboardFocusChange)); // the focus shows from the start
    w.txtInput1->setText(QStringLiteral("5"));
    w.btnclearData->setFocus();
    // Compute is the default button, yet Return has to press the button that has the focus. Had
    // Compute run instead, the field would still hold 5.
    QTest::keyClick(w.btnclearData, Qt::Key_Return);
    QCOMPARE(w.txtInput1->text(), QString());
    w.ExitBtn->setFocus();
    // Enter on the keypad and Space each press Exit once, giving two questions. No answer is
    // queued for them, and the worksheet stays usable in between.
    QTest::keyClick(w.ExitBtn, Qt::Key_Enter);
    QTest::keyClick(w.ExitBtn, Qt::Key_Space);
    QCOMPARE(session.Platform().Texts(BoxKind::Confirm).size(), std::size_t(2));
}

void WorksheetTest::exitAsksFirst()
{
    GuiSession session;
    session.Start();
    TfrmTemplate& w = session.Worksheet();
    session.Type(w.txtInput1, "42");
    // With no answer queued the recording platform's reply counts as No, so the program goes on
    // and the typed text is kept.
    QTest::mouseClick(w.ExitBtn, Qt::LeftButton);
    QCOMPARE(session.Platform().Texts(BoxKind::Confirm), std::vector<std::string>{"Exit from program?"});
    QCOMPARE(session.Platform().Terminations, 0);
    QVERIFY(w.isVisible());
    QCOMPARE(w.txtInput1->text(), QStringLiteral("42"));
    // The queued answer is used by the next question. The platform then counts the termination
    // instead of ending the process, which lets the test continue.
    session.Platform().ConfirmAnswers.push_back(true);
    QTest::mouseClick(w.ExitBtn, Qt::LeftButton);
    QCOMPARE(session.Platform().Terminations, 1);

    // The window's own close box ends the program without a question.
    QVERIFY(w.close());
    QCOMPARE(session.Platform().Terminations, 2);
    // Still the two questions from the Exit button: closing the window added a termination but no
    // question.
    QCOMPARE(session.Platform().Texts(BoxKind::Confirm).size(), std::size_t(2));
}

// Supplies main with a QApplication and runs the slots. The .moc include after it is needed
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(WorksheetTest)
#include "WorksheetTest.moc"
