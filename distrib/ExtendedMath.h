#pragma once
// The natural logarithm and exponential of the extended format, computed the same way on every
// processor: from the argument's fields with 128-bit integer arithmetic only (two table
// reductions and a short series, about 2^-110 relative), then rounded once to nearest even. So a
// result does not depend on the processor's logarithm instructions or the C library, and is the
// correctly rounded value except within about 2^-46 units of the last place of a halfway case.
#include "common/ExtendedBits.h"

namespace tarnwick::distrib::detail {

// ln x for finite x > 0 (ln of +infinity is +infinity); the caller rejects the rest.
ExtendedBits LogBits(ExtendedBits x);

// e^x for any x that is not a NaN: +infinity beyond the largest finite result, 0 below the least.
ExtendedBits ExpBits(ExtendedBits x);

} // namespace tarnwick::distrib::detail
