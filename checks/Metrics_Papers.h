#pragma once
// Start-up strings of the program and the reference to its accompanying publication.
#include <string>

namespace tarnwick {

// Assigned once by the program's entry point (AssignStartupStrings) and never changed.
extern std::string ProgramTitle;
extern std::string DataFileName;

void AssignStartupStrings();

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
std::string PublicationReferenceText();

} // namespace tarnwick
