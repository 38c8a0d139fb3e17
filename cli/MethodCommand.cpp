/*
 * Takes one case from its input texts to an exit code. The runner checks and computes first; a
 * refusal or a fatal failure ends the command before anything reaches the output stream. Then the
 * optional hook may stop it, and only after that is the JSON or the report written and flushed.
 */
#include "cli/MethodCommand.h"

#include <cerrno>
#include <ostream>

#include "analysis/CaseFigures.h"
#include "cli/SingleCase.h"
#include "cli/StandardStreams.h"

namespace tarnwick::cli {

int RunMethodCommand(const methods::MethodDescription& method, std::vector<std::string> texts, bool json,
                     estimation::Precision precision, const methods::ReportChoices& choices, std::ostream& out,
                     std::ostream& err, const void* data, const std::function<int(const methods::MethodResult&)>& computed)
{
    CaseBuffers buffers;
    methods::RunOptions options;
    options.Precision = precision;
    options.Reuse = estimation::VariateReuse::On;
    options.Data = data;
    const methods::RunOutcome outcome = methods::RunMethod(method, std::move(texts), buffers, options);
    if (!outcome.Verdict.Ok) {
        err << MessageForTerminal(outcome.Verdict.Message) << '\n';
        return kExitBadInput;
    }
    // There is a result to read only once the verdict has been accepted, so this must follow the
    // check above.
    const methods::MethodResult& result = *outcome.Result;
    if (!result.Fatal.empty()) {
        err << analysis::PlainFailureText(result.Fatal) << '\n';
        return kExitEstimationError;
    }
    if (computed)
        if (const int stop = computed(result); stop != kExitOk) return stop;
    std::string missing = result.Missing;
    errno = 0; // from here on set only by a failing write
    if (json) {
        out << methods::OutcomeJson(outcome);
    } else {
        methods::ReportOutput report = method.Report(outcome.Texts, result, choices);
        for (const std::string& line : report.Lines) out << line << '\n';
        // The report names its own missing figures, which replace the result's list used for JSON.
        missing = std::move(report.Missing);
    }
    const int written = FinishWriting(out, err, kExitOk);
    // A failed write takes precedence over missing figures: the code is then 74, not 1.
    if (written != kExitOk) return written;
    if (!missing.empty()) {
        err << missing << '\n';
        return kExitRowsFailed;
    }
    return kExitOk;
}

} // namespace tarnwick::cli
