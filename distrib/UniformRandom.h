#pragma once
// The library's uniform source: L'Ecuyer's 1988 combined multiplicative congruential
// generator (no shuffle table), started from fixed seeds.
#include <cstdint>

namespace distrib {

// State of one generator stream.
struct UniformStream {
    static constexpr std::int32_t kInitialSeed1 = 897183450;
    static constexpr std::int32_t kInitialSeed2 = 1841323562;
    std::int32_t Seed1 = kInitialSeed1;
    std::int32_t Seed2 = kInitialSeed2;
};

// The process-wide stream, fixed seeds at start; it runs on across every computation.
UniformStream& ProcessUniformStream();

// Next value in (0, 1) from the calling thread's stream (the process stream unless a
// ScopedUniformStream is active on the thread); advances both seeds by one step.
long double UniformRandom();

// The same step on an explicit stream.
long double UniformRandom(UniformStream& stream);

// Makes `stream` the calling thread's stream while it lives (one stream per worker).
class ScopedUniformStream {
public:
    explicit ScopedUniformStream(UniformStream& stream);
    ~ScopedUniformStream();
    ScopedUniformStream(const ScopedUniformStream&) = delete;
    ScopedUniformStream& operator=(const ScopedUniformStream&) = delete;

private:
    UniformStream* previous_;
};

} // namespace distrib
