/*
 * Computes the power of single-case tests, for a deficit, for a difference between two tasks and
 * with covariates allowed for, either at a given control sample size or as the smallest sample
 * that reaches a target power. Each of the three methods is a MethodDescription whose compute
 * function reads checked values by position, settles the question through ReadQuestion and calls
 * the analysis functions. The outcome is a shared PowerCase holding the figures, the report's
 * wording and an At function that redoes the case at another n. PowerResult wraps it as
 * MethodResult::Figures, from which PowerReport composes the text and PowerCurveOfCase, through
 * At, computes the curve.
 */
#include "methods/PowerMethods.h"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/PowerCovariate.h"
#include "analysis/PowerDifference.h"
#include "common/Text.h"
#include "methods/CovariateForm.h"

namespace tarnwick::methods {

namespace {

// Positions of the question's inputs after a method's own: n, target power, alpha, alternative.
struct QuestionAt {
    // Indices into the values, which stand in the order of the method's inputs. Moving or
    // inserting an input means changing these too, as nothing checks them against the keys. For
    // the deficit method {3, 4, 5, 7} skips 6, where the number of simulations stands.
    std::size_t N, Target, Alpha, Alternative;
};

// The question from the checked values; Fatal when neither or both of n and the target power
// are given (a batch row may hold both columns).
std::string ReadQuestion(std::span<const double> v, QuestionAt at, const analysis::PowerAlternative* alternatives,
                         analysis::PowerQuestion& q)
{
    // NaN marks a number left out, so the two flags being equal covers both mistakes at once: both
    // true means two questions, both false means none. Past this check exactly one of n and the
    // target is set.
    const bool hasN = !std::isnan(v[at.N]), hasTarget = !std::isnan(v[at.Target]);
    if (hasN == hasTarget)
        return hasN ? "give either the control sample's size or a target power, not both"
                    : "give the control sample's size or a target power";
    // Only the member that was given is written; the other keeps PowerQuestion's own default. The
    // cast drops any fraction, so it counts on the sample size having been checked already.
    if (hasN) q.N = static_cast<std::int32_t>(v[at.N]);
    else q.TargetPower = v[at.Target];
    // The default significance level is applied here, and the same 0.05 is quoted in the inputs'
    // help texts. Change them together.
    q.Alpha = std::isnan(v[at.Alpha]) ? 0.05 : v[at.Alpha];
    // A choice arrives as the index of its word, so the table passed in must follow the order of
    // that method's words. The value 1 is "greater" for the deficit test but "less" for the
    // difference test, which is why each passes its own table. NaN or an index past 2 would read
    // outside the table.
    q.Alternative = alternatives[static_cast<std::size_t>(v[at.Alternative])];
    return {};
}

// 0 stands for a count that was not given. The compute functions test for it: the classical
// deficit test refuses any count above 0, and the unstandardised difference test is exact only at
// 0.
std::int64_t SimulationsOf(double value) { return std::isnan(value) ? 0 : static_cast<std::int64_t>(value); }

// The power at n of a case whose question is set to n (no target), as its own figures give it.
analysis::SimulatedPower PowerAtN(const std::function<analysis::PowerFigures(std::int32_t)>& at, std::int32_t n)
{
    // A curve point cannot carry a failure, so a size without a power is thrown as an exception,
    // with a general message when the figures give no reason. An absent standard error becomes 0.
    const analysis::PowerFigures f = at(n);
    if (!f.Power) throw std::runtime_error(f.Failure.empty() ? "the power could not be computed" : f.Failure);
    return {*f.Power, f.McSe.value_or(0), f.Simulations};
}

// The result of a computed case; its report takes the question's alpha and alternative.
MethodResult PowerResult(std::shared_ptr<PowerCase> computed, const analysis::PowerQuestion& question)
{
    // Alpha and the alternative are taken from the question after ReadQuestion has filled it, so
    // the report states the default 0.05 when alpha was left blank.
    computed->Report.Alpha = question.Alpha;
    computed->Report.Alternative = question.Alternative;
    MethodResult result;
    result.Fields = analysis::PowerFields(computed->Figures);
    // A failure alone does not stop the report. It is also copied to Fatal only when there is
    // neither a power nor an unreachable target to describe.
    result.Failure = computed->Figures.Failure;
    // Without the power (or a target out of reach, said in words) there is nothing to report.
    if (!computed->Figures.Power && !computed->Figures.TargetUnreachable) result.Fatal = result.Failure;
    // The pointer is given away last, because the fields and the failure above are still read
    // through it. From here the PowerCase is shared and seen as const.
    result.Figures = std::move(computed);
    return result;
}

// A refused case still gets the full list of fields, built from empty figures, so its row keeps
// the method's columns. Failure and Fatal carry the same text, and Figures stays null, which is
// why such a result must not be passed to PowerReport.
MethodResult FatalResult(const std::string& why)
{
    MethodResult result;
    result.Fields = analysis::PowerFields({});
    result.Failure = result.Fatal = why;
    return result;
}

std::vector<std::string> PowerColumns()
{
    // The column names come from the fields of empty figures rather than from a second list, so an
    // output added to PowerFields becomes a column by itself. This relies on PowerFields giving
    // the same keys in the same order whether or not the figures are filled.
    std::vector<std::string> columns;
    for (const analysis::Field& field : analysis::PowerFields({})) columns.emplace_back(field.Key);
    columns.emplace_back("error");
    return columns;
}

// The same empty figures serve as the listing of outputs: keys and captions without a computed
// case.
std::vector<analysis::Field> PowerOutputs() { return analysis::PowerFields({}); }

// A batch of power cases holds a column of n, of the target power or both (a row gives one).
std::string PowerHeaderProblem(std::span<const InputDescription> inputs, const std::vector<bool>& present,
                               QuestionAt at)
{
    // One of the two columns is enough for a header. That a row fills exactly one of them can only
    // be seen from its values, and ReadQuestion decides it row by row. With neither column in a
    // deficit battery the message names "n" and "target_power".
    if (present[at.N] || present[at.Target]) return {};
    return std::string("no column \"") + inputs[at.N].Key + "\" or \"" + inputs[at.Target].Key + "\" in the header line";
}

// The report quotes every input given, as typed.
ReportOutput PowerReport(std::span<const InputDescription> inputs, std::span<const std::string> texts,
                         const MethodResult& result, const ReportChoices& choices)
{
    // The cast is valid only for results made by PowerResult, since Figures is an untyped pointer.
    // It is dereferenced without a test, hence the condition that Fatal is empty before a report
    // is asked for.
    const auto& computed = *static_cast<const PowerCase*>(result.Figures.get());
    // A copy, because the PowerCase is shared and const: the notes and the typed inputs belong to
    // this one report and must not pile up in the case when it is reported again.
    PowerReportContent content = computed.Report;
    content.NotesLines = choices.NotesLines;
    // Inputs and texts run in parallel, so `texts` needs an entry for every input, blank ones
    // included. A blank optional input is dropped from the report, while a required one is listed
    // whatever its text.
    for (std::size_t i = 0; i < inputs.size(); ++i)
        if (inputs[i].Required || !TrimInputBlanks(texts[i]).empty())
            content.Inputs.push_back({true, inputs[i].Caption, texts[i]});
    return {ComposePowerReportLines(content, computed.Figures, false), {}};
}

// ---- The deficit tests ----

constexpr analysis::PowerAlternative kDeficitAlternatives[] = {
    analysis::PowerAlternative::Less, analysis::PowerAlternative::Greater, analysis::PowerAlternative::TwoSided};

// The order here is a contract: ComputeDeficitPower and kDeficitQuestion use positions, and the
// covariate layout borrows entries 4 and 5 (target power and alpha). In a choice's word list the
// first word is the default and has the value 0.
constexpr InputDescription kDeficitInputs[] = {
    {"mean", "mean", "Mean of the control population:", "Mean of the controls' population", InputRule::Number, true},
    {"sd", "sd", "Standard deviation of the control population:", "Standard deviation of the controls' population",
     InputRule::PositiveSD, true},
    {"expected_score", "score", "Individual's expected test score:", "The patient's expected (true) score",
     InputRule::Number, false},
    {"n", "n", "Sample size of the control sample:", "Size of the control sample (or give --target-power)",
     InputRule::SampleSize, false, false, "N"},
    {"target_power", "target-power", "Target power:",
     "Power to reach instead of --n: gives the smallest control sample that reaches it", InputRule::Probability,
     false, false, "P"},
    {"alpha", "alpha", "Alpha:", "Significance level of the test (default 0.05)", InputRule::Probability, false, false,
     "A"},
    {"simulations", "simulations", "Simulated studies:",
     "Simulated studies of the Bayesian test (default 1000000, at most 100000000)", InputRule::Simulations, false,
     false, "K"},
    {"alternative", "alternative", "Alternative:",
     "Which side the test looks at: less (below the controls, the default), greater or two-sided", InputRule::Choice,
     false, false, nullptr, "less|greater|two-sided"},
    {"test", "test", "Test:", "The classical single-case t-test (exact, the default) or the Bayesian test (simulated)",
     InputRule::Choice, false, false, nullptr, "classical|bayesian"},
};
// The numbers first, then the choices: the worksheet's fields and lists in input order.
constexpr QuestionAt kDeficitQuestion{3, 4, 5, 7};
// As the description sets NeedsMark, a header without this column is not considered for the
// deficit method at all.
constexpr const char* kDeficitMarks[] = {"expected_score"};

// Runs the exact classical test or the simulated Bayesian one on the same inputs. From the context
// only the thread count is used; the caller's generator stream and buffers play no part.
MethodResult ComputeDeficitPower(std::span<const double> v, const ComputeContext& context)
{
    analysis::DeficitPowerInputs in{v[0], v[1], v[2], {}};
    if (std::string problem = ReadQuestion(v, kDeficitQuestion, kDeficitAlternatives, in.Question); !problem.empty())
        return FatalResult(problem);
    // 0 is "classical", the first word of the choice; 1 is "bayesian".
    const bool bayesian = v[8] != 0;
    analysis::SimulationOptions options{SimulationsOf(v[6]), context.Threads};
    // Refused rather than ignored, so that nobody takes an exact figure for one simulated with the
    // count they gave.
    if (!bayesian && options.Simulations > 0)
        return FatalResult("the classical test's power is exact: leave out the number of simulated studies");
    auto computed = std::make_shared<PowerCase>();
    // Everything is captured by value, since the function is called after this one has returned,
    // when the curve is drawn. The values and the context it was given may be gone by then.
    computed->At = [in, bayesian, options](std::int32_t n) {
        analysis::DeficitPowerInputs at = in;
        at.Question.N = n;
        // A case that asked for a target still carries it in the copy. Clearing it turns the
        // question into "the power at this n"; otherwise both would be set, which ReadQuestion
        // never lets through.
        at.Question.TargetPower.reset();
        return bayesian ? analysis::BayesianDeficitPower(at, options) : analysis::ClassicalDeficitPower(at);
    };
    // The case itself is computed with the question as asked, target included, unlike the calls
    // through At.
    computed->Figures = bayesian ? analysis::BayesianDeficitPower(in, options) : analysis::ClassicalDeficitPower(in);
    computed->Report.Test = bayesian ? "Bayesian test for a deficit" : "classical single-case t-test";
    computed->Report.Effect = PowerEffect::Deficit;
    return PowerResult(std::move(computed), in.Question);
}

std::string DeficitHeaderProblem(const std::vector<bool>& present, const std::vector<std::string>&)
{
    return PowerHeaderProblem(kDeficitInputs, present, kDeficitQuestion);
}

ReportOutput DeficitPowerReport(std::span<const std::string> texts, const MethodResult& result,
                                const ReportChoices& choices)
{
    return PowerReport(kDeficitInputs, texts, result, choices);
}

// ---- The difference tests ----

constexpr analysis::PowerAlternative kDifferenceAlternatives[] = {
    analysis::PowerAlternative::TwoSided, analysis::PowerAlternative::Less, analysis::PowerAlternative::Greater};
// In the order of the words "rsdt|udt|bayesian" of the test input, whose index picks the entry: 1
// gives the unstandardised test. A new word needs its entry at the same place.
constexpr analysis::DifferencePowerTest kDifferenceTests[] = {analysis::DifferencePowerTest::RevisedStandardised,
                                                              analysis::DifferencePowerTest::Unstandardised,
                                                              analysis::DifferencePowerTest::BayesianStandardised};

// ComputeDifferencePower reads these by position: 0 to 6 describe the case, 7 to 10 the question,
// 11 the test, 12 the prior and 13 the simulations. Reordering them silently feeds one figure into
// another's place.
constexpr InputDescription kDifferenceInputs[] = {
    {"mean_a", "mean-a", "Mean of the control population on task A:", "Mean of the controls' population on task A",
     InputRule::Number, true},
    {"sd_a", "sd-a", "Standard deviation of the control population on task A:",
     "Standard deviation of the controls' population on task A", InputRule::PositiveSD, true},
    {"expected_score_a", "score-a", "Individual's expected score on task A:",
     "The patient's expected (true) score on task A", InputRule::Number, false},
    {"mean_b", "mean-b", "Mean of the control population on task B:", "Mean of the controls' population on task B",
     InputRule::Number, true},
    {"sd_b", "sd-b", "Standard deviation of the control population on task B:",
     "Standard deviation of the controls' population on task B", InputRule::PositiveSD, true},
    {"expected_score_b", "score-b", "Individual's expected score on task B:",
     "The patient's expected (true) score on task B", InputRule::Number, false},
    {"r", "r", "Correlation between the tasks in the controls:", "Correlation between the tasks in the controls' population",
     InputRule::Correlation, true},
    {"n", "n", "Sample size of the control sample:", "Size of the control sample (or give --target-power)",
     InputRule::SampleSize, true, false, "N"},
    {"target_power", "target-power", "Target power:",
     "Power to reach instead of --n: gives the smallest control sample that reaches it", InputRule::Probability,
     false, false, "P"},
    {"alpha", "alpha", "Alpha:", "Significance level of the test (default 0.05)", InputRule::Probability, false, false,
     "A"},
    {"alternative", "alternative", "Alternative:",
     "Which side the test looks at, for the standardised difference A - B: two-sided (the default), less (A lower "
     "than B relative to the controls) or greater",
     InputRule::Choice, false, false, nullptr, "two-sided|less|greater"},
    {"test", "test", "Test:",
     "The revised standardised difference test (the default), the unstandardised difference test (exact unless "
     "--simulations is given) or the Bayesian standardised difference test",
     InputRule::Choice, false, false, nullptr, "rsdt|udt|bayesian"},
    {"prior", "prior", "Prior of the Bayesian test:", "Prior of the Bayesian test: calibrated (the default) or standard",
     InputRule::Prior, false, false},
    {"simulations", "simulations", "Simulated studies:",
     "Simulated studies (default 1000000; the Bayesian test 10000; at most 100000000)", InputRule::Simulations, false,
     false, "K"},
};
constexpr QuestionAt kDifferenceQuestion{7, 8, 9, 10};
// Either column is enough to have a header considered as this method.
constexpr const char* kDifferenceMarks[] = {"expected_score_a", "expected_score_b"};

// The prior is named for the Bayesian test alone. The other two return inside the switch, so a
// prior given along with them does not appear in the report.
const char* DifferenceTestText(analysis::DifferencePowerTest test, Prior prior)
{
    switch (test) {
    case analysis::DifferencePowerTest::Unstandardised: return "unstandardised difference test";
    case analysis::DifferencePowerTest::RevisedStandardised: return "revised standardised difference test";
    case analysis::DifferencePowerTest::BayesianStandardised: break;
    }
    return prior == Prior::Standard ? "Bayesian standardised difference test (standard prior)"
                                    : "Bayesian standardised difference test (calibrated prior)";
}

MethodResult ComputeDifferencePower(std::span<const double> v, const ComputeContext& context)
{
    analysis::DifferencePowerInputs in;
    in.MeanA = v[0];
    in.SDA = v[1];
    in.ScoreA = v[2];
    in.MeanB = v[3];
    in.SDB = v[4];
    in.ScoreB = v[5];
    in.R = v[6];
    // The question comes before any computing, so a row with neither or both of n and the target
    // is refused without starting a simulation.
    if (std::string problem = ReadQuestion(v, kDifferenceQuestion, kDifferenceAlternatives, in.Question);
        !problem.empty())
        return FatalResult(problem);
    in.Test = kDifferenceTests[static_cast<std::size_t>(v[11])];
    // 0 is the calibrated prior, the default; any other value is the standard one.
    in.Prior = v[12] != 0 ? Prior::Standard : Prior::Calibrated;
    const analysis::SimulationOptions options{SimulationsOf(v[13]), context.Threads};
    // The unstandardised test's power is exact; asked for simulated studies, it is simulated.
    const bool exact = in.Test == analysis::DifferencePowerTest::Unstandardised && options.Simulations == 0;
    auto computed = std::make_shared<PowerCase>();
    // The choice between exact and simulated is made in one place, used both for the case and for
    // At. A curve is therefore computed the same way as the figure it belongs to.
    const auto figures = [exact, options](const analysis::DifferencePowerInputs& at) {
        return exact ? analysis::UnstandardisedDifferencePowerExact(at) : analysis::DifferencePower(at, options);
    };
    computed->At = [in, figures](std::int32_t n) {
        analysis::DifferencePowerInputs at = in;
        at.Question.N = n;
        at.Question.TargetPower.reset();
        return figures(at);
    };
    computed->Figures = figures(in);
    computed->Report.Test = DifferenceTestText(in.Test, in.Prior);
    computed->Report.Effect = PowerEffect::Difference;
    // Each size on this curve is a new simulation through At, so the number of sizes asked of
    // CurveSampleSizes sets how long the curve takes.
    if (in.Test == analysis::DifferencePowerTest::BayesianStandardised) computed->CurvePoints = 12;
    return PowerResult(std::move(computed), in.Question);
}

std::string DifferenceHeaderProblem(const std::vector<bool>& present, const std::vector<std::string>&)
{
    return PowerHeaderProblem(kDifferenceInputs, present, kDifferenceQuestion);
}

ReportOutput DifferencePowerReport(std::span<const std::string> texts, const MethodResult& result,
                                   const ReportChoices& choices)
{
    return PowerReport(kDifferenceInputs, texts, result, choices);
}

// ---- The tests allowing for covariates ----

// The covariate method's inputs, with the tasks' scores the patient's expected ones and n
// optional, then the question's: target power, alpha, alternative, simulations.
struct CovariatePowerColumns {
    // The vectors own what the method's description only points to with spans, so they must not
    // grow or be destroyed once the description exists.
    std::vector<InputDescription> inputs;
    std::vector<const char*> marks;
    QuestionAt question{};
    std::size_t simulations = 0;

