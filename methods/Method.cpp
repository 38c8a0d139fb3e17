/*
 * Binds each analysis method to one description: its inputs, result columns, computation, report
 * and summary, so that code can handle the methods alike through AllMethods and BatteryMethods. A
 * compute function takes the values in the order of the method's inputs (the battery of tests
 * takes its data through the context) and returns named fields together with a shared pointer to
 * the full figures. The matching report function casts that pointer back to the type its compute
 * function stored, so the two must change together. The covariate method adds a fixed layout of
 * input slots, shared by its header check, computation, report and text placement. MethodsJson and
 * MethodsText write out the same descriptions for users.
 */
#include "methods/Method.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "analysis/CovariateAbnormality.h"
#include "checks/CovariateChecks.h"
#include "methods/BatteryFiles.h"
#include "methods/CovariateForm.h"
#include "checks/DissociationChecks.h"
#include "common/JsonText.h"
#include "methods/PowerMethods.h"
#include "results/BatteryReport.h"
#include "results/CovariateReport.h"
#include "results/DissociationReport.h"

namespace tarnwick::methods {

namespace {

// The keys come from the fields of empty figures, so a field added to TaskFields becomes a column
// here without further change; "error" stays last.
std::vector<std::string> SingleTaskColumns()
{
    std::vector<std::string> columns;
    for (const analysis::Field& field : analysis::TaskFields({})) columns.emplace_back(field.Key);
    columns.emplace_back("error");
    return columns;
}

// The figures go into a shared pointer because the result outlives this call and SingleTaskReport
// reads them again from it.
MethodResult ComputeSingleTask(std::span<const double> values, const ComputeContext& c)
{
    auto figures = std::make_shared<const analysis::CaseFigures>(
        analysis::ComputeCaseFigures(ToComputeInputs(values), c.Threads, c.Buffers, c.Precision, c.Reuse, &c.Stream));
    return {analysis::TaskFields(*figures), analysis::FailureText(*figures), figures->BayesFailure,
            figures->ClassicalFailure, figures};
}

std::vector<analysis::Field> SingleTaskOutputs() { return analysis::TaskFields({}); }

// The single-task report shows the Bayesian figures alone, so a classical failure is not missing from it.
ReportOutput SingleTaskReport(std::span<const std::string> texts, const MethodResult& result, const ReportChoices& choices)
{
    // The cast is unchecked: the result must come from ComputeSingleTask and hold its figures.
    const auto& figures = *static_cast<const analysis::CaseFigures*>(result.Figures.get());
    ReportContent content;
    content.NotesLines = choices.NotesLines;
    // Only the first kComputeInputCount fields have a typed text. Those after them go in flagged
    // false with an empty text, and `texts` is not read for them.
    for (int i = 0; i < kInputFieldCount; ++i)
        content.Inputs.push_back({i < kComputeInputCount, kInputCaptions[i], i < kComputeInputCount ? texts[i] : ""});
    // Dereferenced without a test, so this report needs a result whose Bayesian figures are there.
    SetEstimate(content, *figures.Bayes);
    content.Limits = choices.Limits;
    return {ComposeReportLines(content, false), {}};
}

// The difference figures, then each task's single-task columns prefixed "task_a_" and "task_b_".
std::vector<std::string> TwoTaskColumns()
{
    // Both tasks yield the same keys, hence the prefixes. The order here (difference, task A, task
    // B) is the order in which ComputeTwoTask appends its fields; keep the two in step.
    std::vector<std::string> columns;
    for (const analysis::Field& field : analysis::DissociationFields({})) columns.emplace_back(field.Key);
    for (const char* task : {"task_a_", "task_b_"})
        for (const analysis::Field& field : analysis::TaskFields({})) columns.push_back(task + std::string(field.Key));
    columns.emplace_back("error");
    return columns;
}

// One call of ComputeDissociation yields the difference figures and both tasks' own figures; the
// tasks are not computed again for their prefixed fields.
MethodResult ComputeTwoTask(std::span<const double> values, const ComputeContext& c)
{
    CaseBuffers& buffers = c.Buffers;
    // The tasks use the caller's buffers, lent and given back even when the case throws; the
    // difference test's draws (1.6 MB) are allocated per case, a trifle next to its computation.
    analysis::DissociationBuffers own{{}, std::move(buffers)};
    // Declared after `own`, so it is destroyed first, while own.Task still exists. Its destructor
    // runs on a return and on an exception alike; without it the caller's buffers would stay
    // moved-from and their memory would be lost to the next case.
    struct GiveBack {
        CaseBuffers& to;
        analysis::DissociationBuffers& from;
        ~GiveBack() { to = std::move(from.Task); }
    } giveBack{buffers, own};
    auto computed = std::make_shared<const analysis::DissociationFigures>(
        analysis::ComputeDissociation(ToDissociationInputs(values), c.Threads, own, c.Precision, c.Reuse, &c.Stream));
    const analysis::DissociationFigures& figures = *computed;
    MethodResult result{analysis::DissociationFields(figures), analysis::DissociationFailureText(figures),
                        figures.BayesFailure, figures.ClassicalFailure, computed};
    // The loop goes over the addresses of the two members, and comparing the address with
    // &figures.TaskA picks the prefix. A copy of the task figures in the loop variable would break
    // that comparison.
    for (const analysis::CaseFigures* task : {&figures.TaskA, &figures.TaskB}) {
        std::vector<analysis::Field> fields = analysis::TaskFields(*task);
        for (analysis::Field& field : fields) field.Key = (task == &figures.TaskA ? "task_a_" : "task_b_") + field.Key;
        result.Fields.insert(result.Fields.end(), fields.begin(), fields.end());
    }
    return result;
}

// Lists the fields in the order ComputeTwoTask returns them, but without results, for the
// descriptions of the methods.
std::vector<analysis::Field> TwoTaskOutputs()
{
    std::vector<analysis::Field> fields = analysis::DissociationFields({});
    for (const char* task : {"task_a_", "task_b_"})
        for (analysis::Field field : analysis::TaskFields({})) {
            field.Key = task + field.Key;
            fields.push_back(std::move(field));
        }
    // Fields made from empty figures may still carry default numbers; monostate marks them as
    // having no value.
    for (analysis::Field& field : fields) field.Value = std::monostate{};
    return fields;
}

// texts[i] and the caption at i describe the same input, so the typed texts must come in the order
// of kDissociationInputCaptions.
ReportOutput TwoTaskReport(std::span<const std::string> texts, const MethodResult& result, const ReportChoices& choices)
{
    // Valid only for a result of ComputeTwoTask, which stores this type.
    const auto& figures = *static_cast<const analysis::DissociationFigures*>(result.Figures.get());
    DissociationReportContent content;
    content.NotesLines = choices.NotesLines;
    for (int i = 0; i < kDissociationInputCount; ++i)
        content.Inputs.push_back({true, kDissociationInputCaptions[i], texts[i]});
    // The classical failure goes out beside the lines, where the single-task report leaves that
    // place empty.
    return {ComposeDissociationReportLines(content, figures, false), figures.ClassicalFailure};
}

// These keys are columns of the covariate method too, which therefore leaves them out of its own
// marks. The array has static storage, so the description can refer to it for the whole run.
constexpr const char* kTwoTaskMarks[] = {"mean_a", "sd_a", "mean_b", "sd_b", "score_a", "score_b"};

} // namespace

// Built on the first call and then shared, so callers may keep the reference. The initialisers go
// by position and must follow the order of MethodDescription's members. The empty command word
// makes MethodsText print the usage without one.
const MethodDescription& SingleTaskMethod()
{
    static const MethodDescription method{"single-task",
                                          "",
                                          SingleTaskInputs(),
                                          {},
                                          SingleTaskColumns,
                                          ComputeSingleTask,
                                          false,
                                          nullptr,
                                          SingleTaskReport,
                                          "Bayesian point and interval estimate of the abnormality of a patient's test score",
                                          SingleTaskOutputs};
    return method;
}

// Here the name and the command differ: "two-task" names the method, "dissociation" is the word
// typed on the command line.
const MethodDescription& TwoTaskMethod()
{
    static const MethodDescription method{"two-task",
                                          "dissociation",
                                          DissociationInputList(),
                                          kTwoTaskMarks,
                                          TwoTaskColumns,
                                          ComputeTwoTask,
                                          false,
                                          nullptr,
                                          TwoTaskReport,
                                          "Tests for a dissociation between a patient's scores on two tasks",
                                          TwoTaskOutputs};
    return method;
}

namespace {

// The covariate battery's inputs: n; mean, sd, score of tasks a and b; mean, sd, value of
// covariates 1 to 5; one correlation per pair of those seven variables; the prior. Built once,
// the texts kept for the descriptions' pointers.
struct CovariateColumns {
    // Two tasks and five covariates make 7 variables. The slots are then: n at 0, three per
    // variable at 1 to 21, the 7 * 6 / 2 = 21 correlations at 22 to 42, the prior at 43, 44 in
    // all.
    static constexpr std::size_t kVariables = 2 + kMaxCovariates;
    std::vector<std::string> texts; // keys, options, captions, helps (stable: reserved up front)
    // Each description points into `texts`, so a copy of this struct would still point at the
    // original's strings. Use it by reference, through Covariates().
    std::vector<InputDescription> inputs;
    // Keys of the columns that set this method apart from the two-task one; the pointers are those
    // of `inputs`.
    std::vector<const char*> marks;
    // Slots of the first correlation (22) and of the prior (43), set while the constructor adds
    // the inputs.
    std::size_t firstCorrelation = 0, prior = 0;

