#pragma once
// The library's uniform source: L'Ecuyer's 1988 combined multiplicative congruential
// generator (no shuffle table), started from fixed seeds.
#include <cstdint>

#include "distrib/Constants.h"

namespace tarnwick::distrib {

// State of one generator stream.
struct UniformStream {
    static constexpr std::int32_t kInitialSeed1 = 897183450;
    static constexpr std::int32_t kInitialSeed2 = 1841323562;
    std::int32_t Seed1 = kInitialSeed1;
    std::int32_t Seed2 = kInitialSeed2;
    std::uint64_t Position = 0; // values drawn since the stream was created (counts jumps too)
};

// Moves `stream` `count` values ahead, as `count` calls would, by modular powers of the
// multipliers.
void JumpAhead(UniformStream& stream, std::uint64_t count);

namespace detail {
extern UniformStream gProcessUniformStream;
// Local-exec: the library is linked statically into each program.
extern thread_local UniformStream* tThreadUniformStream __attribute__((tls_model("local-exec")));
} // namespace detail

// The process-wide stream, fixed seeds at start; it runs on across every computation.
inline UniformStream& ProcessUniformStream() { return detail::gProcessUniformStream; }

// Next value in (0, 1) from `stream`: both generators advance one step (moduli 2147483563
// and 2147483399, multipliers 40014 and 40692, Schrage's split), their difference is
// lifted into 1..2147483562 and scaled by 4.656613e-10.
inline Extended UniformRandom(UniformStream& stream)
{
    std::int32_t k = stream.Seed1 / 53668;
    stream.Seed1 = 40014 * (stream.Seed1 - k * 53668) - k * 12211;
    if (stream.Seed1 < 0) stream.Seed1 += 2147483563;

    k = stream.Seed2 / 52774;
    stream.Seed2 = 40692 * (stream.Seed2 - k * 52774) - k * 3791;
    if (stream.Seed2 < 0) stream.Seed2 += 2147483399;

    ++stream.Position;
    std::int32_t z = stream.Seed1 - stream.Seed2;
    if (z < 1) z += 2147483562;
    return z * detail::kUniformScale;
}

// Next value from the calling thread's stream: the process stream unless a
// ScopedUniformStream is active on the thread.
inline Extended UniformRandom()
{
    UniformStream* stream = detail::tThreadUniformStream;
    return UniformRandom(stream ? *stream : detail::gProcessUniformStream);
}

// The calling thread's stream: the one UniformRandom() advances.
inline UniformStream& CurrentUniformStream()
{
    UniformStream* stream = detail::tThreadUniformStream;
    return stream ? *stream : detail::gProcessUniformStream;
}

// Makes `stream` the calling thread's stream while it lives (one stream per worker).
class ScopedUniformStream {
public:
    explicit ScopedUniformStream(UniformStream& stream) : previous_(detail::tThreadUniformStream)
    {
        detail::tThreadUniformStream = &stream;
    }
    ~ScopedUniformStream() { detail::tThreadUniformStream = previous_; }
    ScopedUniformStream(const ScopedUniformStream&) = delete;
    ScopedUniformStream& operator=(const ScopedUniformStream&) = delete;

private:
    UniformStream* previous_;
};

} // namespace tarnwick::distrib
