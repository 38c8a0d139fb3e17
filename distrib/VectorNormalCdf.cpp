#include "distrib/VectorNormalCdf.h"

#include <algorithm>
#include <cmath>

#include <sleef.h>

#include "distrib/NormalDistribution.h"
#include "distrib/VectorNormalCdfKernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TARNWICK_X86 1
#endif

namespace distrib {

namespace {

using detail::kMinusSqrtHalf;
using detail::kPlainHigh;
using detail::kPlainLow;

// The extended Cdf's rules at u, given the vector value p; false where the Cdf raises.
bool ApplyRules(double u, double& p)
{
    switch (StandardNormalCdfRegion(u)) {
    case NormalCdfRegion::Regular: return true;
    case NormalCdfRegion::Half: p = 0.5; return true;
    case NormalCdfRegion::OutsideSupport: p = u < 0 ? 0.0 : 1.0; return true;
    case NormalCdfRegion::OutOfRange: return false;
    }
    return false;
}

bool Plain(double u)
{
    const double a = std::fabs(u);
    return a >= kPlainLow && a <= kPlainHigh;
}

// Raw probabilities of one block of scores; true when every score lies within the plain bounds.
using Kernel = bool (*)(const double* u, double* p);

// One block of `width` scores: raw probabilities, then the rules where a score lies outside
// the plain bounds. Returns the index in the block of a score that raises, or `width`.
int Block(const double* u, double* p, int width, Kernel kernel)
{
    double scores[8]; // p may be u
    for (int l = 0; l < width; ++l) scores[l] = u[l];
    if (kernel(scores, p)) return width;
    for (int l = 0; l < width; ++l)
        if (!Plain(scores[l]) && !ApplyRules(scores[l], p[l])) return l;
    return width;
}

// Every score through `kernel` in blocks of `width`; the last, partial block is padded so
// that each value comes from the same kernel wherever it stands.
std::size_t Run(const double* u, double* p, std::size_t count, int width, Kernel kernel)
{
    const auto w = static_cast<std::size_t>(width);
    std::size_t k = 0;
    for (; k + w <= count; k += w) {
        const int stop = Block(u + k, p + k, width, kernel);
        if (stop < width) return k + static_cast<std::size_t>(stop);
    }
    if (k < count) {
        double uu[8], pp[8];
        const std::size_t rest = count - k;
        for (std::size_t l = 0; l < w; ++l) uu[l] = l < rest ? u[k + l] : 1.0;
        const auto stop = static_cast<std::size_t>(Block(uu, pp, width, kernel));
        for (std::size_t l = 0; l < rest && l < stop; ++l) p[k + l] = pp[l];
        if (stop < rest) return k + stop;
    }
    return count;
}

bool KernelScalar(const double* u, double* p)
{
    *p = Sleef_erfc_u15(*u * kMinusSqrtHalf) * 0.5;
    return Plain(*u);
}

#ifdef TARNWICK_X86

bool KernelSse2(const double* u, double* p)
{
    const __m128d v = _mm_loadu_pd(u);
    const __m128d e = Sleef_erfcd2_u15sse2(_mm_mul_pd(v, _mm_set1_pd(kMinusSqrtHalf)));
    _mm_storeu_pd(p, _mm_mul_pd(e, _mm_set1_pd(0.5)));
    const __m128d a = _mm_andnot_pd(_mm_set1_pd(-0.0), v);
    const __m128d in = _mm_and_pd(_mm_cmpge_pd(a, _mm_set1_pd(kPlainLow)), _mm_cmple_pd(a, _mm_set1_pd(kPlainHigh)));
    return _mm_movemask_pd(in) == 0x3;
}

#endif

} // namespace

bool VectorIsaSupported(VectorIsa isa)
{
    switch (isa) {
    case VectorIsa::Scalar: return true;
#ifdef TARNWICK_X86
    case VectorIsa::Sse2: return __builtin_cpu_supports("sse2");
    case VectorIsa::Avx2: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case VectorIsa::Avx512: return __builtin_cpu_supports("avx512f");
#else
    default: return false;
#endif
    }
    return false;
}

VectorIsa BestVectorIsa()
{
    static const VectorIsa best = [] {
        for (VectorIsa isa : {VectorIsa::Avx512, VectorIsa::Avx2, VectorIsa::Sse2})
            if (VectorIsaSupported(isa)) return isa;
        return VectorIsa::Scalar;
    }();
    return best;
}

const char* VectorIsaName(VectorIsa isa)
{
    switch (isa) {
    case VectorIsa::Scalar: return "scalar";
    case VectorIsa::Sse2: return "SSE2";
    case VectorIsa::Avx2: return "AVX2";
    case VectorIsa::Avx512: return "AVX-512";
    }
    return "?";
}

std::size_t StandardNormalCdfDouble(std::span<const double> u, std::span<double> p, VectorIsa isa)
{
    const std::size_t count = std::min(u.size(), p.size());
    if (!VectorIsaSupported(isa)) isa = VectorIsa::Scalar;
    switch (isa) {
#ifdef TARNWICK_X86
    case VectorIsa::Avx512: return Run(u.data(), p.data(), count, 8, detail::NormalCdfKernelAvx512);
    case VectorIsa::Avx2: return Run(u.data(), p.data(), count, 4, detail::NormalCdfKernelAvx2);
    case VectorIsa::Sse2: return Run(u.data(), p.data(), count, 2, KernelSse2);
#endif
    default: return Run(u.data(), p.data(), count, 1, KernelScalar);
    }
}

std::size_t StandardNormalCdfDouble(std::span<const double> u, std::span<double> p)
{
    return StandardNormalCdfDouble(u, p, BestVectorIsa());
}

} // namespace distrib
