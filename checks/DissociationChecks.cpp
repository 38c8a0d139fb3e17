/*
 * Describes the eleven inputs of a two-task case in a table and turns the checked values into
 * DissociationInputs. Texts go through CheckInputs with that table, and the resulting numbers are
 * then picked by position. The table, the captions and the indices in ToDissociationInputs
 * therefore share one order and must change together.
 */
#include "checks/DissociationChecks.h"

#include <cmath>

namespace tarnwick {

namespace {

constexpr const char* kImpairedWhenHelp = "Which scores indicate impairment on the task: low (the default) or high "
                                          "(reaction times, error counts)";

// The first eight rows take their captions from the shared array at their own index; the
// directions and the prior have theirs written here.
constexpr InputDescription kInputs[kDissociationAllInputCount] = {
    {"mean_a", "mean-a", kDissociationInputCaptions[0], "Mean of the control sample on task A", InputRule::Number, true},
    {"sd_a", "sd-a", kDissociationInputCaptions[1], "Standard deviation of the control sample on task A",
     InputRule::PositiveSD, true},
    {"mean_b", "mean-b", kDissociationInputCaptions[2], "Mean of the control sample on task B", InputRule::Number, true},
    {"sd_b", "sd-b", kDissociationInputCaptions[3], "Standard deviation of the control sample on task B",
     InputRule::PositiveSD, true},
    {"r", "r", kDissociationInputCaptions[4], "Correlation between the tasks in the controls", InputRule::Correlation,
     true},
    {"n", "n", kDissociationInputCaptions[5], "Size of the control sample", InputRule::SampleSize, true},
    {"score_a", "score-a", kDissociationInputCaptions[6], "The patient's score on task A", InputRule::Number, false},
    {"score_b", "score-b", kDissociationInputCaptions[7], "The patient's score on task B", InputRule::Number, false},
    {"impaired_when_a", "impaired-when-a", "Scores indicating impairment on task A:", kImpairedWhenHelp,
     InputRule::Direction, false, false},
    {"impaired_when_b", "impaired-when-b", "Scores indicating impairment on task B:", kImpairedWhenHelp,
     InputRule::Direction, false, false},
    {"prior", "prior", "Prior of the Bayesian standardised difference test:",
     "Prior of the Bayesian standardised difference test: calibrated (the default) or standard", InputRule::Prior,
     false, false},
};

} // namespace

std::span<const InputDescription> DissociationInputList() { return kInputs; }

// Needs at least eight values and does not test for it. The cast to an integer drops a fraction,
// 20.9 to 20, so n has to be checked as a whole number first.
DissociationInputs ToDissociationInputs(std::span<const double> v)
{
    DissociationInputs in{v[0], v[1], v[2], v[3], v[4], static_cast<std::int32_t>(v[5]), v[6], v[7]};
    // The last three values may be missing. A missing one or 0 leaves the field at its initial
    // value; anything else selects high or, for the prior, standard.
    if (v.size() > 8 && v[8] != 0) in.ImpairedA = ImpairedWhen::High;
    if (v.size() > 9 && v[9] != 0) in.ImpairedB = ImpairedWhen::High;
    if (v.size() > 10 && v[10] != 0) in.Prior = Prior::Standard;
    return in;
}

InputVerdict<DissociationInputs> CheckDissociationInputs(std::span<const std::string> texts)
{
    const InputVerdict<> checked = CheckInputs(DissociationInputList(), texts);
    InputVerdict<DissociationInputs> verdict{checked.Ok, checked.Field, checked.Message};
    // Converted after a pass alone, because the conversion indexes eight values. After a failure
    // Inputs keeps its initial contents and the field and message tell why.
    if (checked.Ok) verdict.Inputs = ToDissociationInputs(checked.Inputs);
    return verdict;
}

} // namespace tarnwick
