// tarnwick-power: the power and sample-size desktop program, one worksheet per family of tests.
#include "app/DesktopProgram.h"
#include "app/Display.h"
#include "app/PowerDesk.h"
#include "worksheet/TemplateForm.h"

int main(int argc, char** argv)
{
    using namespace tarnwick;
    return RunDesktopProgram(argc, argv,
                             {"Tarnwick Power", kPowerNoDisplayMessage, PowerIdentity(), MakePowerMode,
                              [](platform::Platform& platform) -> std::unique_ptr<QObject> {
                                  // This factory builds the desk and shows its first worksheet.
                                  // The pointer it returns owns the desk, so the windows live only
                                  // as long as the caller keeps it.
                                  auto desk = std::make_unique<PowerDesk>(platform);
                                  desk->Worksheet().show();
                                  return desk;
                              }});
}
