/*
 * Finds the power of the single-task deficit tests, or the smallest control sample that reaches a
 * target power, and prepares output fields and curve points. Each test supplies a function from n
 * to power: the classical one an exact non-central t probability, the Bayesian one a simulated
 * rejection rate. PowerAtOrSampleSize checks the question, remembers each power it has asked for
 * and leaves the search to SmallestSufficientN, which relies on power rising with n. A simulated
 * search may first run a cheaper pilot to get a starting guess. Zero simulations in a result mark
 * the power as exact.
 */
#include "analysis/Power.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

#include <boost/math/distributions/non_central_t.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>

#include "analysis/Classical.h"
#include "estimation/WorkerPool.h"

namespace tarnwick::analysis {

namespace {

constexpr std::int32_t kSmallestN = 3;
// This is 2147483647, which PowerAtOrSampleSize also spells out in its failure text; the two must
// agree.
constexpr std::int32_t kLargestN = std::numeric_limits<std::int32_t>::max();
// One more control adds less than this to the power from the plateau on.
constexpr double kPlateauStep = 0.005;

// The quantile is infinite at 0 and 1, so callers run CheckAlpha first.
double NormalQuantile(double p) { return boost::math::quantile(boost::math::normal_distribution<double>(), p); }
double NormalCdf(double x) { return boost::math::cdf(boost::math::normal_distribution<double>(), x); }

void CheckAlpha(double alpha)
{
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!(alpha > 0 && alpha < 1)) throw std::invalid_argument("alpha must lie between 0 and 1");
}

} // namespace

const char* AlternativeName(PowerAlternative alternative)
{
    switch (alternative) {
    case PowerAlternative::Greater: return "greater";
    case PowerAlternative::TwoSided: return "two-sided";
    case PowerAlternative::Less: break;
    }
    return "less";
}

std::vector<Field> PowerFields(const PowerFigures& f)
{
    using enum OutputKind;
    const auto real = [](const std::optional<double>& v) { return v ? FieldValue(static_cast<long double>(*v)) : FieldValue(); };
    const auto whole = [](const std::optional<std::int32_t>& v) {
        return v ? FieldValue(static_cast<std::int64_t>(*v)) : FieldValue();
    };
    std::vector<Field> fields;
    fields.push_back({"power", Probability, "power", real(f.Power)});
    fields.push_back({"mc_se", Probability, "Monte Carlo standard error", real(f.McSe)});
    // An exact power has 0 simulations and shows as a missing value, not as a count of 0.
    fields.push_back({"simulations", Count, "simulated studies", f.Simulations > 0 ? FieldValue(f.Simulations) : FieldValue()});
    fields.push_back({"n", Count, "control sample size", whole(f.N)});
    fields.push_back({"target_power", Probability, "target power", real(f.TargetPower)});
    fields.push_back({"power_limit", Probability, "limit of the power as the control sample grows", real(f.PowerLimit)});
    fields.push_back({"n_plateau", Count, "sample size from which one more control adds less than 0.5 percentage points",
                      whole(f.NPlateau)});
    fields.push_back({"expected_z", Figure, f.ExpectedZCaption, real(f.ExpectedZ)});
    return fields;
}

// With unlimited controls the statistic is normal with mean z and SD 1, and the power is its mass
// beyond the critical value. For z = -2, alpha = 0.05 and Less this is the normal CDF at -1.645 +
// 2 = 0.355, about 0.64.
double NormalPowerLimit(double z, double alpha, PowerAlternative alternative)
{
    CheckAlpha(alpha);
    switch (alternative) {
    case PowerAlternative::Less: return NormalCdf(NormalQuantile(alpha) - z);
    // The upper critical value is minus the alpha quantile, so the mass above it is the CDF at z
    // plus that quantile.
    case PowerAlternative::Greater: return NormalCdf(z + NormalQuantile(alpha));
    case PowerAlternative::TwoSided: break;
    }
    const double c = NormalQuantile(alpha / 2); // below 0
    // Adds the lower and the upper tail. With z = -2 and alpha = 0.05, c is -1.96: the lower tail
    // gives about 0.516 and the upper almost nothing.
    return NormalCdf(c - z) + NormalCdf(z + c);
}

