// The power program: the worksheet with the deficit power's seven fields and its two lists,
// the report of `tarnwick-cli power-deficit` with the power curve, and the checks' messages.
#include <sstream>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "GuiSession.h"
#include "cli/CommandLine.h"
#include "cli/SingleCase.h"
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

QTEST_MAIN(PowerWorksheetTest)
#include "PowerWorksheetTest.moc"
