#include "distrib/VectorNormalCdf.h"

#include <algorithm>
#include <cmath>

#include "distrib/NormalDistribution.h"
#include "distrib/VectorNormalCdfKernels.h"

namespace tarnwick::distrib {

namespace {

using detail::Kernel;
using detail::Plain;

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

// One block of `width` scores: raw probabilities, then the rules where a score lies outside
// the plain bounds. Returns the index in the block of a score that raises, or `width`.
int Block(const double* u, double* p, int width, Kernel kernel)
{
    double scores[8] = {}; // p may be u; the kernel reads `width` of them
    for (int l = 0; l < width; ++l) scores[l] = u[l];
    if (kernel(scores, p)) return width;
    for (int l = 0; l < width; ++l)
        if (!Plain(scores[l]) && !ApplyRules(scores[l], p[l])) return l;
    return width;
}

// Every score through `kernel` in blocks of `width`; the last, partial block is padded so
// that each value comes from the same kernel wherever it stands.
std::size_t Run(const double* u, double* p, std::size_t count, int width, Kernel kernel, detail::BlocksKernel blocks)
{
    const auto w = static_cast<std::size_t>(width);
    std::size_t k = 0;
    while (k + w <= count) {
        // Whole blocks in a row where the set has it; a block with a score outside the plain
        // bounds one at a time.
        if (blocks) k += blocks(u + k, p + k, (count - k) / w) * w;
        if (k + w > count) break;
        const int stop = Block(u + k, p + k, width, kernel);
        if (stop < width) return k + static_cast<std::size_t>(stop);
        k += w;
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

} // namespace

bool VectorIsaSupported(VectorIsa isa) { return detail::KernelRuns(isa); }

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
    const detail::KernelChoice kernel = detail::KernelFor(isa);
    return Run(u.data(), p.data(), count, kernel.Width, kernel.Run, kernel.Blocks);
}

std::size_t StandardNormalCdfDouble(std::span<const double> u, std::span<double> p)
{
    return StandardNormalCdfDouble(u, p, BestVectorIsa());
}

} // namespace tarnwick::distrib
