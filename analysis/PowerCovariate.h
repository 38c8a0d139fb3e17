#pragma once
// Power and sample size of the tests allowing for covariates: the test for a deficit (one task)
// and the Bayesian standardised difference test (two tasks, either prior), by simulated
// studies. The model of a study is Power.h's with the covariates: the controls a sample of n
// from a multivariate normal population of the tasks and covariates; the patient has the
// covariate values given and task scores drawn from the controls' conditional covariance about
// the patient's expected scores.
#include <cstdint>

#include "analysis/Power.h"
#include "common/CaseInputs.h"

namespace tarnwick::analysis {

// `Case` as the covariate tests take it, read as the population: the tasks' means, SDs and the
// patient's expected scores (Value), the covariates' means, SDs and the patient's values, the
// full correlation matrix, the prior; its N is not used (the question's is).
struct CovariatePowerInputs {
    CovariateInputs Case;
    PowerQuestion Question;
};

// The power by simulated studies (Simulations 0: kDefaultSimulations for one task,
// kDefaultPosteriorSimulations for two). Each study draws, in units of each variable's
// population SD about its mean, the sample's sums of squares and products by the Bartlett
// decomposition of the Wishart on n - 1 df of the population's correlation matrix (row by row:
// the row's normals, then its chi-square on n - 1 - i df), the sample's means (p normals) and
// the patient's task scores (k normals, none with a fixed patient); then the patient's residual from the sample's
// regression d = y* - ybar - B'(x* - xbar), the residual sums of squares and products E and the
// leverage h = 1/n + (x* - xbar)' Wxx^-1 (x* - xbar). One task: the test's P in the limit of its
// draws is P(T < d / sqrt(E (1 + h) / (n - m - 1))), T Student t on n - m - 1 df (the posterior
// predictive of the regression), so the study rejects where that t passes the critical value.
// Two tasks: the Bayesian test's P from DifferencePosterior with the covariate test's df and
// scale. Errors (a matrix that is not positive definite, too few controls) become the failure.
PowerFigures CovariatePower(const CovariatePowerInputs& in, const SimulationOptions& options = {});

// The smallest control sample the test takes: m + 2 for one task, m + 3 for two with the
// standard prior, m + 4 with the calibrated.
std::int32_t SmallestCovariateSample(const CovariateInputs& in);

} // namespace tarnwick::analysis
