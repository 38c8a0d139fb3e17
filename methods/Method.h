#pragma once
// A method described once: its inputs (with their check rules), its outputs (keys and kinds)
// and its compute function. The checks, the command line's options, the JSON, the battery's
// header detection and columns, and the worksheet read the description; a new method is a
// new description, one compute function and its tests.
#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "analysis/Battery.h"
#include "analysis/CovariateAbnormality.h"
#include "analysis/CaseFigures.h"
#include "analysis/Dissociation.h"
#include "checks/InputChecks.h"
#include "distrib/UniformRandom.h"
#include "results/ReportText.h"

namespace tarnwick::methods {

// The storage one worker lends to a computation (draws, scores), kept from case to case.
using analysis::CaseBuffers;

// What a computation of one case is given besides its values: its threads (0: one per core),
// the worker's storage, the normal probabilities' precision, whether it may share a recent
// case's variates, and the caller's generator stream, which its draws continue (the command line
// and the batch hand in a fresh stream at the fixed seeds for each case; the desktop its process
// stream).
struct ComputeContext {
    unsigned Threads = 0;
    CaseBuffers& Buffers;
    estimation::Precision Precision = estimation::Precision::Fast;
    estimation::VariateReuse Reuse = estimation::VariateReuse::Off;
    distrib::UniformStream& Stream;
    // What the method's own reader made of its Read inputs (the battery's tests and matrix), or null.
    const void* Data = nullptr;
};

// Every output of one case in the method's output order, and why some are missing.
struct MethodResult {
    std::vector<analysis::Field> Fields;
    std::string Failure; // every failure joined, "" when every figure is there (JSON's and the batch's "error")
    std::string Fatal;   // why the case has no report at all (its main figures failed), "" when it has one
    std::string Missing; // what else failed, said after the output; "" when nothing did
    std::shared_ptr<const void> Figures; // the method's own figures, which its report prose reads
};

// What a report shows besides the figures: the choice of limits (single task), the notes and
// the variables' names (covariates).
struct ReportChoices {
    LimitChoice Limits = LimitChoice::TwoSided;
    std::vector<std::string> NotesLines;
    std::vector<std::string> Names;
};

// A method's report of one computed case, and what it could not show (said after it).
struct ReportOutput {
    std::vector<std::string> Lines;
    std::string Missing;
};

// The first problem of a case's inputs taken together (a sample too small for the covariates),
// which its Compute refuses too: the message, and the key of the input it lies in ("" when it
// lies in none: the shape of the inputs).
struct CaseProblem {
    std::string Message; // "" when the inputs can be used
    std::string Key;
};

// One option of a compact form (covariates: --task MEAN,SD,SCORE stands for three inputs).
struct CompactOption {
    const char* Option; // without the leading dashes
    const char* Key;    // the input it stands for alone ("n", "target_power"), "" when it stands for several
    std::string Help;
    bool Required = false;
    bool Repeated = false;          // taken each time it is given, in order
    std::vector<std::string> Words; // a choice's words, the default first; none for free text
};

// What a compact form's reader made of its options: the method's input texts (in the order of
// its inputs) and the variables' names for the report, or the first problem.
struct CompactReading {
    std::string Message; // "" when read
    std::vector<std::string> Texts;
    std::vector<std::string> Names;
};

// A subcommand whose options are a compact form of the method's inputs, read by the method's
// own reader rather than one option an input.
struct CompactForm {
    std::vector<CompactOption> Options;
    // How many of Options describe the case; the rest (a power question's) follow the front
    // end's own options (--json) in the help.
    std::size_t CaseOptions = 0;
    const char* Usage = ""; // the usage line after the subcommand
    // The options' texts in the order of Options: a repeated one's as given (none when not
    // given), any other's exactly one ("" when not given).
    CompactReading (*Read)(std::span<const std::vector<std::string>> given) = nullptr;
};

// What a method's reader made of its Read inputs: the data its Compute takes
// (ComputeContext::Data), or the first problem.
struct InputsRead {
    std::string Message; // "" when read
    std::shared_ptr<const void> Data;
};

struct MethodDescription {
    const char* Name;     // what a battery of it is called in messages: "single-task", "two-task"
    const char* Command;  // tarnwick-cli's subcommand; "" for the options of the command itself
    std::span<const InputDescription> Inputs; // in check order
    // Battery columns that only this method's inputs have: a header with any of them and
    // without another method's whole set is a battery of this method.
    std::span<const char* const> HeaderMarks;
    // The result columns in output order, "error" last.
    std::vector<std::string> (*ResultColumns)();
    // Every output of one checked case (values in the order of Inputs).
    MethodResult (*Compute)(std::span<const double> values, const ComputeContext& context);
    // A method whose header must hold one of its HeaderMarks before it is considered at all (its
    // required columns are a subset of another method's).
    bool NeedsMark = false;
    // For a method whose inputs depend on the columns there: the problem of a header, given which
    // inputs have a column and the header's column names (lower case, blanks around removed;
    // "" when fine). An optional numeric input without a column is then left out: not checked,
    // its value NaN. Null: every input that is there is checked.
    std::string (*HeaderProblem)(const std::vector<bool>& present, const std::vector<std::string>& columnKeys) = nullptr;
    // The report of one computed case (Fatal empty): `texts` as typed, in the order of Inputs.
    ReportOutput (*Report)(std::span<const std::string> texts, const MethodResult& result,
                           const ReportChoices& choices) = nullptr;
    // One line saying what the method does (its subcommand's help).
    const char* Summary = "";
    // Its outputs, without values: every key the method may give (a numbered family written
    // test_<i>_z), with its kind and caption. What `tarnwick-cli methods` lists.
    std::vector<analysis::Field> (*Outputs)() = nullptr;
    // For a subcommand whose options are a compact form of the inputs rather than one option an
    // input (covariates: --task MEAN,SD,SCORE), that form; null: one option per input.
    const CompactForm& (*Compact)() = nullptr;
    // Whether the precision of its draws' normal probabilities can be chosen (--precision).
    bool Precise = true;
    // For a method whose inputs must also fit together, the first problem of checked values and
    // of what its reader made of its Read inputs (ComputeContext::Data): what Compute refuses as
    // Fatal, which a form asks before it keeps the inputs; null: none.
    CaseProblem (*InputsProblem)(std::span<const double> values, const void* data) = nullptr;
    // Whether a blank cell of an optional number is left out (NaN), as the runner leaves out a
    // blank text, rather than refused: for inputs that stand in for each other (n or a target
    // power). A method whose blank cells would lose a figure (a covariate's SD) keeps it false.
    bool BlankCellsLeftOut = false;
    // For a method with Read inputs, their reader: the texts (in input order) to the data its
    // Compute takes (the battery's files to its tests and matrix); null: none.
    InputsRead (*ReadInputs)(std::span<const std::string> texts) = nullptr;
};

// "number", "positive SD", "sample size", "correlation", "low|high", "calibrated|standard",
// "probability", "simulations", "choice", "read".
const char* RuleName(InputRule rule);

// An input's rule as the method lists show it: RuleName, or a Choice input's words ("less|greater|two-sided").
std::string RuleText(const InputDescription& input);

// The words a choice input takes ("low", "high"), none for a number.
std::vector<std::string> ChoiceWords(const InputDescription& input);

// The method's usage after the program's name: "--mean TEXT ... [--impaired-when-a low|high]".
std::string InputUsage(const MethodDescription& method);

// "probability", "figure", "percentage", "count", "text", "classification".
const char* KindName(OutputKind kind);

// Every method with its inputs and outputs as JSON (an array, one object a method).
std::string MethodsJson();

// The same as text, a block a method.
std::string MethodsText();

// One patient's score against a control sample: the Bayesian estimate, the effect size and
// the classical single-case t-test.
const MethodDescription& SingleTaskMethod();

// One patient's scores on two tasks: both tasks alone, the three difference tests and the
// classification of the pattern.
const MethodDescription& TwoTaskMethod();

// A test allowing for covariates: one or two tasks and up to five covariates, each with its
// columns (n; mean_a, sd_a, score_a; mean_b, sd_b, score_b; cov1_mean, cov1_sd, cov1_value ...;
// one correlation per pair of variables, r_a_b, r_a_cov1, ..., r_cov4_cov5; prior). A battery
// holds the columns of the tasks and covariates it uses.
const MethodDescription& CovariateMethod();

// Where the covariate method's inputs of `tasks` tasks and `covariates` covariates stand in its
// input list: n's index (0); each variable's mean, SD and value (the tasks, then the covariates);
// their correlations (the upper triangle row by row, in that order of the variables); the prior.
struct CovariatePlacement {
    std::vector<std::array<std::size_t, 3>> Variables;
    std::vector<std::size_t> Correlations;
    std::size_t Prior = 0;
};
CovariatePlacement PlaceCovariateInputs(std::size_t tasks, std::size_t covariates);

// A computed covariate case, as its MethodResult's Figures hold it: the inputs (unnamed), which
// of the seven variables (task A, task B, covariates 1 to 5) they are, and the figures.
struct CovariateCase {
    CovariateInputs Inputs;
    std::vector<std::size_t> Used;
    analysis::CovariateFigures Figures;
};

// The case of the covariate method's checked values (in the order of its inputs; a variable
// whose mean is NaN is not used).
CovariateInputs CovariateInputsOf(std::span<const double> values);

// The covariate method's input texts from its compact form: n; MEAN,SD,VALUE of each task
// (`tasks` of them) then of each covariate; the upper triangle of their correlations in that
// order, row by row; the prior. The variables not given are left blank.
std::vector<std::string> CovariateTexts(const std::string& n, std::size_t tasks,
                                        const std::vector<std::array<std::string, 3>>& variables,
                                        const std::vector<std::string>& correlations, const std::string& prior);

// Base rates of abnormal scores on a battery of tests: the tests file, the correlations file and
// the cut-off, read by its ReadInputs (methods/BatteryFiles.h) into analysis::BatteryInputs,
// which Compute takes as its data; the desktop's grid and matrix window read them there.
const MethodDescription& BatteryBaseRateMethod();

// A computed battery, as its MethodResult's Figures hold it (the chart is drawn from it).
struct BatteryCase {
    analysis::BatteryInputs Inputs;
    analysis::BatteryResult Result;
};

// The battery's outputs: the cut-off's z values, each test's name, z, percentile and deviation
// score (test_1_z ...), the patient's four counts and the population's percentage at each,
// each "j or more" percentage (low_pct_at_least_1 ...) and the draws.
std::vector<analysis::Field> BatteryFields(const analysis::BatteryInputs& in, const analysis::BatteryResult& result);

// Every method, in the order `tarnwick-cli methods` lists them.
std::span<const MethodDescription* const> AllMethods();

// Every method a batch may hold, the default (single-task) first, then the covariate tests
// (before the two-task method, whose columns they share).
std::span<const MethodDescription* const> BatteryMethods();

} // namespace tarnwick::methods
