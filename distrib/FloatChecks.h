#pragma once
// Elementary functions that raise EMathError where the processor would fault,
// instead of returning NaN or infinity.
#include <cmath>

#include "distrib/ArgumentError.h"
#include "distrib/Extended.h"
#include "distrib/ExtendedMath.h"

namespace tarnwick::distrib::detail {

// ln x; x = 0 divides by zero, x < 0 (or NaN) is invalid. The portable logarithm, not the
// C library's, so that its bits are the same on every processor.
inline long double Ln(long double x)
{
    if (x > 0) return FromBits(LogBits(ToBits(x)));
    RaiseMathError(x == 0 ? EMathError::kZeroDivide : EMathError::kInvalidOp);
}

// e^x; an infinite result is an overflow. The portable exponential, as Ln.
inline long double Exp(long double x)
{
    if (std::isnan(x)) RaiseMathError(EMathError::kInvalidOp);
    const long double r = FromBits(ExpBits(ToBits(x)));
    if (std::isinf(r)) RaiseMathError(EMathError::kOverflow);
    return r;
}

// sqrt x; x < 0 (or NaN) is invalid.
inline long double Sqrt(long double x)
{
    if (x >= 0) return std::sqrt(x);
    RaiseMathError(EMathError::kInvalidOp);
}

// a / b; b = 0 divides by zero (0 / 0 is invalid), an infinite quotient overflows.
inline long double Divide(long double a, long double b)
{
    if (b == 0) RaiseMathError(a == 0 || std::isnan(a) ? EMathError::kInvalidOp : EMathError::kZeroDivide);
    const long double r = a / b;
    if (!std::isfinite(r)) RaiseMathError(std::isnan(r) ? EMathError::kInvalidOp : EMathError::kOverflow);
    return r;
}

// Sign of a - b where a double evaluation settles it: +1 or -1 when |a - b| exceeds
// `margin`, 0 when the exact comparison must decide. For comparisons of logarithms taken
// in double precision (error a few 2^-53) against a margin many thousand times wider.
inline int SettledSign(long double a, long double b, long double margin)
{
    if (a - b > margin) return 1;
    if (b - a > margin) return -1;
    return 0;
}

// Raises unless r is finite: the result of a chain of operations that may have faulted.
inline long double Finite(long double r)
{
    if (!std::isfinite(r)) RaiseMathError(std::isnan(r) ? EMathError::kInvalidOp : EMathError::kOverflow);
    return r;
}

} // namespace tarnwick::distrib::detail
