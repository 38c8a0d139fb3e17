// The power program: the deficit power's worksheet (seven fields and two lists), the difference
// and covariate powers' worksheets (fields, item grid, matrix window, lists), each with the
// report of its `tarnwick-cli` subcommand and the power curve, the checks' messages at the place
// of the rejected input, and the chooser that shows each family's worksheet.
#include <sstream>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "GridSession.h"
#include "app/PowerDesk.h"
#include "cli/CommandLine.h"
#include "cli/SingleCase.h"
#include "common/ExeFolder.h"
#include "results/PowerReport.h"
#include "worksheet/PowerMode.h"

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

class PowerSession : public GuiSession {
public:
    PowerSession() : GuiSession(PowerIdentity(), MakePowerMode) {}
    // Fields 1 to 7: mean, SD, expected score, n, target power, alpha, simulated studies.
    void Fill(const std::vector<QString>& texts)
    {
        for (std::size_t k = 0; k < texts.size(); ++k) Type(Worksheet().Inputs[static_cast<int>(k)], texts[k]);
    }
};

// Fields: r, n, target power, alpha, simulated studies; rows task A and B.
class DifferenceSession : public GridSession {
public:
    DifferenceSession() : GridSession(PowerIdentityOf(PowerFamily::Difference), MakeDifferencePowerMode) {}
};

// Fields: n, tasks, covariates, target power, alpha, simulated studies.
class CovariatePowerSession : public GridSession {
public:
    CovariatePowerSession() : GridSession(PowerIdentityOf(PowerFamily::Covariates), MakeCovariatePowerMode) {}
};

void Fill(GuiSession& session, const std::vector<QString>& texts)
{
    for (std::size_t k = 0; k < texts.size(); ++k) session.Type(session.Worksheet().Inputs[static_cast<int>(k)], texts[k]);
}

std::vector<std::string> CliLines(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "tarnwick-cli");
    std::vector<const char*> argv;
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    std::istringstream in;
    std::ostringstream out, err;
    const int code = cli::RunCommandLine(static_cast<int>(argv.size()), argv.data(), in, out, err);
    if (code != cli::kExitOk) return {"exit code " + std::to_string(code) + ": " + err.str()};
    return SplitLines(out.str());
}

} // namespace

class PowerWorksheetTest : public QObject {
    Q_OBJECT

private slots:
    void fieldsAndListsOfTheDeficitPower();
    void reportIsTheCommandLinesWithTheCurve();
    void rejectionsAreTheChecksMessages();
    void differenceReportIsTheCommandLines();
    void covariateReportIsTheCommandLines();
    void gridRejectionsTakeTheFocus();
    void chooserShowsEachFamilysOwnWorksheet();
};

void PowerWorksheetTest::fieldsAndListsOfTheDeficitPower()
{
    PowerSession session;
    session.Start();
    TfrmTemplate& w = session.Worksheet();
    QCOMPARE(w.windowTitle(), QString::fromLatin1(kPowerTitle));
    QCOMPARE(w.InputCount(), 7);
    QCOMPARE(w.SavedInputCount(), 2);
    for (const char* caption : {"Mean of the control population:", "Target power:", "Simulated studies:"}) {
        bool found = false;
        for (int k = 0; k < 7; ++k) found = found || w.Labels[k]->text() == QString::fromLatin1(caption);
        QVERIFY2(found, caption);
    }
    QVERIFY(!w.txtinput8->isVisible());
    QCOMPARE(w.ChoiceLists.size(), std::size_t(2));
    QCOMPARE(w.ChoiceLists[0]->currentText(), QStringLiteral("less"));
    QCOMPARE(w.ChoiceLists[1]->count(), 2);
    QCOMPARE(w.ChoiceLists[1]->itemText(1), QStringLiteral("bayesian"));
}

void PowerWorksheetTest::reportIsTheCommandLinesWithTheCurve()
{
    PowerSession session;
    session.Start();
    // The smallest n for a target, two-sided: n is left blank.
    session.Fill({"100", "15", "70", "", "0.5", "", ""});
    session.Worksheet().ChoiceLists[0]->setCurrentIndex(2);
    session.ClickCompute();
    QVERIFY(session.Platform().Boxes.empty());
    QVERIFY(session.Viewer().isVisible());
    const std::vector<std::string> report =
        CliLines({"power-deficit", "--mean", "100", "--sd", "15", "--score", "70", "--target-power", "0.5",
                  "--alternative", "two-sided", "--test", "classical"});
    QVERIFY(std::find(report.begin(), report.end(),
                      " Power of the classical single-case t-test (two-tailed: either side of the controls; alpha = "
                      "0.05)") != report.end());
    // The same lines, the choices among the inputs.
    QCOMPARE(session.ViewerLines(), report);
    QCOMPARE(session.Viewer().Pictures().size(), std::size_t(1)); // the power curve
    // The mean and SD are kept for the next start.
    QCOMPARE(session.DataFile().substr(0, 7), std::string("100 15 "));
}

