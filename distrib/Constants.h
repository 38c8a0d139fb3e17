#pragma once
// Constants shared by the distributions library. Each real is the extended value
// nearest to the decimal written (the literals are converted at compile time).
#include "common/Extended.h"

namespace tarnwick::distrib::detail {

// Absolute tolerance of every comparison, series and search in the library.
inline constexpr Extended kTolerance = 5e-12L;

// Finite stand-in for infinity; ceiling of integer exponents and gamma arguments.
inline constexpr Extended kIntegerLimit = 2147483647.0L;

// Number of decimals of the pattern "0.############" used for bounds in messages.
inline constexpr int kBoundDecimals = 12;

inline constexpr Extended kTwoPi = 6.283185307179586477L;

// Step of the combined congruential generator's output (not 1 / 2147483563).
inline constexpr Extended kUniformScale = 4.656613e-10L;

} // namespace tarnwick::distrib::detail
