#pragma once
// The names of the temporary files an output is written to before it takes the target's
// place: ".<target's name>.<process id>.<attempt>", beside the target. A process killed
// between writing and renaming leaves one behind; the next write to that target removes it.
#include <cstdint>
#include <string>

namespace tarnwick::detail {

// ".<base>.<pid>.<attempt>".
std::string TemporaryName(const std::string& base, std::uint64_t pid, int attempt);

// The process id in `name` when it is a temporary name of `base`'s (digits only, no leading
// zero, nothing after the attempt number), else 0.
std::uint64_t LeftoverProcess(const std::string& base, const std::string& name);

} // namespace tarnwick::detail
