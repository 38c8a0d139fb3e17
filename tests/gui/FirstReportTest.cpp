// The first Compute after start-up: the exact report for 100, 15, 20, 70 and each choice of
// interval, equal line for line to the command line's. Each case needs a fresh process
// (the generator runs on from one computation to the next): ctest runs one per process.
#include <sstream>

#include <QButtonGroup>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

#include "GuiSession.h"
#include "cli/SingleCase.h"
#include "distrib/UniformRandom.h"
#include "results/Metrics_Papers.h"
#include "tests/support/ReferenceCases.h"

using namespace tarnwick;
using namespace tarnwick::test;

class FirstReportTest : public QObject {
    Q_OBJECT

private:
    void FirstCompute(int radioIndex, LimitChoice choice, const std::vector<std::string>& limitLines);

private slots:
    void twoSided()
    {
        FirstCompute(0, LimitChoice::TwoSided, test_support::kReferenceTwoSidedLines);
    }
    void oneSidedLower()
    {
        FirstCompute(1, LimitChoice::OneSidedLower, test_support::kReferenceOneSidedLowerLines);
    }
    void oneSidedUpper()
    {
        FirstCompute(2, LimitChoice::OneSidedUpper, test_support::kReferenceOneSidedUpperLines);
    }
};

void FirstReportTest::FirstCompute(int radioIndex, LimitChoice choice, const std::vector<std::string>& limitLines)
{
    const tarnwick::distrib::UniformStream& stream = tarnwick::distrib::ProcessUniformStream();
    if (stream.Seed1 != tarnwick::distrib::UniformStream::kInitialSeed1 || stream.Seed2 != tarnwick::distrib::UniformStream::kInitialSeed2)
        QSKIP("needs a fresh process: run one case at a time");

    GuiSession session;
    session.Start();
    TfrmTemplate& w = session.Worksheet();
    QTest::mouseClick(w.RadioGroup1Items->button(radioIndex), Qt::LeftButton);
    QCOMPARE(w.RadioGroup1ItemIndex(), radioIndex);
    session.Fill("100", "15", "20", "70");
    session.ClickCompute();

    QVERIFY(session.Platform().Boxes.empty());
    QCOMPARE(session.Platform().BusyChanges, (std::vector<bool>{true, false}));
    QVERIFY(session.Viewer().isVisible());
    QVERIFY(!w.isVisible());
    QCOMPARE(session.Viewer().windowTitle(), QString::fromStdString("Results viewer: " + SingleTaskIdentity().ProgramTitle));
    QCOMPARE(session.DataFile(), std::string("100 15 20      "));

    const std::vector<std::string> expected = test_support::ReferenceReport(limitLines);
    QCOMPARE(session.ViewerLines(), expected);

    // The command line prints the same first report.
    cli::SingleCaseOptions options;
    options.Inputs = {"100", "15", "20", "70"};
    options.Limits = choice;
    std::ostringstream out, err;
    QCOMPARE(cli::RunSingleCase(options, out, err), cli::kExitOk);
    QCOMPARE(session.ViewerLines(), SplitLines(out.str()));
    // Every line of the text area ends with a line end, the last one too.
    QVERIFY(session.Viewer().memoResults->toPlainText().endsWith(QStringLiteral("\n")));
}

QTEST_MAIN(FirstReportTest)
#include "FirstReportTest.moc"