// With a fixed patient only the controls' sampling error is random, and it vanishes as n grows.
// The statistic then settles on z, so the limit is all or nothing: at alpha = 0.05 and Less, z =
// -2 lies beyond -1.645 and gives 1, z = -1 gives 0.
double PowerLimit(double z, const PowerQuestion& q)
{
    if (!q.FixedPatient) return NormalPowerLimit(z, q.Alpha, q.Alternative);
    CheckAlpha(q.Alpha);
    const double tail = q.Alternative == PowerAlternative::TwoSided ? q.Alpha / 2 : q.Alpha;
    const double c = NormalQuantile(tail); // below 0
    // Exactly at the critical value the shrinking error falls on either side equally often, hence
    // one half.
    const auto step = [](double excess) { return excess > 0 ? 1.0 : excess == 0 ? 0.5 : 0.0; };
    // In a two-sided question c is below 0, so z cannot lie beyond both critical values and the
    // sum stays at most 1.
    double limit = 0;
    if (q.Alternative != PowerAlternative::Greater) limit += step(c - z);
    if (q.Alternative != PowerAlternative::Less) limit += step(z + c);
    return limit;
}

RejectionRegion StudentRejectionRegion(double df, double alpha, PowerAlternative alternative)
{
    CheckAlpha(alpha);
    const boost::math::students_t_distribution<double> t(df);
    RejectionRegion r;
    const double tail = alternative == PowerAlternative::TwoSided ? alpha / 2 : alpha;
    // The t distribution is symmetric: the upper critical value is minus the lower.
    const double lower = boost::math::quantile(t, tail);
    // Both bounds are filled in whatever the alternative, so a user of the region must look at
    // these flags before using a bound. Two-sided at alpha = 0.05 on 10 df gives -2.228 and 2.228
    // with both flags set.
    r.HasLower = alternative != PowerAlternative::Greater;
    r.HasUpper = alternative != PowerAlternative::Less;
    r.Lower = lower;
    r.Upper = -lower;
    return r;
}

std::int64_t SimulatedStudies(const SimulationOptions& options, std::int64_t fallback)
{
    // A count of 0 means that none was given. The check below covers the fallback as well as a
    // given count.
    const std::int64_t total = options.Simulations ? options.Simulations : fallback;
    if (total < 1 || total > kMaxSimulations)
        throw std::invalid_argument("the number of simulated studies must lie between 1 and 100000000");
    return total;
}

// The chunk limits follow from `total` and `perChunk` alone, never from the thread count. As whole
// rejection counts are summed, the result is the same on any number of threads, provided `chunk`
// depends only on its range. 2500 studies in chunks of 1000 run as [0, 1000), [1000, 2000) and
// [2000, 2500).
SimulatedPower RunStudyChunks(std::int64_t total, std::int64_t perChunk, unsigned threads,
                              const std::function<std::int64_t(std::int64_t, std::int64_t)>& chunk)
{
    const std::size_t chunks = static_cast<std::size_t>((total + perChunk - 1) / perChunk);
    // Each chunk writes only to its own slot of these two vectors, so the threads need no lock.
    std::vector<std::int64_t> rejections(chunks, 0);
    std::vector<std::exception_ptr> errors(chunks);
    // An exception is stored and not let out into the worker thread; the other chunks still run.
    const auto runChunk = [&](std::size_t c) {
        try {
            const std::int64_t begin = static_cast<std::int64_t>(c) * perChunk;
            rejections[c] = chunk(begin, std::min(total, begin + perChunk));
        } catch (...) {
            errors[c] = std::current_exception();
        }
    };
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, chunks));
    if (threads <= 1) {
        for (std::size_t c = 0; c < chunks; ++c) runChunk(c);
    } else {
        estimation::WorkerPool pool(threads);
        // The slots are read straight after this call, so every chunk must have ended when Run
        // returns.
        pool.Run(chunks, std::function<void(std::size_t)>(runChunk));
    }
    // The first chunk's error, whichever thread met it first.
    for (const std::exception_ptr& e : errors)
        if (e) std::rethrow_exception(e);
    std::int64_t sum = 0;
    for (const std::int64_t r : rejections) sum += r;
    SimulatedPower result;
    result.Simulations = total;
    result.Power = static_cast<double>(sum) / static_cast<double>(total);
    // The binomial standard error: a power of 0.5 from 10000 studies has 0.005. It is 0 when all
    // studies or none reject.
    result.McSe = std::sqrt(result.Power * (1 - result.Power) / static_cast<double>(total));
    return result;
}

