#pragma once
// Extended: the arithmetic type of every exact figure, the x87 80-bit extended format (64-bit
// significand, exponents -16382..16383, round to nearest even). It is the compiler's long
// double where that is the x87 type (x86 and x86-64 with GCC or Clang), and SoftExtended,
// the same format in software with the same bits, everywhere else or when the build is
// configured with -DTARNWICK_SOFT_EXTENDED=ON. Its functions are xmath::sqrt, fabs, trunc, copysign,
// isnan, isinf and isfinite (the logarithm and exponential: distrib/FloatChecks.h).
#include <cfloat>
#include <cmath>
#include <cstring>

#include "common/ExtendedBits.h"

#if !defined(TARNWICK_SOFT_EXTENDED) && (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64 && \
    LDBL_MAX_EXP == 16384
#define TARNWICK_X87_EXTENDED 1
#else
#include "common/SoftExtended.h"
#endif

namespace tarnwick {

#if defined(TARNWICK_X87_EXTENDED)
using Extended = long double;
#else
using Extended = distrib::SoftExtended;
#endif

namespace distrib {

#if defined(TARNWICK_X87_EXTENDED)
inline ExtendedBits ToBits(long double x)
{
    ExtendedBits b;
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &x, sizeof x);
    std::memcpy(&b.Significand, bytes, 8);
    std::memcpy(&b.SignExponent, bytes + 8, 2);
    return b;
}

inline long double FromBits(ExtendedBits b)
{
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &b.Significand, 8);
    std::memcpy(bytes + 8, &b.SignExponent, 2);
    long double x;
    std::memcpy(&x, bytes, sizeof x);
    return x;
}
#else
inline ExtendedBits ToBits(SoftExtended x) { return x.Bits(); }
inline SoftExtended FromBits(ExtendedBits b) { return SoftExtended::FromBits(b); }
#endif

} // namespace distrib

// The functions of Extended under one name in both builds.
namespace xmath {
#if defined(TARNWICK_X87_EXTENDED)
inline Extended sqrt(Extended x) { return std::sqrt(x); }
inline Extended fabs(Extended x) { return std::fabs(x); }
inline Extended trunc(Extended x) { return std::trunc(x); }
inline Extended copysign(Extended x, Extended y) { return std::copysign(x, y); }
inline bool isnan(Extended x) { return std::isnan(x); }
inline bool isinf(Extended x) { return std::isinf(x); }
inline bool isfinite(Extended x) { return std::isfinite(x); }
#else
inline Extended sqrt(Extended x) { return distrib::sqrt(x); }
inline Extended fabs(Extended x) { return distrib::fabs(x); }
inline Extended trunc(Extended x) { return distrib::trunc(x); }
inline Extended copysign(Extended x, Extended y) { return distrib::signbit(x) == distrib::signbit(y) ? x : -x; }
inline bool isnan(Extended x) { return distrib::isnan(x); }
inline bool isinf(Extended x) { return distrib::isinf(x); }
inline bool isfinite(Extended x) { return distrib::isfinite(x); }
#endif
} // namespace xmath

} // namespace tarnwick
