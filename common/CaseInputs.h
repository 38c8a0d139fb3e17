#pragma once
// The checked inputs of one case of each method, as the checks hand them to the statistics.
// They sit below both: the statistics never include the input-checking layer.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

// Which end of a task's scale is the impaired one: low scores (most tests) or high scores
// (reaction times, error counts).
enum class ImpairedWhen { Low, High };

// The four inputs of one single-task computation.
struct ComputeInputs {
    double Mean = 0;
    double SD = 0;
    std::int32_t N = 0;
    double Score = 0;
};

// The prior of the Bayesian two-task tests: Calibrated (the default), whose credible intervals
// have their stated coverage in repeated samples, or Standard, the classical reference prior.
enum class Prior { Calibrated, Standard };

// The checked inputs of one two-task case.
struct DissociationInputs {
    double MeanA = 0, SDA = 0;
    double MeanB = 0, SDB = 0;
    double R = 0; // correlation of the tasks in the controls, -1 < R < 1
    std::int32_t N = 0;
    double ScoreA = 0, ScoreB = 0;
    ImpairedWhen ImpairedA = ImpairedWhen::Low, ImpairedB = ImpairedWhen::Low;
    tarnwick::Prior Prior = tarnwick::Prior::Calibrated; // of the Bayesian standardised difference test
};

// One variable of a test allowing for covariates: a task or a covariate, with the controls'
// mean and SD and the patient's value (the score on a task, the value of a covariate).
struct CovariateVariable {
    std::string Name; // as the report names it; "" for the default ("task A", "covariate 1", ...)
    double Mean = 0, SD = 0, Value = 0;
    std::array<std::string, 3> Typed{}; // mean, SD and value as typed, for messages ("" where not known)
};

// The inputs of a test allowing for covariates, as typed: 1 or 2 tasks, 0 to 5 covariates, the
// control sample's size and the correlations of all the variables in the controls.
struct CovariateInputs {
    double N = 0; // the control sample's size; checked to be a whole number
    std::vector<CovariateVariable> Tasks;
    std::vector<CovariateVariable> Covariates;
    // The full correlation matrix, row-major, of the tasks then the covariates (in their order).
    std::vector<double> Correlations;
    tarnwick::Prior Prior = tarnwick::Prior::Calibrated; // of a two-task test
    // The size and the correlations (as the matrix above) as typed, for messages; "" or
    // empty where not known.
    std::string NTyped{};
    std::vector<std::string> CorrelationsTyped{};
};

// "calibrated" or "standard", as options, columns and reports name the prior.
inline const char* PriorName(Prior prior) { return prior == Prior::Standard ? "standard" : "calibrated"; }

// The name of variable `index` (tasks first, then covariates): its own when given, else
// "task A", "task B" (or "the task" when there is one), "covariate 1", "covariate 2", ...
inline std::string CovariateVariableName(const CovariateInputs& in, std::size_t index)
{
    const bool task = index < in.Tasks.size();
    const CovariateVariable* v = task ? &in.Tasks[index]
                                 : index - in.Tasks.size() < in.Covariates.size() ? &in.Covariates[index - in.Tasks.size()]
                                                                                  : nullptr;
    if (v && !v->Name.empty()) return v->Name;
    if (!task) return "covariate " + std::to_string(index - in.Tasks.size() + 1);
    if (in.Tasks.size() == 1) return "the task";
    return std::string("task ") + static_cast<char>('A' + index);
}

} // namespace tarnwick