    // Variable 0 gives "a", 1 gives "b", 2 gives "cov1" and 6 gives "cov5": covariates are
    // numbered from 1 but begin at index 2, hence v - 1.
    static std::string Key(std::size_t v) { return v < 2 ? std::string(1, static_cast<char>('a' + v)) : "cov" + std::to_string(v - 1); }
    static std::string Name(std::size_t v)
    {
        return v < 2 ? std::string("task ") + static_cast<char>('A' + v) : "covariate " + std::to_string(v - 1);
    }

    CovariateColumns()
    {
        // The room must be there before the first add. Growing the vector would move the strings,
        // and the c_str() pointers already handed out, above all those of short strings, would
        // dangle. Three texts for each of 44 inputs make 132, within the 256 reserved; check this
        // again when raising the number of covariates or the texts per input.
        texts.reserve(4 * 64);
        const auto add = [&](const std::string& key, const std::string& caption, const std::string& help, InputRule rule,
                             bool required) {
            const char* k = texts.emplace_back(key).c_str();
            const char* c = texts.emplace_back(caption).c_str();
            const char* h = texts.emplace_back(help).c_str();
            // The key serves as the option's name as well, so a column "mean_a" is the option
            // --mean_a.
            inputs.push_back({k, k, c, h, rule, false, required});
        };
        add("n", "Sample size of the control sample:", "Size of the control sample", InputRule::SampleSize, true);
        // Mean, SD and score or value must stay next to each other in this order: the rest of the
        // code finds them at Mean(v), Mean(v) + 1 and Mean(v) + 2. Only task A's are required,
        // since task B and the covariates may be left out.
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
        // Runs row by row through the upper triangle. Correlation() computes positions from this
        // same order, so a change to one needs the other.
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
        // Row a of the triangle holds kVariables - 1 - a pairs, so the loop skips the rows before
        // i. For task B and covariate 2 (i = 1, j = 3): 22 + 6 for row 0, then 3 - 1 - 1 = 1, slot
        // 29. With i >= j the unsigned difference would wrap round, so callers must order the
        // pair.
        std::size_t index = firstCorrelation;
        for (std::size_t a = 0; a < i; ++a) index += kVariables - 1 - a;
        return index + (j - i - 1);
    }
    // Slot of a variable's mean, its SD and score or value following: task A at 1, task B at 4,
    // covariate 1 at 7.
    static std::size_t Mean(std::size_t v) { return 1 + 3 * v; }
};

// One instance for the whole run, built on first use; the method's description and the keys in
// problem messages rely on its strings staying in place.
const CovariateColumns& Covariates()
{
    static const CovariateColumns columns;
    return columns;
}

// The number N of a variable named "covN" (N > 0, digits only), else 0.
std::size_t CovariateNumber(std::string_view name)
{
    // At most 12 characters leave at most nine digits, so the number cannot overflow even a 32-bit
    // size_t. A bare "cov" gives 0; "cov0" also ends as 0, which callers read as no covariate.
    if (!name.starts_with("cov") || name.size() == 3 || name.size() > 12) return 0;
    std::size_t number = 0;
    for (const char c : name.substr(3)) {
        if (c < '0' || c > '9') return 0;
        number = number * 10 + static_cast<std::size_t>(c - '0');
    }
    return number;
}

// The covariate beyond the test's five that a column of the covariates' own pattern names
// ("cov6_mean", "r_a_cov6", ...), else 0.
std::size_t CovariateBeyondTheLast(const std::string& key)
{
    // Tells three cases apart: a task gives 0, a covariate its number, and a name that is neither
    // gives nothing. A plain 0 could not tell a task from an unknown name.
    const auto variable = [](std::string_view name) -> std::optional<std::size_t> {
        if (name == "a" || name == "b") return 0;
        if (const std::size_t number = CovariateNumber(name); number > 0) return number;
        return std::nullopt;
    };
    const std::string_view k = key;
    std::optional<std::size_t> found;
    if (k.starts_with("r_")) {
        const std::string_view pair = k.substr(2);
        // Tries each underscore as the border between the two names and accepts a cut only when
        // both sides are variables. For "r_a_cov6" the pair is "a_cov6"; the cut after "a" gives 0
        // and 6, and the larger, 6, is kept. A column such as "r_notes" has no such cut and is
        // left alone.
        for (std::size_t cut = pair.find('_'); cut != std::string_view::npos; cut = pair.find('_', cut + 1)) {
            const auto first = variable(pair.substr(0, cut)), second = variable(pair.substr(cut + 1));
            if (first && second) found = std::max(*first, *second);
        }
    } else {
        // "cov6_mean" loses "_mean" and leaves "cov6", so 6 is found; "cov3_sd" gives 3, which the
        // last line turns into 0 because it is within the limit.
        for (const std::string_view part : {"_mean", "_sd", "_value"})
            if (k.ends_with(part) && CovariateNumber(k.substr(0, k.size() - part.size())) > 0)
                found = CovariateNumber(k.substr(0, k.size() - part.size()));
    }
    return found && *found > static_cast<std::size_t>(kMaxCovariates) ? *found : 0;
}

// The variables a header holds: task A always, task B and covariates 1.. when their columns are
// there; every correlation between two of them, none other; no column of a covariate beyond
// the fifth (that would be computed without it).
std::string CovariateHeaderProblem(const std::vector<bool>& present, const std::vector<std::string>& columnKeys)
{
    // Done on the header's own keys, since `present` has one entry per known input and so no place
    // for a sixth covariate.
    for (const std::string& key : columnKeys)
        if (CovariateBeyondTheLast(key) > 0)
            return "column \"" + key + "\": the test takes at most " + std::to_string(kMaxCovariates) + " covariates";
    const CovariateColumns& c = Covariates();
    const auto quoted = [&](std::size_t input) { return "\"" + std::string(c.inputs[input].Key) + "\""; };
    std::vector<bool> used(CovariateColumns::kVariables, false);
    // Task A is taken as there without a look at its columns, because they are required inputs.
    used[0] = true;
    for (std::size_t v = 1; v < CovariateColumns::kVariables; ++v) {
        const std::size_t m = CovariateColumns::Mean(v);
        // The three flags are summed: 0 means the variable is not in use, 3 that it is complete.
        // With 1 or 2 the loop below names the first absent column.
        const int there = present[m] + present[m + 1] + present[m + 2];
        if (there == 0) continue;
        for (std::size_t part = 0; part < 3; ++part)
            if (!present[m + part]) return "no column " + quoted(m + part) + " in the header line";
        // Covariates must be numbered without gaps. With cov1 and cov3 but no cov2, v = 4 finds
        // used[3] false and asks for "cov2_mean". Covariate 1 (v = 2) is exempt, because the
        // variable before it is task B, which may be left out.
        if (v > 2 && !used[v - 1])
            return "no column " + quoted(CovariateColumns::Mean(v - 1)) + " in the header line (covariates are numbered from 1)";
        used[v] = true;
    }
    // Runs after the loop above has settled which variables are used. With task A and covariate 1
    // alone, "r_a_cov1" must be there and any other correlation is refused, so no column is
    // silently ignored.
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
    // CovariateOutputs lists its fields in this order and looks them up by these keys, so a key
    // renamed in CovariateFields must be renamed here too, or it drops out of the listing.
    return {"df",          "conditional_mean_a", "conditional_sd_a", "conditional_mean_b", "conditional_sd_b",
            "conditional_r", "z_ccc",            "z_ccc_two_sided_lower",      "z_ccc_two_sided_upper",        "z_dccc",
            "z_dccc_two_sided_lower", "z_dccc_two_sided_upper",      "one_tailed_p",     "two_tailed_p",       "pct_below",
            "pct_below_two_sided_lower", "pct_below_two_sided_upper", "pct_below_one_sided_lower", "pct_below_one_sided_upper",
            "pct_more_extreme", "pct_more_extreme_two_sided_lower", "pct_more_extreme_two_sided_upper", "prior", "draws", "error"};
}

// The inputs of a checked row: the variables whose columns are there (their values not NaN),
// and which of the seven they are.
CovariateInputs ToCovariateInputs(std::span<const double> v, std::vector<std::size_t>& used)
{
    // `used` is appended to and must come in empty. It maps a position among the variables in use
    // to the variable's fixed index, tasks first, and is what callers need to get from the compact
    // matrix back to the input slots.
    const CovariateColumns& c = Covariates();
    CovariateInputs in;
    in.N = v[0];
    for (std::size_t var = 0; var < CovariateColumns::kVariables; ++var) {
        const std::size_t m = CovariateColumns::Mean(var);
        // NaN in the mean stands for a variable that is not there; its SD and value are not
        // tested, as the header check lets the three columns come only together.
        if (std::isnan(v[m])) continue;
        (var < 2 ? in.Tasks : in.Covariates).push_back({"", v[m], v[m + 1], v[m + 2]});
        used.push_back(var);
    }
    const std::size_t size = used.size();
    // Filling with 1 sets the diagonal; the loop then overwrites each pair off it.
    in.Correlations.assign(size * size, 1);
    // a and b are positions in the matrix, used[a] and used[b] the fixed variables whose slot is
    // read. With task A and covariate 1, `used` is {0, 2}, and slot 23 fills elements 1 and 2 of
    // the 2 by 2 matrix. Since `used` is ascending, the pair is in the order Correlation() needs.
    for (std::size_t a = 0; a < size; ++a)
        for (std::size_t b = a + 1; b < size; ++b)
            in.Correlations[a * size + b] = in.Correlations[b * size + a] = v[c.Correlation(used[a], used[b])];
    // Zero reads as calibrated and anything else, NaN included, as standard, so a prior left out
    // must arrive here as 0 to get the default.
    in.Prior = v[c.prior] != 0 ? Prior::Standard : Prior::Calibrated;
    return in;
}

// The first problem of a checked case's inputs together, named by the input it lies in.
CaseProblem CovariateInputsProblem(std::span<const double> values, const void*)
{
    // The problem names variables by their position among those in use; `used` leads back to the
    // column the user filled in.
    std::vector<std::size_t> used;
    const CovariateProblem problem = FindCovariateProblem(ToCovariateInputs(values, used));
    const CovariateColumns& c = Covariates();
    using Place = CovariateProblem::Place;
    // One past the last slot means that no single input is at fault; the returned key is then
    // empty.
    std::size_t input = c.inputs.size();
    switch (problem.At) {
    case Place::SampleSize: input = 0; break;
    case Place::Mean:
    case Place::SD:
    case Place::Value:
        // The distance from Place::Mean serves as the offset within the variable's three slots, so
        // Mean, SD and Value must stay consecutive and in that order in the enumeration. With
        // variables {0, 2} in use, a faulty SD of the second gives 7 + 1 = 8, "cov1_sd".
        input = CovariateColumns::Mean(used[static_cast<std::size_t>(problem.Variable)]) +
                static_cast<std::size_t>(static_cast<int>(problem.At) - static_cast<int>(Place::Mean));
        break;
    case Place::Correlation:
        // A negative row or an element on the diagonal belongs to no input slot. Otherwise the
        // smaller index goes first, because the matrix is symmetric and the slots cover only its
        // upper triangle.
        if (problem.Row >= 0 && problem.Row != problem.Column) {
            const auto row = static_cast<std::size_t>(problem.Row), column = static_cast<std::size_t>(problem.Column);
            input = c.Correlation(used[std::min(row, column)], used[std::max(row, column)]);
        }
        break;
    case Place::Shape: break;
    }
    return {problem.Message, input < c.inputs.size() ? c.inputs[input].Key : ""};
}

// Checks the inputs before borrowing the buffers, then runs the test and keeps the inputs, the
// variables in use and the figures together in one CovariateCase for the report.
MethodResult ComputeCovariates(std::span<const double> values, const ComputeContext& context)
{
    CaseBuffers& buffers = context.Buffers;
    auto computed = std::make_shared<CovariateCase>();
    // `in` refers into the case on the heap, so it stays valid when the shared pointer is moved
    // into the result below.
    const CovariateInputs& in = computed->Inputs = ToCovariateInputs(values, computed->Used);
    MethodResult result;
    if (std::string problem = CovariateInputProblem(in); !problem.empty()) {
        // A refused case still gets the fields that belong to its number of tasks, but Figures
        // stays unset, so no report can be made from it.
        result.Fields = analysis::CovariateFields(static_cast<int>(in.Tasks.size()));
        result.Failure = result.Fatal = problem;
        return result;
    }
    // The worker's buffers lent to the test and given back even when it throws.
    analysis::CovariateBuffers own{std::move(buffers.Scores), std::move(buffers.Draws)};
    // Scores comes back from Z and Draws from P, the reverse of the order in which `own` was
    // filled. The guard is declared after `own` and thus runs while that still holds the buffers.
    struct GiveBack {
        CaseBuffers& to;
        analysis::CovariateBuffers& from;
        ~GiveBack()
        {
            to.Scores = std::move(from.Z);
            to.Draws = std::move(from.P);
        }
    } giveBack{buffers, own};
    computed->Figures = analysis::ComputeCovariateTest(in, context.Threads, own, context.Precision, context.Reuse,
                                                       &context.Stream);
    result.Fields = analysis::CovariateFields(computed->Figures);
    // There is one test here, with no second part whose figures could stand alone, so its failure
    // is set as both the failure and the fatal one.
    result.Failure = result.Fatal = computed->Figures.Failure;
    result.Figures = std::move(computed);
    return result;
}

// Both tests' outputs in the result columns' order.
std::vector<analysis::Field> CovariateOutputs()
{
    const std::vector<analysis::Field> one = analysis::CovariateFields(1), two = analysis::CovariateFields(2);
    std::vector<analysis::Field> fields;
    // A key both tests have is taken from the one-task list, so it appears once; the two-task list
    // fills in the others. A column found in neither list is skipped.
    for (const std::string& column : CovariateResultColumns()) {
        if (const analysis::Field* f = FindField(one, column)) fields.push_back(*f);
        else if (const analysis::Field* g = FindField(two, column)) fields.push_back(*g);
    }
    return fields;
}

// The report quotes the texts of the variables there and of their correlations, as typed.
ReportOutput CovariateReport(std::span<const std::string> texts, const MethodResult& result, const ReportChoices& choices)
{
    // Valid only for a result of ComputeCovariates that got past the input check, since a refused
    // case stores no figures.
    const auto& computed = *static_cast<const CovariateCase*>(result.Figures.get());
    const CovariateColumns& c = Covariates();
    // A copy, because the names are set in it and the computed case is shared and must stay as it
    // is.
    CovariateInputs in = computed.Inputs;
    const std::size_t size = computed.Used.size();
    // Names are matched in order, tasks first: with two tasks the third name goes to the first
    // covariate. Too few names leave the rest unnamed, and surplus ones are ignored.
    for (std::size_t i = 0; i < size && i < choices.Names.size(); ++i)
        (i < in.Tasks.size() ? in.Tasks[i] : in.Covariates[i - in.Tasks.size()]).Name = choices.Names[i];
    CovariateInputTexts typed;
    typed.N = texts[0];
    // The texts lie in the fixed input slots, so `used` picks out those of the variables there, in
    // the order the computed inputs have them.
    for (const std::size_t v : computed.Used) {
        const std::size_t m = CovariateColumns::Mean(v);
        typed.Variables.push_back({texts[m], texts[m + 1], texts[m + 2]});
    }
    // Upper triangle row by row, so the quoted correlations line up with the variables just
    // pushed.
    for (std::size_t a = 0; a < size; ++a)
        for (std::size_t b = a + 1; b < size; ++b) typed.Correlations.push_back(texts[c.Correlation(computed.Used[a], computed.Used[b])]);
    CovariateReportContent content;
    content.NotesLines = choices.NotesLines;
    content.Texts = std::move(typed);
    return {ComposeCovariateReportLines(content, in, computed.Figures, false), {}};
}

} // namespace

// For callers that need the inputs but not which columns they came from; the same NaN rule for
// absent variables applies.
CovariateInputs CovariateInputsOf(std::span<const double> values)
{
    std::vector<std::size_t> used;
    return ToCovariateInputs(values, used);
}

// The inputs and marks belong to the single instance in Covariates(), which lasts as long as this
// description. CovariateForm supplies the usage that InputUsage prints in place of one option for
// each of the 44 inputs.
const MethodDescription& CovariateMethod()
{
    static const MethodDescription method{"covariate",
                                          "covariates",
                                          Covariates().inputs,
                                          Covariates().marks,
                                          CovariateResultColumns,
                                          ComputeCovariates,
                                          true,
                                          CovariateHeaderProblem,
                                          CovariateReport,
                                          "Bayesian tests for a deficit (one task) or a dissociation (two tasks) allowing "
                                          "for covariates",
                                          CovariateOutputs,
                                          CovariateForm,
                                          true,
                                          CovariateInputsProblem};
    return method;
}

// Turns a count of tasks and covariates into input slots. `tasks` may be at most 2, since a third
// would land on the first covariate's slots; covariates past kMaxCovariates get no place.
CovariatePlacement PlaceCovariateInputs(std::size_t tasks, std::size_t covariates)
{
    const CovariateColumns& c = Covariates();
    CovariatePlacement placement;
    std::vector<std::size_t> used;
    for (std::size_t i = 0; i < tasks + covariates && i < tasks + kMaxCovariates; ++i) {
        // Covariates start at variable 2 even when there is one task, which leaves task B's slots
        // free. One task and two covariates give variables 0, 2 and 3, with means at slots 1, 7
        // and 10 and correlations at 23, 24 and 33.
        const std::size_t v = i < tasks ? i : 2 + (i - tasks);
        const std::size_t m = CovariateColumns::Mean(v);
        placement.Variables.push_back({m, m + 1, m + 2});
        used.push_back(v);
    }
    for (std::size_t a = 0; a < used.size(); ++a)
        for (std::size_t b = a + 1; b < used.size(); ++b) placement.Correlations.push_back(c.Correlation(used[a], used[b]));
    placement.Prior = c.prior;
    return placement;
}

std::vector<std::string> CovariateTexts(const std::string& n, std::size_t tasks,
                                        const std::vector<std::array<std::string, 3>>& variables,
                                        const std::vector<std::string>& correlations, const std::string& prior)
{
    // The counts are cut to the variables given, so the subtraction cannot wrap below zero and the
    // copy loop below never reads past the end of `variables`.
    const CovariatePlacement placement =
        PlaceCovariateInputs(std::min(tasks, variables.size()), variables.size() > tasks ? variables.size() - tasks : 0);
    // One text per input slot, empty unless filled below; an empty text is how a variable not in
    // use is passed on.
    std::vector<std::string> texts(Covariates().inputs.size());
    texts[0] = n;
    for (std::size_t i = 0; i < placement.Variables.size(); ++i)
        for (std::size_t part = 0; part < 3; ++part) texts[placement.Variables[i][part]] = variables[i][part];
    // Correlations are expected as the upper triangle row by row. A short list leaves the
    // remaining texts empty, and a long one is cut.
    for (std::size_t q = 0; q < placement.Correlations.size() && q < correlations.size(); ++q)
        texts[placement.Correlations[q]] = correlations[q];
    texts[placement.Prior] = prior;
    return texts;
}

namespace {

// BatteryInputsProblem picks from this table by position: tests, correlations, cut-off. Keep that
// order when adding a row.
constexpr InputDescription kBatteryInputs[] = {
    {"tests", "tests", "Tests file:", "CSV file of the tests: name,mean,sd,score, one row per test", InputRule::Read,
     false, true, "TESTS.csv"},
    {"correlations", "correlations", "Correlations file:",
     "CSV file of the tests' correlation matrix: full (optionally with the tests' names as a header row and first "
     "column) or its lower triangle",
     InputRule::Read, false, true, "R.csv"},
    {"cutoff", "cutoff", "Cut-off:", "Percentile below which a score is abnormally low (above 0, below 50; default 5)",
     InputRule::Read, false, false, "C"},
};

// The outputs are as many as the tests: no fixed columns.
std::vector<std::string> NoColumns() { return {"error"}; }

// Takes no numbers from the span: context.Data must point to the BatteryInputs. They are copied
// into the case, so the result and its report do not depend on how long the caller keeps that
// data.
MethodResult ComputeBatteryBaseRates(std::span<const double>, const ComputeContext& context)
{
    auto computed = std::make_shared<BatteryCase>();
    computed->Inputs = *static_cast<const analysis::BatteryInputs*>(context.Data);
    MethodResult result;
    // A refused battery returns before the computation, with neither fields nor figures;
    // BatteryReport must not be called on such a result.
    if (std::string problem = analysis::BatteryProblem(computed->Inputs); !problem.empty()) {
        result.Failure = result.Fatal = problem;
        return result;
    }
    analysis::BatteryOptions options;
    options.Threads = context.Threads;
    computed->Result = analysis::ComputeBattery(computed->Inputs, options);
    result.Fields = BatteryFields(computed->Inputs, computed->Result);
    result.Figures = std::move(computed);
    return result;
}

// The battery's problem, named by the Read input it lies in.
CaseProblem BatteryInputsProblem(std::span<const double>, const void* data)
{
    const analysis::BatteryFault fault = analysis::FindBatteryProblem(*static_cast<const analysis::BatteryInputs*>(data));
    using Input = analysis::BatteryFault::Input;
    // What is neither the tests nor the correlations counts as the cut-off, index 2. The same
    // index results when there is no fault, but the empty message then gives an empty key.
    const std::size_t input = fault.At == Input::Tests ? 0 : fault.At == Input::Correlations ? 1 : 2;
    return {fault.Message, fault.Message.empty() ? "" : kBatteryInputs[input].Key};
}

ReportOutput BatteryReport(std::span<const std::string>, const MethodResult& result, const ReportChoices& choices)
{
    // Needs a result of ComputeBatteryBaseRates that got as far as storing its figures.
    const auto& computed = *static_cast<const BatteryCase*>(result.Figures.get());
    BatteryReportContent content;
    content.NotesLines = choices.NotesLines;
    return {ComposeBatteryReportLines(content, computed.Inputs, computed.Result, false), {}};
}

} // namespace

// Flattens a battery into one list of fields whose length depends on the number of tests.
// BatteryOutputs calls it as well, so the keys it documents and those of real results come from
// the same code.
std::vector<analysis::Field> BatteryFields(const analysis::BatteryInputs& in, const analysis::BatteryResult& r)
{
    constexpr OutputKind Figure = OutputKind::Figure, Pct = OutputKind::Percentage, Count = OutputKind::Count,
                         Text = OutputKind::Text;
    const auto real = [](double v) { return analysis::FieldValue(static_cast<long double>(v)); };
    const auto whole = [](std::int64_t v) { return analysis::FieldValue(v); };
    std::vector<analysis::Field> f{
        {"cutoff", Figure, "cut-off percentile", real(in.CutoffPercent)},
        {"z_crit", Figure, "z below which a score is abnormally low", real(r.Rule.ZCrit)},
        {"z2", Figure, "two-tailed critical z", real(r.Rule.Z2)},
    };
    // Z, Percentile and DeviationT of the patient are read at each test's index without a check,
    // so each needs at least as many entries as there are tests. The keys count from 1: the first
    // test's z is "test_1_z".
    for (std::size_t i = 0; i < in.Tests.size(); ++i) {
        const std::string test = "test_" + std::to_string(i + 1) + "_";
        f.push_back({test + "name", Text, "name", analysis::FieldValue(in.Tests[i].Name)});
        f.push_back({test + "z", Figure, "z", real(r.Patient.Z[i])});
        f.push_back({test + "percentile", Pct, "percentile", real(r.Patient.Percentile[i])});
        f.push_back({test + "deviation_t", Figure, "deviation from the patient's own mean", real(r.Patient.DeviationT[i])});
    }
    const analysis::BatteryCounts& c = r.Patient.Counts;
    f.insert(f.end(), {
        {"low_count", Count, "abnormally low scores", whole(c.Low)},
        {"deviation_low_count", Count, "abnormally low deviations", whole(c.DeviationLow)},
        {"deviation_two_tailed_count", Count, "abnormal deviations", whole(c.DeviationTwoTailed)},
        {"pair_count", Count, "abnormal pairwise differences", whole(c.Pair)},
        {"low_pct_patient", Pct, "percentage of the population with as many abnormally low scores", real(r.LowPctPatient)},
        {"deviation_low_pct_patient", Pct, "percentage with as many abnormally low deviations",
         real(r.DeviationLowPctPatient)},
        {"deviation_two_tailed_pct_patient", Pct, "percentage with as many abnormal deviations",
         real(r.DeviationTwoTailedPctPatient)},
        {"pair_pct_patient", Pct, "percentage with as many abnormal pairwise differences", real(r.PairPctPatient)},
    });
    const analysis::BatteryPopulation& p = r.Population;
    // Pairs each key stem with its list by address, so nothing is copied. The lists may differ in
    // length, because the loop below takes each one's own size.
    const std::pair<const char*, const std::vector<double>*> lists[] = {
        {"low_pct", &p.LowPct},
        {"low_pct_independent", &p.LowPctIndependent},
        {"deviation_low_pct", &p.DeviationLowPct},
        {"deviation_two_tailed_pct", &p.DeviationTwoTailedPct},
        {"pair_pct", &p.PairPct},
    };
    // Element 0 is the percentage with one or more, hence j + 1 in the key and the caption:
    // LowPct[0] becomes "low_pct_at_least_1".
    for (const auto& [quantity, list] : lists)
        for (std::size_t j = 0; j < list->size(); ++j)
            f.push_back({std::string(quantity) + "_at_least_" + std::to_string(j + 1), Pct,
                         "percentage of the population with " + std::to_string(j + 1) + " or more", real((*list)[j])});
    f.push_back({"draws", Count, "draws of the healthy population", whole(p.Draws)});
    f.push_back({"low_pct_exact", Text, "abnormally low percentages exact (identity matrix)",
                 analysis::FieldValue(std::string(r.LowExact ? "true" : "false"))});
    return f;
}

namespace {

// The outputs of a battery of one test, its numbers written <i> and <j>.
std::vector<analysis::Field> BatteryOutputs()
{
    // One test and one element in each list make each repeated field appear once. The lists must
    // not be empty: BatteryFields would read past the end of the patient's, and an empty
    // population list would leave its keys out.
    analysis::BatteryInputs in;
    in.Tests.resize(1);
    analysis::BatteryResult r;
    r.Patient.Z = r.Patient.Percentile = r.Patient.DeviationT = {0};
    r.Population.LowPct = r.Population.LowPctIndependent = r.Population.DeviationLowPct =
        r.Population.DeviationTwoTailedPct = r.Population.PairPct = {0};
    std::vector<analysis::Field> fields = BatteryFields(in, r);
    for (analysis::Field& field : fields) {
        field.Value = std::monostate{};
        // Position 5 is the digit after "test_", so "test_1_z" becomes "test_<i>_z".
        if (field.Key.starts_with("test_1_")) field.Key.replace(5, 1, "<i>");
        // "_at_least_" is 10 characters long, so at + 10 is the digit: "low_pct_at_least_1"
        // becomes "low_pct_at_least_<j>".
        if (const auto at = field.Key.find("_at_least_1"); at != std::string::npos) field.Key.replace(at + 10, 1, "<j>");
    }
    return fields;
}

} // namespace

// Listed in AllMethods but not in BatteryMethods. Its inputs are files, which ReadBatteryFiles is
// there to read, and its number of outputs varies with the tests, so "error" is its one fixed
// column.
const MethodDescription& BatteryBaseRateMethod()
{
    static const MethodDescription method{"battery",
                                          "battery",
                                          kBatteryInputs,
                                          {},
                                          NoColumns,
                                          ComputeBatteryBaseRates,
                                          false,
                                          nullptr,
                                          BatteryReport,
                                          "How common the patient's number of abnormal scores on a battery of tests is "
                                          "in healthy people",
                                          BatteryOutputs,
                                          nullptr,
                                          false,
                                          BatteryInputsProblem,
                                          false,
                                          ReadBatteryFiles};
    return method;
}

const char* RuleName(InputRule rule)
{
    // There is no default label, so compilers that check enumerations can warn when a new rule is
    // not handled. Number, and any value outside the enumeration, falls through to the last
    // return.
    switch (rule) {
    case InputRule::PositiveSD: return "positive SD";
    case InputRule::SampleSize: return "sample size";
    case InputRule::Correlation: return "correlation";
    case InputRule::Direction: return "low|high";
    case InputRule::Prior: return "calibrated|standard";
    case InputRule::Probability: return "probability";
    case InputRule::Simulations: return "simulations";
    case InputRule::Choice: return "choice";
    case InputRule::Read: return "read";
    case InputRule::Number: break;
    }
    return "number";
}

// An empty list means the input takes free text, which is how InputUsage reads it. The words of
// Direction and Prior are repeated in RuleName, joined by a bar; change both together.
std::vector<std::string> ChoiceWords(const InputDescription& input)
{
    if (input.Rule == InputRule::Direction) return {"low", "high"};
    if (input.Rule == InputRule::Prior) return {"calibrated", "standard"};
    return ChoiceWordsOf(input);
}

// A Choice input shows its own list of choices where it has one; with a null list it falls back to
// the plain name "choice".
std::string RuleText(const InputDescription& input)
{
    return input.Rule == InputRule::Choice && input.Choices ? input.Choices : RuleName(input.Rule);
}

std::string InputUsage(const MethodDescription& method)
{
    // A method with a compact form is described by that form's usage, and its inputs are not
    // listed one by one.
    if (method.Compact) return method.Compact().Usage;
    std::string usage;
    for (const InputDescription& input : method.Inputs) {
        const std::vector<std::string> words = ChoiceWords(input);
        // Words to choose from take precedence over the placeholder, and TEXT stands in when there
        // is neither. An input with the words low and high shows "low|high"; the optional cut-off
        // with its placeholder C comes out as "[--cutoff C]".
        std::string value = input.Placeholder ? input.Placeholder : "TEXT";
        if (!words.empty()) {
            value.clear();
            for (const std::string& word : words) value += (value.empty() ? "" : "|") + word;
        }
        const std::string option = std::string("--") + input.Option + " " + value;
        if (!usage.empty()) usage += ' ';
        usage += input.Required ? option : "[" + option + "]";
    }
    return usage;
}

const char* KindName(OutputKind kind)
{
    // As in RuleName, no default label, with Figure and unknown values ending at the last return.
    switch (kind) {
    case OutputKind::Probability: return "probability";
    case OutputKind::Percentage: return "percentage";
    case OutputKind::Count: return "count";
    case OutputKind::Text: return "text";
    case OutputKind::Classification: return "classification";
    case OutputKind::Figure: break;
    }
    return "figure";
}

std::string MethodsJson()
{
    std::string out = "[";
    // Appends one key and string value to the open object. Both pass through AppendJsonString,
    // while the surrounding punctuation is written directly. `first` must be true for an object's
    // first member, or it would begin with a comma.
    const auto member = [&](const char* key, std::string_view value, bool first = false) {
        if (!first) out += ", ";
        AppendJsonString(out, key);
        out += ": ";
        AppendJsonString(out, value);
    };
    bool firstMethod = true;
    for (const MethodDescription* method : AllMethods()) {
        out += firstMethod ? "\n  {" : ",\n  {";
        firstMethod = false;
        member("name", method->Name, true);
        member("command", method->Command);
        member("summary", method->Summary);
        member("usage", InputUsage(*method));
        out += ",\n   \"inputs\": [";
        for (std::size_t i = 0; i < method->Inputs.size(); ++i) {
            const InputDescription& input = method->Inputs[i];
            out += i ? ",\n    {" : "\n    {";
            member("key", input.Key, true);
            member("option", std::string("--") + input.Option);
            member("caption", input.Caption);
            member("rule", RuleText(input));
            // Written by hand because `member` can only write strings and this value is a JSON
            // boolean; the same text closes the input's object.
            out += input.Required ? ", \"required\": true}" : ", \"required\": false}";
        }
        out += "],\n   \"outputs\": [";
        // Kept in a local because Outputs() builds a new vector on each call.
        const std::vector<analysis::Field> outputs = method->Outputs();
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            out += i ? ",\n    {" : "\n    {";
            member("key", outputs[i].Key, true);
            member("kind", KindName(outputs[i].Kind));
            member("caption", outputs[i].Caption);
            out += "}";
        }
        out += "]}";
    }
    return out + "\n]\n";
}

