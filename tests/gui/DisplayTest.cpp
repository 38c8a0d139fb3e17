// Without a window system the program says so in one line instead of aborting.
#include <map>

#include <QProcess>
#include <QTest>

#include "app/Display.h"

using namespace tarnwick;

class DisplayTest : public QObject {
    Q_OBJECT

private slots:
    void decidesFromEnvironment_data();
    void decidesFromEnvironment();
    void programWithoutDisplay_data();
    void programWithoutDisplay();
};

void DisplayTest::decidesFromEnvironment_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("available");
    QTest::newRow("nothing set") << "" << "" << "" << false;
    QTest::newRow("X11") << ":0" << "" << "" << true;
    QTest::newRow("Wayland") << "" << "wayland-0" << "" << true;
    QTest::newRow("offscreen") << "" << "" << "offscreen" << true;
    // A platform named explicitly needs its own display: xcb is refused although a Wayland display
    // is set, and the next row is the reverse case.
    QTest::newRow("xcb without X11") << "" << "wayland-0" << "xcb" << false;
    QTest::newRow("wayland without Wayland") << ":0" << "" << "wayland" << false;
    // In a list separated by semicolons one usable entry is enough; here xcb finds DISPLAY
    // although wayland has nothing.
    QTest::newRow("wayland or xcb") << ":0" << "" << "wayland;xcb" << true;
}

void DisplayTest::decidesFromEnvironment()
{
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QFETCH(QString, platform);
    QFETCH(bool, available);
    const std::map<std::string, std::string> env{{"DISPLAY", display.toStdString()},
                                                 {"WAYLAND_DISPLAY", wayland.toStdString()},
                                                 {"QT_QPA_PLATFORM", platform.toStdString()}};
    // `at` throws for a name that is not in the map, so the test also fails if the decision starts
    // to ask for a fourth variable.
    QCOMPARE(DisplayAvailable([&](const char* name) { return env.at(name); }), available);
}

void DisplayTest::programWithoutDisplay_data()
{
    QTest::addColumn<QString>("display");
    QTest::newRow("no window system named") << QString();
    // DISPLAY is set here, so the variable alone does not settle the matter: the program must also
    // cope with a server that cannot be reached.
    QTest::newRow("X server that does not answer") << QStringLiteral(":9999");
}

void DisplayTest::programWithoutDisplay()
{
    QFETCH(QString, display);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Whatever the test itself runs under must not reach the program; an inherited offscreen
    // platform, for example, would count as a display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    if (!display.isEmpty()) env.insert(QStringLiteral("DISPLAY"), display);
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TARNWICK_PROGRAM), {});
    QVERIFY(program.waitForFinished(30000));
    // An abort would show as CrashExit, so this tells an orderly exit with code 1 from a crash.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(program.readAllStandardError(), QByteArray(kNoDisplayMessage) + '\n');
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
}

QTEST_MAIN(DisplayTest)
#include "DisplayTest.moc"
