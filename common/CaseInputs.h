#pragma once
// The checked inputs of one case of each method, as the checks hand them to the statistics.
// They sit below both: the statistics never include the input-checking layer.
#include <cstdint>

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

// The checked inputs of one two-task case.
struct DissociationInputs {
    double MeanA = 0, SDA = 0;
    double MeanB = 0, SDB = 0;
    double R = 0; // correlation of the tasks in the controls, -1 < R < 1
    std::int32_t N = 0;
    double ScoreA = 0, ScoreB = 0;
    ImpairedWhen ImpairedA = ImpairedWhen::Low, ImpairedB = ImpairedWhen::Low;
};

} // namespace tarnwick
