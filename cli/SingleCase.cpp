#include "cli/SingleCase.h"

#include <ostream>

#include "checks/InputChecks.h"
#include "common/NumberFormat.h"
#include "distrib/ArgumentError.h"
#include "distrib/UniformRandom.h"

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

nlohmann::ordered_json CaseJson(const CaseTexts& texts, const estimation::AbnormalityEstimate& e)
{
    const long double oneTailed = OneTailedP(e.P);
    nlohmann::ordered_json j;
    j["mean"] = texts.Mean;
    j["sd"] = texts.SD;
    j["n"] = texts.N;
    j["score"] = texts.Score;
    j["one_tailed_p"] = FormatFixed(oneTailed, 7, '.');
    j["two_tailed_p"] = FormatFixed(oneTailed * 2, 7, '.');
    j["point_estimate_pct"] = FormatFixed(e.P * 100, 4, '.');
    j["two_sided_lower_pct"] = FormatFixed(e.TwoSidedLower, 4, '.');
    j["two_sided_upper_pct"] = FormatFixed(e.TwoSidedUpper, 4, '.');
    j["one_sided_lower_pct"] = FormatFixed(e.OneSidedLower, 4, '.');
    j["one_sided_upper_pct"] = FormatFixed(e.OneSidedUpper, 4, '.');
    j["full_precision"] = {
        {"P", static_cast<double>(e.P)},
        {"two_sided_lower_pct", e.TwoSidedLower},
        {"two_sided_upper_pct", e.TwoSidedUpper},
        {"one_sided_lower_pct", e.OneSidedLower},
        {"one_sided_upper_pct", e.OneSidedUpper},
    };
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
    const ComputeInputs& in = verdict.Inputs;
    estimation::AbnormalityEstimate e;
    try {
        distrib::UniformStream stream; // fixed seeds: the desktop program's first computation
        distrib::ScopedUniformStream scope(stream);
        e = estimation::EstimateAbnormality(in.N, in.Mean, in.SD, in.Score);
    } catch (const std::exception& error) {
        err << error.what() << '\n';
        return kExitEstimationError;
    }
    if (options.Json) {
        out << CaseJson(t, e).dump(2) << '\n';
    } else {
        for (const std::string& line : CaseReportLines(t, e, options.Limits, options.Notes)) out << line << '\n';
    }
    out.flush();
    return kExitOk;
}

} // namespace tarnwick::cli
