#pragma once
// Bayesian Monte Carlo estimate of the proportion of a control population scoring
// below a patient, from the posterior of the population's mean and variance.
#include <cstdint>
#include <span>

namespace estimation {

inline constexpr std::int32_t kDrawCount = 100000;

// Arithmetic of each draw's normal probability: Fast, 0.5 erfc(-u / sqrt 2) in double
// precision by vector instructions (a printed figure can differ from Extended only where a
// value lies within about 1e-12 of a rounding boundary); Extended, the distributions
// library's Cdf in extended precision, bit for bit. The variates are the same in both.
enum class Precision { Fast, Extended };

// 1-based positions of the credible limits in the sorted draws (for kDrawCount draws).
inline constexpr std::int32_t kTwoSidedLowerPosition = 2500;
inline constexpr std::int32_t kTwoSidedUpperPosition = 97501;
inline constexpr std::int32_t kOneSidedLowerPosition = 5000;
inline constexpr std::int32_t kOneSidedUpperPosition = 95001;

// Fills draws[0..N-1] with the proportions of N posterior draws, sets P to their mean
// and leaves the draws sorted ascending. The draws are those of the calling thread's
// uniform stream taken in order (chi-square variate, then normal variate, each draw), and
// the stream is left where that sequence leaves it; the work runs on `threads` threads (0:
// one per core) and the result is the same to the last bit whatever the count. When
// `scores` is given it receives the standardised score u of each draw, in draw order.
// Argument and floating-point errors of the distributions pass through, from the first
// draw that raises; the stream then stands after that draw. std::invalid_argument when N
// is below 1 or a buffer holds fewer than N values.
void BayesianAbnormality(std::int32_t n, std::int32_t N, long double& P, double m, double s, double x,
                         std::span<double> draws, unsigned threads = 0, std::span<double> scores = {},
                         Precision precision = Precision::Fast);

namespace detail {
// How far past its next cut a segment's parse goes looking for the next one before the
// stitch takes over with draws of its own: at least `uniforms` (and the segment's length
// unless `exactly`). For tests of that path.
void SetMeetingLimit(std::uint64_t uniforms, bool exactly);
} // namespace detail

// Results of one computation as the report prints them.
struct AbnormalityEstimate {
    long double P = 0;              // mean proportion
    double TwoSidedLower = 0;       // percentages, from the sorted draws
    double TwoSidedUpper = 0;
    double OneSidedLower = 0;
    double OneSidedUpper = 0;
};

// P and the four limits read from kDrawCount sorted draws.
AbnormalityEstimate ReadEstimate(long double P, std::span<const double> sortedDraws);

// One computation of kDrawCount draws and the four limits read from the sorted draws.
AbnormalityEstimate EstimateAbnormality(std::int32_t n, double m, double s, double x, unsigned threads = 0,
                                        Precision precision = Precision::Fast);

// The limit at 1-based `position` of sorted proportions, as a percentage.
double LimitAt(std::span<const double> sortedDraws, std::int32_t position);

} // namespace estimation
