#pragma once
// The cases every suite checks against: the single-task reference case's report (n = 20,
// m = 100, s = 15, x = 70) and the published two-task example (controls n = 28, the patient
// lower on task A than on task B), each written out once.
#include <string>
#include <vector>

#include "common/CaseInputs.h"
#include "results/Metrics_Papers.h"

namespace tarnwick::test_support {

using Lines = std::vector<std::string>;

// The single-task report's head: title, publication, up to the blank line before the notes
// or the inputs.
inline Lines ReferenceReportHead()
{
    return {
        "",
        "TARNWICK.EXE: Bayesian point and interval estimate of the abnormality of a patient's test score",
        "",
        " THIS PROGRAM WAS WRITTEN TO ACCOMPANY THE FOLLOWING PAPER:",
        std::string(" ") + kPublicationReference.FirstLine,
        std::string(" ") + kPublicationReference.SecondLine,
        "",
    };
}

// The input lines of the reference case and the two blank lines after them.
inline Lines ReferenceInputLines()
{
    return {
        " INPUTS:",
        " Mean of the control or normative sample= 100",
        " Standard deviation for the control sample= 15",
        " Sample size of the control sample= 20",
        " Individual's test score= 70",
        "",
        "",
    };
}

inline const char* const kPointEstimatePrefix =
    " Bayesian point estimate of percentage of control population falling below patient's score = ";

// The limit lines of the reference case's first computation, for each choice of limits.
inline const Lines kReferenceTwoSidedLines{" 95% lower credible limit on the percentage = 0.2912%",
                                           " 95% upper credible limit on the percentage = 11.0714%"};
inline const Lines kReferenceOneSidedLowerLines{" 95% (one-sided) lower credible limit on the percentage = 0.4303%"};
inline const Lines kReferenceOneSidedUpperLines{" 95% (one-sided) upper credible limit on the percentage = 9.0525%"};

// The first report of the reference case (what the command line prints and the desktop
// program shows after its first Compute), with the given limit lines and notes lines.
inline Lines ReferenceReport(const Lines& limitLines, const Lines& notes = {})
{
    Lines lines = ReferenceReportHead();
    lines.insert(lines.end(), notes.begin(), notes.end());
    const Lines inputs = ReferenceInputLines();
    lines.insert(lines.end(), inputs.begin(), inputs.end());
    const Lines outputs{
        " OUTPUTS:",
        " Bayesian p values (akin to frequentist significance test):",
        " One-tailed probability = 0.0328915",
        " Two-tailed probability = 0.0657830",
        "",
        std::string(kPointEstimatePrefix) + "3.2891%",
    };
    lines.insert(lines.end(), outputs.begin(), outputs.end());
    lines.insert(lines.end(), limitLines.begin(), limitLines.end());
    lines.emplace_back();
    return lines;
}

// The published two-task example: its eight texts in input order, and as numbers.
inline const std::vector<std::string> kPublishedTexts{"0.16462360325",    "0.077769503578599", "0.17944256971429",
                                                      "0.10120695700743", "0.58406432272979",  "28",
                                                      "0.028149213",      "0.10012712"};
inline const DissociationInputs kPublished{0.16462360325,    0.077769503578599, 0.17944256971429,
                                           0.10120695700743, 0.58406432272979,  28,
                                           0.028149213,      0.10012712};

// `tarnwick-cli dissociation` with the published example's options.
inline std::vector<std::string> PublishedArguments()
{
    return {"dissociation", "--mean-a", kPublishedTexts[0], "--sd-a",    kPublishedTexts[1], "--mean-b",
            kPublishedTexts[2], "--sd-b", kPublishedTexts[3], "--r",      kPublishedTexts[4], "--n",
            kPublishedTexts[5], "--score-a", kPublishedTexts[6], "--score-b", kPublishedTexts[7]};
}

// Lines of a text whose every line ends with a line feed ("(unterminated)" marks a last line
// without one).
inline Lines SplitLines(const std::string& text)
{
    Lines lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + "(unterminated)");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace tarnwick::test_support
