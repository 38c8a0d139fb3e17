#pragma once
// The entry of a desktop program made from the worksheet template.
#include <memory>

#include <QObject>

#include "worksheet/WorksheetMode.h"

namespace tarnwick {

namespace platform {
class Platform;
}

struct DesktopProgram {
    const char* ApplicationName;        // Qt's application name
    const char* NoDisplayMessage;       // the one line printed without a window system
    ProgramIdentity Identity;           // ProgramTitle, DataFileName, description, report head
    std::unique_ptr<WorksheetMode> (*MakeMode)(ProgramIdentity);
    // A program of several worksheets makes and shows its windows itself (MakeMode unused).
    std::unique_ptr<QObject> (*MakeWindows)(platform::Platform&) = nullptr;
};

// Creates the worksheet and the viewer and runs the event loop;
// returns the exit code.
int RunDesktopProgram(int argc, char** argv, const DesktopProgram& program);

} // namespace tarnwick
