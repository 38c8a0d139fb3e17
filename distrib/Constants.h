#pragma once
// Constants shared by the distributions library. Each real is the extended value
// nearest to the decimal written.
#include <limits>

// Every figure is computed, and its reference values were taken, in the x87 80-bit extended
// format: binary, 64-bit significand, exponents up to 16384. Where long double is something
// else (the 64-bit double of MSVC and of ARM64 Apple and Windows, IEEE quad on AArch64 Linux,
// double-double on POWER) the figures would differ, so the library refuses to build there.
static_assert(std::numeric_limits<long double>::radix == 2 && std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384 &&
                  std::numeric_limits<long double>::min_exponent == -16381,
              "Tarnwick's distributions library needs long double to be the x87 80-bit extended format "
              "(64-bit significand), as on x86-64 Linux with GCC or Clang; this platform's long double is "
              "different and would not reproduce the reference figures.");

namespace tarnwick::distrib::detail {

// Absolute tolerance of every comparison, series and search in the library.
inline constexpr long double kTolerance = 5e-12L;

// Finite stand-in for infinity; ceiling of integer exponents and gamma arguments.
inline constexpr long double kIntegerLimit = 2147483647.0L;

// Number of decimals of the pattern "0.############" used for bounds in messages.
inline constexpr int kBoundDecimals = 12;

inline constexpr long double kTwoPi = 6.283185307179586477L;

// Step of the combined congruential generator's output (not 1 / 2147483563).
inline constexpr long double kUniformScale = 4.656613e-10L;

} // namespace tarnwick::distrib::detail
