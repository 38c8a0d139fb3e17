#pragma once
// Standard normal probabilities of many scores at once in double precision, by SLEEF's
// vector erfc (1.5 ulp), with the extended Cdf's own cases kept.
#include <cstddef>
#include <span>

namespace tarnwick::distrib {

// Instruction sets of the vector erfc, widest last.
enum class VectorIsa { Scalar, Sse2, Avx2, Avx512 };

// The widest set this processor runs (chosen once, at the first call).
VectorIsa BestVectorIsa();

// True when this processor runs `isa`.
bool VectorIsaSupported(VectorIsa isa);

const char* VectorIsaName(VectorIsa isa);

// p[k] = 0.5 erfc(-u[k] / sqrt 2) for the standard scores u, except where the extended Cdf
// decides by its rules (NormalCdfScoreRegion): exactly 1/2 for a tiny |u|, 0 or 1 outside the
// support. Stops at the first score whose Cdf raises 1361 and returns its index (u.size()
// when none); p is written up to it. Each value is the same wherever it stands in u.
// `p` may be `u` itself; otherwise they must not overlap.
std::size_t StandardNormalCdfDouble(std::span<const double> u, std::span<double> p);
std::size_t StandardNormalCdfDouble(std::span<const double> u, std::span<double> p, VectorIsa isa);

} // namespace tarnwick::distrib
