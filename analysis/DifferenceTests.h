#pragma once
// Classical tests of the difference between a patient's scores on two tasks against the
// difference in a control sample: the unstandardised and the revised standardised
// difference test.
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "common/CaseInputs.h"
#include "common/Extended.h"

namespace tarnwick::analysis {

struct UnstandardisedDifference {
    double T = 0;          // ((x_a - m_a) - (x_b - m_b)) / sqrt((s_a^2 + s_b^2 - 2 r s_a s_b)(n + 1) / n)
    std::int64_t Df = 0;   // n - 1
    double TwoTailedP = 0; // Student t on Df
};

// The square root and sign of the difference tests' formulas in the precision of Real: the
// library's extended type for the tests, double for the studies of their power.
template <class Real>
Real DifferenceSqrt(Real x)
{
    if constexpr (std::is_same_v<Real, Extended>) return xmath::sqrt(x);
    else return std::sqrt(x);
}
template <class Real>
Real DifferenceCopysign(Real x, Real y)
{
    if constexpr (std::is_same_v<Real, Extended>) return xmath::copysign(x, y);
    else return std::copysign(x, y);
}

// The unstandardised difference t of a sample of n with SDs sa, sb and correlation r for the
// patient's difference (x_a - m_a) - (x_b - m_b), no p value, in the precision of Real: extended
// for the test, double for the studies of its power (one rule in both).
template <class Real>
Real UnstandardisedDifferenceT(Real n, Real sa, Real sb, Real r, Real difference)
{
    // s_a^2 + s_b^2 - 2 r s_a s_b as (s_a - s_b)^2 + 2 (1 - r) s_a s_b: two terms >= 0, no cancellation.
    const Real variance = (sa - sb) * (sa - sb) + 2 * (1 - r) * sa * sb;
    return difference / DifferenceSqrt(variance * (n + 1) / n);
}

// Unstandardised difference test (tasks on the same scale); ClassicalError when t is not finite.
UnstandardisedDifference UnstandardisedDifferenceTest(const DissociationInputs& in);

struct RevisedStandardisedDifference {
    double Psi = 0;            // the positive root psi, with the sign of z_a - z_b
    std::int64_t Df = 0;       // n - 1
    double OneTailedP = 0;     // P(T > |psi|), T Student t on Df
    double TwoTailedP = 0;     // twice that
    double PctMoreExtreme = 0; // 100 x OneTailedP: controls expected to show a more extreme difference
};

// The revised standardised difference psi (below) for n, r and d = z_a - z_b, no p value, in
// the precision of Real as above; 0 when d is 0.
template <class Real>
Real RevisedStandardisedPsi(Real n, Real r, Real d)
{
    const Real a = (1 + r) * (1 + r) * (1 - r); // (1 + r)(1 - r^2), exact factors near r = +-1
    const Real b = (1 - r) * (4 * (n - 1) * (n - 1) + 4 * (1 + r) * (n - 1) + (1 + r) * (5 + r));
    const Real c = -2 * d * d * n * (n - 1) * (n - 1) / (n + 1);
    // Positive root in psi^2 of a y^2 + b y + c: -2c / (b + sqrt(b^2 - 4ac)), free of the
    // cancellation of (-b + sqrt(b^2 - 4ac)) / 2a when c is small (b > 0, -4ac >= 0).
    if (d == 0) return 0;
    const Real psiSquared = -2 * c / (b + DifferenceSqrt(b * b - 4 * a * c));
    return DifferenceCopysign(DifferenceSqrt(psiSquared), d);
}

// Revised standardised difference test: psi > 0 solves a psi^4 + b psi^2 + c = 0 with
// a = (1 + r)(1 - r^2), b = (1 - r)(4(n - 1)^2 + 4(1 + r)(n - 1) + (1 + r)(5 + r)),
// c = -2 (z_a - z_b)^2 n (n - 1)^2 / (n + 1), referred to Student t on n - 1 df.
// ClassicalError when psi is not finite.
RevisedStandardisedDifference RevisedStandardisedDifferenceTest(const DissociationInputs& in);

} // namespace tarnwick::analysis
