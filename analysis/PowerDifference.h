#pragma once
// Power and sample size of the tests of the difference between a patient's scores on two
// tasks: the unstandardised difference test (exactly, and by simulation), the revised
// standardised difference test and the Bayesian standardised difference test with either prior
// (by simulation). The model of a study is Power.h's: the controls a sample of n from a
// bivariate normal population, the patient one draw from the same covariance about the
// patient's expected scores.
#include <cstdint>

#include "analysis/Power.h"
#include "common/CaseInputs.h"
#include "analysis/FastVariates.h"

namespace tarnwick::analysis {

enum class DifferencePowerTest { Unstandardised, RevisedStandardised, BayesianStandardised };

// "udt", "rsdt" or "bayesian".
const char* DifferencePowerTestName(DifferencePowerTest test);

// The controls' population on both tasks, their correlation, the patient's expected scores.
struct DifferencePowerInputs {
    double MeanA = 0, SDA = 0, MeanB = 0, SDB = 0;
    double R = 0; // -1 < R < 1
    double ScoreA = 0, ScoreB = 0;
    DifferencePowerTest Test = DifferencePowerTest::RevisedStandardised;
    tarnwick::Prior Prior = tarnwick::Prior::Calibrated; // of the Bayesian test
    PowerQuestion Question;
};

// Exact power of the unstandardised difference test: it is the single-case t-test on the
// difference scores a - b, whose population SD is sqrt(s_a^2 + s_b^2 - 2 r s_a s_b) and whose
// sample variance is that of the differences, so its power is ClassicalDeficitPower's for the
// difference (with the plateau). Errors become the failure.
PowerFigures UnstandardisedDifferencePowerExact(const DifferencePowerInputs& in);

// The power of `in.Test` by simulated studies (Simulations 0: kDefaultSimulations, or
// kDefaultPosteriorSimulations for the Bayesian test). Each study draws, in units of each
// task's population SD about its mean, the sample's sums of squares and products by the
// Bartlett decomposition (c1 ~ chi-square(n - 1), c2 ~ chi-square(n - 2), z0 ~ N(0, 1): the
// Wishart on n - 1 df of the population's correlation) and then e1, e2 ~ N(0, 1) for the
// patient's deviation from the sample's means, x - m ~ N(x_e - mu, (1 + 1 / n) Sigma) (Sigma / n
// with a fixed patient), the only
// way the means and the patient enter the tests; then runs the test. The Bayesian test's P is
// its limit over posterior draws (DifferencePosterior). Errors become the failure.
PowerFigures DifferencePower(const DifferencePowerInputs& in, const SimulationOptions& options = {});

// The Bayesian standardised difference test's P of one sample, in the limit of its posterior
// draws, estimated with the mean integrated out: given Sigma the drawn z_dcc is normal about
// w'(x - m) with variance h (w'Sigma w = 1), so E[Phi(z_dcc) | Sigma] = Phi(w'(x - m) /
// sqrt(1 + h)), and only Sigma is drawn, as the test draws it: Sigma^-1 Wishart by the Bartlett
// factor (c1 ~ chi-square(nu), c2 ~ chi-square(nu - 1), z0 ~ N(0, 1)) of the scale f Rc in units
// of the sample's SDs (Rc the sample's correlation matrix), with the calibrated prior kept only
// when u^2 <= 1 - rho^2 (u ~ U(0, 1)). Without covariates h = 1 / n, nu = n and f = n - 1
// (standard) or nu = n - 2 and f = n - 2 (calibrated); with covariates h is the patient's
// leverage and nu, f are the covariate test's.
class DifferencePosterior {
public:
    DifferencePosterior(std::int32_t nu, double scaleFactor, bool calibrated);

    // Mean of Phi over `draws` posterior draws from `stream`, for the patient's standard
    // scores za, zb (in units of the sample's SDs, about the sample's means or the
    // regression's predictions), the sample's correlation r and the leverage h.
    double MeanProbability(FastStream& stream, double za, double zb, double r, double leverage, std::int32_t draws);

    // Whether the test at `alpha` rejects on the `alternative` side: P < alpha (less),
    // P > 1 - alpha (greater), either at alpha / 2 (two-sided). Draws in blocks of 1000 until
    // the running mean lies more than 4.5 standard errors from every threshold or 100000 draws
    // (the test's own number) are taken; then the mean decides.
    bool Rejects(FastStream& stream, double za, double zb, double r, double leverage, double alpha,
                 PowerAlternative alternative);

    // Posterior draws taken by the calls so far.
    std::int64_t DrawsTaken() const { return drawsTaken_; }

private:
    struct Moments {
        double Sum = 0, SumOfSquares = 0;
    };
    void Block(FastStream& stream, double za, double zb, double r, double leverage, std::int32_t count, Moments& m);

    FastChiSquare chiNu_, chiNuLess1_;
    double rootF_;
    bool calibrated_;
    std::int64_t drawsTaken_ = 0;
};

} // namespace tarnwick::analysis
