#include "cli/SingleCase.h"

#include <array>
#include <cerrno>
#include <ostream>

#include "checks/InputChecks.h"
#include "cli/StandardStreams.h"
#include "common/NumberFormat.h"

namespace tarnwick::cli {

std::string MessageForTerminal(const std::string& message)
{
    std::string text = message;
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

std::vector<std::string> CaseReportLines(const CaseTexts& texts, const estimation::AbnormalityEstimate& e,
                                         LimitChoice limits, const std::string& notes)
{
    ReportContent content;
    if (!notes.empty()) {
        std::string text; // a typed "\n" breaks the line as a real line end does
        for (std::size_t i = 0; i < notes.size(); ++i) {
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
            content.NotesLines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        if (content.NotesLines.back().empty()) content.NotesLines.pop_back(); // trailing line end
    }
    const std::string fieldTexts[kComputeInputCount] = {texts.Mean, texts.SD, texts.N, texts.Score};
    for (int i = 0; i < kInputFieldCount; ++i)
        content.Inputs.push_back({i < kComputeInputCount, kInputCaptions[i], i < kComputeInputCount ? fieldTexts[i] : ""});
    content.P = e.P;
    content.TwoSidedLower = e.TwoSidedLower;
    content.TwoSidedUpper = e.TwoSidedUpper;
    content.OneSidedLower = e.OneSidedLower;
    content.OneSidedUpper = e.OneSidedUpper;
    content.Limits = limits;
    return ComposeReportLines(content, false);
}

namespace {

// The input fields and the Bayesian fields common to both forms of the JSON object.
nlohmann::ordered_json InputAndBayesianJson(const CaseTexts& texts, const estimation::AbnormalityEstimate& e)
{
    nlohmann::ordered_json j;
    j["mean"] = texts.Mean;
    j["sd"] = texts.SD;
    j["n"] = texts.N;
    j["score"] = texts.Score;
    const std::array<std::string, 7> bayes = BayesianTexts(e);
    for (std::size_t i = 0; i < bayes.size(); ++i) j[kResultColumns[i]] = bayes[i];
    return j;
}

nlohmann::ordered_json FullPrecisionJson(const estimation::AbnormalityEstimate& e)
{
    return {
        {"P", static_cast<double>(e.P)},
        {"pct_below_two_sided_lower", e.TwoSidedLower},
        {"pct_below_two_sided_upper", e.TwoSidedUpper},
        {"pct_below_one_sided_lower", e.OneSidedLower},
        {"pct_below_one_sided_upper", e.OneSidedUpper},
    };
}

} // namespace

nlohmann::ordered_json CaseJson(const CaseTexts& texts, const estimation::AbnormalityEstimate& e)
{
    nlohmann::ordered_json j = InputAndBayesianJson(texts, e);
    j["full_precision"] = FullPrecisionJson(e);
    return j;
}

nlohmann::ordered_json CaseJson(const CaseTexts& texts, const CaseFigures& figures)
{
    nlohmann::ordered_json j = InputAndBayesianJson(texts, figures.Bayes.value_or(estimation::AbnormalityEstimate{}));
    const auto results = ResultTexts(figures, FailureText(figures));
    for (std::size_t i = 0; i < kResultColumns.size(); ++i) {
        if (results[i]) j[kResultColumns[i]] = *results[i];
        else j[kResultColumns[i]] = nullptr;
    }
    if (figures.Bayes) j["full_precision"] = FullPrecisionJson(*figures.Bayes);
    return j;
}

int RunSingleCase(const SingleCaseOptions& options, std::ostream& out, std::ostream& err)
{
    const CaseTexts& t = options.Inputs;
    const InputVerdict verdict = CheckComputeInputs({t.Mean, t.SD, t.N, t.Score});
    if (!verdict.Ok) {
        err << MessageForTerminal(verdict.Message) << '\n';
        return kExitBadInput;
    }
    CaseBuffers buffers;
    const CaseFigures figures = ComputeCaseFigures(verdict.Inputs, 0, buffers, options.Precision);
    if (!figures.BayesFailure.empty()) {
        err << figures.BayesFailure << '\n';
        return kExitEstimationError;
    }
    int exitCode = kExitOk;
    errno = 0; // from here on set only by a failing write
    if (options.Json) {
        out << CaseJson(t, figures).dump(2) << '\n';
        if (!figures.ClassicalFailure.empty()) {
            err << figures.ClassicalFailure << '\n';
            exitCode = kExitRowsFailed;
        }
    } else {
        for (const std::string& line : CaseReportLines(t, *figures.Bayes, options.Limits, options.Notes))
            out << line << '\n';
    }
    return FinishWriting(out, err, exitCode);
}

} // namespace tarnwick::cli
