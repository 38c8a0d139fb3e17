/*
 * Checks a battery's scores, norms and correlations, then works out how common the patient's
 * counts of abnormal results are among simulated healthy people. ComputeBattery runs the full
 * path: check the inputs, build the BatteryRule, judge the patient, simulate, then look up the
 * percentage at the patient's counts. CountAbnormal applies the same rule to the patient and to
 * the draws, which is what makes the two comparable. The simulation comes as a serial loop and as
 * a two-phase version that first fills an array with normals and then counts in parallel.
 */
#include "analysis/Battery.h"

#include <cmath>
#include <algorithm>
#include <span>
#include <stdexcept>

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/normal.hpp>

#include "common/NumberFormat.h"
#include "distrib/NormalDistribution.h"
#include "distrib/UniformRandom.h"
#include "estimation/MonteCarloDriver.h"
#include "estimation/ScratchSpace.h"
#include "estimation/WorkerPool.h"

namespace tarnwick::analysis {

namespace {

// A value as a message quotes it: its text as typed (the reader is not correctly rounded, so
// the double may print otherwise: 49.99999999999999999 reads as 50.000000000000007), or the
// number when no text is known.
std::string Shown(double value, const std::string& typed = {})
{
    return typed.empty() ? FormatC("%.17g", value) : typed;
}

// Tallies of "exactly n" turned into percentages of "n or more", n = 1 .. size.
std::vector<double> AtLeastPct(const std::vector<std::int64_t>& exactly, std::int64_t draws)
{
    // Element 0, the draws with no abnormal result, is left out, so the result is one shorter than
    // the tallies. With tallies {90, 7, 3} over 100 draws the loop runs down from the top: 3 gives
    // pct[1] = 3, then 3 + 7 gives pct[0] = 10.
    std::vector<double> pct(exactly.size() - 1);
    std::int64_t atLeast = 0;
    // Stopping at 1 also keeps the unsigned index from wrapping below zero.
    for (std::size_t n = exactly.size() - 1; n >= 1; --n) {
        atLeast += exactly[n];
        pct[n - 1] = 100.0 * static_cast<double>(atLeast) / static_cast<double>(draws);
    }
    return pct;
}

} // namespace

BatteryFault FindBatteryProblem(const BatteryInputs& in)
{
    using Input = BatteryFault::Input;
    const int k = static_cast<int>(in.Tests.size());
    if (k < kBatteryMinTests || k > kBatteryMaxTests)
        return {"A battery has " + std::to_string(kBatteryMinTests) + " to " + std::to_string(kBatteryMaxTests) +
                    " tests; this one has " + std::to_string(k) + ".",
                Input::Tests};
    std::vector<std::string> names;
    for (const BatteryTest& test : in.Tests) names.push_back(test.Name);
    // Later steps size their loops by R and index the patient's scores by the same k, so the two
    // sizes must agree before anything is computed.
    if (std::string shape = matrix::ShapeProblem(in.R, k, names); !shape.empty()) return {shape, Input::Correlations};
    for (int i = 0; i < k; ++i) {
        const BatteryTest& test = in.Tests[static_cast<std::size_t>(i)];
        const std::string which = "test " + std::to_string(i + 1) + (test.Name.empty() ? "" : " (" + test.Name + ")");
        const std::pair<const char*, double> values[] = {{"mean", test.Mean}, {"SD", test.SD}, {"score", test.Score}};
        for (const auto& [what, value] : values)
            if (!std::isfinite(value))
                return {std::string("The ") + what + " of " + which + " is not a finite number.", Input::Tests};
        if (!(test.SD > 0))
            return {"The SD of " + which + " must be above 0; it is " + Shown(test.SD, test.Typed[1]) + ".", Input::Tests};
        // Finite inputs can still overflow here: a score of 1 with mean 0 and SD 1e-310 gives
        // infinity.
        if (!std::isfinite((test.Score - test.Mean) / test.SD))
            return {"The score of " + which + " lies too far from its mean for its SD: (" +
                        Shown(test.Score, test.Typed[2]) + " - " + Shown(test.Mean, test.Typed[0]) + ") / " +
                        Shown(test.SD, test.Typed[1]) + " is not a finite number.",
                    Input::Tests};
    }
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
    if (!(in.CutoffPercent > 0 && in.CutoffPercent < 50))
        return {"The cut-off must be a percentile above 0 and below 50; it is " +
                    Shown(in.CutoffPercent, in.CutoffTyped) + ".",
                Input::Cutoff};
    // An empty message means no problem was found, and the Correlations tag then carries no
    // meaning.
    return {matrix::MatrixProblem(in.R), Input::Correlations};
}

std::string BatteryProblem(const BatteryInputs& in) { return FindBatteryProblem(in).Message; }

BatteryRule MakeBatteryRule(const matrix::CorrelationMatrix& R, double cutoffPercent)
{
    const boost::math::normal standard;
    BatteryRule rule;
    const int k = R.Size();
    rule.K = k;
    // The low threshold puts the whole cut-off in one tail, while Z2 splits it over two. A cut-off
    // of 5 gives ZCrit of about -1.645 and Z2 of about 1.960.
    rule.ZCrit = boost::math::quantile(standard, cutoffPercent / 100);
    rule.Z2 = boost::math::quantile(standard, 1 - cutoffPercent / 200);
    // The sum over the full matrix, diagonal included, is the variance of the sum of the k scores;
    // divided by k squared it is the variance of their mean.
    double total = 0;
    for (int j = 0; j < k; ++j)
        for (int l = 0; l < k; ++l) total += R(j, l);
    for (int i = 0; i < k; ++i) {
        double row = 0;
        for (int j = 0; j < k; ++j) row += R(i, j);
        // Variance of a score minus the battery mean, which contains that score. For k = 2 and r =
        // 0.5, row is 1.5 and total is 3, so 1 - 1.5 + 0.75 = 0.25 and the SD is 0.5.
        rule.DeviationSD.push_back(std::sqrt(1 - 2.0 / k * row + total / (static_cast<double>(k) * k)));
    }
    // CountAbnormal steps through PairSD with a running index, so this order of pairs must stay
    // the same in both places. A correlation of 1 would give a zero divisor.
    for (int i = 0; i < k; ++i)
        for (int l = i + 1; l < k; ++l) rule.PairSD.push_back(std::sqrt(2 - 2 * R(i, l)));
    return rule;
}

// Needs rule.K values in z and room for as many in t. The two must not overlap, because the pair
// loop reads z again after t has been written.
BatteryCounts CountAbnormal(const BatteryRule& rule, const double* z, double* t)
{
    BatteryCounts counts;
    const int k = rule.K;
    double sum = 0;
    for (int i = 0; i < k; ++i) {
        sum += z[i];
        if (rule.IsLow(z[i])) ++counts.Low;
    }
    const double mean = sum / k;
    // A second pass is needed because the mean is known only once the k scores are summed.
    for (int i = 0; i < k; ++i) {
        t[i] = (z[i] - mean) / rule.DeviationSD[static_cast<std::size_t>(i)];
        if (rule.IsDeviationLow(t[i])) ++counts.DeviationLow;
        if (rule.IsDeviationTwoTailed(t[i])) ++counts.DeviationTwoTailed;
    }
    // Runs along PairSD in step with the two loops: for k = 3 the pairs (0,1), (0,2), (1,2) take
    // indices 0, 1, 2.
    std::size_t pair = 0;
    for (int i = 0; i < k; ++i)
        for (int l = i + 1; l < k; ++l, ++pair)
            if (rule.IsPairAbnormal((z[i] - z[l]) / rule.PairSD[pair])) ++counts.Pair;
    return counts;
}

// The rule must come from a matrix of the same size as the test list, since CountAbnormal reads
// rule.K scores whatever the length of Z.
BatteryPatient PatientFigures(const BatteryInputs& in, const BatteryRule& rule)
{
    BatteryPatient patient;
    for (const BatteryTest& test : in.Tests) {
        const double z = (test.Score - test.Mean) / test.SD;
        patient.Z.push_back(z);
        patient.Percentile.push_back(100 * boost::math::cdf(boost::math::normal(), z));
    }
    // CountAbnormal writes through a bare pointer, so the storage has to exist first.
    patient.DeviationT.resize(patient.Z.size());
    patient.Counts = CountAbnormal(rule, patient.Z.data(), patient.DeviationT.data());
    return patient;
}

BatteryDrawSource::BatteryDrawSource(const matrix::CorrelationMatrix& R, BatteryRule rule)
    : rule_(std::move(rule)), root_(matrix::Cholesky(R))
{
    if (!root_.Ok()) throw std::invalid_argument(matrix::NotPositiveDefiniteMessage(root_.FailingBlock));
    // Read from the member, as the parameter has been moved from by now.
    const auto k = static_cast<std::size_t>(rule_.K);
    z_.resize(k);
    y_.resize(k);
    t_.resize(k);
}

// Works in the object's own buffers, so one source cannot serve Draw on two threads at once.
BatteryCounts BatteryDrawSource::Draw()
{
    distrib::tNormal_distribution standard(0, 1);
    for (double& value : z_) value = static_cast<double>(standard.RandomValue());
    return CountsOf(z_.data(), y_.data(), t_.data());
}

// Changes nothing in the object; with separate y and t for each caller, several threads can share
// one source.
BatteryCounts BatteryDrawSource::CountsOf(const double* z, double* y, double* t) const
{
    // Independent unit normals multiplied by the lower root L have covariance L L' = R, which
    // gives the scores the battery's correlations.
    matrix::MultiplyLower(root_, z, y);
    return CountAbnormal(rule_, y, t);
}

namespace {

// The healthy population's draws for the driver: one standard normal from the library's
// generator per draw, so that a battery draw is k consecutive driver draws. (A driver draw of
// all k normals would never fall in step with the true sequence in a stitched segment: once
// a parse meets it, the two stay some number of normals apart for good.)
class StandardNormalSource {
public:
    struct Variates {
        double z;
    };
    static constexpr std::size_t kValues = 1;

