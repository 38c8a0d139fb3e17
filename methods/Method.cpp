#include "methods/Method.h"

#include "checks/DissociationChecks.h"

namespace tarnwick::methods {

namespace {

std::vector<std::string> SingleTaskColumns()
{
    std::vector<std::string> columns;
    for (const analysis::Field& field : analysis::TaskFields({})) columns.emplace_back(field.Key);
    columns.emplace_back("error");
    return columns;
}

MethodResult ComputeSingleTask(std::span<const double> values, unsigned threads, CaseBuffers& buffers,
                               estimation::Precision precision, estimation::VariateReuse reuse)
{
    const analysis::CaseFigures figures =
        analysis::ComputeCaseFigures(ToComputeInputs(values), threads, buffers, precision, reuse);
    return {analysis::TaskFields(figures), analysis::FailureText(figures)};
}

// The difference figures, then each task's single-task columns prefixed "task_a_" and "task_b_".
std::vector<std::string> TwoTaskColumns()
{
    std::vector<std::string> columns;
    for (const analysis::Field& field : analysis::DissociationFields({})) columns.emplace_back(field.Key);
    for (const char* task : {"task_a_", "task_b_"})
        for (const analysis::Field& field : analysis::TaskFields({})) columns.push_back(task + std::string(field.Key));
    columns.emplace_back("error");
    return columns;
}

MethodResult ComputeTwoTask(std::span<const double> values, unsigned threads, CaseBuffers& buffers,
                            estimation::Precision precision, estimation::VariateReuse reuse)
{
    // The tasks use the caller's buffers, lent and given back even when the case throws; the
    // difference test's draws (1.6 MB) are allocated per case, a trifle next to its computation.
    analysis::DissociationBuffers own{{}, std::move(buffers)};
    struct GiveBack {
        CaseBuffers& to;
        analysis::DissociationBuffers& from;
        ~GiveBack() { to = std::move(from.Task); }
    } giveBack{buffers, own};
    const analysis::DissociationFigures figures =
        analysis::ComputeDissociation(ToDissociationInputs(values), threads, own, precision, reuse);
    MethodResult result{analysis::DissociationFields(figures), analysis::DissociationFailureText(figures)};
    for (const analysis::CaseFigures* task : {&figures.TaskA, &figures.TaskB}) {
        std::vector<analysis::Field> fields = analysis::TaskFields(*task);
        result.Fields.insert(result.Fields.end(), fields.begin(), fields.end());
    }
    return result;
}

constexpr const char* kTwoTaskMarks[] = {"mean_a", "sd_a", "mean_b", "sd_b", "score_a", "score_b"};

} // namespace

const MethodDescription& SingleTaskMethod()
{
    static const MethodDescription method{"single-task", "", SingleTaskInputs(), {}, SingleTaskColumns,
                                          ComputeSingleTask};
    return method;
}

const MethodDescription& TwoTaskMethod()
{
    static const MethodDescription method{"two-task",     "dissociation", DissociationInputList(),
                                          kTwoTaskMarks, TwoTaskColumns, ComputeTwoTask};
    return method;
}

const MethodDescription& CovariateMethod()
{
    static const MethodDescription method{"covariate", "covariates", {}, {}, [] { return std::vector<std::string>{"error"}; },
                                          [](std::span<const double>, unsigned, CaseBuffers&, estimation::Precision,
                                             estimation::VariateReuse) { return MethodResult{{}, "not yet built"}; }};
    return method;
}

std::span<const MethodDescription* const> BatteryMethods()
{
    static const MethodDescription* const methods[] = {&SingleTaskMethod(), &TwoTaskMethod()};
    return methods;
}

} // namespace tarnwick::methods
