/*
 * Builds the texts by which the programs introduce themselves: the cited reference, the opening
 * and closing of a description, and the complete identity of the single-task program. The other
 * programs' identities put their own sentences between the same opening and closing.
 */
#include "results/Metrics_Papers.h"

namespace tarnwick {

std::string PublicationReferenceText(const PublicationReference& reference)
{
    // Starts from a std::string because two plain character pointers cannot be joined with +.
    return std::string(reference.FirstLine) + " " + reference.SecondLine;
}

std::string DescriptionOpening(const char* which, const PublicationReference& reference)
{
    // The wording has to follow "one of": "three programs" gives "This program is one of three
    // programs that accompany the paper by".
    return std::string("This program is one of ") + which + " that accompany the paper by " +
           PublicationReferenceText(reference);
}

std::string SharedDescriptionSentences()
{
    // The leading blanks separate this from the caller's last sentence, so it is appended last.
    return "  The control sample data are saved to file."
           " These data are read back in to the program when it is re-run (so it can be used with additional "
           "patients)."
           "  If you want to enter new control data then click on \"Clear Data\"."
           " The methods are computationally intensive, so there will typically be a few seconds delay before the "
           "results are displayed."
           " The results can be viewed on screen, printed or saved to file.";
}

ProgramIdentity SingleTaskIdentity()
{
    ProgramIdentity identity;
    identity.ProgramTitle =
        "TARNWICK.EXE: Bayesian point and interval estimate of the abnormality of a patient's test score";
    identity.DataFileName = "tarnwick.txt";
    identity.Description =
        DescriptionOpening("three programs", identity.Reference) +
        "  The program is used to draw inferences concerning the difference between the scores of a patient "
        "and a control sample."
        "  It provides a point estimate of the percentage of the control population that would exhibit a lower "
        "score than the patient;"
        " it also provides an interval estimate of this quantity." +
        SharedDescriptionSentences();
    return identity;
}

} // namespace tarnwick