void PowerWorksheetTest::rejectionsAreTheChecksMessages()
{
    {
        PowerSession session;
        session.Start();
        session.Fill({"100", "15", "70", "16", "", "1", ""});
        session.ClickCompute();
        QCOMPARE(session.Platform().Texts(BoxKind::Warning),
                 std::vector<std::string>{"INPUT ERROR\r(  Alpha:  1  )\rThe value must be greater than 0 and less than 1."});
        QCOMPARE(session.Focused(), session.Worksheet().Inputs[5]);
        QVERIFY(!session.Viewer().isVisible());
    }
    {
        // Neither n nor a target: no report, and the reason in words.
        PowerSession session;
        session.Start();
        session.Fill({"100", "15", "70", "", "", "", ""});
        session.ClickCompute();
        const std::vector<std::string> errors = session.Platform().Texts(BoxKind::Error);
        QCOMPARE(errors.size(), std::size_t(1));
        QVERIFY2(errors[0].find("give the control sample's size or a target power") != std::string::npos, errors[0].c_str());
        QVERIFY(!session.Viewer().isVisible());
    }
}

void PowerWorksheetTest::differenceReportIsTheCommandLines()
{
    // The prior is an input of the Bayesian test only: the others' reports leave it out, as the
    // command line does without --prior.
    const struct {
        int Alternative, Test, Prior;
        std::vector<std::string> Options;
    } cases[] = {
        {1, 0, 0, {"--alternative", "less", "--test", "rsdt", "--simulations", "20000"}},
        {0, 2, 1, {"--alternative", "two-sided", "--test", "bayesian", "--prior", "standard", "--simulations", "2000"}},
    };
    for (const auto& c : cases) {
        DifferenceSession session;
        session.Start();
        Fill(session, {"0.5", "16", "", "", QString::fromStdString(c.Options.back())});
        session.TypeRows({{"", "100", "15", "70"}, {"", "50", "10", "50"}});
        session.Worksheet().ChoiceLists[0]->setCurrentIndex(c.Alternative);
        session.Worksheet().ChoiceLists[1]->setCurrentIndex(c.Test);
        session.Worksheet().ChoiceLists[2]->setCurrentIndex(c.Prior);
        session.ClickCompute();
        QVERIFY(session.Platform().Boxes.empty());
        std::vector<std::string> arguments{"power-difference", "--mean-a", "100", "--sd-a", "15", "--score-a", "70",
                                           "--mean-b", "50", "--sd-b", "10", "--score-b", "50", "--r", "0.5", "--n", "16"};
        arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
        QCOMPARE(session.ViewerLines(), CliLines(arguments));
        QCOMPARE(session.Viewer().Pictures().size(), std::size_t(1));
        // The correlation, n and the tasks' means and SDs are kept; the expected scores are not.
        const std::string data = session.DataFile();
        QCOMPARE(data.substr(0, 7), std::string("0.5 16 "));
        QVERIFY2(data.find("70") == std::string::npos && data.find("100") != std::string::npos, data.c_str());
    }
}

void PowerWorksheetTest::covariateReportIsTheCommandLines()
{
    CovariatePowerSession session;
    session.Start();
    Fill(session, {"20", "1", "1", "", "", "20000"});
    session.TypeRows({{"", "100", "15", "70"}, {"", "50", "10", "55"}});
    session.PasteMatrix(QStringLiteral("0.5"));
    session.Worksheet().ChoiceLists[1]->setCurrentIndex(0); // less
    session.ClickCompute();
    QVERIFY(session.Platform().Boxes.empty());
    // One task has no prior: the list's choice is not among the inputs.
    QCOMPARE(session.ViewerLines(),
             CliLines({"power-covariates", "--n", "20", "--task", "100,15,70", "--covariate", "50,10,55", "--correlations",
                       "0.5", "--alternative", "less", "--simulations", "20000"}));
    QCOMPARE(session.Viewer().Pictures().size(), std::size_t(1));
}

