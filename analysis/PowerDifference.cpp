#include "analysis/PowerDifference.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "analysis/BayesianDifference.h"
#include "analysis/DifferenceTests.h"
#include "distrib/UniformRandom.h"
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
        : chiNLess1_(n - 1.0L), chiNLess2_(n - 2.0L), normal_(0, 1), rho_(rho),
          rootOneLessRho2_(std::sqrt((1 - rho) * (1 + rho))), nLess1_(n - 1.0),
          q_(std::sqrt((fixedPatient ? 0 : 1) + 1 / static_cast<double>(n))), e_(e)
    {
    }

    DifferenceSample Next()
    {
        const double c1 = static_cast<double>(chiNLess1_.RandomValue());
        const double c2 = static_cast<double>(chiNLess2_.RandomValue());
        const double z0 = static_cast<double>(normal_.RandomValue());
        const double e1 = static_cast<double>(normal_.RandomValue());
        const double e2 = static_cast<double>(normal_.RandomValue());
        const double y = rho_ * std::sqrt(c1) + rootOneLessRho2_ * z0; // (L B)_21
        const double w22 = y * y + rootOneLessRho2_ * rootOneLessRho2_ * c2;
        DifferenceSample s;
        s.Sa = std::sqrt(c1 / nLess1_);
        s.Sb = std::sqrt(w22 / nLess1_);
        s.R = y / std::sqrt(w22); // W12 / sqrt(W11 W22) with W11 = c1, W12 = sqrt(c1) y
        s.Da = e_.Za + q_ * e1;
        s.Db = e_.Zb + q_ * (rho_ * e1 + rootOneLessRho2_ * e2);
        return s;
    }

private:
    distrib::tChi_square_distribution chiNLess1_, chiNLess2_;
    distrib::tNormal_distribution normal_;
    double rho_, rootOneLessRho2_, nLess1_, q_;
    ExpectedScores e_;
};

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
    : chiNu_(nu), chiNuLess1_(nu - 1.0L), normal_(0, 1), rootF_(std::sqrt(scaleFactor)), calibrated_(calibrated)
{
}

void DifferencePosterior::Block(double za, double zb, double r, double leverage, std::int32_t count, Moments& m)
{
    const double inverseRootOnePlusH = 1 / std::sqrt(1 + leverage);
    // R upper triangular with R R' = f Rc.
    const double r22 = rootF_, r12 = rootF_ * r, r11 = rootF_ * std::sqrt((1 - r) * (1 + r));
    std::array<double, kPosteriorBlock> z{};
    for (std::int32_t i = 0; i < count; ++i) {
        double m11 = 0, m12 = 0, m22 = 0;
        for (;;) {
            const double b11 = std::sqrt(static_cast<double>(chiNu_.RandomValue()));
            const double b22 = std::sqrt(static_cast<double>(chiNuLess1_.RandomValue()));
            const double z0 = static_cast<double>(normal_.RandomValue());
            m11 = r11 / b11;
            m12 = (r12 - r11 * z0 / b11) / b22;
            m22 = r22 / b22;
            if (!calibrated_) break;
            const Extended u = distrib::UniformRandom();
            const Extended a = m11, b = m12;
            if (u * u * (a * a + b * b) <= a * a) break;
        }
        const double sigmaA = std::sqrt(m11 * m11 + m12 * m12), sigmaB = m22;
        const double oneLessRho = m12 > 0 ? m11 * m11 / (sigmaA * (sigmaA + m12)) : (sigmaA - m12) / sigmaA;
        z[static_cast<std::size_t>(i)] = (za / sigmaA - zb / sigmaB) / std::sqrt(2 * oneLessRho) * inverseRootOnePlusH;
    }
    const std::span<double> values(z.data(), static_cast<std::size_t>(count));
    NormalProbabilities(values, values);
    for (const double p : values) {
        m.Sum += p;
        m.SumOfSquares += p * p;
    }
    drawsTaken_ += count;
}

