#pragma once
// The entry of a desktop program made from the worksheet template.
#include <memory>

#include "worksheet/WorksheetMode.h"

namespace tarnwick {

struct DesktopProgram {
    const char* ApplicationName;        // Qt's application name
    const char* NoDisplayMessage;       // the one line printed without a window system
    void (*AssignStartupStrings)();     // ProgramTitle and DataFileName
    std::unique_ptr<WorksheetMode> (*MakeMode)();
};

// Assigns the start-up strings, creates the worksheet and the viewer and runs the event loop;
// returns the exit code.
int RunDesktopProgram(int argc, char** argv, const DesktopProgram& program);

} // namespace tarnwick