std::string MethodsText()
{
    std::string out;
    for (const MethodDescription* method : AllMethods()) {
        out += std::string(method->Name) + ": " + method->Summary + "\n";
        // Command must not be null, as its first character is read: an empty command adds no word,
        // and a non-empty one is followed by a space before the options.
        out += std::string("  usage: tarnwick-cli ") + (*method->Command ? std::string(method->Command) + " " : "") +
               InputUsage(*method) + "\n  inputs:\n";
        for (const InputDescription& input : method->Inputs)
            out += std::string("    ") + input.Key + " (--" + input.Option + ", " + RuleText(input) +
                   (input.Required ? "" : ", optional") + "): " + input.Caption + "\n";
        out += "  outputs:\n";
        for (const analysis::Field& output : method->Outputs())
            out += "    " + output.Key + " (" + KindName(output.Kind) + "): " + output.Caption + "\n";
    }
    return out;
}

// The order here is the order in which MethodsJson and MethodsText list the methods. The array is
// static, so the returned span stays valid.
std::span<const MethodDescription* const> AllMethods()
{
    static const MethodDescription* const methods[] = {&SingleTaskMethod(), &TwoTaskMethod(), &BatteryBaseRateMethod(),
                                                       &CovariateMethod(), &DeficitPowerMethod(),
                                                       &DifferencePowerMethod(), &CovariatePowerMethod()};
    return methods;
}

// The covariate method stands before the two-task one. A header with two tasks and covariates
// holds all the two-task marks too, so for a search that takes the first match the order of these
// two decides.
std::span<const MethodDescription* const> BatteryMethods()
{
    static const MethodDescription* const methods[] = {&SingleTaskMethod(), &CovariateMethod(), &TwoTaskMethod(),
                                                       &DeficitPowerMethod(), &DifferencePowerMethod(),
                                                       &CovariatePowerMethod()};
    return methods;
}

} // namespace tarnwick::methods
