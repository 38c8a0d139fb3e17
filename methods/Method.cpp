#include "methods/Method.h"

#include <algorithm>
#include <cmath>

#include "analysis/CovariateTests.h"
#include "checks/CovariateChecks.h"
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

MethodResult ComputeSingleTask(std::span<const double> values, const ComputeContext& c)
{
    const analysis::CaseFigures figures =
        analysis::ComputeCaseFigures(ToComputeInputs(values), c.Threads, c.Buffers, c.Precision, c.Reuse, &c.Stream);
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

MethodResult ComputeTwoTask(std::span<const double> values, const ComputeContext& c)
{
    CaseBuffers& buffers = c.Buffers;
    // The tasks use the caller's buffers, lent and given back even when the case throws; the
    // difference test's draws (1.6 MB) are allocated per case, a trifle next to its computation.
    analysis::DissociationBuffers own{{}, std::move(buffers)};
    struct GiveBack {
        CaseBuffers& to;
        analysis::DissociationBuffers& from;
        ~GiveBack() { to = std::move(from.Task); }
    } giveBack{buffers, own};
    const analysis::DissociationFigures figures =
        analysis::ComputeDissociation(ToDissociationInputs(values), c.Threads, own, c.Precision, c.Reuse, &c.Stream);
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

namespace {

// The covariate battery's inputs: n; mean, sd, score of tasks a and b; mean, sd, value of
// covariates 1 to 5; one correlation per pair of those seven variables; the prior. Built once,
// the texts kept for the descriptions' pointers.
struct CovariateColumns {
    static constexpr std::size_t kVariables = 2 + kMaxCovariates;
    std::vector<std::string> texts; // keys, options, captions, helps (stable: reserved up front)
    std::vector<InputDescription> inputs;
    std::vector<const char*> marks;
    std::size_t firstCorrelation = 0, prior = 0;

    static std::string Key(std::size_t v) { return v < 2 ? std::string(1, static_cast<char>('a' + v)) : "cov" + std::to_string(v - 1); }
    static std::string Name(std::size_t v)
    {
        return v < 2 ? std::string("task ") + static_cast<char>('A' + v) : "covariate " + std::to_string(v - 1);
    }

    CovariateColumns()
    {
        texts.reserve(4 * 64);
        const auto add = [&](const std::string& key, const std::string& caption, const std::string& help, InputRule rule,
                             bool required) {
            const char* k = texts.emplace_back(key).c_str();
            const char* c = texts.emplace_back(caption).c_str();
            const char* h = texts.emplace_back(help).c_str();
            inputs.push_back({k, k, c, h, rule, false, required});
        };
        add("n", "Sample size of the control sample:", "Size of the control sample", InputRule::SampleSize, true);
        for (std::size_t v = 0; v < kVariables; ++v) {
            const bool task = v < 2;
            const std::string key = Key(v), name = Name(v);
            add(task ? "mean_" + key : key + "_mean", "Mean of the control sample on " + name + ":",
                "Mean of the control sample on " + name, InputRule::Number, v == 0);
            add(task ? "sd_" + key : key + "_sd", "Standard deviation of the control sample on " + name + ":",
                "Standard deviation of the control sample on " + name, InputRule::PositiveSD, v == 0);
            add(task ? "score_" + key : key + "_value",
                std::string(task ? "Individual's score on " : "Individual's value on ") + name + ":",
                "The patient's " + std::string(task ? "score on " : "value on ") + name, InputRule::Number, v == 0);
        }
        firstCorrelation = inputs.size();
        for (std::size_t i = 0; i < kVariables; ++i)
            for (std::size_t j = i + 1; j < kVariables; ++j)
                add("r_" + Key(i) + "_" + Key(j), "Correlation between " + Name(i) + " and " + Name(j) + ":",
                    "Correlation between " + Name(i) + " and " + Name(j) + " in the controls", InputRule::Number, false);
        prior = inputs.size();
        add("prior", "Prior of the two-task test:", "Prior of the two-task test: calibrated (the default) or standard",
            InputRule::Prior, false);
        // Columns of this method alone: the covariates' and the correlations'.
        for (std::size_t i = 1 + 6; i < prior; ++i) marks.push_back(inputs[i].Key);
    }

    // Index of the correlation of variables i < j.
    std::size_t Correlation(std::size_t i, std::size_t j) const
    {
        std::size_t index = firstCorrelation;
        for (std::size_t a = 0; a < i; ++a) index += kVariables - 1 - a;
        return index + (j - i - 1);
    }
    static std::size_t Mean(std::size_t v) { return 1 + 3 * v; }
};

const CovariateColumns& Covariates()
{
    static const CovariateColumns columns;
    return columns;
}

// The variables a header holds: task A always, task B and covariates 1.. when their columns are
// there; every correlation between two of them, none other.
std::string CovariateHeaderProblem(const std::vector<bool>& present)
{
    const CovariateColumns& c = Covariates();
    const auto quoted = [&](std::size_t input) { return "\"" + std::string(c.inputs[input].Key) + "\""; };
    std::vector<bool> used(CovariateColumns::kVariables, false);
    used[0] = true;
    for (std::size_t v = 1; v < CovariateColumns::kVariables; ++v) {
        const std::size_t m = CovariateColumns::Mean(v);
        const int there = present[m] + present[m + 1] + present[m + 2];
        if (there == 0) continue;
        for (std::size_t part = 0; part < 3; ++part)
            if (!present[m + part]) return "no column " + quoted(m + part) + " in the header line";
        if (v > 2 && !used[v - 1])
            return "no column " + quoted(CovariateColumns::Mean(v - 1)) + " in the header line (covariates are numbered from 1)";
        used[v] = true;
    }
    for (std::size_t i = 0; i < CovariateColumns::kVariables; ++i)
        for (std::size_t j = i + 1; j < CovariateColumns::kVariables; ++j) {
            const std::size_t r = c.Correlation(i, j);
            if (used[i] && used[j] && !present[r]) return "no column " + quoted(r) + " in the header line";
            if (!(used[i] && used[j]) && present[r])
                return "column " + quoted(r) + " names a variable the header line has no columns for";
        }
    return {};
}

// Both tests' outputs (a battery may hold one or two tasks): the one-task keys beside the
// two-task ones, each row filling those of its test.
std::vector<std::string> CovariateResultColumns()
{
    return {"df",          "conditional_mean_a", "conditional_sd_a", "conditional_mean_b", "conditional_sd_b",
            "conditional_r", "z_ccc",            "z_ccc_two_sided_lower",      "z_ccc_two_sided_upper",        "z_dccc",
            "z_dccc_two_sided_lower", "z_dccc_two_sided_upper",      "one_tailed_p",     "two_tailed_p",       "pct_below",
            "pct_below_two_sided_lower", "pct_below_two_sided_upper", "pct_below_one_sided_lower", "pct_below_one_sided_upper",
            "pct_more_extreme", "pct_more_extreme_two_sided_lower", "pct_more_extreme_two_sided_upper", "prior", "draws", "error"};
}

// The inputs of a checked row: the variables whose columns are there (their values not NaN).
CovariateInputs ToCovariateInputs(std::span<const double> v)
{
    const CovariateColumns& c = Covariates();
    CovariateInputs in;
    in.N = v[0];
    std::vector<std::size_t> used;
    for (std::size_t var = 0; var < CovariateColumns::kVariables; ++var) {
        const std::size_t m = CovariateColumns::Mean(var);
        if (std::isnan(v[m])) continue;
        (var < 2 ? in.Tasks : in.Covariates).push_back({"", v[m], v[m + 1], v[m + 2]});
        used.push_back(var);
    }
    const std::size_t size = used.size();
    in.Correlations.assign(size * size, 1);
    for (std::size_t a = 0; a < size; ++a)
        for (std::size_t b = a + 1; b < size; ++b)
            in.Correlations[a * size + b] = in.Correlations[b * size + a] = v[c.Correlation(used[a], used[b])];
    in.Prior = v[c.prior] != 0 ? Prior::Standard : Prior::Calibrated;
    return in;
}

MethodResult ComputeCovariates(std::span<const double> values, const ComputeContext& context)
{
    CaseBuffers& buffers = context.Buffers;
    static const std::vector<std::string> columns = CovariateResultColumns();
    const CovariateInputs in = ToCovariateInputs(values);
    MethodResult result;
    const auto fill = [&](const std::vector<analysis::Field>& fields) {
        for (std::size_t i = 0; i + 1 < columns.size(); ++i) {
            const auto found = std::find_if(fields.begin(), fields.end(),
                                            [&](const analysis::Field& f) { return columns[i] == f.Key; });
            result.Fields.push_back(found != fields.end()
                                        ? *found
                                        : analysis::Field{columns[i].c_str(), OutputKind::Text, "", analysis::FieldValue{}});
        }
    };
    if (std::string problem = CovariateInputProblem(in); !problem.empty()) {
        fill({});
        result.Failure = problem;
        return result;
    }
    // The worker's buffers lent to the test and given back even when it throws.
    analysis::CovariateBuffers own{std::move(buffers.Scores), std::move(buffers.Draws)};
    struct GiveBack {
        CaseBuffers& to;
        analysis::CovariateBuffers& from;
        ~GiveBack()
        {
            to.Scores = std::move(from.Z);
            to.Draws = std::move(from.P);
        }
    } giveBack{buffers, own};
    const analysis::CovariateFigures figures = analysis::ComputeCovariateTest(
        in, context.Threads, own, context.Precision, context.Reuse, &context.Stream);
    fill(analysis::CovariateFields(figures));
    result.Failure = figures.Failure;
    return result;
}

} // namespace

const MethodDescription& CovariateMethod()
{
    static const MethodDescription method{"covariate",
                                          "covariates",
                                          Covariates().inputs,
                                          Covariates().marks,
                                          CovariateResultColumns,
                                          ComputeCovariates,
                                          true,
                                          CovariateHeaderProblem};
    return method;
}

std::span<const MethodDescription* const> BatteryMethods()
{
    static const MethodDescription* const methods[] = {&SingleTaskMethod(), &CovariateMethod(), &TwoTaskMethod()};
    return methods;
}

} // namespace tarnwick::methods
