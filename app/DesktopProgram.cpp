/*
 * Checks for a display, builds the QApplication with Qt's messages held back, then shows either
 * the program's own windows or the template form and returns the event loop's exit code. Failing
 * to reach a display prints one line and gives exit code 1.
 */
#include "app/DesktopProgram.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QStringList>

#include "app/Display.h"
#include "common/NumberFormat.h"
#include "platform/QtPlatform.h"
#include "worksheet/TemplateForm.h"

namespace tarnwick {

namespace {

// Qt's messages while it connects to the window system: held back, so that a failure to
// connect (a fatal message) leaves our one line instead of Qt's explanations and abort.
QStringList gStartupMessages;
// Global because a Qt message handler is a plain function pointer and cannot capture the program's
// text.
const char* gNoDisplayMessage = kNoDisplayMessage;

void StartupMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", gNoDisplayMessage);
        // Qt aborts once the handler of a fatal message returns, so the process ends here,
        // skipping destructors and exit handlers.
        std::_Exit(1);
    }
    gStartupMessages << message;
}

} // namespace

int RunDesktopProgram(int argc, char** argv, const DesktopProgram& program)
{
    gNoDisplayMessage = program.NoDisplayMessage;
    if (!DisplayAvailable([](const char* name) {
            const char* value = std::getenv(name);
            return std::string(value ? value : "");
        })) {
        std::fprintf(stderr, "%s\n", gNoDisplayMessage);
        return 1;
    }

    const QtMessageHandler previous = qInstallMessageHandler(StartupMessages);
    QApplication application(argc, argv);
    qInstallMessageHandler(previous);
    for (const QString& message : gStartupMessages) std::fprintf(stderr, "%s\n", qPrintable(message));
    QApplication::setApplicationName(QString::fromLatin1(program.ApplicationName));
    SetDecimalSeparator(DecimalSeparatorFromEnvironment());

    platform::QtPlatform platform;
    if (program.MakeWindows) {
        // Declared after application and platform, so the windows are destroyed before either when
        // the loop ends.
        const std::unique_ptr<QObject> windows = program.MakeWindows(platform);
        return QApplication::exec();
    }
    Forms forms = CreateForms(platform, program.MakeMode(program.Identity));
    forms.frmTemplate->show();
    return QApplication::exec();
}

} // namespace tarnwick