// Brackets the answer by doubling steps, then bisects; power must rise with n for the result to be
// the smallest. A guess not above `smallest` counts as none. With smallest = 3, no guess and a
// true answer of 20, it tries 3, 6, 12 and 24, then 18, 21, 19 and 20.
std::optional<std::int32_t> SmallestSufficientN(const std::function<double(std::int32_t)>& power, double target,
                                                std::int32_t smallest, std::int32_t guess)
{
    // power(low) < target <= power(high) once both are found.
    std::int64_t low = smallest, high = 0;
    if (guess > smallest && power(guess) >= target) {
        // Down from the guess by steps that double, until a power falls short.
        high = guess;
        // From a guess of 100 this tries 99, 97, 93, 85 and so on, never going below `smallest`.
        for (std::int64_t step = 1;; step *= 2) {
            const std::int64_t n = std::max<std::int64_t>(smallest, high - step);
            if (power(static_cast<std::int32_t>(n)) < target) {
                low = n;
                break;
            }
            high = n;
            if (n == smallest) return smallest;
        }
    } else {
        if (guess > smallest) {
            // The condition above has just found the guess too small, so it becomes the lower
            // bound without another evaluation.
            low = guess;
        } else if (power(smallest) >= target) {
            return smallest;
        }
        // Up from the last n that falls short, by steps that double (from the smallest n: to
        // twice it, and so on).
        std::int64_t step = guess > smallest ? 1 : smallest;
        for (;;) {
            // Reached only after the largest n was itself tried and fell short, since the next
            // line clamps to it. The 64-bit arithmetic keeps low + step from overflowing on the
            // way.
            if (low == kLargestN) return std::nullopt;
            const std::int64_t n = std::min<std::int64_t>(low + step, kLargestN);
            if (power(static_cast<std::int32_t>(n)) >= target) {
                high = n;
                break;
            }
            low = n;
            step *= 2;
        }
    }
    // The midpoint lies strictly between the bounds while they are more than 1 apart, so the loop
    // ends, with `high` the n that reaches the target next to one that does not.
    while (high - low > 1) {
        const std::int64_t mid = low + (high - low) / 2;
        (power(static_cast<std::int32_t>(mid)) >= target ? high : low) = mid;
    }
    return static_cast<std::int32_t>(high);
}

