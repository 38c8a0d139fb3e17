/*
 * Supplies the argument checks, powers and gamma functions that the distributions build on. The
 * incomplete gamma function checks its arguments, then picks a power series or a continued
 * fraction by comparing x with a + 1; both scale their result by one shared prefactor. Bad
 * arguments and failed convergence raise errors instead of returning a doubtful value.
 */
#include "distrib/NumericHelpers.h"

#include <cmath>

#include "common/NumberFormat.h"
#include "distrib/ArgumentError.h"
#include "distrib/Constants.h"
#include "distrib/FloatChecks.h"

namespace tarnwick::distrib {

using detail::kIntegerLimit;
using detail::kTolerance;

namespace {

constexpr Extended kLanczosScale = 2.5066282746310005L;
constexpr Extended kLanczos[6] = {
    76.18009172947146L,  -86.50532032941677L,    24.01409824083091L,
    -1.231739572450155L, 0.1208650973866179e-2L, -0.5395239384953e-5L,
};
// Bounds of the series and the continued fraction: a few times the most either needs for
// any admissible argument (about 254000 terms and 9700 steps at a = x = 2147483647).
constexpr int kSeriesMaxCount = 1000000;
constexpr Extended kFractionMaxSteps = 1000000;

// exp(a ln x - x - ln Gamma(a)), the factor common to the series and the fraction.
Extended GammaPrefactor(Extended x, Extended a, Extended logGammaA)
{
    // Combined as logs because the factors alone can overflow: at x = a = 2000, x^a is near
    // 10^6602.
    return detail::Exp(a * detail::Ln(x) - x - logGammaA);
}

} // namespace

// The tolerance is absolute, so 1e-12 and 2e-12 count as equal.
bool NearlyEqual(Extended a, Extended b) { return xmath::fabs(a - b) < kTolerance; }

std::string FormatBound(Extended x)
{
    return tarnwick::FormatOptionalDecimals(x, detail::kBoundDecimals, tarnwick::DecimalSeparator());
}

bool RaiseArgumentErrorIf(bool condition, int messageNo)
{
    if (condition) throw EArgumentError(messageNo, MessageText(messageNo));
    return true;
}

bool CheckBound(int messageNo, Extended value, Extended bound)
{
    // Message numbers not listed below pass unchecked. A NaN value fails every listed comparison
    // and therefore raises.
    bool passes = true;
    switch (messageNo) {
    case 1301: case 1305: case 1309: passes = value > bound; break;
    case 1302: case 1306: case 1310: passes = value >= bound; break;
    case 1303: case 1307: case 1311: passes = value < bound; break;
    case 1315: passes = value <= bound; break;
    default: break;
    }
    if (!passes) throw EArgumentError(messageNo, MessageText(messageNo) + FormatBound(bound));
    return true;
}

Extended PowerByInteger(Extended x, std::int32_t n)
{
    Extended result = 1;
    if (n == 0) return 1;
    // Negating in unsigned arithmetic keeps the lowest int32 value valid, with magnitude
    // 2147483648.
    std::uint32_t m = n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
    Extended y = x;
    for (;;) {
        if (m & 1u) result = result * y;
        m >>= 1;
        // Leaves before squaring again, as an unused square could overflow. For n = 5, result
        // becomes x, then x * x^4.
        if (m == 0) break;
        y = y * y;
    }
    if (n < 0) return detail::Divide(1, result);
    return detail::Finite(result);
}

Extended PowerOf(Extended base, Extended exponent)
{
    if (exponent == 0) return 1;
    if (base == 0 && exponent > 0) return 0;
    // Whole exponents avoid the logarithm, so negative bases work: (-2)^3 is -8. The limit keeps
    // the cast within int32.
    if (exponent == xmath::trunc(exponent) && xmath::fabs(exponent) <= kIntegerLimit)
        return PowerByInteger(base, static_cast<std::int32_t>(exponent));
    return detail::Exp(exponent * detail::Ln(base));
}

Extended LogGamma(Extended x)
{
    Extended t = x - 1;
    const Extended s = t + 5.5L;
    const Extended head = (t + 0.5L) * detail::Ln(s) - s;
    Extended ser = 1;
    for (Extended c : kLanczos) {
        // Incremented before use, so the divisors run from x to x + 5.
        t = t + 1;
        ser = ser + detail::Divide(c, t);
    }
    return detail::Ln(kLanczosScale * ser) + head;
}

Extended detail::GammaSeries(Extended x, Extended a, Extended logGammaA, int* steps)
{
    // Also keeps Ln(0) out of the prefactor.
    if (NearlyEqual(0, x)) {
        if (steps) *steps = 0;
        return 0;
    }
    const Extended prefactor = GammaPrefactor(x, a, logGammaA); // independent of the sum: overlaps it
    Extended ap = a;
    Extended term = 1 / a;
    Extended sum = term;
    int count = 1;
    for (;;) {
        ap = ap + 1;
        // Each term is the last one times x / (a + n). For a = x = 1 the terms 1, 1/2, 1/6 and so
        // on sum to e - 1, and the prefactor 1/e makes it 0.632.
        term = term * x / ap;
        sum = sum + term;
        ++count;
        if (xmath::fabs(sum) * kTolerance > xmath::fabs(term)) break;
        if (count > kSeriesMaxCount)
            RaiseNoConvergence("the incomplete gamma function's series", kSeriesMaxCount, "terms");
    }
    if (steps) *steps = count - 1;
    return sum * prefactor;
}

Extended detail::GammaContinuedFraction(Extended x, Extended a, Extended logGammaA,
                                           int* steps)
{
    const Extended prefactor = GammaPrefactor(x, a, logGammaA); // independent of the fraction: overlaps it
    Extended g = 0, gPrev = 1;
    Extended a0 = 1, a1 = x, b0 = 0, b1 = 1, fac = 1;
    Extended n = 1;
    for (;;) {
        const Extended ana = n - a;
        // Numerators and denominators of successive convergents, scaled by fac = 1 / a1 so they do
        // not overflow. For a = 1, x = 2 the first pass gives a1 = 6, b1 = 3 and g = 0.5; the
        // second gives 0.5 again and ends the loop, and the prefactor 2 e^-2 turns it into e^-2.
        a0 = (a1 + a0 * ana) * fac;
        b0 = (b1 + b0 * ana) * fac;
        const Extended anf = n * fac;
        a1 = x * a0 + anf * a1;
        b1 = x * b0 + anf * b1;
        if (a1 != 0) {
            gPrev = g;
            fac = 1 / a1;
            g = b1 * fac;
        }
        n = n + 1;
        // The relative test below divides by g; the error raised matches that division, 0/0 or
        // nonzero over 0.
        if (g == 0) RaiseMathError(gPrev == 0 ? EMathError::kInvalidOp : EMathError::kZeroDivide);
        if (xmath::fabs((g - gPrev) / g) < kTolerance) break;
        if (n > kFractionMaxSteps)
            RaiseNoConvergence("the incomplete gamma function's continued fraction",
                               static_cast<long long>(kFractionMaxSteps), "steps");
    }
    if (steps) *steps = static_cast<int>(n) - 1;
    return prefactor * g;
}

Extended detail::IncompleteGammaP(Extended x, Extended a, Extended logGammaA)
{
    // One negated test covers the normal path and also catches NaN. The checks inside then run in
    // a fixed order, so a bad x is reported before a bad a.
    if (!(x >= 0 && x <= kIntegerLimit && a > 0 && a <= kIntegerLimit)) {
        CheckBound(1302, x, 0);
        RaiseArgumentErrorIf(x > kIntegerLimit, 1361);
        CheckBound(1301, a, 0);
        RaiseArgumentErrorIf(a > kIntegerLimit, 1361);
    }
    // Each method converges quickly on its own side. With a = 0.5, x = 0.5 takes the series and x
    // = 2 the fraction, whose upper tail is subtracted from 1.
    if (x < a + 1) return GammaSeries(x, a, logGammaA);
    return 1 - GammaContinuedFraction(x, a, logGammaA);
}

Extended GammaSeries(Extended x, Extended a) { return detail::GammaSeries(x, a, LogGamma(a)); }

Extended GammaContinuedFraction(Extended x, Extended a)
{
    return detail::GammaContinuedFraction(x, a, LogGamma(a));
}

Extended IncompleteGammaP(Extended x, Extended a)
{
    // These checks repeat those of the detail version because LogGamma(a) is evaluated before that
    // call, and a must be known positive by then.
    CheckBound(1302, x, 0);
    RaiseArgumentErrorIf(x > kIntegerLimit, 1361);
    CheckBound(1301, a, 0);
    RaiseArgumentErrorIf(a > kIntegerLimit, 1361);
    return detail::IncompleteGammaP(x, a, LogGamma(a));
}

} // namespace tarnwick::distrib
