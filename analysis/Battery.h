#pragma once
// Base rates of abnormal scores in a battery of k tests with known norms and correlations:
// how many of the patient's scores are abnormally low (A), deviate abnormally from the
// patient's own battery mean (B), or differ abnormally pairwise (C), and what percentage of
// the healthy population, Z ~ MVN(0, R), would show that many or more. Population figures by
// Monte Carlo from the library's seeded uniform stream and normal generator; the binomial
// figure beside A is what ignoring the correlations would claim.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "matrix/CorrelationMatrix.h"

namespace tarnwick::analysis {

inline constexpr int kBatteryMinTests = 2;
inline constexpr int kBatteryMaxTests = 20;
inline constexpr double kDefaultBatteryCutoff = 5.0; // percentile
inline constexpr std::int64_t kBatteryDraws = 100000;

struct BatteryTest {
    std::string Name;
    double Mean = 0; // normative mean, treated as a population value
    double SD = 0;   // normative SD
    double Score = 0;
    std::array<std::string, 3> Typed{}; // mean, SD and score as typed, for messages ("" where not known)
};

struct BatteryInputs {
    std::vector<BatteryTest> Tests;
    matrix::CorrelationMatrix R;
    double CutoffPercent = kDefaultBatteryCutoff; // c, 0 < c < 50
    std::string CutoffTyped{};                    // as typed, for messages ("" where not known)
};

// The cut-off as the report and the chart name it: "5th percentile", "2.5th percentile",
// "1st percentile".
std::string CutoffPercentileText(double percent);

// The first problem of the inputs, in this order: k outside 2..20, a matrix whose size or
// names do not agree with the tests, a mean, SD or score not finite, an SD <= 0, the cut-off
// outside (0, 50) or not finite, then the matrix's own problems (not positive definite
// included). Empty when they can be computed.
std::string BatteryProblem(const BatteryInputs& in);

// The same problem and the input it lies in: the tests (their list, names or numbers), the
// cut-off, or the correlation matrix (its shape against the tests, or its own problems).
struct BatteryFault {
    enum class Input { Tests, Cutoff, Correlations };
    std::string Message; // "" when the inputs can be computed
    Input At = Input::Tests;
};
BatteryFault FindBatteryProblem(const BatteryInputs& in);

// The thresholds and the deviation scale that both the patient and every draw are judged by.
struct BatteryRule {
    int K = 0;
    double ZCrit = 0;                 // Phi^-1(c / 100)
    double Z2 = 0;                    // Phi^-1(1 - c / 200)
    std::vector<double> DeviationSD;  // sd(d_i) = sqrt(1 - (2/k) sum_j r_ij + (1/k^2) sum_j sum_l r_jl)
    std::vector<double> PairSD;       // sqrt(2 - 2 r_il) for the pairs i < l, row by row

    bool IsLow(double z) const { return z < ZCrit; }
    bool IsDeviationLow(double t) const { return t < ZCrit; }
    bool IsDeviationTwoTailed(double t) const { return std::fabs(t) > Z2; }
    bool IsPairAbnormal(double u) const { return std::fabs(u) > Z2; }
};
BatteryRule MakeBatteryRule(const matrix::CorrelationMatrix& R, double cutoffPercent);

// The four counts of one set of standard scores.
struct BatteryCounts {
    int Low = 0;                // z_i < z_crit
    int DeviationLow = 0;       // t_i < z_crit
    int DeviationTwoTailed = 0; // |t_i| > z2
    int Pair = 0;               // |u_il| > z2 over the k(k-1)/2 pairs
};
// Counts for the standard scores z[0..k-1]; `t` receives the k deviation scores t_i.
BatteryCounts CountAbnormal(const BatteryRule& rule, const double* z, double* t);

// The patient's figures.
struct BatteryPatient {
    std::vector<double> Z;
    std::vector<double> Percentile; // 100 Phi(z_i)
    std::vector<double> DeviationT;
    BatteryCounts Counts;
};
BatteryPatient PatientFigures(const BatteryInputs& in, const BatteryRule& rule);

// One draw of the healthy population: k standard normals z from the calling thread's uniform
// stream through the library's normal generator, in order z_1 .. z_k, then y = L z with L the
// lower Cholesky root of R, then the counts of y. Kept apart from the loop that runs it.
class BatteryDrawSource {
public:
    BatteryDrawSource(const matrix::CorrelationMatrix& R, BatteryRule rule);
    const BatteryRule& Rule() const { return rule_; }
    BatteryCounts Draw();
    // The counts of the draw whose k standard normals are z[0..k-1]; `y` and `t` are k values
    // of scratch space.
    BatteryCounts CountsOf(const double* z, double* y, double* t) const;

private:
    BatteryRule rule_;
    matrix::CholeskyRoot root_;
    std::vector<double> z_, y_, t_;
};

// Percentages of the population with j or more, for j = 1 .. the largest count possible.
struct BatteryPopulation {
    std::vector<double> LowPct;                // j = 1..k
    std::vector<double> LowPctIndependent;     // j = 1..k, binomial(k, c/100)
    std::vector<double> DeviationLowPct;       // j = 1..k
    std::vector<double> DeviationTwoTailedPct; // j = 1..k
    std::vector<double> PairPct;               // j = 1..k(k-1)/2
    std::int64_t Draws = 0;
};

// Runs `draws` draws of `source` one after another from a fresh stream at the fixed seeds, so
// that every run gives the same figures.
BatteryPopulation SimulateBattery(BatteryDrawSource& source, std::int64_t draws = kBatteryDraws);

// How a battery is computed: the draws of the healthy population and the threads they run on.
struct BatteryOptions {
    std::int64_t Draws = kBatteryDraws;
    unsigned Threads = 0; // 0: one per core
};

// Everything a battery's report, JSON and chart show.
struct BatteryResult {
    BatteryRule Rule;             // z_crit, z2 and the deviation scales
    BatteryPatient Patient;       // z_i, t_i and the four counts
    BatteryPopulation Population; // the "j or more" percentages
    // The percentage at the patient's own count in each family (PctAtCount).
    double LowPctPatient = 100;
    double DeviationLowPctPatient = 100;
    double DeviationTwoTailedPctPatient = 100;
    double PairPctPatient = 100;
    // True when R is the identity: the abnormally low scores' percentages are then the exact
    // binomial ones (the other families still come from the draws).
    bool LowExact = false;
};

// Checks the inputs (std::invalid_argument with BatteryProblem's message when they fail) and
// computes the patient's figures and the population's percentages, from the fixed seeds.
BatteryResult ComputeBattery(const BatteryInputs& in, const BatteryOptions& options = {});

// The draws of SimulateBattery made on the shared Monte Carlo driver, on `threads` threads (0:
// one per core): the same figures to the last bit whatever the thread count.
BatteryPopulation SimulateBatteryOnDriver(const BatteryDrawSource& source, std::int64_t draws = kBatteryDraws,
                                          unsigned threads = 0);

// 100 P(X >= j) for X ~ binomial(k, p), j = 1..k.
std::vector<double> BinomialAtLeastPct(int k, double p);

// The percentage at the patient's own count: "j or more" with j = count, 100 for a count of 0.
double PctAtCount(const std::vector<double>& atLeastPct, int count);

} // namespace tarnwick::analysis
