#include "checks/DissociationChecks.h"

#include <cmath>

#include "checks/InputChecks.h"

namespace tarnwick {

std::string CorrelationProblem(const std::string& label, double value, const std::string& text)
{
    if (value > -1 && value < 1) return {};
    // The value as typed: 1.0001 must not show as 1.000 beside the rule it breaks.
    return "INPUT ERROR\r(  " + label + "  " + text +
           "  )\rThe correlation between the tasks must be greater than -1 and less than 1.";
}

DissociationVerdict CheckDissociationInputs(const std::array<std::string, kDissociationInputCount>& texts)
{
    DissociationVerdict verdict;
    double values[kDissociationInputCount] = {};
    for (int field = 1; field <= kDissociationInputCount; ++field) {
        const std::string label = kDissociationInputCaptions[field - 1];
        const FieldConversion c = ConvertInputField(texts[field - 1], label);
        std::string problem = c.Error ? c.Message : std::string();
        if (problem.empty() && (field == 2 || field == 4)) problem = PositiveSDProblem(label, c.Value, c.Text);
        if (problem.empty() && field == 5) problem = CorrelationProblem(label, c.Value, c.Text);
        if (problem.empty() && field == 6) problem = SampleSizeProblem(label, c.Value, c.Text);
        if (!problem.empty()) {
            verdict.Field = field;
            verdict.Message = problem;
            return verdict;
        }
        values[field - 1] = c.Value;
    }
    verdict.Ok = true;
    verdict.Inputs = {values[0], values[1], values[2], values[3], values[4],
                      static_cast<std::int32_t>(std::trunc(values[5])), values[6], values[7]};
    return verdict;
}

} // namespace tarnwick
