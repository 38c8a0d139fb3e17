#include "estimation/BayesianAbnormality.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "distrib/ArgumentError.h"
#include "distrib/GammaDistribution.h"
#include "distrib/NormalDistribution.h"
#include "distrib/NumericHelpers.h"
#include "distrib/UniformRandom.h"
#include "distrib/VectorNormalCdf.h"
#include "estimation/SortDoubles.h"
#include "estimation/StitchedDraws.h"
#include "estimation/WorkerPool.h"

namespace estimation {

namespace {

using namespace stitched;

// The variates and the standardised score of one draw, from any stream.
class DrawSource {
public:
    DrawSource(const distrib::tChi_square_distribution& chi, const distrib::tNormal_distribution& normal,
               std::int32_t n, double m, double s, double x)
        : chi_(chi), normal_(normal), n_(n), m_(m), x_(x), sumOfSquares_(static_cast<long double>(s) * s * (n - 1))
    {
    }

    struct Variates {
        double c, z;
    };

    // The chi-square variate, then the normal variate, from `stream`.
    Variates Next(distrib::UniformStream& stream)
    {
        const distrib::ScopedUniformStream scope(stream);
        const double c = static_cast<double>(chi_.RandomValue());
        const double z = static_cast<double>(normal_.RandomValue());
        return {c, z};
    }

