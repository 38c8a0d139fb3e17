// Compute end to end after the first one: reports accumulate, the control data survive a
// restart, a failed save or a failed estimation stops the command and the program goes on.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTest>

#include "GuiSession.h"
#include "distrib/UniformRandom.h"
#include "estimation/BayesianAbnormality.h"
#include "results/Metrics_Papers.h"
#include "results/ReportText.h"

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// Lines of `lines` that start with `prefix`.
std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

} // namespace

class ComputeTest : public QObject {
    Q_OBJECT

private slots:
    void secondComputeAppendsRuleAndNewReport();
    void restartLoadsControlDataAndFocusesScore();
    void failedSaveStillComputes_data();
    void failedSaveStillComputes();
    void estimationErrorEndsCommandOnly();
    void doubleClickOnComputeComputesOnce();
};

void ComputeTest::secondComputeAppendsRuleAndNewReport()
{
    GuiSession session;
    session.Start();
    session.Worksheet().move(session.Worksheet().pos() + QPoint(40, 30)); // as a user moves it
    session.Fill("100", "15", "20", "70");
    // Each Compute takes the next draws of the process's stream: the estimator's two runs from
    // where the stream stands now.
    distrib::UniformStream stream = distrib::CurrentUniformStream();
    std::string expectedP[2];
    {
        distrib::ScopedUniformStream scope(stream);
        std::vector<double> draws(estimation::kDrawCount);
        for (std::string& text : expectedP)
            text = FormatPValue(estimation::BayesianAbnormality({20, 100, 15, 70}, draws).P, '.');
    }
    session.ClickCompute();
    const std::vector<std::string> first = session.ViewerLines();
    QCOMPARE(first.front(), std::string());
    // The viewer opens where its worksheet was, not at a fixed place shared by every program.
    QCOMPARE(session.Viewer().pos(), session.Worksheet().pos());

    session.WaitForViewerClicks();
    QTest::mouseClick(session.Viewer().cmdReturn, Qt::LeftButton);
    QVERIFY(session.Worksheet().isVisible());
    QVERIFY(!session.Viewer().isVisible());
    QCOMPARE(session.Focused(), session.Worksheet().txtInput4);
    session.ClickCompute();

    const std::vector<std::string> all = session.ViewerLines();
    QCOMPARE(all.size(), 2 * first.size() + 1);
    QVERIFY(std::equal(first.begin(), first.end(), all.begin()));
    QCOMPARE(all[first.size()], std::string(kReportRule));
    QCOMPARE(all[first.size()].size(), std::size_t(83));
    const std::vector<std::string> second(all.begin() + static_cast<long>(first.size()) + 1, all.end());
    // Same inputs, the generator further on: the same report but for slightly different values.
    for (std::size_t i = 0; i < first.size(); ++i)
        if (second[i] != first[i])
            QVERIFY2(first[i].find("probability = ") != std::string::npos ||
                         first[i].find("percentage") != std::string::npos,
                     first[i].c_str());
    const auto p = Starting(all, " One-tailed probability = ");
    QCOMPARE(p.size(), std::size_t(2));
    QVERIFY(p[0] != p[1]);
    QCOMPARE(p[0], " One-tailed probability = " + expectedP[0]);
    QCOMPARE(p[1], " One-tailed probability = " + expectedP[1]);
    const double p1 = std::stod(p[0].substr(p[0].rfind(' ') + 1));
    const double p2 = std::stod(p[1].substr(p[1].rfind(' ') + 1));
    QVERIFY(std::abs(p1 - p2) < 0.002);
    QCOMPARE(session.DataFile(), std::string("100 15 20      "));
}

void ComputeTest::restartLoadsControlDataAndFocusesScore()
{
    GuiSession session;
    session.WriteDataFile("100 15 20 70     ");
    session.Start();
    TfrmTemplate& w = session.Worksheet();
    QCOMPARE(w.txtInput1->text(), QStringLiteral("100"));
    QCOMPARE(w.txtInput2->text(), QStringLiteral("15"));
    QCOMPARE(w.txtInput3->text(), QStringLiteral("20"));
    QCOMPARE(w.txtInput4->text(), QString());
    QCOMPARE(session.Focused(), w.txtInput4);

    // Values as typed come back in the shortest form; Compute writes them as typed.
    session.Fill("12.50", "007", "3.", "-.5");
    session.ClickCompute();
    QVERIFY(session.Platform().Boxes.empty());
    QCOMPARE(session.DataFile(), std::string("12.50 007 3.      "));
    session.Restart();
    TfrmTemplate& again = session.Worksheet();
    QCOMPARE(again.txtInput1->text(), QStringLiteral("12.5"));
    QCOMPARE(again.txtInput2->text(), QStringLiteral("7"));
    QCOMPARE(again.txtInput3->text(), QStringLiteral("3"));
    QCOMPARE(again.txtInput4->text(), QString());
    QCOMPARE(session.Focused(), again.txtInput4);

    // Clear Data: fields and notes empty, file gone, first field focused; a restart stays empty.
    again.memoComments->setPlainText(QStringLiteral("note"));
    QTest::mouseClick(again.btnclearData, Qt::LeftButton);
    for (QLineEdit* field : again.Inputs) QCOMPARE(field->text(), QString());
    QCOMPARE(again.memoComments->toPlainText(), QString());
    QVERIFY(!std::filesystem::exists(session.DataPath()));
    QCOMPARE(session.Focused(), again.txtInput1);
    QCOMPARE(again.RadioGroup1ItemIndex(), 0);
    session.Restart();
    QCOMPARE(session.Worksheet().txtInput1->text(), QString());
    QCOMPARE(session.Focused(), session.Worksheet().txtInput1);
    QVERIFY(session.Platform().Boxes.empty());
}

