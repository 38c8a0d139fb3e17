#include "analysis/PowerDifference.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "analysis/BayesianDifference.h"
#include "analysis/CovariateAbnormality.h"
#include "analysis/DifferenceTests.h"
#include "distrib/VectorNormalCdf.h"
#include "estimation/BayesianAbnormality.h"

namespace tarnwick::analysis {

namespace {

constexpr std::int32_t kPosteriorBlock = 1000;
constexpr double kDecisionMargin = 4.5; // standard errors of the running mean

void CheckInputs(const DifferencePowerInputs& in)
{
    if (!(in.SDA > 0) || !(in.SDB > 0)) throw std::invalid_argument("the SDs must be above 0");
    if (!(in.R > -1 && in.R < 1)) throw std::invalid_argument("the correlation must lie between -1 and 1");
}

// The patient's expected standard scores on both tasks, in units of each task's SD.
struct ExpectedScores {
    double Za, Zb;
};
ExpectedScores Expected(const DifferencePowerInputs& in)
{
    const double za = static_cast<double>((static_cast<long double>(in.ScoreA) - in.MeanA) / in.SDA);
    const double zb = static_cast<double>((static_cast<long double>(in.ScoreB) - in.MeanB) / in.SDB);
    if (!std::isfinite(za) || !std::isfinite(zb))
        throw std::invalid_argument("an expected score lies too far from its mean for the SD");
    return {za, zb};
}

// (za - zb) / sqrt(2 - 2 r): the standardised difference of the expected scores.
double StandardisedDifference(const ExpectedScores& e, double r) { return (e.Za - e.Zb) / std::sqrt(2 * (1 - r)); }

// A control sample's SDs and correlation, and the patient's deviation from its means, each task
// in units of its population SD.
struct DifferenceSample {
    double Sa, Sb, R, Da, Db;
};

// One study's draws: the sample's sums of squares and products W = L B B' L' (L the
// population's Cholesky factor, B the Bartlett factor on n - 1 df), then the patient.
class DifferenceStudy {
public:
    DifferenceStudy(std::int32_t n, double rho, ExpectedScores e, bool fixedPatient)
        : chiNLess1_(n - 1.0), chiNLess2_(n - 2.0), rho_(rho),
          rootOneLessRho2_(std::sqrt((1 - rho) * (1 + rho))), inverseRootNLess1_(1 / std::sqrt(n - 1.0)),
          q_(std::sqrt((fixedPatient ? 0 : 1) + 1 / static_cast<double>(n))), e_(e)
    {
    }

