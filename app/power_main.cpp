// tarnwick-power: the power and sample-size desktop program.
#include "app/DesktopProgram.h"
#include "app/Display.h"
#include "worksheet/PowerMode.h"

int main(int argc, char** argv)
{
    using namespace tarnwick;
    return RunDesktopProgram(argc, argv, {"Tarnwick Power", kPowerNoDisplayMessage, PowerIdentity(), MakePowerMode});
}
