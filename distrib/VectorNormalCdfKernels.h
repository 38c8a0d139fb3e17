#pragma once
// Kernels of the vector normal probabilities, one per instruction set; each source file of
// a wider set is compiled for that set alone and is called only where the processor has it.
// The kernels come from one of two sources chosen when the build is configured:
// VectorNormalCdfSleef.cpp (SLEEF's vector erfc) or VectorNormalCdfPlain.cpp (the C++
// library's erfc, one score at a time, where SLEEF is not there).
#include <cmath>
#include <cstddef>

#include "distrib/VectorNormalCdf.h"

namespace tarnwick::distrib::detail {

inline constexpr double kMinusSqrtHalf = -0.70710678118654752440;

// Inside these bounds on |u| no rule of the extended Cdf applies (exactly 1/2 below about
// 3.2e-6, 1361 above about 65536); a score outside them is looked at one by one.
inline constexpr double kPlainLow = 1e-5;
inline constexpr double kPlainHigh = 6.5e4;

inline bool Plain(double u)
{
    const double a = std::fabs(u);
    return a >= kPlainLow && a <= kPlainHigh;
}

// Raw probabilities of one block of scores; true when every score lies within the plain bounds.
using Kernel = bool (*)(const double* u, double* p);

// Probabilities of `blocks` whole blocks of scores in a row, stopping before the first block
// with a score outside the plain bounds (left unwritten): the blocks done.
using BlocksKernel = std::size_t (*)(const double* u, double* p, std::size_t blocks);

struct KernelChoice {
    int Width;  // scores per block
    Kernel Run;
    BlocksKernel Blocks = nullptr; // the same over many blocks, where the set has it
};

// True when this build has a kernel for `isa` and the processor runs it.
bool KernelRuns(VectorIsa isa);

// The kernel for `isa`, which KernelRuns.
KernelChoice KernelFor(VectorIsa isa);

// p[l] = 0.5 erfc(-u[l] / sqrt 2) for the 4 (AVX2) or 8 (AVX-512) lanes; true when every
// |u[l]| lies within the plain bounds.
bool NormalCdfKernelAvx2(const double* u, double* p);
bool NormalCdfKernelAvx512(const double* u, double* p);
std::size_t NormalCdfBlocksAvx2(const double* u, double* p, std::size_t blocks);
std::size_t NormalCdfBlocksAvx512(const double* u, double* p, std::size_t blocks);

} // namespace tarnwick::distrib::detail
