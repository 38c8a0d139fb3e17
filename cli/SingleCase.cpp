/*
 * Prepares a single-task case for the shared method command and holds the text helpers around it.
 * The notes are split into lines here and travel with the chosen limits as report choices, apart
 * from the four input texts.
 */
#include "cli/SingleCase.h"

#include "cli/MethodCommand.h"

namespace tarnwick::cli {

std::string MessageForTerminal(const std::string& message)
{
    std::string text = message;
    // Characters are replaced one for one, so "\r\n" becomes two line breaks.
    for (char& c : text)
        if (c == '\r') c = '\n';
    return text;
}

const char* LimitChoiceName(LimitChoice choice)
{
    switch (choice) {
    case LimitChoice::OneSidedLower: return "one-sided-lower";
    case LimitChoice::OneSidedUpper: return "one-sided-upper";
    case LimitChoice::TwoSided: break;
    }
    return "two-sided";
}

std::vector<std::string> NotesLines(const std::string& notes)
{
    std::vector<std::string> lines;
    if (notes.empty()) return lines;
    std::string text; // a typed "\n" breaks the line as a real line end does
    for (std::size_t i = 0; i < notes.size(); ++i) {
        // A backslash as the last character has no partner and is kept as typed.
        if (notes[i] == '\\' && i + 1 < notes.size() && notes[i + 1] == 'n') {
            text += '\n';
            ++i;
        } else {
            text += notes[i];
        }
    }
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // Drops one empty line at most: "a\n" gives "a", but "a\n\n" gives "a" and an empty line. The
    // loop has pushed at least one line, so back() is valid.
    if (lines.back().empty()) lines.pop_back(); // trailing line end
    return lines;
}

int RunSingleCase(const SingleCaseOptions& options, std::ostream& out, std::ostream& err)
{
    const CaseTexts& t = options.Inputs;
    methods::ReportChoices choices;
    choices.Limits = options.Limits;
    choices.NotesLines = NotesLines(options.Notes);
    // The texts go by position, so this order must match the method's inputs.
    return RunMethodCommand(methods::SingleTaskMethod(), {t.Mean, t.SD, t.N, t.Score}, options.Json, options.Precision,
                            choices, out, err);
}

} // namespace tarnwick::cli