PowerFigures PowerAtOrSampleSize(const PowerQuestion& question, double limit,
                                 const std::function<SimulatedPower(std::int32_t)>& power, std::int32_t smallest,
                                 const std::function<SimulatedPower(std::int32_t)>& pilot)
{
    CheckAlpha(question.Alpha);
    PowerFigures f;
    f.PowerLimit = limit;
    // Each n once: a search may come back to an n, and the answer's figures are its power's.
    std::map<std::int32_t, SimulatedPower> known;
    // Insertions into a std::map leave references to its elements valid, so the reference returned
    // here survives later calls.
    const auto at = [&](std::int32_t n) -> const SimulatedPower& {
        auto found = known.find(n);
        if (found == known.end()) found = known.emplace(n, power(n)).first;
        return found->second;
    };
    // Reads the figures through the cache, so the reported power is the very one the search judged
    // and is not simulated again. McSe stays empty for an exact power.
    const auto fill = [&](std::int32_t n) {
        const SimulatedPower& p = at(n);
        f.N = n;
        f.Power = p.Power;
        f.Simulations = p.Simulations;
        if (p.Simulations > 0) f.McSe = p.McSe;
    };
    if (!question.TargetPower) {
        // Only a given n needs this check; a search never goes below `smallest`.
        if (question.N < smallest)
            throw std::invalid_argument("the test needs a control sample of at least " + std::to_string(smallest));
        fill(question.N);
        return f;
    }
    const double target = *question.TargetPower;
    if (!(target > 0 && target < 1)) throw std::invalid_argument("the target power must lie between 0 and 1");
    f.TargetPower = target;
    const auto value = [&](std::int32_t n) { return at(n).Power; };
    // A power that rises with n stays below its limit: a target at or above it is out of reach
    // (unless the smallest sample already reaches it, as a power that falls with n can).
    std::optional<std::int32_t> n;
    if (value(smallest) >= target) {
        n = smallest;
    } else if (target < limit) {
        std::int32_t guess = 0;
        // The pilot only suggests where to start: its powers are kept out of the cache, and the
        // search below decides on the full ones. A pilot search that finds no n gives 0, meaning
        // no guess.
        if (pilot) {
            const auto pilotValue = [&](std::int32_t m) { return pilot(m).Power; };
            guess = SmallestSufficientN(pilotValue, target, smallest).value_or(0);
        }
        n = SmallestSufficientN(value, target, smallest, guess);
    }
    if (!n) {
        // An unreachable target is reported in the figures and not thrown. TargetPower and
        // PowerLimit are kept, while N and Power stay empty.
        f.TargetUnreachable = true;
        f.Failure = target >= limit ? "the target power is not below the power's limit as the control sample grows"
                                    : "the target power needs more than 2147483647 controls";
        return f;
    }
    fill(*n);
    return f;
}

PowerFigures SimulatedPowerAtOrSampleSize(const PowerQuestion& question, double limit,
                                          const std::function<SimulatedPower(std::int32_t, const SimulationOptions&)>& power,
                                          const SimulationOptions& options, std::int64_t fallback, std::int32_t smallest)
{
    constexpr std::int64_t kPilotShare = 8, kSmallestPilot = 1000;
    // The number of studies is checked where they run, after the question's own checks.
    const std::int64_t studies = options.Simulations ? options.Simulations : fallback;
    const SimulationOptions full{studies, options.Threads}, pilot{studies / kPilotShare, options.Threads};
    const auto atFull = [&](std::int32_t n) { return power(n, full); };
    // No pilot is run below 8000 studies, as an eighth of them would be fewer than 1000; 100000
    // studies get a pilot of 12500. A count above the maximum gets none either, since its eighth
    // could pass a check that the full count fails.
    if (!question.TargetPower || pilot.Simulations < kSmallestPilot || studies > kMaxSimulations)
        return PowerAtOrSampleSize(question, limit, atFull, smallest);
    return PowerAtOrSampleSize(question, limit, atFull, smallest, [&](std::int32_t n) { return power(n, pilot); });
}

// The curve runs from 3 to twice the chosen n or the plateau, whichever is larger, and at least to
// 20. With neither set and 50 points asked for, the step is held at 1 and the sizes are 3 to 20,
// 18 in all.
std::vector<std::int32_t> CurveSampleSizes(const PowerFigures& f, int points)
{
    std::int64_t last = 20;
    if (f.N) last = std::max<std::int64_t>(last, 2 * static_cast<std::int64_t>(*f.N));
    if (f.NPlateau) last = std::max<std::int64_t>(last, 2 * static_cast<std::int64_t>(*f.NPlateau));
    last = std::min<std::int64_t>(last, kLargestN);
    std::vector<std::int32_t> sizes;
    const double step = std::max(1.0, static_cast<double>(last - kSmallestN) / std::max(1, points - 1));
    // The margin of 0.5 lets the last size through although rounding errors add up in x.
    for (double x = kSmallestN; x < static_cast<double>(last) + 0.5; x += step) {
        const auto n = static_cast<std::int32_t>(std::llround(x));
        // Keeps the sizes strictly ascending, which the binary search below needs.
        if (sizes.empty() || n > sizes.back()) sizes.push_back(n);
    }
    // The chosen n is a point of the curve.
    if (f.N && !std::binary_search(sizes.begin(), sizes.end(), *f.N))
        sizes.insert(std::lower_bound(sizes.begin(), sizes.end(), *f.N), *f.N);
    return sizes;
}

