#pragma once
// A case's mean, SD and score brought to a scale at which its computation cannot overflow or
// underflow: every figure (z, the p values, the percentages and every limit) is unchanged by a
// common change of scale of the three, and multiplying by a power of two is exact in binary
// floating point, so the figures are those of the case as typed, bit for bit.
#include "common/CaseInputs.h"

namespace tarnwick::analysis {

// The SD's binary exponent is brought within these bounds (about 1e-120 to 1e120): the
// posterior variance (n - 1) s^2 / chi-square then stays a normal double for every sample size
// and draw. Ordinary cases lie within them and are left as they are.
inline constexpr int kLowestScaledSDExponent = -400;
inline constexpr int kHighestScaledSDExponent = 400;
// Nor may the mean or the score rise above 2^1001, so that the drawn means stay finite.
inline constexpr int kHighestScaledValueExponent = 1000;

// k such that mean, SD and score times 2^k keep to the bounds above; 0 for every SD from
// 2^-400 to below 2^401 with mean and score below 2^1001.
int CommonScaleExponent(double mean, double sd, double score);

// The inputs with mean, SD and score multiplied by 2^CommonScaleExponent.
ComputeInputs InComputableScale(const ComputeInputs& in);

} // namespace tarnwick::analysis
