#pragma once
// The checks of a test allowing for covariates, shared by the command line, the battery and the
// desktop program: the first problem of the inputs as the message the user sees.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/CaseInputs.h"

namespace tarnwick {

inline constexpr int kMaxCovariates = 5;
inline constexpr int kMaxCovariateTasks = 2;

// The smallest control sample the test can use: m + 3 for one task and for two tasks with the
// standard prior, m + 4 for two tasks with the calibrated prior (m covariates).
std::int32_t MinimumCovariateSampleSize(int tasks, int covariates, Prior prior);

// The first problem of the inputs, in this order: 1 or 2 tasks and 0 to 5 covariates; a
// correlation matrix of the matching size; every number finite; n a whole number of at least
// MinimumCovariateSampleSize; each SD above 0; each correlation a symmetric matrix with 1 on its
// diagonal and -1 < r < 1 off it; the matrix positive definite. The message names the value
// and the variable (or the cell, by the variables' names); "" when the inputs can be used.
std::string CovariateInputProblem(const CovariateInputs& in);

// The same problem and where it lies: the sample size, a variable's mean, SD or value (its index
// among the tasks then the covariates), a cell of the correlation matrix, or the inputs' shape.
struct CovariateProblem {
    enum class Place { Shape, SampleSize, Mean, SD, Value, Correlation };
    std::string Message; // "" when the inputs can be used
    Place At = Place::Shape;
    int Variable = -1;        // for a mean, SD or value
    int Row = -1, Column = -1; // for a correlation: its cell (-1 when the matrix as a whole)
};
CovariateProblem FindCovariateProblem(const CovariateInputs& in);

} // namespace tarnwick
