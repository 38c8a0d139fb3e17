// tarnwick-covariates: the desktop program of the tests allowing for covariates.
#include "app/DesktopProgram.h"
#include "app/Display.h"
#include "worksheet/CovariateMode.h"

int main(int argc, char** argv)
{
    using namespace tarnwick;
    return RunDesktopProgram(argc, argv, {"Tarnwick Covariates", kCovariatesNoDisplayMessage, CovariateIdentity(),
                                          MakeCovariateMode});
}
