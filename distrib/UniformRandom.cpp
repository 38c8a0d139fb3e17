#include "distrib/UniformRandom.h"

#include "distrib/Constants.h"

namespace distrib {

namespace {

UniformStream gProcessStream;
thread_local UniformStream* tCurrentStream = nullptr;

constexpr std::int32_t kModulus1 = 2147483563, kMultiplier1 = 40014, kQuotient1 = 53668, kRemainder1 = 12211;
constexpr std::int32_t kModulus2 = 2147483399, kMultiplier2 = 40692, kQuotient2 = 52774, kRemainder2 = 3791;

} // namespace

UniformStream& ProcessUniformStream() { return gProcessStream; }

long double UniformRandom(UniformStream& stream)
{
    std::int32_t k = stream.Seed1 / kQuotient1;
    stream.Seed1 = kMultiplier1 * (stream.Seed1 - k * kQuotient1) - k * kRemainder1;
    if (stream.Seed1 < 0) stream.Seed1 += kModulus1;

    k = stream.Seed2 / kQuotient2;
    stream.Seed2 = kMultiplier2 * (stream.Seed2 - k * kQuotient2) - k * kRemainder2;
    if (stream.Seed2 < 0) stream.Seed2 += kModulus2;

    std::int32_t z = stream.Seed1 - stream.Seed2;
    if (z < 1) z += kModulus1 - 1;
    return z * detail::kUniformScale;
}

long double UniformRandom()
{
    UniformStream* stream = tCurrentStream;
    return UniformRandom(stream ? *stream : gProcessStream);
}

ScopedUniformStream::ScopedUniformStream(UniformStream& stream) : previous_(tCurrentStream)
{
    tCurrentStream = &stream;
}

ScopedUniformStream::~ScopedUniformStream() { tCurrentStream = previous_; }

} // namespace distrib
