#pragma once
// Bayesian Monte Carlo estimate of the proportion of a control population scoring
// below a patient, from the posterior of the population's mean and variance.
#include <cstdint>
#include <span>

#include "estimation/MonteCarloDriver.h"
#include "common/Extended.h"

namespace tarnwick::estimation {

inline constexpr std::int32_t kDrawCount = 100000;

// 1-based positions of the credible limits in the sorted draws (for kDrawCount draws).
inline constexpr std::int32_t kTwoSidedLowerPosition = 2500;
inline constexpr std::int32_t kTwoSidedUpperPosition = 97501;
inline constexpr std::int32_t kOneSidedLowerPosition = 5000;
inline constexpr std::int32_t kOneSidedUpperPosition = 95001;

// The control sample and the patient's score.
struct AbnormalityInputs {
    std::int32_t SampleSize = 0; // n
    double Mean = 0, SD = 0, Score = 0;
};

struct EstimatorOptions {
    std::int32_t Draws = kDrawCount;  // N, at least 1
    unsigned Threads = 0;             // 0: one per core
    std::span<double> Scores;         // when not empty: the standardised score u of each draw, in draw order
    estimation::Precision Precision = estimation::Precision::Fast;
    VariateReuse Reuse = VariateReuse::Off;
    bool SortDraws = true; // false: the proportions stay in draw order (for a caller that selects the limits)
    // With Scores: the scores at these 1-based positions of their sorted order go to ScoresAt,
    // selected while P is summed.
    std::span<const std::int32_t> ScorePositions{};
    std::span<double> ScoresAt{};
};

// One run of the estimator.
struct AbnormalityResult {
    Extended P = 0;                   // mean of the draws' proportions
    std::span<const double> Draws; // the caller's draw buffer: the N proportions, ascending unless not sorted
};

// Fills draws[0..N-1] with the proportions of N posterior draws and leaves them sorted
// ascending (unless options.SortDraws is off); P is their mean. The draws are those of the calling thread's uniform stream taken
// in order (chi-square variate, then normal variate, each draw), and the stream is left where
// that sequence leaves it; the result is the same to the last bit whatever the thread count.
// Argument and floating-point errors of the distributions pass through, from the first draw
// that raises; the stream then stands after that draw. std::invalid_argument when N is below
// 1 or a buffer holds fewer than N values.
AbnormalityResult BayesianAbnormality(const AbnormalityInputs& in, std::span<double> draws,
                                      const EstimatorOptions& options = {});

namespace detail {
// How far past its next cut a segment's parse goes looking for the next one before the
// stitch takes over with draws of its own: at least `uniforms` (and the segment's length
// unless `exactly`). For tests of that path.
void SetMeetingLimit(std::uint64_t uniforms, bool exactly);
} // namespace detail

// Results of one computation as the report prints them.
struct AbnormalityEstimate {
    Extended P = 0;              // mean proportion
    double TwoSidedLower = 0;       // percentages, from the sorted draws
    double TwoSidedUpper = 0;
    double OneSidedLower = 0;
    double OneSidedUpper = 0;
};

// P and the four limits read from kDrawCount sorted draws.
AbnormalityEstimate ReadEstimate(Extended P, std::span<const double> sortedDraws);

// The 1-based positions of the four limits: two-sided lower and upper, one-sided lower and upper.
inline constexpr std::int32_t kLimitPositions[] = {kTwoSidedLowerPosition, kTwoSidedUpperPosition,
                                                   kOneSidedLowerPosition, kOneSidedUpperPosition};

// One computation of kDrawCount draws and the four limits read from the sorted draws.
AbnormalityEstimate EstimateAbnormality(std::int32_t n, double m, double s, double x, unsigned threads = 0,
                                        Precision precision = Precision::Fast);

// The limit at 1-based `position` of sorted proportions, as a percentage.
double LimitAt(std::span<const double> sortedDraws, std::int32_t position);

} // namespace tarnwick::estimation