// Nothing is cached here: `power` runs once for each size, so `sizes` sets the cost. It must
// answer the same question as `f`, whose target, n and limit go into the same curve.
PowerCurve PowerCurveOf(const PowerFigures& f, const std::vector<std::int32_t>& sizes,
                        const std::function<SimulatedPower(std::int32_t)>& power)
{
    PowerCurve curve;
    curve.TargetPower = f.TargetPower;
    curve.ChosenN = f.N;
    curve.Limit = f.PowerLimit;
    for (const std::int32_t n : sizes) {
        const SimulatedPower p = power(n);
        curve.Points.push_back({n, p.Power, p.Simulations > 0 ? p.McSe : 0});
    }
    return curve;
}

// ---- The single-task deficit tests ----

namespace {

// P(T < t) or P(T > t) for T non-central t: Boost's series, the quadrature where it fails.
double NoncentralTail(double df, double delta, double t, bool upper)
{
    try {
        const boost::math::non_central_t_distribution<double> dist(df, delta);
        // The upper tail is taken through the complement, because 1 minus a CDF close to 1 would
        // lose the digits of a small tail.
        return upper ? boost::math::cdf(boost::math::complement(dist, t)) : boost::math::cdf(dist, t);
    } catch (const std::exception&) {
        // The quadrature gives the lower tail only, so the upper one is formed by subtraction.
        const double below = NoncentralTCdfByQuadrature(df, delta, t);
        return upper ? 1 - below : below;
    }
}

double StandardScore(double score, double mean, double sd)
{
    // The negated comparison refuses a NaN as well as zero and negative SDs.
    if (!(sd > 0)) throw std::invalid_argument("the SD must be above 0");
    const double z = static_cast<double>((static_cast<long double>(score) - mean) / sd);
    if (!std::isfinite(z)) throw std::invalid_argument("the expected score lies too far from the mean for the SD");
    return z;
}

// The plateau of an exact power: the smallest n from which power(n + 1) - power(n) stays below
// kPlateauStep. The steps rise to one peak (the first few n at most) and then fall towards 0,
// so it is found after that peak by exponential search and bisection.
std::int32_t Plateau(const std::function<double(std::int32_t)>& power)
{
    // Each step costs two powers, at n and at n + 1, so n itself must stay below the largest
    // 32-bit value.
    const auto step = [&](std::int64_t n) {
        return power(static_cast<std::int32_t>(n + 1)) - power(static_cast<std::int32_t>(n));
    };
    std::int64_t peak = kSmallestN;
    double peakStep = step(peak);
    for (int i = 0; i < 1000; ++i) {
        const double next = step(peak + 1);
        if (!(next > peakStep)) break;
        ++peak;
        peakStep = next;
    }
    // If even the largest step is below the threshold, every n is on the plateau. That happens at
    // z = 0 without a fixed patient, where the power is alpha at each n.
    if (peakStep < kPlateauStep) return kSmallestN;
    std::int64_t low = peak, high = 2 * peak;
    // Keeps step(low) at or above the threshold while `high` doubles; once the loop ends
    // step(high) is below it, which is what the bisection needs.
    while (step(high) >= kPlateauStep) {
        low = high;
        // The cap is one below the largest n because step also evaluates n + 1. When `high` no
        // longer moves, the cap itself is returned.
        high = std::min<std::int64_t>(2 * high, kLargestN - 1);
        if (low == high) return static_cast<std::int32_t>(high);
    }
    while (high - low > 1) {
        const std::int64_t mid = low + (high - low) / 2;
        (step(mid) < kPlateauStep ? high : low) = mid;
    }
    return static_cast<std::int32_t>(high);
}

} // namespace

