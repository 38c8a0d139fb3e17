#pragma once
// Elementary functions that raise EMathError where the processor would fault,
// instead of returning NaN or infinity.
#include <cmath>

#include "distrib/ArgumentError.h"
#include "common/Extended.h"
#include "distrib/ExtendedMath.h"

namespace tarnwick::distrib::detail {

// ln x; x = 0 divides by zero, x < 0 (or NaN) is invalid. The portable logarithm, not the
// C library's, so that its bits are the same on every processor.
inline Extended Ln(Extended x)
{
    if (x > 0) return FromBits(LogBits(ToBits(x)));
    RaiseMathError(x == 0 ? EMathError::kZeroDivide : EMathError::kInvalidOp);
}

// e^x; an infinite result is an overflow. The portable exponential, as Ln.
inline Extended Exp(Extended x)
{
    if (xmath::isnan(x)) RaiseMathError(EMathError::kInvalidOp);
    const Extended r = FromBits(ExpBits(ToBits(x)));
    if (xmath::isinf(r)) RaiseMathError(EMathError::kOverflow);
    return r;
}

// sqrt x; x < 0 (or NaN) is invalid.
inline Extended Sqrt(Extended x)
{
    if (x >= 0) return xmath::sqrt(x);
    RaiseMathError(EMathError::kInvalidOp);
}

// a / b; b = 0 divides by zero (0 / 0 is invalid), an infinite quotient overflows.
inline Extended Divide(Extended a, Extended b)
{
    if (b == 0) RaiseMathError(a == 0 || xmath::isnan(a) ? EMathError::kInvalidOp : EMathError::kZeroDivide);
    const Extended r = a / b;
    if (!xmath::isfinite(r)) RaiseMathError(xmath::isnan(r) ? EMathError::kInvalidOp : EMathError::kOverflow);
    return r;
}

// Sign of a - b where a double evaluation settles it: +1 or -1 when |a - b| exceeds
// `margin`, 0 when the exact comparison must decide. For comparisons of logarithms taken
// in double precision (error a few 2^-53) against a margin many thousand times wider.
inline int SettledSign(Extended a, Extended b, Extended margin)
{
    if (a - b > margin) return 1;
    if (b - a > margin) return -1;
    return 0;
}

// Raises unless r is finite: the result of a chain of operations that may have faulted.
inline Extended Finite(Extended r)
{
    if (!xmath::isfinite(r)) RaiseMathError(xmath::isnan(r) ? EMathError::kInvalidOp : EMathError::kOverflow);
    return r;
}

} // namespace tarnwick::distrib::detail
