/*
 * Reads a covariate analysis typed in compact form, three numbers per variable and a triangle of
 * correlations, and turns it into the flat list of texts that the covariate methods take.
 * ReadCovariateOptions checks the options and fills the inputs; CovariateTextsOf then splits the
 * same options again for the method. Both runners stop unless the reading is Ok, because the
 * second split relies on the checks of the first. Variables are numbered with the tasks first and
 * the covariates after them. The helpers report a problem as a message, and an empty one means
 * success.
 */
#include "cli/Covariates.h"

#include <array>

#include <CLI/CLI.hpp>

#include "analysis/CaseFigures.h"
#include "checks/CovariateChecks.h"
#include "checks/InputChecks.h"
#include "cli/MethodCommand.h"
#include "cli/Power.h"
#include "cli/SingleCase.h"
#include "common/Text.h"
#include "methods/Method.h"
#include "methods/PowerMethods.h"
#include "results/CovariateReport.h"

namespace tarnwick::cli {

namespace {

// One text by the input fields' rules; "" when it is a number (in `value`), else the message.
std::string Convert(const std::string& text, const std::string& caption, double& value)
{
    // value is written even when the conversion fails, so a caller may use it only if the returned
    // message is empty.
    const FieldConversion c = ConvertInputField(text, caption);
    value = c.Value;
    return c.Error ? c.Message : std::string();
}

// MEAN,SD,VALUE of one variable.
std::string ReadVariable(const std::string& text, const char* option, const std::string& name, bool task,
                         CovariateVariable& v)
{
    // The parts are counted before any is used, which makes the indexes 0 to 2 below valid and is
    // also what CovariateTextsOf depends on.
    const std::vector<std::string> parts = SplitList(text);
    if (parts.size() != 3)
        return std::string("--") + option + " takes " + (task ? "MEAN,SD,SCORE" : "MEAN,SD,VALUE") +
               ": three numbers separated by commas, not \"" + text + "\".";
    // All three texts are kept as typed before any is converted, so they are there even when a
    // number is bad.
    for (std::size_t i = 0; i < 3; ++i) v.Typed[i] = TrimInputBlanks(parts[i]);
    // Converted in the order typed, stopping at the first problem; the members after it are then
    // left as they were.
    if (std::string m = Convert(parts[0], "Mean of the control sample on " + name + ":", v.Mean); !m.empty()) return m;
    if (std::string m = Convert(parts[1], "Standard deviation of the control sample on " + name + ":", v.SD); !m.empty())
        return m;
    return Convert(parts[2], std::string(task ? "Individual's score on " : "Individual's value on ") + name + ":", v.Value);
}

} // namespace

std::vector<std::string> SplitList(std::string_view list)
{
    std::vector<std::string> parts;
    // A blank list has no parts, whereas a split would give one empty part. Elsewhere empty parts
    // are kept: "0.5," gives 0.5 and an empty text, which the count or the conversion can then
    // report. Blanks around a part stay in it.
    if (list.find_first_not_of(" \t") == std::string_view::npos) return parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        parts.emplace_back(list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return parts;
}

std::string ReadUpperTriangle(const std::vector<std::string>& texts, CovariateInputs& in)
{
    const std::size_t k = in.Tasks.size(), m = in.Covariates.size(), size = k + m;
    // The pairs of different variables: two tasks and one covariate make size 3, so 3 * 2 / 2 = 3
    // values. For a single variable it is 0.
    const std::size_t needed = size * (size - 1) / 2;
    if (texts.size() != needed)
        return "The correlations list " + Plural(texts.size(), "value", "values") + "; " + Plural(k, "task", "tasks") +
               " and " + Plural(m, "covariate", "covariates") + " need " + std::to_string(needed) +
               " (the upper triangle of the " + std::to_string(size) + " x " + std::to_string(size) +
               " matrix, row by row).";
    // The full square is stored row by row although only one triangle is typed. With three
    // variables the values go to indexes 1, 2 and 5 and are mirrored to 3, 6 and 7.
    in.Correlations.assign(size * size, 0);
    in.CorrelationsTyped.assign(size * size, "");
    std::size_t next = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // The diagonal is not typed: it is set to 1, and its typed text stays empty.
        in.Correlations[i * size + i] = 1;
        for (std::size_t j = i + 1; j < size; ++j) {
            double r = 0;
            const std::string caption = "Correlation between " + CovariateVariableName(in, i) + " and " +
                                        CovariateVariableName(in, j) + ":";
            // next is read here and moved on only by the conversion below, so both use the same
            // text.
            in.CorrelationsTyped[i * size + j] = in.CorrelationsTyped[j * size + i] = TrimInputBlanks(texts[next]);
            if (std::string problem = Convert(texts[next++], caption, r); !problem.empty()) return problem;
            in.Correlations[i * size + j] = in.Correlations[j * size + i] = r;
        }
    }
    return {};
}

void AddCovariateOptions(CLI::App& command, CovariateOptions& options)
{
    // The parser writes into options later, while parsing, so the caller has to keep that object
    // alive and in place until then.
    CLI::Option* n = command.add_option("--n", options.N, "Size of the control sample");
    if (!options.Power) n->required();
    // One value for each --task, so the argument after it is not taken for a second task.
    command.add_option("--task", options.Tasks, "A task: the controls' mean and SD and the patient's score "
                                                "(MEAN,SD,SCORE); once for the deficit test, twice for the "
                                                "dissociation test")
        ->required()
        ->allow_extra_args(false);
    command.add_option("--covariate", options.Covariates, "A covariate: the controls' mean and SD and the patient's "
                                                          "value (MEAN,SD,VALUE); up to five")
        ->allow_extra_args(false);
    command.add_option("--correlations", options.Correlations,
                       "The correlations of the tasks and covariates in the controls: the upper triangle of their "
                       "matrix, row by row, in the order given (tasks first)");
    command.add_option("--prior", options.Prior, "Prior of the two-task test: calibrated (the default) or standard")
        ->check(CLI::IsMember({"calibrated", "standard"}, CLI::ignore_case))
        ->default_str("calibrated");
    command.add_option("--names", options.Names, "Names of the tasks and covariates, in order, separated by commas");
    command.add_flag("--json", options.Json, "Print JSON instead of the report");
    if (!options.Power) return;
    // The power form's options are the power method's own inputs after the covariate ones.
    const methods::MethodDescription& power = methods::CovariatePowerMethod();
    // The power method's inputs start with those of the covariate method, so its own four begin at
    // this index. The order of texts has to match theirs, since the two are paired by position
    // alone.
    const std::size_t first = methods::CovariateMethod().Inputs.size();
    std::string* const texts[] = {&options.TargetPower, &options.Alpha, &options.Alternative, &options.Simulations};
    for (std::size_t i = 0; i < 4; ++i) {
        const InputDescription& input = power.Inputs[first + i];
        CLI::Option* option = command.add_option(std::string("--") + input.Option, *texts[i], input.Help);
        if (const std::vector<std::string> words = methods::ChoiceWords(input); !words.empty())
            option->check(CLI::IsMember(words, CLI::ignore_case))->default_str(words[0]);
        // The first of the four is the target power, which takes the place of --n; this is why --n
        // is not marked as required in the power form.
        if (i == 0) n->excludes(option);
    }
    command.add_option("--chart", options.Chart, "Write the power curve to this .svg, .png or .pdf file");
}

CovariateReading ReadCovariateOptions(const CovariateOptions& options)
{
    CovariateReading reading;
    CovariateInputs& in = reading.Inputs;
    // Returns the reading with the message in it, so that each check below can leave in one
    // statement.
    const auto fail = [&](std::string message) {
        reading.Message = std::move(message);
        return reading;
    };
    const std::optional<Prior> prior = PriorFromText(options.Prior);
    if (!prior) return fail(PriorProblem("Prior of the two-task test:", options.Prior));
    in.Prior = *prior;
    // Sized from the options first, as the names and the numbers are both written into existing
    // elements. The limits are checked right after, before any text is converted.
    in.Tasks.resize(options.Tasks.size());
    in.Covariates.resize(options.Covariates.size());
    if (in.Tasks.empty() || in.Tasks.size() > kMaxCovariateTasks)
        return fail("The test takes 1 or 2 tasks (--task), not " + std::to_string(in.Tasks.size()) + ".");
    if (in.Covariates.size() > kMaxCovariates)
        return fail("The test takes at most " + std::to_string(kMaxCovariates) + " covariates (--covariate), not " +
                    std::to_string(in.Covariates.size()) + ".");
    const std::size_t size = in.Tasks.size() + in.Covariates.size();
    // Names are stored before the numbers are read, so that messages about a mean or a correlation
    // can use them.
    if (!options.Names.empty()) {
        const std::vector<std::string> names = SplitList(options.Names);
        if (names.size() != size)
            return fail("--names lists " + Plural(names.size(), "name", "names") + " for " +
                        Plural(size, "variable", "variables") + " (the tasks, then the covariates).");
        // With two tasks and one covariate, names 0 and 1 go to the tasks and name 2 to the first
        // covariate.
        for (std::size_t i = 0; i < size; ++i) {
            std::string name = TrimInputBlanks(names[i]);
            (i < in.Tasks.size() ? in.Tasks[i] : in.Covariates[i - in.Tasks.size()]).Name = std::move(name);
        }
    }
    // In the power form an empty text here stands for a missing sample size and selects the branch
    // below.
    in.NTyped = TrimInputBlanks(options.N);
    // The power form with a target has no n: the rest is checked as for any n (the search
    // finds the n, from the smallest the test takes).
    if (options.Power && in.NTyped.empty()) in.N = 1000000;
    else if (std::string m = Convert(options.N, "Sample size of the control sample:", in.N); !m.empty()) return fail(m);
    for (std::size_t i = 0; i < size; ++i) {
        const bool task = i < in.Tasks.size();
        CovariateVariable& v = task ? in.Tasks[i] : in.Covariates[i - in.Tasks.size()];
        const std::string& text = task ? options.Tasks[i] : options.Covariates[i - in.Tasks.size()];
        const std::string name = CovariateVariableName(in, i);
        if (std::string m = ReadVariable(text, task ? "task" : "covariate", name, task, v); !m.empty()) return fail(m);
    }
    // A single variable has no pairs, so its matrix is just the 1 on the diagonal. The separate
    // branch gives a clearer message than a count of needed values would.
    if (size == 1) {
        if (!SplitList(options.Correlations).empty())
            return fail("One task without covariates takes no correlations.");
        in.Correlations = {1};
    } else if (std::string m = ReadUpperTriangle(SplitList(options.Correlations), in); !m.empty()) {
        return fail(m);
    }
    // Runs last because it looks at the inputs as a whole, with every number converted and the
    // matrix filled.
    if (std::string problem = CovariateInputProblem(in); !problem.empty()) return fail(problem);
    // Set only here, so a reading that failed any check on the way never reaches a method.
    reading.Ok = true;
    return reading;
}

namespace {

// The covariate method's texts of the options, and the variables' names for the report.
std::vector<std::string> CovariateTextsOf(const CovariateOptions& options, const CovariateReading& reading,
                                          methods::ReportChoices& choices)
{
    // Holds the texts as typed, not the converted numbers, since the method takes texts.
    std::vector<std::array<std::string, 3>> variables;
    for (const std::vector<std::string>* list : {&options.Tasks, &options.Covariates})
        for (const std::string& variable : *list) {
            // Indexing the parts without a test is valid only after ReadCovariateOptions has
            // accepted the options, as it refuses a variable that does not have exactly three.
            const std::vector<std::string> parts = SplitList(variable);
            variables.push_back({parts[0], parts[1], parts[2]});
        }
    // One name for each variable in the order of the texts.
    for (const CovariateVariable& v : reading.Inputs.Tasks) choices.Names.push_back(v.Name);
    for (const CovariateVariable& v : reading.Inputs.Covariates) choices.Names.push_back(v.Name);
    return methods::CovariateTexts(options.N, options.Tasks.size(), variables, SplitList(options.Correlations),
                                   options.Prior);
}

} // namespace

int RunCovariatePower(const CovariateOptions& options, std::ostream& out, std::ostream& err)
{
    const CovariateReading reading = ReadCovariateOptions(options);
    if (!reading.Ok) {
        err << MessageForTerminal(reading.Message) << '\n';
        return kExitBadInput;
    }
    methods::ReportChoices choices;
    std::vector<std::string> texts = CovariateTextsOf(options, reading, choices);
    // The power method's four inputs follow the covariate ones, in the same order in which
    // AddCovariateOptions pairs them.
    texts.insert(texts.end(), {options.TargetPower, options.Alpha, options.Alternative, options.Simulations});
    return RunPower(methods::CovariatePowerMethod(), texts, options.Json, options.Chart, out, err);
}

int RunCovariates(const CovariateOptions& options, std::ostream& out, std::ostream& err)
{
    // The compact form's own reading first: its messages name the variables as --names does.
    const CovariateReading reading = ReadCovariateOptions(options);
    if (!reading.Ok) {
        err << MessageForTerminal(reading.Message) << '\n';
        return kExitBadInput;
    }
    methods::ReportChoices choices;
    std::vector<std::string> texts = CovariateTextsOf(options, reading, choices);
    return RunMethodCommand(methods::CovariateMethod(), std::move(texts), options.Json, options.Precision, choices, out,
                            err);
}

} // namespace tarnwick::cli