// For n = 15 and z = -2 the non-centrality is -2 sqrt(15/16), about -1.94. With a fixed patient it
// is -2 sqrt(15), about -7.75, and the critical values are multiplied by sqrt(16) = 4 to match the
// rescaled statistic.
double ClassicalDeficitPowerAt(double z, std::int32_t n, double alpha, PowerAlternative alternative, bool fixedPatient)
{
    if (n < kSmallestN) throw ClassicalError("the power needs a control sample of at least 3");
    const double df = static_cast<double>(n) - 1;
    const double rootN = std::sqrt(static_cast<double>(n)), rootNPlus1 = std::sqrt(static_cast<double>(n) + 1);
    // T = t, or t sqrt(n + 1) with a fixed patient, is non-central t on df.
    const double delta = fixedPatient ? z * rootN : z * (rootN / rootNPlus1);
    const double scale = fixedPatient ? rootNPlus1 : 1;
    const RejectionRegion region = StudentRejectionRegion(df, alpha, alternative);
    double power = 0;
    if (region.HasLower) power += NoncentralTail(df, delta, region.Lower * scale, false);
    if (region.HasUpper) power += NoncentralTail(df, delta, region.Upper * scale, true);
    // Must come before the clamp, which would let a NaN through. The clamp then takes off what
    // rounding leaves outside 0 to 1.
    if (!std::isfinite(power)) throw ClassicalError("the non-central t probability is not finite");
    return std::clamp(power, 0.0, 1.0);
}

// The checks and the search all run inside the function given to PowerOrFailure, so their
// exceptions reach it. The exact powers carry zero simulations, which leaves McSe empty.
PowerFigures ClassicalDeficitPower(const DeficitPowerInputs& in)
{
    return PowerOrFailure([&] {
        const double z = StandardScore(in.Score, in.Mean, in.SD);
        const PowerQuestion& q = in.Question;
        const auto exact = [&](std::int32_t n) {
            return ClassicalDeficitPowerAt(z, n, q.Alpha, q.Alternative, q.FixedPatient);
        };
        PowerFigures f = PowerAtOrSampleSize(q, PowerLimit(z, q),
                                             [&](std::int32_t n) { return SimulatedPower{exact(n), 0, 0}; });
        f.ExpectedZ = z;
        // Calls the exact power directly, past the search's cache, and is also computed when the
        // target was out of reach.
        f.NPlateau = Plateau(exact);
        return f;
    });
}

// Simulates studies and counts how often the statistic falls in the same Student rejection region
// as the classical test uses. NPlateau is left unset here.
PowerFigures BayesianDeficitPower(const DeficitPowerInputs& in, const SimulationOptions& options)
{
    return PowerOrFailure([&] {
        const double z = StandardScore(in.Score, in.Mean, in.SD);
        const PowerQuestion& q = in.Question;
        // This `options` hides the outer one on purpose of scope: it carries the study count of
        // the current run, pilot or full.
        const auto simulated = [&](std::int32_t n, const SimulationOptions& options) {
            const RejectionRegion region = StudentRejectionRegion(n - 1.0, q.Alpha, q.Alternative);
            // t = (z + q e) / (sqrt((n + 1) / n) sqrt(c / df)), q = sqrt(1 + 1/n) or, fixed, sqrt(1/n).
            const double nn = n, rootRatio = std::sqrt((nn + 1) / nn);
            // The numerator varies by the patient's own variance 1 plus 1/n from the controls'
            // mean; a fixed patient leaves only 1/n. At n = 4 the spread is 1.118 or 0.5.
            const double spread = std::sqrt((q.FixedPatient ? 1 : nn + 1) / nn);
            const double df = n - 1.0, inverseDf = 1 / df;
            return SimulatePower(
                [&] {
                    // The sampler is copied into the returned function because this local ends
                    // with the outer one. The region and the constants are held by reference, so
                    // the simulation must finish before `simulated` returns.
                    const FastChiSquare chi(df);
                    return [&, chi](FastStream& stream) {
                        // Both variates come from one stream, so drawing the normal first would
                        // change the simulated figures for a given seed.
                        const double c = chi(stream);
                        const double e = stream.Normal();
                        return region.RejectsRatio(z + spread * e, rootRatio * std::sqrt(c * inverseDf));
                    };
                },
                options);
        };
        PowerFigures f = SimulatedPowerAtOrSampleSize(q, PowerLimit(z, q), simulated, options, kDefaultSimulations);
        f.ExpectedZ = z;
        return f;
    });
}

} // namespace tarnwick::analysis
