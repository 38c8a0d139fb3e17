#include "analysis/BayesianDifference.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "common/OutputRecords.h"
#include "distrib/ArgumentError.h"
#include "distrib/NormalDistribution.h"
#include "distrib/NumericHelpers.h"
#include "distrib/VectorNormalCdf.h"

namespace tarnwick::analysis {

namespace {

// The patient's score in units of the controls' SD about their mean; the library's
// overflow error when it is not finite.
double Standardised(double x, double m, double s)
{
    const double z = static_cast<double>((static_cast<Extended>(x) - m) / s);
    if (!std::isfinite(z)) distrib::RaiseMathError(std::isnan(z) ? distrib::EMathError::kInvalidOp : distrib::EMathError::kOverflow);
    return z;
}

// The two-task posterior draw for the driver: the sampler's five variates from any stream, the
// standardised difference z_dcc its one value.
class DifferenceSource {
public:
    using Variates = DifferenceSampler::Variates;
    static constexpr std::size_t kValues = 1;
    explicit DifferenceSource(const DissociationInputs& in) : sampler_(in), n_(in.N) {}
    Variates Next(distrib::UniformStream& stream)
    {
        const distrib::ScopedUniformStream scope(stream);
        return sampler_.NextVariates();
    }
    void Values(const Variates& v, std::span<double, 1> out) const { out[0] = sampler_.Draw(v).Zdcc; }
    // A parse begun at a cut meets the true sequence after about 100 sqrt(n) uniforms (measured:
    // about 550 for n = 28), far later than the single-task draw's: it must fall in step with
    // the five variates of a draw, not two.
    double MeetingLength() const { return 2 * 100 * std::sqrt(static_cast<double>(n_)); }
    // The variates depend on the sample size alone.
    std::int32_t VariateKey() const { return n_; }

private:
    DifferenceSampler sampler_;
    std::int32_t n_;
};

} // namespace

// Sigma^-1 = W ~ Wishart(n, A^-1). Bartlett: W = L B B' L' with L L' = A^-1 and B lower
// triangular, B11^2 = c1 ~ chi2(n), B22^2 = c2 ~ chi2(n - 1), B21 = z0 ~ N(0, 1). So
// Sigma = R B'^-1 B^-1 R' with R = L'^-1 upper triangular, R R' = A, that is Sigma = M M' with
// M = R B'^-1 upper triangular: M11 = r11 / B11, M12 = (r12 - r11 z0 / B11) / B22,
// M22 = r22 / B22. Then Sigma_bb = A_bb / c2 = (n - 1) s_b^2 / chi2(n - 1), and Sigma_aa =
// M11^2 + M12^2 has the same law for task A (a diagonal element of a p x p inverse-Wishart
// on nu df with scale A is A_ii / chi2(nu - p + 1)), so each variance alone is the
// single-task posterior. (The n df on B22 would make Sigma_bb (n - 1) s_b^2 / chi2(n).)
// Everything runs in units of each task's control SD about its control mean (R = D R1 with
// D = diag(s_a, s_b) keeps the draws' law), where z_dcc is unchanged and nothing overflows.
DifferenceSampler::DifferenceSampler(const DissociationInputs& in)
    : chiN_(in.N), chiNLess1_(in.N - 1), normal_(0, 1), za_(Standardised(in.ScoreA, in.MeanA, in.SDA)),
      zb_(Standardised(in.ScoreB, in.MeanB, in.SDB))
{
    const Extended nLess1 = in.N - 1, r = in.R;
    r22_ = static_cast<double>(xmath::sqrt(nLess1));
    r12_ = static_cast<double>(xmath::sqrt(nLess1) * r);
    r11_ = static_cast<double>(xmath::sqrt(nLess1 * (1 - r) * (1 + r)));
    rootN_ = static_cast<double>(xmath::sqrt(static_cast<Extended>(in.N)));
}

DifferenceSampler::Variates DifferenceSampler::NextVariates()
{
    Variates v{};
    v.c1 = static_cast<double>(chiN_.RandomValue());
    v.c2 = static_cast<double>(chiNLess1_.RandomValue());
    v.z0 = static_cast<double>(normal_.RandomValue());
    v.z1 = static_cast<double>(normal_.RandomValue());
    v.z2 = static_cast<double>(normal_.RandomValue());
    return v;
}

DifferenceDraw DifferenceSampler::Draw(const Variates& v) const
{
    const double c1 = v.c1, c2 = v.c2, z0 = v.z0, z1 = v.z1, z2 = v.z2;

    const double b11 = std::sqrt(c1), b22 = std::sqrt(c2);
    const double m11 = r11_ / b11;
    const double m12 = (r12_ - r11_ * z0 / b11) / b22;
    const double m22 = r22_ / b22;
    DifferenceDraw d;
    d.VarA = m11 * m11 + m12 * m12;
    d.VarB = m22 * m22;
    d.Cov = m12 * m22;
    const double sigmaA = std::sqrt(d.VarA), sigmaB = m22;
    // rho = M12 / sigma_a and sqrt(1 - rho^2) = M11 / sigma_a; 1 - rho without cancellation
    // as rho nears 1: (sigma_a - M12) / sigma_a = M11^2 / (sigma_a (sigma_a + M12)).
    const double rho = m12 / sigmaA;
    const double oneLessRho = m12 > 0 ? m11 * m11 / (sigmaA * (sigmaA + m12)) : (sigmaA - m12) / sigmaA;
    // mu = m + C (z1, z2)' / sqrt(n), C the lower Cholesky factor of Sigma.
    d.MuA = sigmaA * z1 / rootN_;
    d.MuB = sigmaB * (rho * z1 + m11 / sigmaA * z2) / rootN_;
    d.Zdcc = ((za_ - d.MuA) / sigmaA - (zb_ - d.MuB) / sigmaB) / std::sqrt(2 * oneLessRho);
    if (!std::isfinite(d.Zdcc))
        distrib::RaiseMathError(std::isnan(d.Zdcc) ? distrib::EMathError::kInvalidOp : distrib::EMathError::kOverflow);
    return d;
}

// The standard normal probabilities in double precision, by the vector path the estimator
// uses; a score beyond the Cdf's range raises the library's own error for it.
void NormalProbabilities(std::span<const double> z, std::span<double> p)
{
    const std::size_t stop = distrib::StandardNormalCdfDouble(z, p);
    if (stop < z.size()) estimation::driver::RaiseProbabilityError(z[stop]);
}

Extended BayesianDifferenceDraws(const DissociationInputs& in, std::span<double> zDraws, std::span<double> pDraws,
                                    const estimation::DriverOptions& options)
{
    const std::size_t count = zDraws.size();
    if (count == 0 || pDraws.size() != count)
        throw std::invalid_argument("the draw buffers hold " + std::to_string(count) + " and " +
                                    std::to_string(pDraws.size()) + " values; they must hold the same number, at least 1");
    // Every difference is drawn before any probability is taken.
    estimation::DriverOptions driverOptions = options;
    driverOptions.Step = estimation::ProbabilityStep::AfterAllDraws;
    const estimation::ValueColumn column{zDraws, true, pDraws};
    return estimation::RunDraws(DifferenceSource(in), std::span<const estimation::ValueColumn>(&column, 1), count,
                                driverOptions)[0];
}

BayesianDifference BayesianStandardisedDifference(const DissociationInputs& in, DifferenceBuffers& buffers,
                                                  const estimation::DriverOptions& options)
{
    return DifferenceFromDraws(BayesianDifferenceDraws(in, buffers.Z, buffers.P, options), buffers);
}

BayesianDifference DifferenceFromDraws(Extended P, const DifferenceBuffers& buffers)
{
    using namespace estimation;
    BayesianDifference b;
    b.P = P;
    const Extended oneTailed = OneTailedFromBelow(b.P);
    b.OneTailedP = static_cast<double>(oneTailed);
    b.TwoTailedP = static_cast<double>(2 * oneTailed);
    b.ZdccLower = buffers.Z[kTwoSidedLowerPosition - 1];
    b.ZdccUpper = buffers.Z[kTwoSidedUpperPosition - 1];
    b.PctBelow = static_cast<double>(100 * b.P);
    b.PctBelowLower = LimitAt(buffers.P, kTwoSidedLowerPosition);
    b.PctBelowUpper = LimitAt(buffers.P, kTwoSidedUpperPosition);
    return b;
}

} // namespace tarnwick::analysis
