#pragma once
// Bayesian standardised difference test: the posterior of the controls' means, variances
// and correlation on two tasks, and for each draw the standardised difference between the
// patient's two scores and the proportion of controls below it.
#include <cstdint>
#include <span>
#include <vector>

#include "common/CaseInputs.h"
#include "distrib/GammaDistribution.h"
#include "distrib/NormalDistribution.h"
#include "estimation/BayesianAbnormality.h"
#include "common/Extended.h"

namespace tarnwick::analysis {

// One posterior draw of the two-task tests, each task in units of the controls' (conditional)
// SD about their (conditional) mean: Sigma / (s s'), (mu - m) / s. z_dcc is the same in these
// units as in the tasks' own. DifferenceSampler (CovariateAbnormality.h) makes them.
struct DifferenceDraw {
    double VarA = 0, VarB = 0, Cov = 0; // Sigma, scaled
    double MuA = 0, MuB = 0;            // mu, shifted and scaled
    double Zdcc = 0;                    // ((x_a - mu_a)/sigma_a - (x_b - mu_b)/sigma_b) / sqrt(2 - 2 rho)
};

// The standard normal probability Phi(z) of each z, written to p (p may be z).
void NormalProbabilities(std::span<const double> z, std::span<double> p);

// Fills zDraws and pDraws (same size N >= 1) with the standardised differences of N posterior
// draws with the standard prior and their probabilities Phi(z_dcc); returns the mean
// probability P (summed in draw order) and leaves both arrays sorted ascending. The draws are
// the two-task draws of the test allowing for no covariates (CovariateDraws, whose order of
// variates they keep: c1 ~ chi-square(n), c2 ~ chi-square(n - 1), z0, z1, z2), from the calling
// thread's stream, which is left where that sequence leaves it, and the first draw that raises
// is the one whose error passes through (the stream then stands where it raised; a probability
// beyond the Cdf's range raises only after every draw was made, the stream standing after the
// last). `options` give the threads (0: one per core; the same result to the last bit whatever
// the count), the probabilities' precision and whether variates are shared.
// std::invalid_argument when the arrays are empty or differ in size.
Extended BayesianDifferenceDraws(const DissociationInputs& in, std::span<double> zDraws, std::span<double> pDraws,
                                    const estimation::DriverOptions& options = {});

struct BayesianDifference {
    Extended P = 0;         // mean of Phi(z_dcc): proportion of controls with a difference below the patient's
    double OneTailedP = 0;     // min(P, 1 - P)
    double TwoTailedP = 0;     // twice that
    double ZdccLower = 0;      // 95% credible limits on the standardised difference:
    double ZdccUpper = 0;      //   sorted draws 2500 and 97501
    double PctBelow = 0;       // 100 P
    double PctBelowLower = 0;  // 95% credible limits on that percentage, from the same positions
    double PctBelowUpper = 0;
};

// Storage of one test: the draws and their probabilities, in draw order.
struct DifferenceBuffers {
    std::vector<double> Z = std::vector<double>(estimation::kDrawCount);
    std::vector<double> P = std::vector<double>(estimation::kDrawCount);
};

// The test of the two-task draws of `in` (CovariateInputs of two tasks, no covariates: see
// WithoutCovariates) with kDrawCount draws from the calling thread's stream, left in `buffers`
// in draw order: its limits are the draws' order statistics 2500 and 97501, selected.
BayesianDifference DifferenceTestOf(const CovariateInputs& in, DifferenceBuffers& buffers,
                                    const estimation::DriverOptions& options);

// The test with kDrawCount draws from the calling thread's stream (the draws of
// BayesianDifferenceDraws), left in `buffers` in draw order (DifferenceTestOf).
BayesianDifference BayesianStandardisedDifference(const DissociationInputs& in, DifferenceBuffers& buffers,
                                                  const estimation::DriverOptions& options = {});

} // namespace tarnwick::analysis
