// tarnwick-battery: the battery desktop program.
#include "app/DesktopProgram.h"
#include "app/Display.h"
#include "worksheet/BatteryMode.h"

int main(int argc, char** argv)
{
    using namespace tarnwick;
    // The braces fill a temporary DesktopProgram in member order; it lives until the event loop
    // has returned.
    return RunDesktopProgram(argc, argv, {"Tarnwick Battery", kBatteryNoDisplayMessage, BatteryIdentity(),
                                          MakeBatteryMode});
}