    Variates Next(distrib::UniformStream& stream)
    {
        // RandomValue takes no stream argument, so the driver's stream is made the current one for
        // the length of this call.
        const distrib::ScopedUniformStream scope(stream);
        return {static_cast<double>(normal_.RandomValue())};
    }
    void Values(const Variates& v, std::span<double, 1> out) const { out[0] = v.z; }
    // Every attempt takes two uniforms, so a parse begun at an even cut is in step at once.
    double MeetingLength() const { return 2; }

private:
    distrib::tNormal_distribution normal_{0, 1};
};

// Tallies of "exactly n" of the four families over a run of draws.
struct Tallies {
    std::vector<std::int64_t> Low, DeviationLow, DeviationTwoTailed, Pair;
    // Counts run from 0 to the maximum inclusive, hence the extra element. Twenty tests make 190
    // pairs and so 191 pair tallies.
    Tallies(std::size_t k, std::size_t pairs) : Low(k + 1), DeviationLow(k + 1), DeviationTwoTailed(k + 1), Pair(pairs + 1) {}
    void Add(const BatteryCounts& c)
    {
        ++Low[static_cast<std::size_t>(c.Low)];
        ++DeviationLow[static_cast<std::size_t>(c.DeviationLow)];
        ++DeviationTwoTailed[static_cast<std::size_t>(c.DeviationTwoTailed)];
        ++Pair[static_cast<std::size_t>(c.Pair)];
    }
    void Add(const Tallies& other)
    {
        // Both sides must have been built with the same k and number of pairs, as the loop goes by
        // the size of the target.
        const auto sum = [](std::vector<std::int64_t>& to, const std::vector<std::int64_t>& from) {
            for (std::size_t i = 0; i < to.size(); ++i) to[i] += from[i];
        };
        sum(Low, other.Low);
        sum(DeviationLow, other.DeviationLow);
        sum(DeviationTwoTailed, other.DeviationTwoTailed);
        sum(Pair, other.Pair);
    }
};

BatteryPopulation Percentages(const Tallies& tallies, const BatteryRule& rule, std::int64_t draws)
{
    BatteryPopulation population;
    population.Draws = draws;
    population.LowPct = AtLeastPct(tallies.Low, draws);
    population.DeviationLowPct = AtLeastPct(tallies.DeviationLow, draws);
    population.DeviationTwoTailedPct = AtLeastPct(tallies.DeviationTwoTailed, draws);
    population.PairPct = AtLeastPct(tallies.Pair, draws);
    // The rule does not hold the cut-off itself, so its probability is recovered from ZCrit: about
    // -1.645 gives back 0.05.
    population.LowPctIndependent = BinomialAtLeastPct(rule.K, boost::math::cdf(boost::math::normal(), rule.ZCrit));
    return population;
}

// Draws counted at a time on one thread.
constexpr std::size_t kCountChunk = 4096;

bool IsIdentity(const matrix::CorrelationMatrix& R)
{
    // The comparison is exact on purpose of the binomial shortcut: a correlation of even 1e-12
    // makes the scores dependent, and the simulated figures are then kept.
    for (int i = 0; i < R.Size(); ++i)
        for (int j = 0; j < R.Size(); ++j)
            if (R(i, j) != (i == j ? 1.0 : 0.0)) return false;
    return true;
}

} // namespace

BatteryPopulation SimulateBattery(BatteryDrawSource& source, std::int64_t draws)
{
    // Zero draws would make the percentages divide by zero.
    if (draws < 1) throw std::invalid_argument("SimulateBattery: no draws");
    const BatteryRule& rule = source.Rule();
    const auto k = static_cast<std::size_t>(rule.K);
    Tallies tallies(k, rule.PairSD.size());
    distrib::UniformStream stream; // the fixed seeds
    const distrib::ScopedUniformStream scoped(stream);
    for (std::int64_t d = 0; d < draws; ++d) tallies.Add(source.Draw());
    return Percentages(tallies, rule, draws);
}

BatteryPopulation SimulateBatteryOnDriver(const BatteryDrawSource& source, std::int64_t draws, unsigned threads)
{
    if (draws < 1) throw std::invalid_argument("SimulateBattery: no draws");
    const BatteryRule& rule = source.Rule();
    const auto k = static_cast<std::size_t>(rule.K);
    const auto n = static_cast<std::size_t>(draws);

    // Every normal of every draw, in the sequence's order, from a fresh stream at the fixed seeds.
    // Kept for the next battery (estimation/ScratchSpace.h): zeroing 16 MB of fresh pages on
    // one thread cost a tenth of the computation on all cores.
    const estimation::ScratchLease<std::vector<double>> space;
    std::vector<double>& z = *space;
    // The leased vector is only ever grown here, so it may be longer than needed and hold values
    // of an earlier battery past n * k.
    if (z.size() < n * k) z.resize(n * k);
    {
        distrib::UniformStream stream;
        const distrib::ScopedUniformStream scoped(stream);
        estimation::ValueColumn column;
        // Limits the driver to this battery's part of the array. The default 100000 draws of 20
        // tests take 2000000 values.
        column.Values = std::span<double>(z).first(n * k);
        column.Mean = false; // only the counts of each draw are wanted
        estimation::DriverOptions options;
        options.Threads = threads;
        estimation::RunDraws(StandardNormalSource{}, std::span<const estimation::ValueColumn>(&column, 1), n * k, options);
    }

    // The counts of each draw, tallied by chunks on the pool and summed in chunk order.
    const std::size_t chunks = (n + kCountChunk - 1) / kCountChunk;
    // Each task writes to its own element, so no lock is needed, and integer sums do not depend on
    // which thread finished first. 100000 draws make 25 chunks.
    std::vector<Tallies> chunkTallies(chunks, Tallies(k, rule.PairSD.size()));
    estimation::PoolLease lease(estimation::driver::PoolThreads(threads, n));
    estimation::WorkerPool& pool = *lease;
    pool.Run(chunks, [&](std::size_t c) {
        // Scratch space belongs to the task because the source is shared between threads.
        std::vector<double> y(k), t(k);
        // The last chunk is usually short: with 100000 draws, chunk 24 starts at 98304 and ends at
        // 100000 rather than 102400.
        const std::size_t end = std::min(n, (c + 1) * kCountChunk);
        // Draw d owns the k normals from d * k on, so with k = 3 draw 2 reads z[6] to z[8].
        for (std::size_t d = c * kCountChunk; d < end; ++d) chunkTallies[c].Add(source.CountsOf(&z[d * k], y.data(), t.data()));
    });
    Tallies tallies(k, rule.PairSD.size());
    for (const Tallies& t : chunkTallies) tallies.Add(t);
    return Percentages(tallies, rule, draws);
}

BatteryResult ComputeBattery(const BatteryInputs& in, const BatteryOptions& options)
{
    // Comes first because the steps below divide by the SDs and take roots that assume a valid
    // matrix.
    if (std::string problem = BatteryProblem(in); !problem.empty()) throw std::invalid_argument(problem);
    BatteryResult result;
    result.Rule = MakeBatteryRule(in.R, in.CutoffPercent);
    result.Patient = PatientFigures(in, result.Rule);
    const BatteryDrawSource source(in.R, result.Rule);
    result.Population = SimulateBatteryOnDriver(source, options.Draws, options.Threads);
    result.LowExact = IsIdentity(in.R);
    // Uncorrelated normal scores are independent, so the number of low ones is exactly binomial.
    // The swap has to precede the lookup of LowPctPatient, which would otherwise report the
    // simulated value.
    if (result.LowExact) result.Population.LowPct = result.Population.LowPctIndependent;
    const BatteryCounts& counts = result.Patient.Counts;
    result.LowPctPatient = PctAtCount(result.Population.LowPct, counts.Low);
    result.DeviationLowPctPatient = PctAtCount(result.Population.DeviationLowPct, counts.DeviationLow);
    result.DeviationTwoTailedPctPatient = PctAtCount(result.Population.DeviationTwoTailedPct, counts.DeviationTwoTailed);
    result.PairPctPatient = PctAtCount(result.Population.PairPct, counts.Pair);
    return result;
}

std::vector<double> BinomialAtLeastPct(int k, double p)
{
    const boost::math::binomial binomial(k, p);
    std::vector<double> pct;
    // The complement at j - 1 is P(X > j - 1), that is P(X >= j), and keeps precision in small
    // tails that 1 - cdf would lose. For k = 2 and p = 0.05 the results are 9.75 and 0.25.
    for (int j = 1; j <= k; ++j) pct.push_back(100 * boost::math::cdf(boost::math::complement(binomial, j - 1)));
    return pct;
}

double PctAtCount(const std::vector<double>& atLeastPct, int count)
{
    if (count <= 0) return 100;
    // Count 1 sits at index 0. A count beyond the list makes at() throw std::out_of_range.
    return atLeastPct.at(static_cast<std::size_t>(count - 1));
}

std::string CutoffPercentileText(double percent)
{
    std::string text = FormatGeneral(percent, 15); // as entered
    const bool whole = std::floor(percent) == percent;
    const auto n = static_cast<long long>(percent);
    const char* suffix = "th";
    // The tens digit rules out 11, 12 and 13, which keep "th": 12 gives "12th" but 22 gives
    // "22nd". A fraction such as 2.5 also keeps "th", although n is then 2.
    if (whole && n % 100 / 10 != 1) {
        if (n % 10 == 1) suffix = "st";
        else if (n % 10 == 2) suffix = "nd";
        else if (n % 10 == 3) suffix = "rd";
    }
    return text + suffix + " percentile";
}

} // namespace tarnwick::analysis
