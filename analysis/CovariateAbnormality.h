#pragma once
// The Bayesian tests allowing for covariates: the test for a deficit (one task) and the
// standardised difference test (two tasks), each conditioning the comparison with the controls
// on the patient's values of up to five covariates (age, years of schooling, ...), from the
// controls' summary statistics.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/Dissociation.h"
#include "common/CaseInputs.h"
#include "estimation/BayesianAbnormality.h"
#include "estimation/MonteCarloDriver.h"
#include "common/Extended.h"

namespace tarnwick::analysis {

// The controls' regression of the tasks on the covariates, from the summary statistics, in
// centred form: B* (the intercept row, then one row per covariate), E = (n - 1)(S_yy - S_yx
// S_xx^-1 S_xy) and the lower Cholesky factor of (X'X)^-1. Row-major throughout.
struct CovariateRegression {
    int Tasks = 0, Covariates = 0;        // k, m
    std::int32_t N = 0;
    std::vector<double> B;                // (m + 1) x k
    std::vector<double> E;                // k x k
    std::vector<double> RootXtXInverse;   // (m + 1) x (m + 1), L_X with L_X L_X' = (X'X)^-1
    std::vector<double> ConditionalMeans; // mu* = B*'(1, x*), k of them
};

// The regression of checked inputs. std::invalid_argument when a matrix it needs is singular.
CovariateRegression RegressOnCovariates(const CovariateInputs& in);

// The closed-form figures: conditional means and SDs (divisor n - 1), the conditional
// correlation (two tasks), and z_ccc = (y* - mu*) / s or z_dccc = ((y1* - mu1*)/s1 -
// (y2* - mu2*)/s2) / sqrt(2 - 2 r_cond).
struct ConditionalFigures {
    double MeanA = 0, SDA = 0;
    std::optional<double> MeanB, SDB, R; // two tasks
    double Z = 0;                        // z_ccc or z_dccc
};
ConditionalFigures ComputeConditionalFigures(const CovariateInputs& in);

// The calibrated prior's rejection step gives up after this many rejected draws in a row,
// raising kTooManyRejectedDraws. A draw is kept with probability about sqrt(1 - r^2) as the
// controls' correlation r nears 1 (measured: 1 in 220 at r = 0.99999), so the work grows
// without bound there. With this cap a run of rejections ends the case all but surely once
// fewer than about 1 draw in 90 is kept (r above about 0.99994), practically never at a
// correlation met in the clinic, and no case, failing or finishing, takes more than about
// 10^7 draws (seconds on one core). The draws of every case that finishes are those of the
// unbounded rejection step.
inline constexpr std::int64_t kMaxRejectedDraws = 1000;
inline constexpr const char* kTooManyRejectedDraws =
    "the calibrated prior rejected 1000 posterior draws in a row: the correlation between the tasks is too close "
    "to 1 for it; the standard prior can be used";

// The Bayesian figures of either test from kDrawCount posterior draws (kept draws, for the
// calibrated prior's rejection step).
struct CovariateBayes {
    Extended P = 0;        // mean of Phi(z): the proportion of controls (with the patient's covariate values) below
    double OneTailedP = 0;    // min(P, 1 - P)
    double TwoTailedP = 0;    // twice that
    double ZLower = 0, ZUpper = 0; // 95% credible limits on z_ccc or z_dccc
    double PctBelow = 0, PctBelowLower = 0, PctBelowUpper = 0; // 100 P and its two-sided 95% limits
    double PctBelowOneSidedLower = 0, PctBelowOneSidedUpper = 0; // one task: the one-sided 95% limits
    // Two tasks: 100 min(P, 1 - P) and its limits (100 minus the other limit when P > 0.5).
    double PctMoreExtreme = 0, PctMoreExtremeLower = 0, PctMoreExtremeUpper = 0;
};

// Every figure of one test allowing for covariates.
struct CovariateFigures {
    int Tasks = 0, Covariates = 0;
    Prior PriorUsed = Prior::Calibrated; // two tasks; Standard for one task (it has no choice)
    std::int64_t Df = 0; // one task n - m - 1; two tasks the inverse-Wishart's: n - m - 2 calibrated, n - m standard
    std::int64_t Draws = estimation::kDrawCount;
    std::optional<ConditionalFigures> Conditional;
    std::optional<CovariateBayes> Bayes;
    std::string Failure; // why a figure is missing, "" when all are there
};

// Storage of one test: the draws' z and their probabilities (in draw order after ComputeCovariateTest).
struct CovariateBuffers {
    std::vector<double> Z = std::vector<double>(estimation::kDrawCount);
    std::vector<double> P = std::vector<double>(estimation::kDrawCount);
};

// Fills z and p (same size N >= 1) with N posterior draws of z_ccc or z_dccc and their
// probabilities Phi(z), from the calling thread's stream (left where the sequence leaves it);
// returns the mean probability P and leaves both sorted ascending, or, with `limits`, in draw
// order with the few order statistics it names selected (cheaper than sorting). One task, each draw takes:
//   1. c ~ chi-square(n - m - 1),  2. z_0 .. z_m ~ N(0, 1)       (the regression's m + 1 rows);
// two tasks: 1. c1 ~ chi-square(nu),  2. c2 ~ chi-square(nu - 1),  3. z0 ~ N(0, 1)  (the
// Bartlett factor of the inverse-Wishart draw, nu = n - m standard or n - m - 2 calibrated),
// with the calibrated prior then 4. u ~ U(0, 1), the draw kept only when u^2 <= 1 - rho^2 (else
// steps 1 to 4 again), and then 5. Z row by row: z_{0,A}, z_{0,B}, z_{1,A}, z_{1,B}, ...
// `options` as for every draw source (threads, precision, shared variates). std::invalid_argument
// when the arrays are empty or differ in size.
struct DrawLimits {
    std::span<const std::int32_t> ZPositions; // 1-based positions in the sorted z
    std::span<double> Z;                      // the z there
    std::span<const std::int32_t> PPositions; // the same for the probabilities
    std::span<double> P;
};
Extended CovariateDraws(const CovariateInputs& in, std::span<double> z, std::span<double> p,
                           const estimation::DriverOptions& options = {}, const DrawLimits* limits = nullptr);

// The two-task case as the test allowing for no covariates, with `prior`.
CovariateInputs WithoutCovariates(const DissociationInputs& in, Prior prior);

// The two-task posterior draws of checked inputs with two tasks, one after another from the
// calling thread's stream, each with its parts: the draws CovariateDraws takes, in its order, for
// a caller that looks at Sigma and mu (the tests of the posterior's law). Argument and
// floating-point errors of the distributions pass through, and the scores' errors as
// CovariateDraws raises them; std::invalid_argument for one task.
class DifferenceSampler {
public:
    explicit DifferenceSampler(const CovariateInputs& in);
    ~DifferenceSampler();
    DifferenceSampler(const DifferenceSampler&) = delete;
    DifferenceSampler& operator=(const DifferenceSampler&) = delete;
    DifferenceDraw Next();

private:
    struct Source;
    std::unique_ptr<Source> source_;
};

// The Bayesian standardised difference test of two tasks without covariates with the calibrated
// prior (n >= 4): the two-task test allowing for no covariates, its draws in `buffers` in draw order,
// from the calling thread's stream. BayesianStandardisedDifference is the standard prior's.
BayesianDifference CalibratedStandardisedDifference(const DissociationInputs& in, DifferenceBuffers& buffers,
                                                    const estimation::DriverOptions& options = {});

// Every figure of one checked case (CovariateInputProblem passed): the closed-form figures and
// the Bayesian figures from `stream`, left where the draws leave it (null: a fresh generator at
// the fixed seeds), on `threads` threads (0: one
// per core), the same to the last bit whatever the count; `reuse` On shares the variates of a
// recent case with the same shape (a battery's rows). std::bad_alloc passes through; other
// errors become the failure.
CovariateFigures ComputeCovariateTest(const CovariateInputs& in, unsigned threads, CovariateBuffers& buffers,
                                      estimation::Precision precision = estimation::Precision::Fast,
                                      estimation::VariateReuse reuse = estimation::VariateReuse::Off,
                                      distrib::UniformStream* stream = nullptr);

// The figures under their JSON keys and battery columns, in output order: df,
// conditional_mean_a, conditional_sd_a (_b, conditional_r), z_ccc or z_dccc with _lower and
// _upper, one_tailed_p, two_tailed_p, pct_below with its limits (one task: also the one-sided
// ones; two tasks: pct_more_extreme with its limits), prior, draws. A figure not computed is
// missing. `tasks` gives the keys when the figures are empty.
std::vector<Field> CovariateFields(const CovariateFigures& figures);
std::vector<Field> CovariateFields(int tasks);

} // namespace tarnwick::analysis
