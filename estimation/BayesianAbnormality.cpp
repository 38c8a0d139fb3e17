#include "estimation/BayesianAbnormality.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <thread>
#include <vector>

#include "distrib/ArgumentError.h"
#include "distrib/GammaDistribution.h"
#include "distrib/NormalDistribution.h"
#include "estimation/SortDoubles.h"

namespace estimation {

namespace {

// Draws handed to a probability worker at a time.
constexpr std::int32_t kBlock = 512;

// One posterior draw after another from the calling thread's stream: the standardised
// score u of the patient under the drawn mean and variance.
class Sampler {
public:
    Sampler(distrib::tChi_square_distribution& chi, distrib::tNormal_distribution& normal, std::int32_t n,
            double m, double s, double x)
        : chi_(chi), normal_(normal), n_(n), m_(m), x_(x), sumOfSquares_(static_cast<long double>(s) * s * (n - 1))
    {
    }

    double Next()
    {
        const double c = static_cast<double>(chi_.RandomValue());
        const double v = static_cast<double>(sumOfSquares_ / c);
        const double z = static_cast<double>(normal_.RandomValue());
        const double mu = static_cast<double>(m_ + z * std::sqrt(static_cast<long double>(v) / n_));
        const double u = static_cast<double>((x_ - static_cast<long double>(mu)) / std::sqrt(static_cast<long double>(v)));
        if (!std::isfinite(u))
            distrib::RaiseMathError(std::isnan(u) ? distrib::EMathError::kInvalidOp : distrib::EMathError::kOverflow);
        return u;
    }

private:
    distrib::tChi_square_distribution& chi_;
    distrib::tNormal_distribution& normal_;
    std::int32_t n_;
    double m_, x_;
    long double sumOfSquares_; // s * s * (n - 1)
};

void Probabilities(const distrib::tNormal_distribution& normal, double* values, std::int32_t count)
{
    for (std::int32_t k = 0; k < count; ++k) values[k] = static_cast<double>(normal.Cdf(values[k]));
}

} // namespace

void BayesianAbnormality(std::int32_t n, std::int32_t N, long double& P, double m, double s, double x,
                         std::span<double> draws, unsigned threads, std::span<double> scores)
{
    distrib::tChi_square_distribution chi(n - 1);
    distrib::tNormal_distribution normal(0, 1);
    Sampler sampler(chi, normal, n, m, s, x);
    double* const values = draws.data();
    const bool keepScores = !scores.empty();

    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = std::min<unsigned>(threads, static_cast<unsigned>((N + kBlock - 1) / kBlock));

    if (threads <= 1) {
        long double sum = 0;
        for (std::int32_t k = 0; k < N; ++k) {
            const double u = sampler.Next();
            if (keepScores) scores[k] = u;
            const double p = static_cast<double>(normal.Cdf(u));
            values[k] = p;
            sum += p;
        }
        P = sum / N;
    } else {
        // The calling thread draws u in order (it owns the uniform stream) while the
        // workers turn finished blocks into probabilities; then it joins them.
        std::atomic<std::int32_t> produced{0}; // draws whose u is written; final once `finished`
        std::atomic<bool> finished{false};
        std::atomic<std::int32_t> nextBlock{0};
        std::atomic<bool> workerFailed{false};
        std::exception_ptr workerFailure;

        const auto work = [&]() noexcept {
            try {
                for (;;) {
                    const std::int32_t start = nextBlock.fetch_add(1, std::memory_order_relaxed) * kBlock;
                    std::int32_t end = std::min(start + kBlock, N);
                    while (produced.load(std::memory_order_acquire) < end) {
                        if (finished.load(std::memory_order_acquire)) {
                            end = std::min(end, produced.load(std::memory_order_acquire));
                            break;
                        }
                        std::this_thread::yield();
                    }
                    if (start >= end) return;
                    Probabilities(normal, values + start, end - start);
                }
            } catch (...) {
                if (!workerFailed.exchange(true)) workerFailure = std::current_exception();
            }
        };

        std::vector<std::jthread> workers;
        workers.reserve(threads - 1);
        for (unsigned t = 1; t < threads; ++t) workers.emplace_back(work);

        std::exception_ptr failure;
        std::int32_t failedAt = N;
        try {
            for (std::int32_t k = 0; k < N; ++k) {
                const double u = sampler.Next();
                values[k] = u;
                if (keepScores) scores[k] = u;
                if (!normal.CdfDefinedAt(u)) {
                    failedAt = k;
                    break;
                }
                if ((k + 1) % kBlock == 0) produced.store(k + 1, std::memory_order_release);
            }
        } catch (...) {
            failure = std::current_exception();
            failedAt = -1;
        }
        produced.store(failedAt < 0 ? 0 : failedAt, std::memory_order_release);
        finished.store(true, std::memory_order_release);
        work();
        for (auto& w : workers) w.join();

        if (failure) std::rethrow_exception(failure);
        if (workerFailure) std::rethrow_exception(workerFailure);
        if (failedAt < N) normal.Cdf(values[failedAt]); // raises the normal's own error

        long double sum = 0;
        for (std::int32_t k = 0; k < N; ++k) sum += values[k];
        P = sum / N;
    }

    RadixSortDoubles(draws.first(static_cast<std::size_t>(N)));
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

AbnormalityEstimate EstimateAbnormality(std::int32_t n, double m, double s, double x, unsigned threads)
{
    std::vector<double> draws(kDrawCount);
    long double P = 0;
    BayesianAbnormality(n, kDrawCount, P, m, s, x, draws, threads);
    return ReadEstimate(P, draws);
}

} // namespace estimation
