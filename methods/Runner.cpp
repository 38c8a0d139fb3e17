#include "methods/Runner.h"

#include <limits>
#include <utility>

#include "common/JsonText.h"

namespace tarnwick::methods {

InputVerdict<> CheckMethodInputs(const MethodDescription& method, std::span<const std::string> texts)
{
    // An optional number left blank is left out: not checked, its value NaN (a covariate not used).
    const auto textOf = [&](std::size_t i) { return i < texts.size() ? texts[i] : std::string(); };
    std::vector<InputDescription> checked;
    std::vector<std::string> checkedTexts;
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < method.Inputs.size(); ++i) {
        const InputDescription& input = method.Inputs[i];
        if (!input.Required && !IsChoiceRule(input.Rule) && TrimInputBlanks(textOf(i)).empty()) continue;
        checked.push_back(input);
        checkedTexts.push_back(textOf(i));
        at.push_back(i);
    }
    InputVerdict<> verdict = CheckInputs(checked, checkedTexts);
    if (!verdict.Ok) {
        verdict.Field = static_cast<int>(at[static_cast<std::size_t>(verdict.Field) - 1]) + 1;
        return verdict;
    }
    std::vector<double> values(method.Inputs.size(), std::numeric_limits<double>::quiet_NaN());
    for (std::size_t k = 0; k < at.size(); ++k) values[at[k]] = verdict.Inputs[k];
    verdict.Inputs = std::move(values);
    return verdict;
}

RunOutcome RunMethod(const MethodDescription& method, std::vector<std::string> texts, CaseBuffers& buffers,
                     const RunOptions& options)
{
    RunOutcome outcome;
    outcome.Method = &method;
    texts.resize(method.Inputs.size());
    outcome.Texts = std::move(texts);
    outcome.Verdict = CheckMethodInputs(method, outcome.Texts);
    if (!outcome.Verdict.Ok) return outcome;
    distrib::UniformStream fresh; // the fixed seeds
    outcome.Result = method.Compute(outcome.Verdict.Inputs, {options.Threads, buffers, options.Precision, options.Reuse,
                                                             options.Stream ? *options.Stream : fresh, options.Data});
    return outcome;
}

std::string OutcomeJson(const RunOutcome& outcome)
{
    const MethodDescription& method = *outcome.Method;
    std::vector<std::pair<std::string, std::string>> inputs;
    for (std::size_t i = 0; i < method.Inputs.size(); ++i)
        if (method.Inputs[i].Required || !outcome.Texts[i].empty()) inputs.emplace_back(method.Inputs[i].Key, outcome.Texts[i]);
    std::optional<std::string> error;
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
        for (std::size_t tried = 0; tried < fields.size(); ++tried, next = (next + 1) % fields.size()) {
            if (fields[next].Key != columns[c]) continue;
            texts[c] = PrintedText(fields[next], '.');
            break;
        }
    }
    return texts;
}

} // namespace tarnwick::methods
