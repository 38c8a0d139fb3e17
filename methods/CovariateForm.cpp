/*
 * Reads a case with covariates from compact option texts and describes the options that carry
 * them, in one form for the test and one for its power. ReadCovariateForm does the parsing and
 * checking; ReadCase runs it first and, if it succeeds, splits the same texts again into the input
 * texts the covariate method takes. The power form reuses that path and appends its own options.
 * Positions matter throughout: the option tables, the indexes in ReadCase and the order of tasks
 * before covariates must stay in step.
 */
#include "methods/CovariateForm.h"

#include <array>

#include "checks/CovariateChecks.h"
#include "checks/InputChecks.h"
#include "common/InputField.h"
#include "common/Text.h"
#include "methods/PowerMethods.h"

namespace tarnwick::methods {

namespace {

// One text by the input fields' rules; "" when it is a number (in `value`), else the message.
std::string Convert(const std::string& text, const std::string& caption, double& value)
{
    // `value` is assigned even when the conversion fails, so look at the returned message before
    // using it.
    const FieldConversion c = ConvertInputField(text, caption);
    value = c.Value;
    return c.Error ? c.Message : std::string();
}

// MEAN,SD,VALUE of one variable.
std::string ReadVariable(const std::string& text, const char* option, const std::string& name, bool task,
                         CovariateVariable& v)
{
    // "100,15,85" gives mean 100, SD 15 and value 85. Since commas separate the parts, a decimal
    // comma cannot be used here: "100,5,15,85" has four parts and is refused.
    const std::vector<std::string> parts = SplitList(text);
    if (parts.size() != 3)
        return std::string("--") + option + " takes " + (task ? "MEAN,SD,SCORE" : "MEAN,SD,VALUE") +
               ": three numbers separated by commas, not \"" + text + "\".";
    // The typed forms are kept before any conversion, so they are filled even when one of the
    // numbers is then refused.
    for (std::size_t i = 0; i < 3; ++i) v.Typed[i] = TrimInputBlanks(parts[i]);
    if (std::string m = Convert(parts[0], "Mean of the control sample on " + name + ":", v.Mean); !m.empty()) return m;
    if (std::string m = Convert(parts[1], "Standard deviation of the control sample on " + name + ":", v.SD); !m.empty())
        return m;
    return Convert(parts[2], std::string(task ? "Individual's score on " : "Individual's value on ") + name + ":", v.Value);
}

// The option texts of the compact form (in the order of CaseOptions below) and, when read, the
// covariate method's input texts and the variables' names.
CompactReading ReadCase(std::span<const std::vector<std::string>> given, bool power)
{
    // The indexes follow the rows of CaseOptions; reordering that table without these lines would
    // mix up the texts. Each front() needs a list with at least one entry, so an option left out
    // must arrive as an empty text, not as an empty list. Only the task and covariate lists may be
    // empty.
    CovariateFormTexts t;
    t.N = given[0].front();
    t.Tasks = given[1];
    t.Covariates = given[2];
    t.Correlations = given[3].front();
    t.Prior = given[4].front();
    t.Names = given[5].front();
    CompactReading reading;
    // The form's own reading first: its messages name the variables as --names does.
    const CovariateReading read = ReadCovariateForm(t, power);
    if (!read.Ok) {
        reading.Message = read.Message;
        return reading;
    }
    // The parts can be taken without a count check, because ReadVariable has already refused a
    // variable that does not have exactly three.
    std::vector<std::array<std::string, 3>> variables;
    for (const std::vector<std::string>* list : {&t.Tasks, &t.Covariates})
        for (const std::string& variable : *list) {
            const std::vector<std::string> parts = SplitList(variable);
            variables.push_back({parts[0], parts[1], parts[2]});
        }
    // Tasks first, then covariates, as in the variables above. Without --names the entries are
    // whatever Name held by default.
    for (const CovariateVariable& v : read.Inputs.Tasks) reading.Names.push_back(v.Name);
    for (const CovariateVariable& v : read.Inputs.Covariates) reading.Names.push_back(v.Name);
    // The texts are passed on as typed, not the converted numbers. An n left out in the power form
    // therefore stays empty here.
    reading.Texts = CovariateTexts(t.N, t.Tasks.size(), variables, SplitList(t.Correlations), t.Prior);
    return reading;
}

CompactReading ReadCovariates(std::span<const std::vector<std::string>> given) { return ReadCase(given, false); }

// The power form: the case, then the question's texts as its inputs take them.
CompactReading ReadCovariatePower(std::span<const std::vector<std::string>> given)
{
    // With `power` true an empty n is accepted, as the question may ask for it.
    CompactReading reading = ReadCase(given, true);
    // An empty Message is the sign of success. The first CaseOptions lists were used up by
    // ReadCase; the rest belong to the question and are appended in their given order.
    if (reading.Message.empty())
        for (std::size_t i = CovariatePowerForm().CaseOptions; i < given.size(); ++i)
            reading.Texts.push_back(given[i].front());
    return reading;
}

// The options of the case; with `power`, n may be left out.
std::vector<CompactOption> CaseOptions(bool power)
{
    // ReadCase picks the texts by position in this list, so a new case option needs an index there
    // too. Only the n row depends on `power`.
    return {
        {"n", "n", "Size of the control sample", !power, false, {}},
        {"task", "",
         "A task: the controls' mean and SD and the patient's score (MEAN,SD,SCORE); once for the deficit test, twice "
         "for the dissociation test",
         true, true, {}},
        {"covariate", "", "A covariate: the controls' mean and SD and the patient's value (MEAN,SD,VALUE); up to five",
         false, true, {}},
        {"correlations", "",
         "The correlations of the tasks and covariates in the controls: the upper triangle of their matrix, row by "
         "row, in the order given (tasks first)", false, false, {}},
        {"prior", "prior", "Prior of the two-task test: calibrated (the default) or standard", false, false,
         {"calibrated", "standard"}},
        {"names", "", "Names of the tasks and covariates, in order, separated by commas", false, false, {}},
    };
}

} // namespace

std::vector<std::string> SplitList(std::string_view list)
{
    // Parts are neither trimmed nor dropped when empty: "a,,b" gives "a", "" and "b", and "a,"
    // gives "a" and "". Callers that count parts rely on this.
    std::vector<std::string> parts;
    // A blank list has no parts, rather than one empty part; this is how a missing --correlations
    // counts as zero values.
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
    // Tasks and Covariates must already have their final sizes, since the matrix size comes from
    // them. One task and two covariates make size 3 and need 3 * 2 / 2 = 3 values.
    const std::size_t k = in.Tasks.size(), m = in.Covariates.size(), size = k + m;
    const std::size_t needed = size * (size - 1) / 2;
    if (texts.size() != needed)
        return "The correlations list " + Plural(texts.size(), "value", "values") + "; " + Plural(k, "task", "tasks") +
               " and " + Plural(m, "covariate", "covariates") + " need " + std::to_string(needed) +
               " (the upper triangle of the " + std::to_string(size) + " x " + std::to_string(size) +
               " matrix, row by row).";
    // Both matrices are stored row by row, with cell (i, j) at i * size + j. For size 3 the values
    // go to (0,1), (0,2) and (1,2), each mirrored below the diagonal.
    in.Correlations.assign(size * size, 0);
    in.CorrelationsTyped.assign(size * size, "");
    std::size_t next = 0;
    for (std::size_t i = 0; i < size; ++i) {
        in.Correlations[i * size + i] = 1;
        for (std::size_t j = i + 1; j < size; ++j) {
            double r = 0;
            const std::string caption = "Correlation between " + CovariateVariableName(in, i) + " and " +
                                        CovariateVariableName(in, j) + ":";
            // `next` moves on only in the conversion below, so the typed text and the number come
            // from the same entry.
            in.CorrelationsTyped[i * size + j] = in.CorrelationsTyped[j * size + i] = TrimInputBlanks(texts[next]);
            if (std::string problem = Convert(texts[next++], caption, r); !problem.empty()) return problem;
            in.Correlations[i * size + j] = in.Correlations[j * size + i] = r;
        }
    }
    return {};
}

CovariateReading ReadCovariateForm(const CovariateFormTexts& texts, bool power)
{
    CovariateReading reading;
    CovariateInputs& in = reading.Inputs;
    const auto fail = [&](std::string message) {
        reading.Message = std::move(message);
        return reading;
    };
    const std::optional<Prior> prior = PriorFromText(texts.Prior);
    if (!prior) return fail(PriorProblem("Prior of the two-task test:", texts.Prior));
    in.Prior = *prior;
    // Sized before anything is read into them: the count checks, the names and the matrix size all
    // depend on it.
    in.Tasks.resize(texts.Tasks.size());
    in.Covariates.resize(texts.Covariates.size());
    if (in.Tasks.empty() || in.Tasks.size() > kMaxCovariateTasks)
        return fail("The test takes 1 or 2 tasks (--task), not " + std::to_string(in.Tasks.size()) + ".");
    if (in.Covariates.size() > kMaxCovariates)
        return fail("The test takes at most " + std::to_string(kMaxCovariates) + " covariates (--covariate), not " +
                    std::to_string(in.Covariates.size()) + ".");
    const std::size_t size = in.Tasks.size() + in.Covariates.size();
    // Names are stored before any number is converted, because the messages for the variables and
    // correlations use them.
    if (!texts.Names.empty()) {
        const std::vector<std::string> names = SplitList(texts.Names);
        if (names.size() != size)
            return fail("--names lists " + Plural(names.size(), "name", "names") + " for " +
                        Plural(size, "variable", "variables") + " (the tasks, then the covariates).");
        for (std::size_t i = 0; i < size; ++i) {
            std::string name = TrimInputBlanks(names[i]);
            (i < in.Tasks.size() ? in.Tasks[i] : in.Covariates[i - in.Tasks.size()]).Name = std::move(name);
        }
    }
    // With `power` and no n, NTyped stays empty while N holds a placeholder, so NTyped tells
    // whether an n was really given.
    in.NTyped = TrimInputBlanks(texts.N);
    // The power form with a target has no n: the rest is checked as for any n (the search
    // finds the n, from the smallest the test takes).
    if (power && in.NTyped.empty()) in.N = 1000000;
    else if (std::string m = Convert(texts.N, "Sample size of the control sample:", in.N); !m.empty()) return fail(m);
    // One index runs over tasks and then covariates, the order of --names and of the matrix. With
    // 2 tasks, i = 2 is the first covariate.
    for (std::size_t i = 0; i < size; ++i) {
        const bool task = i < in.Tasks.size();
        CovariateVariable& v = task ? in.Tasks[i] : in.Covariates[i - in.Tasks.size()];
        const std::string& text = task ? texts.Tasks[i] : texts.Covariates[i - in.Tasks.size()];
        const std::string name = CovariateVariableName(in, i);
        if (std::string m = ReadVariable(text, task ? "task" : "covariate", name, task, v); !m.empty()) return fail(m);
    }
    // A single variable has no pairs, so its matrix is just the diagonal 1, and a correlation
    // given anyway is refused rather than ignored.
    if (size == 1) {
        if (!SplitList(texts.Correlations).empty()) return fail("One task without covariates takes no correlations.");
        in.Correlations = {1};
    } else if (std::string m = ReadUpperTriangle(SplitList(texts.Correlations), in); !m.empty()) {
        return fail(m);
    }
    // Runs last because it judges the inputs as a whole, after each text has proved to be a
    // number. Ok is set only past this point.
    if (std::string problem = CovariateInputProblem(in); !problem.empty()) return fail(problem);
    reading.Ok = true;
    return reading;
}

const CompactForm& CovariateForm()
{
    // Built once, on the first call, and shared from then on; the returned reference stays valid.
    static const CompactForm form = [] {
        CompactForm f;
        f.Options = CaseOptions(false);
        f.CaseOptions = f.Options.size();
        f.Usage = "--n N --task MEAN,SD,SCORE [--task MEAN,SD,SCORE] [--covariate MEAN,SD,VALUE ...]"
                  " --correlations R,... [--prior calibrated|standard] [--names A,B,...]";
        f.Read = ReadCovariates;
        return f;
    }();
    return form;
}

const CompactForm& CovariatePowerForm()
{
    static const CompactForm form = [] {
        CompactForm f;
        f.Options = CaseOptions(true);
        // Taken before the question's options are added, so it marks where they begin;
        // ReadCovariatePower starts its loop there.
        f.CaseOptions = f.Options.size();
        // The question's options are the power method's own inputs after the covariate ones.
        const std::span<const InputDescription> inputs = CovariatePowerMethod().Inputs;
        // Relies on the power method listing the covariate method's inputs first. Options are
        // added in the order of its inputs, the same order in which ReadCovariatePower appends
        // their texts.
        for (std::size_t i = CovariateMethod().Inputs.size(); i < inputs.size(); ++i)
            f.Options.push_back({inputs[i].Option, inputs[i].Key, inputs[i].Help, false, false, ChoiceWords(inputs[i])});
        f.Usage = "(--n N | --target-power P) --task MEAN,SD,SCORE [--task MEAN,SD,SCORE] "
                  "[--covariate MEAN,SD,VALUE ...] --correlations R,... "
                  "[--prior calibrated|standard] [--names A,B,...] [--alpha A] "
                  "[--alternative less|greater|two-sided] [--simulations K]";
        f.Read = ReadCovariatePower;
        return f;
    }();
    return form;
}

} // namespace tarnwick::methods