    // Builds the list from the covariate method's own, so that the first part keeps its positions
    // and CovariateInputsOf can read it unchanged. The changes are made to copies; the covariate
    // method's description stays as it was.
    CovariatePowerColumns()
    {
        const MethodDescription& covariate = CovariateMethod();
        inputs.assign(covariate.Inputs.begin(), covariate.Inputs.end());
        marks.assign(covariate.HeaderMarks.begin(), covariate.HeaderMarks.end());
        inputs[0].Required = false;
        inputs[0].Help = "Size of the control sample (or give --target-power)";
        for (InputDescription& input : inputs) {
            // Keys are plain character pointers, so they are compared as string_view; == on the
            // pointers would compare addresses. Only key and caption are replaced, and the option,
            // help and rule stay.
            if (std::string_view(input.Key) == "score_a") {
                input.Key = "expected_score_a";
                input.Caption = "Individual's expected score on task A:";
            } else if (std::string_view(input.Key) == "score_b") {
                input.Key = "expected_score_b";
                input.Caption = "Individual's expected score on task B:";
            }
        }
        // Taken before the pushes below, while inputs.size() is still the covariate method's
        // count. With k inputs, n is at 0, the target at k, alpha at k + 1, the alternative at k +
        // 2 and the simulations at k + 3, so the pushes must keep exactly this order.
        question = {0, inputs.size(), inputs.size() + 1, inputs.size() + 2};
        simulations = inputs.size() + 3;
        inputs.push_back(kDeficitInputs[4]); // target power
        inputs.push_back(kDeficitInputs[5]); // alpha
        inputs.push_back({"alternative", "alternative", "Alternative:",
                          "Which side the test looks at: less (the default: below the controls; on two tasks A lower "
                          "than B relative to the controls), greater or two-sided",
                          InputRule::Choice, false, false, nullptr, "less|greater|two-sided"});
        inputs.push_back({"simulations", "simulations", "Simulated studies:",
                          "Simulated studies (default 1000000; two tasks 10000; at most 100000000)",
                          InputRule::Simulations, false, false, "K"});
    }
};

const CovariatePowerColumns& CovariatePowerLayout()
{
    // Built at the first call and kept for the program's life, which the spans in
    // CovariatePowerMethod's description need.
    static const CovariatePowerColumns columns;
    return columns;
}

MethodResult ComputeCovariatePower(std::span<const double> v, const ComputeContext& context)
{
    const CovariatePowerColumns& c = CovariatePowerLayout();
    analysis::CovariatePowerInputs in;
    // The alternatives' table of the deficit test fits here because this layout's words come in
    // the same order, "less|greater|two-sided".
    if (std::string problem = ReadQuestion(v, c.question, kDeficitAlternatives, in.Question); !problem.empty())
        return FatalResult(problem);
    // The question's inputs are cut off the end, leaving just the values the covariate method
    // itself would be given.
    in.Case = CovariateInputsOf(v.first(CovariateMethod().Inputs.size()));
    // With a target power the first value is NaN, so the case's n is taken from the question
    // instead of from the values.
    in.Case.N = in.Question.N;
    const analysis::SimulationOptions options{SimulationsOf(v[c.simulations]), context.Threads};
    auto computed = std::make_shared<PowerCase>();
    computed->At = [in, options](std::int32_t n) {
        analysis::CovariatePowerInputs at = in;
        at.Question.N = n;
        at.Question.TargetPower.reset();
        return analysis::CovariatePower(at, options);
    };
    computed->Figures = analysis::CovariatePower(in, options);
    // The number of tasks decides what is tested: two tasks are compared with each other,
    // otherwise it is a deficit test. The prior is named only for two tasks.
    const bool two = in.Case.Tasks.size() == 2;
    computed->Report.Test = !two ? "Bayesian test for a deficit allowing for covariates"
                            : in.Case.Prior == Prior::Standard
                                ? "Bayesian standardised difference test allowing for covariates (standard prior)"
                                : "Bayesian standardised difference test allowing for covariates (calibrated prior)";
    computed->Report.Effect = two ? PowerEffect::Difference : PowerEffect::Deficit;
    if (two) computed->CurvePoints = 12;
    return PowerResult(std::move(computed), in.Question);
}

// The covariate method's header rules, and a column of n or of the target power.
std::string CovariatePowerHeaderProblem(const std::vector<bool>& present, const std::vector<std::string>& keys)
{
    const CovariatePowerColumns& c = CovariatePowerLayout();
    // Works on a copy with n marked as there, so that a header with only a target power column
    // passes the covariate method's rules. The second check uses the untouched `present`, or a
    // header with neither column would be accepted.
    std::vector<bool> covariate = present;
    covariate[0] = true; // n may stand in for the target
    if (std::string problem = CovariateMethod().HeaderProblem(covariate, keys); !problem.empty()) return problem;
    return PowerHeaderProblem(c.inputs, present, c.question);
}

ReportOutput CovariatePowerReport(std::span<const std::string> texts, const MethodResult& result,
                                  const ReportChoices& choices)
{
    return PowerReport(CovariatePowerLayout().inputs, texts, result, choices);
}

} // namespace

// Computes the power over a range of sample sizes chosen from the case's figures. It calls At for
// the sizes, so it can take as long as several cases, and it throws when a size that should have a
// power has none.
analysis::PowerCurve PowerCurveOfCase(const PowerCase& computed)
{
    std::vector<std::int32_t> sizes = analysis::CurveSampleSizes(computed.Figures, computed.CurvePoints);
    // The curve starts where the test does: a test that needs more than 3 controls (the
    // calibrated prior's) has no power at the smallest sizes. The first size it computes is
    // kept, so that it is not simulated twice.
    std::optional<analysis::SimulatedPower> first;
    // Leading sizes without a power are dropped until one has it, but only below 5; from 5 on a
    // failure is taken as real and thrown. If the sizes began 3, 4, 5 and a power existed only
    // from 5, then 3 and 4 would be erased and the result at 5 kept in `first`.
    while (!sizes.empty() && !first) {
        const analysis::PowerFigures f = computed.At(sizes.front());
        if (f.Power) first = analysis::SimulatedPower{*f.Power, f.McSe.value_or(0), f.Simulations};
        else if (sizes.front() >= 5) throw std::runtime_error(f.Failure);
        else sizes.erase(sizes.begin());
    }
    // 0 is a placeholder for an empty list; the test on `first` below keeps it from being used as
    // a size.
    const std::int32_t firstN = sizes.empty() ? 0 : sizes.front();
    // The callback refers to local variables, so it is valid only during this call. A later size
    // that fails is not skipped: PowerAtN throws.
    return analysis::PowerCurveOf(computed.Figures, sizes, [&](std::int32_t n) {
        return n == firstN && first ? *first : PowerAtN(computed.At, n);
    });
}

bool IsPowerMethod(const MethodDescription& method)
{
    // Compares addresses, not names. This works because each accessor returns a reference to its
    // one static description; a copied MethodDescription would not be recognised.
    return &method == &DeficitPowerMethod() || &method == &DifferencePowerMethod() || &method == &CovariatePowerMethod();
}

std::string PowerCurveTitle(const PowerCase& computed)
{
    // Report.Test is worded to follow "the", as in "Power of the classical single-case t-test".
    // Keep that in mind when naming a test.
    return "Power of the " + computed.Report.Test;
}

const MethodDescription& DeficitPowerMethod()
{
    // The members are given by position. After the outputs come: no compact form, no choice of
    // precision, no joint check of the inputs, and blank cells left out. The last is needed so
    // that a row in a file with both an n and a target column can leave one of them blank.
    static const MethodDescription method{"power-deficit",
                                          "power-deficit",
                                          kDeficitInputs,
                                          kDeficitMarks,
                                          PowerColumns,
                                          ComputeDeficitPower,
                                          true,
                                          DeficitHeaderProblem,
                                          DeficitPowerReport,
                                          "Power of the tests for a deficit for a control sample of n, or the smallest n "
                                          "that gives a target power",
                                          PowerOutputs,
                                          nullptr,
                                          false,
                                          nullptr,
                                          true};
    return method;
}

const MethodDescription& DifferencePowerMethod()
{
    static const MethodDescription method{"power-difference",
                                          "power-difference",
                                          kDifferenceInputs,
                                          kDifferenceMarks,
                                          PowerColumns,
                                          ComputeDifferencePower,
                                          true,
                                          DifferenceHeaderProblem,
                                          DifferencePowerReport,
                                          "Power of the tests for a difference between two tasks for a control sample "
                                          "of n, or the smallest n that gives a target power",
                                          PowerOutputs,
                                          nullptr,
                                          false,
                                          nullptr,
                                          true};
    return method;
}

// Differs from the other two in its compact form: the command line's options are read by
// CovariatePowerForm's reader rather than one option per input. Inputs and marks are views of the
// layout's vectors.
const MethodDescription& CovariatePowerMethod()
{
    static const MethodDescription method{"power-covariates",
                                          "power-covariates",
                                          CovariatePowerLayout().inputs,
                                          CovariatePowerLayout().marks,
                                          PowerColumns,
                                          ComputeCovariatePower,
                                          true,
                                          CovariatePowerHeaderProblem,
                                          CovariatePowerReport,
                                          "Power of the tests allowing for covariates for a control sample of n, or "
                                          "the smallest n that gives a target power",
                                          PowerOutputs,
                                          CovariatePowerForm,
                                          false,
                                          nullptr,
                                          true};
    return method;
}

} // namespace tarnwick::methods
