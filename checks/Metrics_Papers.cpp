/*
 * Holds two start-up strings, empty until AssignStartupStrings runs, and joins the two lines of
 * the publication reference with one blank.
 */
#include "checks/Metrics_Papers.h"

namespace tarnwick {

std::string ProgramTitle;
std::string DataFileName;

void AssignStartupStrings()
{
    ProgramTitle = "TARNWICK.EXE: Bayesian point and interval estimate of the abnormality of a patient's test score";
    DataFileName = "tarnwick.txt";
}

std::string PublicationReferenceText()
{
    return std::string(kPublicationReference.FirstLine) + " " + kPublicationReference.SecondLine;
}

} // namespace tarnwick
