// The kernels on SLEEF's vector erfc (1.5 ulp): scalar and SSE2 here, AVX2 and AVX-512 in
// files compiled for those sets.
#include <sleef.h>

#include "distrib/VectorNormalCdfKernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TARNWICK_X86 1
#endif

namespace tarnwick::distrib::detail {

namespace {

bool KernelScalar(const double* u, double* p)
{
    *p = Sleef_erfc_u15(*u * kMinusSqrtHalf) * 0.5;
    // Reads u after p is written, so the two must not alias; Block passes its own copy of the
    // scores.
    return Plain(*u);
}

#ifdef TARNWICK_X86

bool KernelSse2(const double* u, double* p)
{
    const __m128d v = _mm_loadu_pd(u);
    const __m128d e = Sleef_erfcd2_u15sse2(_mm_mul_pd(v, _mm_set1_pd(kMinusSqrtHalf)));
    _mm_storeu_pd(p, _mm_mul_pd(e, _mm_set1_pd(0.5)));
    // Clearing the sign bit gives |u|; a NaN lane fails both comparisons below and so counts as
    // not plain.
    const __m128d a = _mm_andnot_pd(_mm_set1_pd(-0.0), v);
    const __m128d in = _mm_and_pd(_mm_cmpge_pd(a, _mm_set1_pd(kPlainLow)), _mm_cmple_pd(a, _mm_set1_pd(kPlainHigh)));
    return _mm_movemask_pd(in) == 0x3;
}

#endif

} // namespace

bool KernelRuns(VectorIsa isa)
{
    switch (isa) {
    case VectorIsa::Scalar: return true;
#ifdef TARNWICK_X86
    case VectorIsa::Sse2: return __builtin_cpu_supports("sse2");
    // The AVX2 file is compiled with -mfma as well, so the processor must have both.
    case VectorIsa::Avx2: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case VectorIsa::Avx512: return __builtin_cpu_supports("avx512f");
#else
    // A false here makes StandardNormalCdfDouble fall back to Scalar.
    default: return false;
#endif
    }
    return false;
}

KernelChoice KernelFor(VectorIsa isa)
{
    switch (isa) {
#ifdef TARNWICK_X86
    case VectorIsa::Avx512: return {8, NormalCdfKernelAvx512, NormalCdfBlocksAvx512};
    case VectorIsa::Avx2: return {4, NormalCdfKernelAvx2, NormalCdfBlocksAvx2};
    // Blocks stays null for this set, so Run takes one block at a time through KernelSse2.
    case VectorIsa::Sse2: return {2, KernelSse2};
#endif
    default: return {1, KernelScalar};
    }
}

} // namespace tarnwick::distrib::detail
