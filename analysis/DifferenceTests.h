#pragma once
// Classical tests of the difference between a patient's scores on two tasks against the
// difference in a control sample: the unstandardised and the revised standardised
// difference test.
#include <cstdint>

#include "common/CaseInputs.h"
#include "distrib/Extended.h"

namespace tarnwick::analysis {

struct UnstandardisedDifference {
    double T = 0;          // ((x_a - m_a) - (x_b - m_b)) / sqrt((s_a^2 + s_b^2 - 2 r s_a s_b)(n + 1) / n)
    std::int64_t Df = 0;   // n - 1
    double TwoTailedP = 0; // Student t on Df
};

// The unstandardised difference t of a sample of n with SDs sa, sb and correlation r for the
// patient's difference (x_a - m_a) - (x_b - m_b), in extended precision (no p value).
Extended UnstandardisedDifferenceT(Extended n, Extended sa, Extended sb, Extended r, Extended difference);

// Unstandardised difference test (tasks on the same scale); ClassicalError when t is not finite.
UnstandardisedDifference UnstandardisedDifferenceTest(const DissociationInputs& in);

struct RevisedStandardisedDifference {
    double Psi = 0;            // the positive root psi, with the sign of z_a - z_b
    std::int64_t Df = 0;       // n - 1
    double OneTailedP = 0;     // P(T > |psi|), T Student t on Df
    double TwoTailedP = 0;     // twice that
    double PctMoreExtreme = 0; // 100 x OneTailedP: controls expected to show a more extreme difference
};

// The revised standardised difference psi (below) for n, r and d = z_a - z_b, in extended
// precision (no p value); 0 when d is 0.
Extended RevisedStandardisedPsi(Extended n, Extended r, Extended d);

// Revised standardised difference test: psi > 0 solves a psi^4 + b psi^2 + c = 0 with
// a = (1 + r)(1 - r^2), b = (1 - r)(4(n - 1)^2 + 4(1 + r)(n - 1) + (1 + r)(5 + r)),
// c = -2 (z_a - z_b)^2 n (n - 1)^2 / (n + 1), referred to Student t on n - 1 df.
// ClassicalError when psi is not finite.
RevisedStandardisedDifference RevisedStandardisedDifferenceTest(const DissociationInputs& in);

} // namespace tarnwick::analysis
