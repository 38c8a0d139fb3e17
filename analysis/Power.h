#pragma once
// Power and sample size of the single-case tests: what chance a study with n controls has of
// finding a patient whose true score lies a given distance from the control mean, and how many
// controls give a chosen chance. What every power method shares: the alternative, the figures
// and their fields, the seeded simulation of studies, the search for n and the curve's data.
// The single-task deficit tests are here too; the difference tests are in PowerDifference.h,
// the tests with covariates in PowerCovariate.h.
//
// The model of a study: the controls are a sample of n from a normal population (mean, SD, and
// on two tasks their correlation); the patient is one draw from a population with the same SD
// (covariance) whose mean is the patient's expected score. So as n grows each test's statistic
// tends to the patient's own standard score, a normal variate about the expected one, and the
// power to a normal probability: the limit.
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <optional>
#include <string>
#include <vector>

#include "analysis/Dissociation.h"
#include "analysis/FastVariates.h"

namespace tarnwick::analysis {

// The side the test looks at: `Less` (the default) a score below the controls (on two tasks:
// the patient's standardised difference A - B below theirs, that is A lower than B relative to
// the controls), `Greater` above, `TwoSided` either.
enum class PowerAlternative { Less, Greater, TwoSided };

// "less", "greater" or "two-sided".
const char* AlternativeName(PowerAlternative alternative);

// The alpha, sidedness and size question shared by every power method.
struct PowerQuestion {
    double Alpha = 0.05;
    PowerAlternative Alternative = PowerAlternative::Less;
    std::int32_t N = 0;                // the control sample's size; ignored when TargetPower is set
    std::optional<double> TargetPower; // instead of N: find the smallest n that reaches it
    // The patient's scores held at the expected ones in every study instead of drawn about them
    // (only the controls vary): as n grows each statistic then tends to the expected standard
    // score itself, and the power to 1 or 0.
    bool FixedPatient = false;
};

// How a simulated power is run.
struct SimulationOptions {
    std::int64_t Simulations = 0; // simulated studies, 1 to kMaxSimulations; 0: the method's default
    unsigned Threads = 0;               // 0: one per core; the figures do not depend on it
};

// Largest number of simulated studies one power takes.
inline constexpr std::int64_t kMaxSimulations = 100000000;
// The default of the tests whose studies cost a few variates, and of the Bayesian difference
// tests, whose studies each take posterior draws.
inline constexpr std::int64_t kDefaultSimulations = 1000000;
inline constexpr std::int64_t kDefaultPosteriorSimulations = 10000;

// The power figures of one case.
struct PowerFigures {
    std::optional<double> Power;           // at N
    std::optional<double> McSe;            // its Monte Carlo standard error; none when exact
    std::int64_t Simulations = 0;          // 0 when exact
    std::optional<std::int32_t> N;         // as given, or the smallest n reaching the target
    std::optional<double> TargetPower;     // when asked for
    std::optional<double> PowerLimit;      // what the power tends to as n grows
    std::optional<std::int32_t> NPlateau;  // exact powers: from this n on, one more control adds
                                           // less than half a percentage point
    std::optional<double> ExpectedZ;       // the patient's expected standard score (z_cc, z_dcc, ...)
    const char* ExpectedZCaption = "patient's expected standardised score";
    bool TargetUnreachable = false;        // no n reaches the target (the failure says why)
    std::string Failure;                   // why a figure is missing, "" when all are there
};

// The figures `compute()` gives, or its error as their failure (std::bad_alloc passes through):
// every power function's one way of turning an error into a missing figure.
template <class Compute>
PowerFigures PowerOrFailure(Compute&& compute)
{
    try {
        return compute();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        PowerFigures f;
        f.Failure = error.what();
        return f;
    }
}

// The figures under their keys, in output order: power, mc_se, simulations, n, target_power,
// power_limit, n_plateau, expected_z. A figure not computed (or not part of the method, as
// mc_se of an exact power) is missing.
std::vector<Field> PowerFields(const PowerFigures& figures);

// The normal probability a test's power tends to as n grows, for the patient's expected
// standard score z: Phi(z_alpha - z) for less, Phi(z - z_(1-alpha)) for greater, their sum at
// alpha / 2 for two-sided.
double NormalPowerLimit(double z, double alpha, PowerAlternative alternative);

// The limit of the question's power: NormalPowerLimit, or with a fixed patient 1 where z lies
// beyond the normal critical value on a side the test looks at, 1/2 on it, 0 else.
double PowerLimit(double z, const PowerQuestion& question);

// The proportion of `options.Simulations` studies (`fallback` when options give 0) that reject,
// and its standard error sqrt(p (1 - p) / K). `makeStudy()` makes a study function, called as
// study(stream) -> true when the test rejects, once for each chunk of `perChunk` studies (so a
// study may keep state: its generators' constants, buffers); study i draws from its own
// sub-stream FastStream(kPowerSeed, i). The figures are therefore the same to the last bit
// whatever the thread count and the chunks, and study i draws the same numbers at every n a
// search tries. std::invalid_argument unless 1 <= Simulations <= kMaxSimulations; an error of a
// study passes through (the first chunk's).
struct SimulatedPower {
    double Power = 0, McSe = 0;
    std::int64_t Simulations = 0;
};
// Chunks of cheap studies (a few variates each), and of studies that take posterior draws.
inline constexpr std::int64_t kStudiesPerChunk = 4096;
inline constexpr std::int64_t kPosteriorStudiesPerChunk = 16;

// The number of studies options ask for (`fallback` for 0), checked.
std::int64_t SimulatedStudies(const SimulationOptions& options, std::int64_t fallback);

// Runs chunk(begin, end) -> rejections for the chunks of `total` studies on up to `threads`
// threads (0: one per core), and returns the power of their sum.
SimulatedPower RunStudyChunks(std::int64_t total, std::int64_t perChunk, unsigned threads,
                              const std::function<std::int64_t(std::int64_t, std::int64_t)>& chunk);

template <class MakeStudy>
SimulatedPower SimulatePower(const MakeStudy& makeStudy, const SimulationOptions& options,
                             std::int64_t fallback = kDefaultSimulations, std::int64_t perChunk = kStudiesPerChunk)
{
    const std::int64_t total = SimulatedStudies(options, fallback);
    return RunStudyChunks(total, perChunk, options.Threads, [&](std::int64_t begin, std::int64_t end) {
        auto study = makeStudy();
        std::int64_t count = 0;
        FastStream stream(kPowerSeed, static_cast<std::uint64_t>(begin));
        for (std::int64_t i = begin; i < end; ++i) {
            stream.Restart(kPowerSeed, static_cast<std::uint64_t>(i));
            count += study(stream) ? 1 : 0;
        }
        return count;
    });
}

// The smallest n in [smallest, 2147483647] with power(n) >= target, for a power that rises with
// n: exponential search, then bisection; from a guess (`guess` >= smallest) the exponential
// steps go down or up from it, so that a good guess costs a few evaluations. None when even
// the largest n falls short.
std::optional<std::int32_t> SmallestSufficientN(const std::function<double(std::int32_t)>& power, double target,
                                                std::int32_t smallest = 3, std::int32_t guess = 0);

// A power at N, or with a target the smallest n reaching it, for a power function of n and its
// limit: fills Power, N, TargetPower, PowerLimit and, when no n can reach the target,
// TargetUnreachable with the reason in words. `power` returns the power and its standard error
// (0 when exact); `smallest` is the test's smallest sample. `pilot`, when given, is a cheaper
// estimate of the same power (a simulation of the first of the same studies): its smallest n
// is the guess the search of `power` starts from. Each n is evaluated once.
PowerFigures PowerAtOrSampleSize(const PowerQuestion& question, double limit,
                                 const std::function<SimulatedPower(std::int32_t)>& power, std::int32_t smallest = 3,
                                 const std::function<SimulatedPower(std::int32_t)>& pilot = {});

// PowerAtOrSampleSize of a simulated power(n, options), with a pilot of an eighth of the
// studies (when that is at least 1000) to guess the n for a target.
PowerFigures SimulatedPowerAtOrSampleSize(const PowerQuestion& question, double limit,
                                          const std::function<SimulatedPower(std::int32_t, const SimulationOptions&)>& power,
                                          const SimulationOptions& options, std::int64_t fallback, std::int32_t smallest = 3);

// The power curve's data: power against n for the case, with the target line and the chosen n.
struct PowerCurvePoint {
    std::int32_t N = 0;
    double Power = 0;
    double McSe = 0; // 0 when exact
};
struct PowerCurve {
    std::vector<PowerCurvePoint> Points; // n ascending
    std::optional<double> TargetPower;
    std::optional<std::int32_t> ChosenN;
    std::optional<double> Limit;
};

// About `points` values of n from 3 to a last n that shows the curve's rise and the chosen n
// (at least twice the chosen n and the plateau, at least 20, at most 2147483647), spaced evenly.
std::vector<std::int32_t> CurveSampleSizes(const PowerFigures& figures, int points = 40);

// The curve of `figures` with the power at each of `sizes`.
PowerCurve PowerCurveOf(const PowerFigures& figures, const std::vector<std::int32_t>& sizes,
                        const std::function<SimulatedPower(std::int32_t)>& power);

// ---- The single-task deficit tests ----

// One task: the controls' population mean and SD, the patient's expected score.
struct DeficitPowerInputs {
    double Mean = 0, SD = 0;
    double Score = 0;
    PowerQuestion Question;
};

// Exact power of the single-case t-test (t = (x - m) / (s sqrt((n + 1) / n)) on n - 1 df) for
// a patient z = (expected score - mean) / SD from the controls: t is non-central t on n - 1 df
// with non-centrality z sqrt(n / (n + 1)), since x - m is normal with variance
// sigma^2 (1 + 1 / n), independent of s. By Boost's non-central t, the chi-square quadrature
// where the series fails. With a fixed patient x - m has variance sigma^2 / n, so t sqrt(n + 1) is
// non-central t with non-centrality z sqrt(n). ClassicalError when neither gives it.
double ClassicalDeficitPowerAt(double z, std::int32_t n, double alpha, PowerAlternative alternative,
                               bool fixedPatient = false);

// Every figure of the classical test's power: at N or the smallest n for the target, the
// limit, the plateau. Errors become the failure.
PowerFigures ClassicalDeficitPower(const DeficitPowerInputs& in);

// The Bayesian test for a deficit by simulated studies. Its one-tailed p, in the limit of its
// posterior draws, is P(T < t) for T Student t on n - 1 df and the study's classical t (the
// posterior predictive of the population's standard prior), so each study draws
// c ~ chi-square(n - 1) and then z ~ N(0, 1), with x - m = sigma (z_e + sqrt(1 + 1 / n) z)
// (sqrt(1 / n) z with a fixed patient) and
// s = sigma sqrt(c / (n - 1)) (the mean and the patient enter t only through x - m), and
// rejects where t passes the critical value of the alternative. Errors become the failure.
PowerFigures BayesianDeficitPower(const DeficitPowerInputs& in, const SimulationOptions& options = {});

// Where a test on Student t with df degrees of freedom rejects: below Lower or above Upper
// (a side the alternative does not look at is left open).
struct RejectionRegion {
    bool HasLower = false, HasUpper = false;
    double Lower = 0, Upper = 0;
    bool Rejects(double t) const { return (HasLower && t < Lower) || (HasUpper && t > Upper); }
    // Rejects(numerator / denominator) for a denominator above 0, without the division.
    bool RejectsRatio(double numerator, double denominator) const
    {
        return (HasLower && numerator < Lower * denominator) || (HasUpper && numerator > Upper * denominator);
    }
};
RejectionRegion StudentRejectionRegion(double df, double alpha, PowerAlternative alternative);

} // namespace tarnwick::analysis
