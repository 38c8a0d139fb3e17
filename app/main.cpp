// tarnwick: the desktop program.
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QStringList>

#include "app/Display.h"
#include "checks/Metrics_Papers.h"
#include "common/NumberFormat.h"
#include "platform/QtPlatform.h"
#include "worksheet/TemplateForm.h"

namespace {

// Qt's messages while it connects to the window system: held back, so that a failure to
// connect (a fatal message) leaves our one line instead of Qt's explanations and abort.
QStringList gStartupMessages;

void StartupMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", tarnwick::kNoDisplayMessage);
        std::_Exit(1);
    }
    gStartupMessages << message;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace tarnwick;
    if (!DisplayAvailable([](const char* name) {
            const char* value = std::getenv(name);
            return std::string(value ? value : "");
        })) {
        std::fprintf(stderr, "%s\n", kNoDisplayMessage);
        return 1;
    }
    AssignStartupStrings();

    const QtMessageHandler previous = qInstallMessageHandler(StartupMessages);
    QApplication application(argc, argv);
    qInstallMessageHandler(previous);
    for (const QString& message : gStartupMessages) std::fprintf(stderr, "%s\n", qPrintable(message));
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    SetDecimalSeparator(DecimalSeparatorFromEnvironment());

    platform::QtPlatform platform;
    Forms forms = CreateForms(platform);
    forms.frmTemplate->show();
    return QApplication::exec();
}
