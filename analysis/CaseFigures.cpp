#include "analysis/CaseFigures.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

#include "analysis/CommonScale.h"
#include "distrib/UniformRandom.h"
#include "estimation/SortDoubles.h"

namespace tarnwick::analysis {

namespace {

double ScoreAt(const std::vector<double>& scores, std::int32_t position)
{
    return scores[static_cast<std::size_t>(position - 1)];
}

void AddFailure(std::string& text, const std::string& what)
{
    if (!text.empty()) text += "; ";
    text += what;
}

} // namespace

CaseFigures ComputeCaseFigures(const ComputeInputs& typed, unsigned threads, CaseBuffers& buffers,
                               estimation::Precision precision)
{
    // A huge or tiny SD (1e154, 1e-200) would overflow or underflow the posterior variance.
    const ComputeInputs in = InComputableScale(typed);
    using namespace estimation;
    CaseFigures f;
    const double zcc = (in.Score - in.Mean) / in.SD;
    if (std::isfinite(zcc)) f.Zcc = zcc;

    try {
        distrib::UniformStream stream;
        distrib::ScopedUniformStream scope(stream);
        long double P = 0;
        BayesianAbnormality(in.N, kDrawCount, P, in.Mean, in.SD, in.Score, buffers.Draws, threads, buffers.Scores,
                            precision);
        const AbnormalityEstimate e = ReadEstimate(P, buffers.Draws);
        // Only four order statistics are read: put each in place (every score before it is no
        // larger, every one after no smaller), cheaper than sorting the whole array.
        auto rest = buffers.Scores.begin();
        for (const std::int32_t position : {kTwoSidedLowerPosition, kOneSidedLowerPosition, kOneSidedUpperPosition,
                                            kTwoSidedUpperPosition}) {
            const auto at = buffers.Scores.begin() + (position - 1);
            std::nth_element(rest, at, buffers.Scores.end());
            rest = at + 1;
        }
        f.EffectLimits = EffectSizeLimits{ScoreAt(buffers.Scores, kTwoSidedLowerPosition),
                                          ScoreAt(buffers.Scores, kTwoSidedUpperPosition),
                                          ScoreAt(buffers.Scores, kOneSidedLowerPosition),
                                          ScoreAt(buffers.Scores, kOneSidedUpperPosition)};
        f.Bayes = e;
    } catch (const std::bad_alloc&) {
        throw; // no figure of this case: its caller says so
    } catch (const std::exception& error) {
        f.BayesFailure = error.what();
    }

    try {
        f.TTest = SingleCaseTTest(in.N, in.Mean, in.SD, in.Score);
    } catch (const std::bad_alloc&) {
        throw; // no figure of this case: its caller says so
    } catch (const std::exception& error) {
        AddFailure(f.ClassicalFailure, std::string("t-test: ") + error.what());
    }
    try {
        if (!f.Zcc) throw ClassicalError("z_cc is not finite");
        f.Interval = NoncentralTInterval(in.N, *f.Zcc);
    } catch (const std::bad_alloc&) {
        throw; // no figure of this case: its caller says so
    } catch (const std::exception& error) {
        AddFailure(f.ClassicalFailure, std::string("t interval: ") + error.what());
    }
    return f;
}

std::string FailureText(const CaseFigures& figures)
{
    std::string text;
    if (!figures.BayesFailure.empty()) AddFailure(text, "estimation: " + figures.BayesFailure);
    if (!figures.ClassicalFailure.empty()) AddFailure(text, figures.ClassicalFailure);
    return text;
}

} // namespace tarnwick::analysis