void PowerWorksheetTest::gridRejectionsTakeTheFocus()
{
    // Where the focus goes: a field (0-based), a grid cell, or a matrix cell.
    struct Place {
        int Field = -1, Row = -1, Column = -1;
        bool Matrix = false;
    };
    const auto check = [](GridSession& session, const Place& place, const char* message) {
        session.ClickCompute();
        const std::vector<std::string> warnings = session.Platform().Texts(BoxKind::Warning);
        QCOMPARE(warnings.size(), std::size_t(1));
        QVERIFY2(warnings[0].find(message) != std::string::npos, warnings[0].c_str());
        QVERIFY(!session.Viewer().isVisible());
        if (place.Field >= 0) {
            // A field with offered values is the line edit of its list.
            QLineEdit* field = session.Worksheet().Inputs[place.Field];
            QVERIFY(session.Focused() == field || session.Focused() == field->parentWidget());
            QVERIFY(field->hasSelectedText() || field->text().isEmpty());
        } else if (place.Matrix) {
            QVERIFY(session.Matrix().isVisible());
            QCOMPARE(session.Matrix().grdMatrix->currentRow(), place.Row);
            QCOMPARE(session.Matrix().grdMatrix->currentColumn(), place.Column);
        } else {
            QCOMPARE(session.Focused(), static_cast<QWidget*>(&session.Grid()));
            QCOMPARE(session.Grid().currentRow(), place.Row);
            QCOMPARE(session.Grid().currentColumn(), place.Column);
        }
    };
    const struct {
        std::vector<QString> Fields;
        std::vector<std::array<QString, 4>> Rows;
        Place At;
        const char* Message;
    } differences[] = {
        {{"1.5", "16"}, {{"", "100", "15", "70"}, {"", "50", "10", "50"}}, {0}, "Correlation between the tasks:  1.5"},
        {{"0.5", "16"}, {{"", "100", "15", "70"}, {"", "50", "0", "50"}}, {-1, 1, 2}, "SD of Task B:  0"},
        {{"0.5", "16"}, {{"", "100", "15", ""}, {"", "50", "10", "50"}}, {-1, 0, 3}, "Expected score of Task A:"},
        {{"0.5", "2"}, {{"", "100", "15", "70"}, {"", "50", "10", "50"}}, {1}, "Sample size of the control sample:  2"},
    };
    for (const auto& c : differences) {
        DifferenceSession session;
        session.Start();
        Fill(session, c.Fields);
        session.TypeRows(c.Rows);
        check(session, c.At, c.Message);
    }
    const struct {
        std::vector<QString> Fields;
        QString Matrix;
        Place At;
        const char* Message;
    } covariates[] = {
        {{"20", "3", "1"}, "0.5", {1}, "Number of tasks (1 or 2):  3"},
        {{"20", "1", "1", "", "2"}, "0.5", {4}, "Alpha:  2"},
        {{"20", "1", "1"}, "", {-1, 1, 0, true}, ""},
    };
    for (const auto& c : covariates) {
        CovariatePowerSession session;
        session.Start();
        Fill(session, c.Fields);
        session.TypeRows({{"", "100", "15", "70"}, {"", "50", "10", "55"}});
        if (!c.Matrix.isEmpty()) session.PasteMatrix(c.Matrix);
        check(session, c.At, c.Message);
    }
}

void PowerWorksheetTest::chooserShowsEachFamilysOwnWorksheet()
{
    QTemporaryDir dir;
    RecordingPlatform platform(dir.path().toStdString());
    PowerDesk desk(platform);
    TfrmTemplate& deficit = desk.Worksheet();
    deficit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&deficit));
    QCOMPARE(desk.Chooser().currentText(), QStringLiteral("deficit"));
    QTest::keyClicks(deficit.txtInput1, QStringLiteral("100"));

    // A key on the chooser shows the difference worksheet in the deficit's place.
    desk.Chooser().setFocus();
    QTest::keyClick(&desk.Chooser(), Qt::Key_Down);
    QCOMPARE(desk.Family(), PowerFamily::Difference);
    TfrmTemplate& difference = desk.Worksheet();
    QVERIFY(&difference != &deficit);
    QVERIFY(difference.isVisible() && !deficit.isVisible());
    QVERIFY(difference.ItemGrid() && !difference.MatrixInput());
    QCOMPARE(desk.Chooser().currentText(), QStringLiteral("difference"));
    for (const auto& [field, text] : std::vector<std::pair<int, QString>>{{0, "0.5"}, {1, "16"}, {4, "20000"}}) {
        difference.Inputs[field]->setText(text);
    }
    const std::vector<std::array<QString, 3>> rows{{"100", "15", "70"}, {"50", "10", "50"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) difference.grdData->item(r, c + 1)->setText(rows[r][c]);
    QTest::mouseClick(difference.cmdCompute, Qt::LeftButton);
    QVERIFY(platform.Boxes.empty());
    QVERIFY(desk.Viewer().isVisible());

    // Return to Worksheet leads to the worksheet computed from; each family keeps its own file.
    desk.Viewer().cmdReturnClick();
    QVERIFY(difference.isVisible());
    const std::string folder = dir.path().toStdString();
    QVERIFY(QFile::exists(QString::fromStdString(DataFilePath(folder, PowerIdentityOf(PowerFamily::Difference).DataFileName))));
    QVERIFY(!QFile::exists(QString::fromStdString(DataFilePath(folder, PowerIdentity().DataFileName))));

    // Back on the deficit worksheet, what was typed there is still there; the covariates' is made
    // when first chosen, with the matrix window.
    desk.Choose(PowerFamily::Deficit);
    QVERIFY(deficit.isVisible() && !difference.isVisible());
    QCOMPARE(deficit.txtInput1->text(), QStringLiteral("100"));
    QCOMPARE(desk.Chooser().currentText(), QStringLiteral("deficit"));
    desk.Choose(PowerFamily::Covariates);
    QVERIFY(desk.Worksheet().MatrixInput());
    QCOMPARE(desk.Worksheet().Inputs[1]->text(), QStringLiteral("1"));
}

QTEST_MAIN(PowerWorksheetTest)
#include "PowerWorksheetTest.moc"
