// The kernel where SLEEF is not there: the C++ library's erfc, one score at a time, under the
// same rules (NormalCdfScoreRegion) as the vector kernels.
#include <cmath>

#include "distrib/VectorNormalCdfKernels.h"

namespace tarnwick::distrib::detail {

namespace {

bool KernelScalar(const double* u, double* p)
{
    *p = std::erfc(*u * kMinusSqrtHalf) * 0.5;
    return Plain(*u);
}

} // namespace

bool KernelRuns(VectorIsa isa) { return isa == VectorIsa::Scalar; }

KernelChoice KernelFor(VectorIsa) { return {1, KernelScalar}; }

} // namespace tarnwick::distrib::detail
