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

} // namespace tarnwick