    // u = (x - mu) / sqrt v with v = s^2 (n - 1) / c and mu = m + z sqrt(v / n), each a double.
    double Score(Variates d) const
    {
        const double v = static_cast<double>(sumOfSquares_ / d.c);
        const double mu = static_cast<double>(m_ + d.z * std::sqrt(static_cast<long double>(v) / n_));
        const double u = static_cast<double>((x_ - static_cast<long double>(mu)) / std::sqrt(static_cast<long double>(v)));
        if (!std::isfinite(u))
            distrib::RaiseMathError(std::isnan(u) ? distrib::EMathError::kInvalidOp : distrib::EMathError::kOverflow);
        return u;
    }

private:
    distrib::tChi_square_distribution chi_; // own copies: a parse may run on any thread
    distrib::tNormal_distribution normal_;
    std::int32_t n_;
    double m_, x_;
    long double sumOfSquares_; // s * s * (n - 1)
};

// Sorts `v` on two threads: each half by the radix sort, then the smaller half of the output
// merged from the front and the larger from the back at once. Equal values must be equal bit
// for bit (no NaN, no -0 beside +0), as the probabilities are: the result is then the one
// sorted array.
void SortOnTwoThreads(WorkerPool& pool, std::span<double> v)
{
    const std::size_t n = v.size(), h = n / 2;
    pool.Run(2, [&](std::size_t i) { RadixSortDoubles(i == 0 ? v.first(h) : v.subspan(h)); });
    thread_local std::vector<double> runs;
    runs.assign(v.begin(), v.end());
    const double* const a = runs.data();     // h values
    const double* const b = runs.data() + h; // n - h values
    pool.Run(2, [&](std::size_t i) {
        if (i == 0) {
            std::size_t ia = 0, ib = 0;
            for (std::size_t k = 0; k < h; ++k) v[k] = ib == n - h || (ia < h && a[ia] <= b[ib]) ? a[ia++] : b[ib++];
        } else {
            std::size_t ia = h, ib = n - h;
            for (std::size_t k = n; k-- > h;) v[k] = ib == 0 || (ia > 0 && a[ia - 1] > b[ib - 1]) ? a[--ia] : b[--ib];
        }
    });
}

} // namespace

void detail::SetMeetingLimit(std::uint64_t uniforms, bool exactly)
{
    gMeetingLimit.store(uniforms);
    gMeetingLimitExact.store(exactly);
}

void BayesianAbnormality(std::int32_t n, std::int32_t N, long double& P, double m, double s, double x,
                         std::span<double> draws, unsigned threads, std::span<double> scores, Precision precision)
{
    if (N < 1) throw std::invalid_argument("the draw count must be at least 1, not " + std::to_string(N));
    const auto count = static_cast<std::size_t>(N);
    if (draws.size() < count)
        throw std::invalid_argument("the draw buffer holds " + std::to_string(draws.size()) + " values, " +
                                    std::to_string(count) + " are needed");
    if (!scores.empty() && scores.size() < count)
        throw std::invalid_argument("the score buffer holds " + std::to_string(scores.size()) + " values, " +
                                    std::to_string(count) + " are needed");

    const distrib::tChi_square_distribution chi(n - 1);
    const distrib::tNormal_distribution normal(0, 1);
    DrawSource source(chi, normal, n, m, s, x);
    distrib::UniformStream& callerStream = distrib::CurrentUniformStream();
    distrib::UniformStream origin = callerStream;
    origin.Position = 0;
    double* const values = draws.data();

    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    WorkerPool pool(N >= kMinParallelDraws ? std::min(threads, kMaxThreads) : 1);

    // The draws' scores, in order.
    ParseStore store;
    Stitch stitch(draws.first(count), count);
    DrawAll(stitch, store, origin, source, pool, count, 2 * 5.4 * std::sqrt(static_cast<double>(n)));

    // The probabilities, in place of the scores, in chunks on every thread; each chunk stops
    // at its first draw that raises.
    const std::size_t scored = stitch.Count();
    const bool keepScores = !scores.empty();
    const std::size_t chunks = Chunks(scored);
    std::vector<std::size_t> chunkFailure(chunks, scored);
    std::vector<std::exception_ptr> chunkError(chunks);
    pool.Run(chunks, [&](std::size_t c) {
        const std::size_t a = c * kCdfChunk;
        const std::size_t b = std::min(scored, a + kCdfChunk);
        if (keepScores) std::copy(values + a, values + b, scores.data() + a);
        if (precision == Precision::Fast) {
            const std::span<double> block(values + a, b - a);
            const std::size_t stop = distrib::StandardNormalCdfDouble(block, block);
            if (stop < block.size()) chunkFailure[c] = a + stop;
            return;
        }
        for (std::size_t k = a; k < b; ++k) {
            try {
                values[k] = static_cast<double>(normal.Cdf(values[k]));
            } catch (...) {
                chunkFailure[c] = k;
                chunkError[c] = std::current_exception();
                return;
            }
        }
    });

    // The first draw of the sequence that raises decides: the stream then stands after it.
    const distrib::UniformStream start = callerStream;
    const auto leaveStreamAt = [&](std::uint64_t position) {
        callerStream = start;
        distrib::JumpAhead(callerStream, position);
    };
    for (std::size_t c = 0; c < chunks; ++c) {
        if (chunkFailure[c] == scored) continue;
        const std::size_t k = chunkFailure[c];
        leaveStreamAt(stitch.EndOfDraw(k));
        if (chunkError[c]) std::rethrow_exception(chunkError[c]);
        normal.Cdf(stitch.ScoreOfDraw(k)); // the normal's own error
        // The vector rules and the Cdf disagree: no probability is made up for this draw.
        distrib::RaiseArgumentErrorIf(true, distrib::kArgumentTooLarge);
    }
    if (const DrawFailure& failure = stitch.Failure(); failure.error) {
        leaveStreamAt(failure.streamAt);
        std::rethrow_exception(failure.error);
    }

    long double sum = 0;
    for (std::size_t k = 0; k < count; ++k) sum += values[k];
    P = sum / N;
    leaveStreamAt(stitch.Position());
    if (pool.Threads() >= 2) SortOnTwoThreads(pool, draws.first(count));
    else RadixSortDoubles(draws.first(count));
}

double LimitAt(std::span<const double> sortedDraws, std::int32_t position)
{
    return sortedDraws[static_cast<std::size_t>(position - 1)] * 100;
}

AbnormalityEstimate ReadEstimate(long double P, std::span<const double> sortedDraws)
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
    long double P = 0;
    BayesianAbnormality(n, kDrawCount, P, m, s, x, draws, threads, {}, precision);
    return ReadEstimate(P, draws);
}

} // namespace estimation
