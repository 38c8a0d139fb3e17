#include "analysis/CaseFigures.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

#include "analysis/CommonScale.h"
#include "distrib/ArgumentError.h"
#include "distrib/UniformRandom.h"
#include "estimation/MonteCarloDriver.h"
#include "estimation/SortDoubles.h"

namespace tarnwick::analysis {

namespace {

void AddFailure(std::string& text, const std::string& what)
{
    if (!text.empty()) text += "; ";
    text += what;
}

} // namespace

CaseFigures ComputeCaseFigures(const ComputeInputs& typed, unsigned threads, CaseBuffers& buffers,
                               estimation::Precision precision, estimation::VariateReuse reuse,
                               distrib::UniformStream* stream)
{
    // A huge or tiny SD (1e154, 1e-200) would overflow or underflow the posterior variance.
    const ComputeInputs in = InComputableScale(typed);
    using namespace estimation;
    CaseFigures f;
    const double zcc = (in.Score - in.Mean) / in.SD;
    if (std::isfinite(zcc)) f.Zcc = zcc;

    try {
        distrib::UniformStream fresh;
        distrib::ScopedUniformStream scope(stream ? *stream : fresh);
        EstimatorOptions options;
        options.Threads = threads;
        options.Scores = buffers.Scores;
        options.Precision = precision;
        options.Reuse = reuse;
        // Only four order statistics of each array are read: selected, cheaper than sorting.
        // A proportion rises with its score, so the proportions there are those of the scores
        // there, once a count confirms them.
        options.SortDraws = false;
        double u[4], guesses[4], p[4];
        options.ScorePositions = kLimitPositions;
        options.ScoresAt = u;
        const Extended P = BayesianAbnormality({in.N, in.Mean, in.SD, in.Score}, buffers.Draws, options).P;
        if (NormalProbabilities(u, guesses, precision) == 4)
            ValuesAtSortedPositionsGuessed(buffers.Draws, guesses, kLimitPositions, p);
        else
            ValuesAtSortedPositions(buffers.Draws, kLimitPositions, p);
        f.EffectLimits = EffectSizeLimits{u[0], u[1], u[2], u[3]};
        f.Bayes = AbnormalityEstimate{P, p[0] * 100, p[1] * 100, p[2] * 100, p[3] * 100};
    } catch (const std::bad_alloc&) {
        throw; // no figure of this case: its caller says so
    } catch (const std::exception& error) {
        f.BayesFailure = error.what();
        const auto* argument = dynamic_cast<const distrib::EArgumentError*>(&error);
        f.ScoreTooFar = argument && argument->MessageNo() == distrib::kArgumentTooLarge;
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

std::string PlainFailureText(std::string failure)
{
    const std::string bound = distrib::MessageText(distrib::kArgumentTooLarge);
    for (std::size_t at = failure.find(bound); at != std::string::npos;
         at = failure.find(bound, at + std::char_traits<char>::length(kScoreTooFarSentence)))
        failure.replace(at, bound.size(), kScoreTooFarSentence);
    return failure;
}

std::string FailureText(const CaseFigures& figures)
{
    std::string text;
    if (!figures.BayesFailure.empty()) AddFailure(text, "estimation: " + figures.BayesFailure);
    if (!figures.ClassicalFailure.empty()) AddFailure(text, figures.ClassicalFailure);
    return text;
}

} // namespace tarnwick::analysis
