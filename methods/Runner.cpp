/*
 * Turns a method's input texts into checked values, runs the method's Compute on them, and renders
 * the outcome as JSON or as the cells of a batch row. A RunOutcome carries the state between the
 * steps: CheckMethod fills its texts and verdict, and ComputeOutcome adds the result. The values
 * handed to Compute stand in the order of the method's inputs, one for each, whichever of them
 * were left blank. ComputeOutcome and OutcomeJson rely on the earlier steps having run.
 */
#include "methods/Runner.h"

#include <limits>
#include <utility>

#include "common/JsonText.h"

namespace tarnwick::methods {

InputVerdict<> CheckMethodInputs(const MethodDescription& method, std::span<const std::string> texts)
{
    return CheckMethod(method, std::vector<std::string>(texts.begin(), texts.end())).Verdict;
}

RunOutcome RunMethod(const MethodDescription& method, std::vector<std::string> texts, CaseBuffers& buffers,
                     const RunOptions& options)
{
    RunOutcome outcome = CheckMethod(method, std::move(texts));
    if (outcome.Verdict.Ok) ComputeOutcome(outcome, buffers, options);
    return outcome;
}

RunOutcome CheckMethod(const MethodDescription& method, std::vector<std::string> texts,
                       std::span<const InputShown> shown, std::span<const std::string> typed)
{
    RunOutcome outcome;
    // Only the address is kept, so the description must outlive the outcome.
    outcome.Method = &method;
    // Every input now has a text: missing ones become empty and surplus ones are dropped, so the
    // loop can index Texts freely.
    texts.resize(method.Inputs.size());
    outcome.Texts = std::move(texts);
    // An optional number left blank is left out: not checked, its value NaN (a covariate not used).
    std::vector<InputDescription> checked;
    std::vector<std::string> checkedTexts, checkedTyped;
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < method.Inputs.size(); ++i) {
        const InputDescription& input = method.Inputs[i];
        const bool required = input.Required || (i < shown.size() && shown[i].Required);
        // A blank choice is still checked, as is a blank number that the form's layout requires.
        if (!required && !IsChoiceRule(input.Rule) && TrimInputBlanks(outcome.Texts[i]).empty()) continue;
        checked.push_back(input);
        if (i < shown.size() && !shown[i].Caption.empty()) checked.back().Caption = shown[i].Caption.c_str();
        checkedTexts.push_back(outcome.Texts[i]);
        if (!typed.empty()) checkedTyped.push_back(i < typed.size() ? typed[i] : outcome.Texts[i]);
        at.push_back(i);
    }
    outcome.Verdict = CheckInputs(checked, checkedTexts, checkedTyped);
    if (!outcome.Verdict.Ok) {
        // Field counts from 1 among the checked inputs only, and `at` leads back to the method's
        // own numbering. With the second of three inputs left out, `at` is {0, 2}, so a refused
        // Field 2 becomes at[1] + 1 = 3.
        outcome.Verdict.Field = static_cast<int>(at[static_cast<std::size_t>(outcome.Verdict.Field) - 1]) + 1;
        return outcome;
    }
    std::vector<double> values(method.Inputs.size(), std::numeric_limits<double>::quiet_NaN());
    for (std::size_t k = 0; k < at.size(); ++k) values[at[k]] = outcome.Verdict.Inputs[k];
    outcome.Verdict.Inputs = std::move(values);
    return outcome;
}

MethodResult ComputeValues(const MethodDescription& method, std::span<const double> values, CaseBuffers& buffers,
                           const RunOptions& options)
{
    distrib::UniformStream fresh; // the fixed seeds
    return method.Compute(values, {options.Threads, buffers, options.Precision, options.Reuse,
                                   options.Stream ? *options.Stream : fresh, options.Data});
}

void ComputeOutcome(RunOutcome& outcome, CaseBuffers& buffers, const RunOptions& options)
{
    outcome.Result = ComputeValues(*outcome.Method, outcome.Verdict.Inputs, buffers, options);
}

std::string OutcomeJson(const RunOutcome& outcome)
{
    const MethodDescription& method = *outcome.Method;
    std::vector<std::pair<std::string, std::string>> inputs;
    for (std::size_t i = 0; i < method.Inputs.size(); ++i)
        if (method.Inputs[i].Required || !outcome.Texts[i].empty()) inputs.emplace_back(method.Inputs[i].Key, outcome.Texts[i]);
    std::optional<std::string> error;
    // An outcome that passed its check must already be computed here, since its Result is read
    // without a test.
    if (!outcome.Verdict.Ok) error = outcome.Verdict.Message;
    else if (!outcome.Result->Failure.empty()) error = outcome.Result->Failure;
    static const std::vector<analysis::Field> none;
    return ResultJson(method.Name, inputs, outcome.Result ? outcome.Result->Fields : none, error);
}

std::vector<std::optional<std::string>> RowTexts(const std::vector<std::string>& columns, const MethodResult& result)
{
    std::vector<std::optional<std::string>> texts(columns.empty() ? 0 : columns.size() - 1);
    // The outputs come in column order: a search from the last match finds each at once.
    std::size_t next = 0;
    const std::vector<analysis::Field>& fields = result.Fields;
    for (std::size_t c = 0; c < texts.size(); ++c) {
        // `next` stays on a match, so the following column tries that field first and then the one
        // after it. A key not found costs one full round and leaves `next` where it was; with no
        // fields the body, and its modulo, never runs.
        for (std::size_t tried = 0; tried < fields.size(); ++tried, next = (next + 1) % fields.size()) {
            if (fields[next].Key != columns[c]) continue;
            texts[c] = PrintedText(fields[next], '.');
            break;
        }
    }
    return texts;
}

} // namespace tarnwick::methods
