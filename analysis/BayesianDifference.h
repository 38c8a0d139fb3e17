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

// One posterior draw, each task in units of the controls' SD about the controls' mean:
// Sigma / (s s'), (mu - m) / s. z_dcc is the same in these units as in the tasks' own.
struct DifferenceDraw {
    double VarA = 0, VarB = 0, Cov = 0; // Sigma, scaled
    double MuA = 0, MuB = 0;            // mu, shifted and scaled
    double Zdcc = 0;                    // ((x_a - mu_a)/sigma_a - (x_b - mu_b)/sigma_b) / sqrt(2 - 2 rho)
};

// Posterior draws from the calling thread's uniform stream. With A = (n - 1) S (S the
// controls' covariance matrix), Sigma is inverse-Wishart on n df with scale A and
// mu | Sigma ~ N((m_a, m_b), Sigma / n). Each draw takes, in this order:
//   1. c1 ~ chi-square(n),  2. c2 ~ chi-square(n - 1),  3. z0 ~ N(0, 1)   (Bartlett factor of Sigma^-1),
//   4. z1 ~ N(0, 1),        5. z2 ~ N(0, 1)                                (the mean, task A then B).
// Argument and floating-point errors of the distributions pass through; a standardised
// difference that is not finite raises the library's floating-point error.
class DifferenceSampler {
public:
    explicit DifferenceSampler(const DissociationInputs& in);
    DifferenceDraw Next() { return Draw(NextVariates()); }

    struct Variates {
        double c1, c2, z0, z1, z2;
    };
    // The five variates of the next draw, in order, from the calling thread's stream.
    Variates NextVariates();
    // The draw made of `v`.
    DifferenceDraw Draw(const Variates& v) const;

private:
    distrib::tChi_square_distribution chiN_;     // n df
    distrib::tChi_square_distribution chiNLess1_; // n - 1 df
    distrib::tNormal_distribution normal_;
    double za_, zb_;         // the patient's scores in the same units
    double r11_, r12_, r22_; // upper triangular R with R R' = A, in those units
    double rootN_;
};

// The standard normal probability Phi(z) of each z, written to p (p may be z).
void NormalProbabilities(std::span<const double> z, std::span<double> p);

// Fills zDraws and pDraws (same size N >= 1) with the standardised differences of N
// posterior draws and their probabilities Phi(z_dcc); returns the mean probability P (summed
// in draw order) and leaves both arrays sorted ascending. The draws are those of a
// DifferenceSampler taken in order from the calling thread's stream, which is left where
// that sequence leaves it, and the first draw that raises is the one whose error passes
// through (the stream then stands where it raised; a probability beyond the Cdf's range
// raises only after every draw was made, the stream standing after the last). `options` give
// the threads (0: one per core; the same result to the last bit whatever the count), the
// probabilities' precision and whether variates are shared.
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

// Storage of one test: the draws and their probabilities.
struct DifferenceBuffers {
    std::vector<double> Z = std::vector<double>(estimation::kDrawCount);
    std::vector<double> P = std::vector<double>(estimation::kDrawCount);
};

// The test's figures from the mean probability P of its draws and the sorted draws in `buffers`.
BayesianDifference DifferenceFromDraws(Extended P, const DifferenceBuffers& buffers);

// The test with kDrawCount draws from the calling thread's stream (as BayesianDifferenceDraws),
// limits read from the sorted draws.
BayesianDifference BayesianStandardisedDifference(const DissociationInputs& in, DifferenceBuffers& buffers,
                                                  const estimation::DriverOptions& options = {});

} // namespace tarnwick::analysis