void ComputeTest::failedSaveStillComputes_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("data path is a folder") << "folder";
    QTest::newRow("write fails, old file kept") << "write";
    QTest::newRow("settings folder cannot be made") << "settings";
}

void ComputeTest::failedSaveStillComputes()
{
    // Keeping the control data is a convenience: when it fails the report comes all the same,
    // and the warning gives the real reason.
    QFETCH(QString, how);
    GuiSession session;
    if (how == "folder") std::filesystem::create_directory(session.DataPath());
    else if (how == "write") session.WriteDataFile("50 10 30      ");
    std::string path = session.DataPath();
    int reason = how == "folder" ? EISDIR : EFBIG;
    if (how == "settings") {
        // The program's folder is not writable (it does not exist) and where the settings
        // folder would go stands a file (as good as a home folder that cannot be written).
        session.Platform().ConfigFolder = session.Folder() + "/home/.config/tarnwick";
        std::filesystem::create_directories(session.Folder() + "/home");
        std::ofstream(session.Folder() + "/home/.config") << "x";
        path = session.Platform().ConfigFolder + "/tarnwick.txt";
        reason = ENOTDIR;
    }
    if (how == "settings") session.Platform().MoveExecutable(session.Folder() + "/missing");
    session.Start();
    session.Fill("100", "15", "20", "70");
    {
        std::optional<NoFileGrowth> limit;
        if (how == "write") limit.emplace();
        session.ClickCompute();
    }
    auto errors = session.Platform().Texts(BoxKind::Error);
    if (how == "folder") {
        // Start-up has said that the folder cannot be read.
        QCOMPARE(errors.front(), "Could not read the control data from " + session.DataPath() + " (" +
                                     std::strerror(EISDIR) + "); the worksheet starts without them.");
        errors.erase(errors.begin());
    }
    QCOMPARE(errors, std::vector<std::string>{std::string(kControlDataNotKept) + path + " (" + std::strerror(reason) +
                                              "); the results are computed all the same."});
    QVERIFY(session.Viewer().isVisible());
    QVERIFY(!session.ViewerLines().empty());
    if (how == "folder") QVERIFY(std::filesystem::is_directory(session.DataPath()));
    else if (how == "write") QCOMPARE(session.DataFile(), std::string("50 10 30      "));
}

void ComputeTest::estimationErrorEndsCommandOnly()
{
    GuiSession session;
    session.Start();
    session.Fill("0", "0.001", "3", "100");
    session.ClickCompute();
    QCOMPARE(session.Platform().Texts(BoxKind::Error),
             std::vector<std::string>{"The patient's score lies too many standard deviations from the control mean "
                                      "for the computation: the result would be 0% or 100%. No report was written."
                                      "\r\r(Message 1361: Argument error: value is too large (above 2147483647))"});
    QVERIFY(!session.Platform().BusyDuringLastBox);
    QCOMPARE(session.Platform().BusyChanges, (std::vector<bool>{true, false}));
    QVERIFY(session.ViewerLines().empty());
    QVERIFY(!session.Viewer().isVisible());
    QVERIFY(session.Worksheet().isVisible());
    QCOMPARE(session.DataFile(), std::string("0 0.001 3      ")); // saved before the estimation

    // The program carries on.
    session.Fill("100", "15", "20", "100");
    session.ClickCompute();
    QCOMPARE(session.Platform().Boxes.size(), std::size_t(1));
    QVERIFY(session.Viewer().isVisible());
    QCOMPARE(session.ViewerLines().front(), std::string());
}

void ComputeTest::doubleClickOnComputeComputesOnce()
{
    GuiSession session;
    session.Start();
    session.Fill("100", "15", "20", "70");
    session.ClickCompute();
    const std::size_t lines = session.ViewerLines().size();
    // Through the window, as the window system delivers it: the click does not take the focus
    // either (Enter would then press Save Output).
    TfrmTemplateResults& viewer = session.Viewer();
    QTest::mouseClick(viewer.windowHandle(), Qt::LeftButton, {},
                      viewer.cmdSaveOutput->mapTo(&viewer, viewer.cmdSaveOutput->rect().center()));
    QCOMPARE(session.Focused(), viewer.cmdReturn);
    // The second click, queued while Compute ran, reaches the hidden worksheet...
    QTest::mouseClick(session.Worksheet().cmdCompute, Qt::LeftButton);
    // ... or the viewer that now stands under the pointer.
    QTest::mouseDClick(session.Viewer().cmdSaveOutput, Qt::LeftButton);
    QTest::mouseClick(session.Viewer().cmdSaveOutput, Qt::LeftButton);
    QCOMPARE(session.ViewerLines().size(), lines);
    QVERIFY(session.Platform().SaveOffers.empty());
    session.WaitForViewerClicks();
    QTest::mouseClick(session.Viewer().cmdSaveOutput, Qt::LeftButton);
    QCOMPARE(session.Platform().SaveOffers.size(), std::size_t(1));
}

QTEST_MAIN(ComputeTest)
#include "ComputeTest.moc"
