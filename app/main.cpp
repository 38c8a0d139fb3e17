// tarnwick: the desktop program.
#include "app/DesktopProgram.h"
#include "app/Display.h"
#include "results/Metrics_Papers.h"

// Passes on the single-task identity and mode; RunDesktopProgram's result becomes the exit code.
int main(int argc, char** argv)
{
    using namespace tarnwick;
    return RunDesktopProgram(argc, argv, {"Tarnwick", kNoDisplayMessage, SingleTaskIdentity(), MakeSingleTaskMode});
}
