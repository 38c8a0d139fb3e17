// Compiled with -mavx2 -mfma.
#include <immintrin.h>
#include <sleef.h>

#include "distrib/VectorNormalCdfKernels.h"

namespace tarnwick::distrib::detail {

namespace {

// The raw probability 0.5 erfc(-u / sqrt 2) of each lane.
__m256d Raw(__m256d v)
{
    const __m256d e = Sleef_erfcd4_u15avx2(_mm256_mul_pd(v, _mm256_set1_pd(kMinusSqrtHalf)));
    return _mm256_mul_pd(e, _mm256_set1_pd(0.5));
}

// True when every lane's |u| lies within the plain bounds.
bool AllPlain(__m256d v)
{
    const __m256d a = _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
    const __m256d in = _mm256_and_pd(_mm256_cmp_pd(a, _mm256_set1_pd(kPlainLow), _CMP_GE_OQ),
                                     _mm256_cmp_pd(a, _mm256_set1_pd(kPlainHigh), _CMP_LE_OQ));
    return _mm256_movemask_pd(in) == 0xF;
}

} // namespace

bool NormalCdfKernelAvx2(const double* u, double* p)
{
    const __m256d v = _mm256_loadu_pd(u);
    _mm256_storeu_pd(p, Raw(v));
    return AllPlain(v);
}

std::size_t NormalCdfBlocksAvx2(const double* u, double* p, std::size_t blocks)
{
    for (std::size_t b = 0; b < blocks; ++b, u += 4, p += 4) {
        const __m256d v = _mm256_loadu_pd(u);
        if (!AllPlain(v)) return b;
        _mm256_storeu_pd(p, Raw(v));
    }
    return blocks;
}

} // namespace tarnwick::distrib::detail