double DifferencePosterior::MeanProbability(double za, double zb, double r, double leverage, std::int32_t draws)
{
    Moments m;
    for (std::int32_t done = 0; done < draws; done += kPosteriorBlock)
        Block(za, zb, r, leverage, std::min(kPosteriorBlock, draws - done), m);
    return m.Sum / draws;
}

bool DifferencePosterior::Rejects(double za, double zb, double r, double leverage, double alpha,
                                  PowerAlternative alternative)
{
    const std::array<double, 2> thresholds =
        alternative == PowerAlternative::Less      ? std::array<double, 2>{alpha, alpha}
        : alternative == PowerAlternative::Greater ? std::array<double, 2>{1 - alpha, 1 - alpha}
                                                   : std::array<double, 2>{alpha / 2, 1 - alpha / 2};
    Moments m;
    double mean = 0;
    for (std::int32_t k = kPosteriorBlock; k <= estimation::kDrawCount; k += kPosteriorBlock) {
        Block(za, zb, r, leverage, kPosteriorBlock, m);
        mean = m.Sum / k;
        const double variance = std::max(0.0, (m.SumOfSquares - k * mean * mean) / (k - 1));
        const double margin = kDecisionMargin * std::sqrt(variance / k);
        if (std::fabs(mean - thresholds[0]) > margin && std::fabs(mean - thresholds[1]) > margin) break;
    }
    return BayesianRejects(mean, alpha, alternative);
}

PowerFigures UnstandardisedDifferencePowerExact(const DifferencePowerInputs& in)
{
    try {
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
    } catch (const std::exception& error) {
        PowerFigures f;
        f.Failure = error.what();
        return f;
    }
}

PowerFigures DifferencePower(const DifferencePowerInputs& in, const SimulationOptions& options)
{
    try {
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

        const auto simulated = [&](std::int32_t n) {
            const RejectionRegion region = StudentRejectionRegion(n - 1.0, q.Alpha, q.Alternative);
            const auto factory = [&]() -> std::function<bool()> {
                auto study = std::make_shared<DifferenceStudy>(n, rho, e, q.FixedPatient);
                switch (in.Test) {
                case DifferencePowerTest::Unstandardised:
                    return [=]() {
                        const DifferenceSample s = study->Next();
                        return region.Rejects(
                            static_cast<double>(UnstandardisedDifferenceT(n, s.Sa, k * s.Sb, s.R, s.Da - k * s.Db)));
                    };
                case DifferencePowerTest::RevisedStandardised:
                    return [=]() {
                        const DifferenceSample s = study->Next();
                        return region.Rejects(static_cast<double>(RevisedStandardisedPsi(n, s.R, s.Da / s.Sa - s.Db / s.Sb)));
                    };
                case DifferencePowerTest::BayesianStandardised: break;
                }
                auto posterior =
                    std::make_shared<DifferencePosterior>(calibrated ? n - 2 : n, calibrated ? n - 2.0 : n - 1.0, calibrated);
                const double leverage = 1 / static_cast<double>(n);
                const double alpha = q.Alpha;
                const PowerAlternative alternative = q.Alternative;
                return [=]() {
                    const DifferenceSample s = study->Next();
                    return posterior->Rejects(s.Da / s.Sa, s.Db / s.Sb, s.R, leverage, alpha, alternative);
                };
            };
            return bayesian ? SimulatePower(factory, options, kDefaultPosteriorSimulations, kPosteriorStudiesPerChunk)
                            : SimulatePower(factory, options);
        };
        // The calibrated prior's inverse-Wishart has n - 2 df and needs n - 3 >= 1 for its Bartlett factor.
        PowerFigures f = PowerAtOrSampleSize(q, PowerLimit(z, q), simulated,
                                             bayesian && calibrated ? 4 : 3);
        f.ExpectedZ = z;
        f.ExpectedZCaption = in.Test == DifferencePowerTest::Unstandardised
                                 ? "patient's expected difference in units of its SD"
                                 : "patient's expected standardised difference (z_dcc)";
        return f;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        PowerFigures f;
        f.Failure = error.what();
        return f;
    }
}

} // namespace tarnwick::analysis
