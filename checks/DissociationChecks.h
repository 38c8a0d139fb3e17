#pragma once
// The inputs of a two-task case (controls' means, SDs, correlation and size, the patient's two
// scores, and which end of each task's scale is impaired), checked by the worksheet's rules.
#include <array>
#include <span>
#include <string>

#include "checks/InputChecks.h"
#include "common/CaseInputs.h"

namespace tarnwick {

// The eight numeric inputs, typed into the worksheet's fields.
inline constexpr int kDissociationInputCount = 8;
// With the two directions, which the worksheet offers as a choice beside each task's score, and
// the prior of the Bayesian standardised difference test.
inline constexpr int kDissociationAllInputCount = 11;

// Captions of the two-task inputs 1 to 8; each also names its field in the messages.
// The first six are the control sample's data.
inline constexpr std::array<const char*, kDissociationInputCount> kDissociationInputCaptions{
    "Mean of the control sample on task A:",
    "Standard deviation of the control sample on task A:",
    "Mean of the control sample on task B:",
    "Standard deviation of the control sample on task B:",
    "Correlation between the two tasks in the control sample:",
    "Sample size of the control sample:",
    "Individual's score on task A:",
    "Individual's score on task B:",
};

// The eleven inputs in check order: the eight numbers, the directions of tasks A and B, the prior.
std::span<const InputDescription> DissociationInputList();
DissociationInputs ToDissociationInputs(std::span<const double> values);

// Checks the eight numbers and, when given, the two directions (blank or missing: low) and the
// prior (blank or missing: calibrated).
InputVerdict<DissociationInputs> CheckDissociationInputs(std::span<const std::string> texts);
inline InputVerdict<DissociationInputs> CheckDissociationInputs(
    const std::array<std::string, kDissociationInputCount>& texts)
{
    return CheckDissociationInputs(std::span<const std::string>(texts));
}

} // namespace tarnwick
