#pragma once
// Start-up strings of the programs and the reference to their accompanying publication.
#include <string>

namespace tarnwick {

// The accompanying publication, as the description text and the report cite it.
struct PublicationReference {
    const char* FirstLine;  // authors, year and title
    const char* SecondLine; // journal, volume and pages
};
inline constexpr PublicationReference kPublicationReference{
    "Author, A. B., & Author, C. D. (Year). Title of the accompanying paper.",
    "Journal Name, Volume, first page-last page.",
};

// The reference as one sentence, ending with a full stop.
std::string PublicationReferenceText(const PublicationReference& reference = kPublicationReference);

// Who a program is: filled once by its entry at start-up and carried, read only, by its
// worksheet mode, its viewer and its reports.
struct ProgramIdentity {
    std::string ProgramTitle; // the window's title and the third line of every report
    std::string DataFileName; // the control-data file's name
    std::string Description;  // the worksheet's description text
    std::string ReportHead = " THIS PROGRAM WAS WRITTEN TO ACCOMPANY THE FOLLOWING PAPER:";
    PublicationReference Reference = kPublicationReference;
};

// The single-task program: tarnwick and the single case of tarnwick-cli.
ProgramIdentity SingleTaskIdentity();

// The description's opening: "This program is one of <which> that accompany the paper by <reference>".
std::string DescriptionOpening(const char* which, const PublicationReference& reference = kPublicationReference);

// The closing sentences every program's description shares: the saved control data, Clear
// Data, the delay and what can be done with the results.
std::string SharedDescriptionSentences();

} // namespace tarnwick
