#pragma once
// Every figure of one case: the Bayesian estimate, the effect size with its credible
// limits from the same draws, and the classical t-test with its non-central t interval.
#include <optional>
#include <string>
#include <vector>

#include "analysis/Classical.h"
#include "common/CaseInputs.h"
#include "distrib/UniformRandom.h"
#include "estimation/BayesianAbnormality.h"

namespace tarnwick::analysis {

// Credible limits on the effect size: the standardised scores u at the sorted positions.
struct EffectSizeLimits {
    double TwoSidedLower = 0, TwoSidedUpper = 0, OneSidedLower = 0, OneSidedUpper = 0;
};

struct CaseFigures {
    std::optional<estimation::AbnormalityEstimate> Bayes;
    std::optional<EffectSizeLimits> EffectLimits;
    std::optional<double> Zcc; // (x - m) / s
    std::optional<TTestResult> TTest;
    std::optional<NoncentralInterval> Interval;
    std::string BayesFailure;     // the estimator's error, "" when it ran
    bool ScoreTooFar = false;     // the estimator refused a score too many SDs from the mean
    std::string ClassicalFailure; // why a classical figure is missing, "" when all are there
};

// Storage of one worker: the draws and their standardised scores.
struct CaseBuffers {
    std::vector<double> Draws = std::vector<double>(estimation::kDrawCount);
    std::vector<double> Scores = std::vector<double>(estimation::kDrawCount);
};

// Every figure of one checked case; the draws come from `stream`, left where they leave it (null:
// a fresh generator at the fixed seeds, so they are the desktop program's first computation;
// the estimator on `threads` threads),
// and by default a case shares the variates of a recent case with its sample size.
// The case is computed at a common scale that cannot overflow (InComputableScale), which
// leaves every figure as it is. std::bad_alloc passes through; other errors become failures.
CaseFigures ComputeCaseFigures(const ComputeInputs& in, unsigned threads, CaseBuffers& buffers,
                               estimation::Precision precision = estimation::Precision::Fast,
                               estimation::VariateReuse reuse = estimation::VariateReuse::On,
                               distrib::UniformStream* stream = nullptr);

// The failures of a case joined into one text; "" when every figure is there.
std::string FailureText(const CaseFigures& figures);

// What a score too many SDs from the mean for the normal probability's range (the library's
// error 1361) means to the user, as the desktop programs say it.
inline constexpr const char* kScoreTooFarSentence =
    "The patient's score lies too many standard deviations from the control mean for the computation: the result "
    "would be 0% or 100%.";

// A failure text as the command line gives it: each of the library's error 1361 ("value is too
// large (above 2147483647)", a bound nobody typed) given as kScoreTooFarSentence.
std::string PlainFailureText(std::string failure);

} // namespace tarnwick::analysis
