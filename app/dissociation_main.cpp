// tarnwick-dissociation: the two-task desktop program.
#include "app/DesktopProgram.h"
#include "app/Display.h"
#include "worksheet/TwoTaskMode.h"

int main(int argc, char** argv)
{
    using namespace tarnwick;
    // MakeTwoTaskMode is passed uncalled: RunDesktopProgram calls it with this identity only once
    // a display is found and QApplication exists.
    return RunDesktopProgram(argc, argv, {"Tarnwick Dissociation", kDissociationNoDisplayMessage,
                                          DissociationIdentity(), MakeTwoTaskMode});
}
