// Compiled with -mavx512f.
#include <immintrin.h>
#include <sleef.h>

#include "distrib/VectorNormalCdfKernels.h"

namespace tarnwick::distrib::detail {

namespace {

// The raw probability 0.5 erfc(-u / sqrt 2) of each lane.
__m512d Raw(__m512d v)
{
    const __m512d e = Sleef_erfcd8_u15avx512f(_mm512_mul_pd(v, _mm512_set1_pd(kMinusSqrtHalf)));
    return _mm512_mul_pd(e, _mm512_set1_pd(0.5));
}

// True when every lane's |u| lies within the plain bounds.
bool AllPlain(__m512d v)
{
    const __m512d a = _mm512_abs_pd(v);
    const __mmask8 in = _mm512_cmp_pd_mask(a, _mm512_set1_pd(kPlainLow), _CMP_GE_OQ) &
                        _mm512_cmp_pd_mask(a, _mm512_set1_pd(kPlainHigh), _CMP_LE_OQ);
    return in == 0xFF;
}

} // namespace

bool NormalCdfKernelAvx512(const double* u, double* p)
{
    const __m512d v = _mm512_loadu_pd(u);
    _mm512_storeu_pd(p, Raw(v));
    return AllPlain(v);
}

std::size_t NormalCdfBlocksAvx512(const double* u, double* p, std::size_t blocks)
{
    for (std::size_t b = 0; b < blocks; ++b, u += 8, p += 8) {
        const __m512d v = _mm512_loadu_pd(u);
        if (!AllPlain(v)) return b;
        _mm512_storeu_pd(p, Raw(v));
    }
    return blocks;
}

} // namespace tarnwick::distrib::detail
