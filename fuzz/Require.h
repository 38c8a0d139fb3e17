#pragma once
#include <cstdlib>

namespace tarnwick::fuzz {

// Stops the run so that libFuzzer keeps the input: a broken rule, not a crash.
inline void Require(bool condition)
{
    if (!condition) std::abort();
}

} // namespace tarnwick::fuzz