    DifferenceSample Next(FastStream& stream) const
    {
        const double c1 = chiNLess1_(stream);
        const double c2 = chiNLess2_(stream);
        const double z0 = stream.Normal();
        const double e1 = stream.Normal();
        const double e2 = stream.Normal();
        const double rootC1 = std::sqrt(c1);
        const double y = rho_ * rootC1 + rootOneLessRho2_ * z0; // (L B)_21
        const double rootW22 = std::sqrt(y * y + rootOneLessRho2_ * rootOneLessRho2_ * c2);
        DifferenceSample s;
        s.Sa = rootC1 * inverseRootNLess1_;
        s.Sb = rootW22 * inverseRootNLess1_;
        s.R = y / rootW22; // W12 / sqrt(W11 W22) with W11 = c1, W12 = sqrt(c1) y
        s.Da = e_.Za + q_ * e1;
        s.Db = e_.Zb + q_ * (rho_ * e1 + rootOneLessRho2_ * e2);
        return s;
    }

private:
    FastChiSquare chiNLess1_, chiNLess2_;
    double rho_, rootOneLessRho2_, inverseRootNLess1_, q_;
    ExpectedScores e_;
};

// The standard normal probabilities of a study's posterior draws. A draw beyond the Cdf's range
// (|z| above 65536, which a small control sample's wide posterior can give) has the Cdf's limit,
// 0 or 1, as its probability in double precision is: the study is decided, not refused as one
// patient's estimate would be.
void PosteriorProbabilities(std::span<double> values)
{
    for (std::size_t from = 0; from < values.size();) {
        const std::size_t stop = from + distrib::StandardNormalCdfDouble(values.subspan(from), values.subspan(from));
        if (stop >= values.size()) break;
        if (std::isnan(values[stop])) throw std::domain_error("a posterior draw of the difference is not a number");
        values[stop] = values[stop] > 0 ? 1.0 : 0.0;
        from = stop + 1;
    }
}

bool BayesianRejects(double p, double alpha, PowerAlternative alternative)
{
    switch (alternative) {
    case PowerAlternative::Less: return p < alpha;
    case PowerAlternative::Greater: return p > 1 - alpha;
    case PowerAlternative::TwoSided: break;
    }
    return p < alpha / 2 || p > 1 - alpha / 2;
}

} // namespace

const char* DifferencePowerTestName(DifferencePowerTest test)
{
    switch (test) {
    case DifferencePowerTest::Unstandardised: return "udt";
    case DifferencePowerTest::BayesianStandardised: return "bayesian";
    case DifferencePowerTest::RevisedStandardised: break;
    }
    return "rsdt";
}

DifferencePosterior::DifferencePosterior(std::int32_t nu, double scaleFactor, bool calibrated)
    : chiNu_(nu), chiNuLess1_(nu - 1.0), rootF_(std::sqrt(scaleFactor)), calibrated_(calibrated)
{
}

void DifferencePosterior::Block(FastStream& stream, double za, double zb, double r, double leverage, std::int32_t count, Moments& m)
{
    const double inverseRootOnePlusH = 1 / std::sqrt(1 + leverage);
    // R upper triangular with R R' = f Rc.
    const double r22 = rootF_, r12 = rootF_ * r, r11 = rootF_ * std::sqrt((1 - r) * (1 + r));
    const double inverseR22 = 1 / r22;
    std::array<double, kPosteriorBlock> z{};
    // M = R B'^-1 (Sigma = M M'), with as few divisions as the draw allows: they and the roots
    // are most of its time.
    for (std::int32_t i = 0; i < count; ++i) {
        double m11 = 0, m12 = 0, b22 = 0;
        for (std::int64_t rejected = 0;; ++rejected) {
            // The calibrated prior keeps fewer draws as r nears 1: bounded as the test itself is,
            // so that a study of such a case ends in the test's error instead of drawing for hours.
            if (rejected == kMaxRejectedDraws) throw std::domain_error(kTooManyRejectedDraws);
            const double inverseB11 = 1 / std::sqrt(chiNu_(stream));
            b22 = std::sqrt(chiNuLess1_(stream));
            const double z0 = stream.Normal();
            m11 = r11 * inverseB11;
            m12 = (r12 - m11 * z0) / b22;
            if (!calibrated_) break;
            // Kept with probability sqrt(1 - rho^2) = m11 / sqrt(m11^2 + m12^2).
            const double u = stream.Uniform();
            if (u * u * (m11 * m11 + m12 * m12) <= m11 * m11) break;
        }
        const double sigmaA = std::sqrt(m11 * m11 + m12 * m12), inverseSigmaA = 1 / sigmaA;
        const double oneLessRho = m12 > 0 ? m11 * m11 * inverseSigmaA / (sigmaA + m12) : (sigmaA - m12) * inverseSigmaA;
        // sigma_b = m22 = r22 / b22.
        z[static_cast<std::size_t>(i)] =
            (za * inverseSigmaA - zb * b22 * inverseR22) * inverseRootOnePlusH / std::sqrt(2 * oneLessRho);
    }
    const std::span<double> values(z.data(), static_cast<std::size_t>(count));
    PosteriorProbabilities(values);
    for (const double p : values) {
        m.Sum += p;
        m.SumOfSquares += p * p;
    }
    drawsTaken_ += count;
}

double DifferencePosterior::MeanProbability(FastStream& stream, double za, double zb, double r, double leverage, std::int32_t draws)
{
    Moments m;
    for (std::int32_t done = 0; done < draws; done += kPosteriorBlock)
        Block(stream, za, zb, r, leverage, std::min(kPosteriorBlock, draws - done), m);
    return m.Sum / draws;
}

bool DifferencePosterior::Rejects(FastStream& stream, double za, double zb, double r, double leverage, double alpha,
                                  PowerAlternative alternative)
{
    const std::array<double, 2> thresholds =
        alternative == PowerAlternative::Less      ? std::array<double, 2>{alpha, alpha}
        : alternative == PowerAlternative::Greater ? std::array<double, 2>{1 - alpha, 1 - alpha}
                                                   : std::array<double, 2>{alpha / 2, 1 - alpha / 2};
    Moments m;
    double mean = 0;
    for (std::int32_t k = kPosteriorBlock; k <= estimation::kDrawCount; k += kPosteriorBlock) {
        Block(stream, za, zb, r, leverage, kPosteriorBlock, m);
        mean = m.Sum / k;
        const double variance = std::max(0.0, (m.SumOfSquares - k * mean * mean) / (k - 1));
        const double margin = kDecisionMargin * std::sqrt(variance / k);
        if (std::fabs(mean - thresholds[0]) > margin && std::fabs(mean - thresholds[1]) > margin) break;
    }
    return BayesianRejects(mean, alpha, alternative);
}

PowerFigures UnstandardisedDifferencePowerExact(const DifferencePowerInputs& in)
{
    return PowerOrFailure([&] {
        CheckInputs(in);
        const long double sa = in.SDA, sb = in.SDB, r = in.R;
        DeficitPowerInputs d;
        d.Mean = static_cast<double>(static_cast<long double>(in.MeanA) - in.MeanB);
        d.SD = static_cast<double>(std::sqrt((sa - sb) * (sa - sb) + 2 * (1 - r) * sa * sb));
        d.Score = static_cast<double>(static_cast<long double>(in.ScoreA) - in.ScoreB);
        d.Question = in.Question;
        PowerFigures f = ClassicalDeficitPower(d);
        f.ExpectedZCaption = "patient's expected difference in units of its SD";
        return f;
    });
}

PowerFigures DifferencePower(const DifferencePowerInputs& in, const SimulationOptions& options)
{
    return PowerOrFailure([&] {
        CheckInputs(in);
        const PowerQuestion& q = in.Question;
        const ExpectedScores e = Expected(in);
        const double rho = in.R;
        const bool bayesian = in.Test == DifferencePowerTest::BayesianStandardised;
        const bool calibrated = in.Prior == tarnwick::Prior::Calibrated;
        const double k = static_cast<double>(static_cast<long double>(in.SDB) / in.SDA); // task B's SD in task A's
        // The UDT's difference in units of task A's SD, and its SD.
        const double udtZ = (e.Za - k * e.Zb) / std::sqrt((1 - k) * (1 - k) + 2 * (1 - rho) * k);
        const double z = in.Test == DifferencePowerTest::Unstandardised ? udtZ : StandardisedDifference(e, rho);
        if (!std::isfinite(z)) throw std::invalid_argument("the expected difference is not finite");

        const auto simulated = [&](std::int32_t n, const SimulationOptions& options) {
            const RejectionRegion region = StudentRejectionRegion(n - 1.0, q.Alpha, q.Alternative);
            const DifferenceStudy study(n, rho, e, q.FixedPatient);
            switch (in.Test) {
            case DifferencePowerTest::Unstandardised:
                return SimulatePower(
                    [&] {
                        return [&](FastStream& stream) {
                            const DifferenceSample s = study.Next(stream);
                            return region.Rejects(UnstandardisedDifferenceT<double>(n, s.Sa, k * s.Sb, s.R, s.Da - k * s.Db));
                        };
                    },
                    options);
            case DifferencePowerTest::RevisedStandardised:
                return SimulatePower(
                    [&] {
                        return [&](FastStream& stream) {
                            const DifferenceSample s = study.Next(stream);
                            return region.Rejects(RevisedStandardisedPsi<double>(n, s.R, s.Da / s.Sa - s.Db / s.Sb));
                        };
                    },
                    options);
            case DifferencePowerTest::BayesianStandardised: break;
            }
            const double leverage = 1 / static_cast<double>(n);
            return SimulatePower(
                [&] {
                    // Per chunk: the posterior keeps a count of its draws.
                    return [&, posterior = DifferencePosterior(calibrated ? n - 2 : n, calibrated ? n - 2.0 : n - 1.0,
                                                               calibrated)](FastStream& stream) mutable {
                        const DifferenceSample s = study.Next(stream);
                        return posterior.Rejects(stream, s.Da / s.Sa, s.Db / s.Sb, s.R, leverage, q.Alpha, q.Alternative);
                    };
                },
                options, kDefaultPosteriorSimulations, kPosteriorStudiesPerChunk);
        };
        // The calibrated prior's inverse-Wishart has n - 2 df and needs n - 3 >= 1 for its Bartlett factor.
        PowerFigures f = SimulatedPowerAtOrSampleSize(q, PowerLimit(z, q), simulated, options,
                                                      bayesian ? kDefaultPosteriorSimulations : kDefaultSimulations,
                                                      bayesian && calibrated ? 4 : 3);
        f.ExpectedZ = z;
        f.ExpectedZCaption = in.Test == DifferencePowerTest::Unstandardised
                                 ? "patient's expected difference in units of its SD"
                                 : "patient's expected standardised difference (z_dcc)";
        return f;
    });
}

} // namespace tarnwick::analysis
