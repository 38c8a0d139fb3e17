#include "estimation/BayesianAbnormality.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "distrib/ArgumentError.h"
#include "distrib/GammaDistribution.h"
#include "distrib/NormalDistribution.h"
#include "distrib/UniformRandom.h"

namespace tarnwick::estimation {

namespace {

// The single-task posterior draw: a chi-square variate on n - 1 df, then a standard normal
// variate; the value is the standardised score u of the patient in the drawn population.
class PosteriorDraw {
public:
    struct Variates {
        double c, z;
    };
    static constexpr std::size_t kValues = 1;

    explicit PosteriorDraw(const AbnormalityInputs& in)
        : chi_(in.SampleSize - 1), normal_(0, 1), n_(in.SampleSize), m_(in.Mean), x_(in.Score),
          sumOfSquares_(static_cast<Extended>(in.SD) * in.SD * (in.SampleSize - 1))
    {
    }

    Variates Next(distrib::UniformStream& stream)
    {
        const distrib::ScopedUniformStream scope(stream);
        const double c = static_cast<double>(chi_.RandomValue());
        const double z = static_cast<double>(normal_.RandomValue());
        return {c, z};
    }

    // The drawn population: its mean mu and the root of its variance v, which the patients
    // compared with one control sample share.
    struct Population {
        double mu;
        Extended sd;
    };

    // v = s^2 (n - 1) / c and mu = m + z sqrt(v / n), each a double; sd = sqrt v.
    Population Prepare(const Variates& d) const
    {
        const double v = static_cast<double>(sumOfSquares_ / d.c);
        const double mu = static_cast<double>(m_ + d.z * xmath::sqrt(static_cast<Extended>(v) / n_));
        return {mu, xmath::sqrt(static_cast<Extended>(v))};
    }

    // u = (x - mu) / sqrt v, a double.
    void Values(const Population& p, std::span<double, 1> out) const
    {
        const double u = static_cast<double>((x_ - static_cast<Extended>(p.mu)) / p.sd);
        if (!std::isfinite(u))
            distrib::RaiseMathError(std::isnan(u) ? distrib::EMathError::kInvalidOp : distrib::EMathError::kOverflow);
        out[0] = u;
    }

    void Values(const Variates& d, std::span<double, 1> out) const { Values(Prepare(d), out); }

    // A parse begun at a cut meets the true sequence after about 5.4 sqrt(n) uniforms on
    // average (measured: 24 for n = 20, 170 for 1000, 5400 for 10^6); two parses run over it.
    double MeetingLength() const { return 2 * 5.4 * std::sqrt(static_cast<double>(n_)); }

    // The variates depend on the sample size alone; the population on the control sample.
    std::int32_t VariateKey() const { return n_; }
    std::pair<std::uint64_t, Extended> PopulationKey() const { return {std::bit_cast<std::uint64_t>(m_), sumOfSquares_}; }

private:
    distrib::tChi_square_distribution chi_;
    distrib::tNormal_distribution normal_;
    std::int32_t n_;
    double m_, x_;
    Extended sumOfSquares_; // s * s * (n - 1)
};

} // namespace

void detail::SetMeetingLimit(std::uint64_t uniforms, bool exactly)
{
    stitched::gMeetingLimit.store(uniforms);
    stitched::gMeetingLimitExact.store(exactly);
}

AbnormalityResult BayesianAbnormality(const AbnormalityInputs& in, std::span<double> draws,
                                      const EstimatorOptions& options)
{
    const std::int32_t N = options.Draws;
    if (N < 1) throw std::invalid_argument("the draw count must be at least 1, not " + std::to_string(N));
    const auto count = static_cast<std::size_t>(N);
    if (draws.size() < count)
        throw std::invalid_argument("the draw buffer holds " + std::to_string(draws.size()) + " values, " +
                                    std::to_string(count) + " are needed");
    if (!options.Scores.empty() && options.Scores.size() < count)
        throw std::invalid_argument("the score buffer holds " + std::to_string(options.Scores.size()) + " values, " +
                                    std::to_string(count) + " are needed");

    // The scores go to their own buffer when asked for, else the probabilities replace them.
    ValueColumn column{options.Scores.empty() ? draws : options.Scores, false, draws, options.SortDraws};
    column.SelectPositions = options.ScorePositions;
    column.Selected = options.ScoresAt;
    DriverOptions driverOptions;
    driverOptions.Threads = options.Threads;
    driverOptions.Precision = options.Precision;
    driverOptions.Step = ProbabilityStep::InItsDraw;
    driverOptions.Reuse = options.Reuse;
    const auto means = RunDraws(PosteriorDraw(in), std::span<const ValueColumn>(&column, 1), count, driverOptions);
    return {means[0], draws.first(count)};
}

double LimitAt(std::span<const double> sortedDraws, std::int32_t position)
{
    return sortedDraws[static_cast<std::size_t>(position - 1)] * 100;
}

AbnormalityEstimate ReadEstimate(Extended P, std::span<const double> sortedDraws)
{
    AbnormalityEstimate e;
    e.P = P;
    e.TwoSidedLower = LimitAt(sortedDraws, kTwoSidedLowerPosition);
    e.TwoSidedUpper = LimitAt(sortedDraws, kTwoSidedUpperPosition);
    e.OneSidedLower = LimitAt(sortedDraws, kOneSidedLowerPosition);
    e.OneSidedUpper = LimitAt(sortedDraws, kOneSidedUpperPosition);
    return e;
}

AbnormalityEstimate EstimateAbnormality(std::int32_t n, double m, double s, double x, unsigned threads,
                                        Precision precision)
{
    std::vector<double> draws(kDrawCount);
    EstimatorOptions options;
    options.Threads = threads;
    options.Precision = precision;
    return ReadEstimate(BayesianAbnormality({n, m, s, x}, draws, options).P, draws);
}

} // namespace tarnwick::estimation
