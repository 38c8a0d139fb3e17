#include "analysis/CommonScale.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tarnwick::analysis {

int CommonScaleExponent(double mean, double sd, double score)
{
    if (!(sd > 0) || !std::isfinite(sd)) return 0; // refused by the checks before
    const int e = std::ilogb(sd);
    int k = 0;
    if (e > kHighestScaledSDExponent) k = kHighestScaledSDExponent - e;
    else if (e < kLowestScaledSDExponent) k = kLowestScaledSDExponent - e;
    // A tiny SD beside a huge mean or score is raised only as far as they allow (the score
    // then lies so many SDs from the mean that no figure depends on the SD's last bits).
    int top = INT_MIN;
    for (const double value : {mean, score})
        if (value != 0 && std::isfinite(value)) top = std::max(top, std::ilogb(value));
    if (top != INT_MIN && top + k > kHighestScaledValueExponent) k = kHighestScaledValueExponent - top;
    return k;
}

ComputeInputs InComputableScale(const ComputeInputs& in)
{
    const int k = CommonScaleExponent(in.Mean, in.SD, in.Score);
    if (k == 0) return in;
    return {std::ldexp(in.Mean, k), std::ldexp(in.SD, k), in.N, std::ldexp(in.Score, k)};
}

} // namespace tarnwick::analysis
