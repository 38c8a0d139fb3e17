/*
 * Holds the process-wide stream and each thread's stream pointer, null until a scope sets it, and
 * moves a stream ahead in about log2(count) steps by powering both multipliers.
 */
#include "distrib/UniformRandom.h"

namespace tarnwick::distrib {

namespace detail {

UniformStream gProcessUniformStream;
thread_local UniformStream* tThreadUniformStream = nullptr;

} // namespace detail

namespace {

// seed * multiplier^count mod modulus, by binary powering in 64-bit products.
std::int32_t AdvanceSeed(std::int32_t seed, std::uint64_t multiplier, std::uint64_t modulus, std::uint64_t count)
{
    std::uint64_t result = static_cast<std::uint64_t>(seed);
    std::uint64_t factor = multiplier;
    for (; count != 0; count >>= 1) {
        // Both operands stay below 2^31, so the product fits; count 5 (binary 101) multiplies in
        // multiplier^1 and multiplier^4.
        if (count & 1u) result = result * factor % modulus;
        factor = factor * factor % modulus;
    }
    return static_cast<std::int32_t>(result);
}

} // namespace

void JumpAhead(UniformStream& stream, std::uint64_t count)
{
    stream.Seed1 = AdvanceSeed(stream.Seed1, 40014, 2147483563, count);
    stream.Seed2 = AdvanceSeed(stream.Seed2, 40692, 2147483399, count);
    stream.Position += count;
}

} // namespace tarnwick::distrib
