#pragma once
// How many processors this process may keep busy at once: the threads a computation uses when
// it is given no count. Linux: the CPUs of its affinity mask (taskset, cpuset), fewer where the
// cgroup's CPU quota allows less time per period; Windows: the CPUs of the process affinity mask.
#include <filesystem>
#include <optional>
#include <string_view>

namespace tarnwick {

// At least 1. The affinity is read at each call (it can change while the process runs), the
// quota once.
unsigned UsableCpuCount();

namespace cpus {

// Processors a quota of `quota` microseconds per `period` lets run, rounded up (1.5 CPUs of time
// keep 2 threads partly busy rather than leave half a processor unused); none for no limit
// (a negative or zero quota, or a period that is not positive).
std::optional<unsigned> QuotaCpus(long long quota, long long period);

// The limit of a cgroup v2 "cpu.max" file: "max 100000" (none) or "150000 100000"; none for a
// text that does not read so.
std::optional<unsigned> CpuMaxLimit(std::string_view text);

// The least CPU limit of the process's cgroup and its ancestors, v2 (cpu.max) or v1
// (cpu.cfs_quota_us over cpu.cfs_period_us), read below `root`, a folder standing for "/": its
// proc/self/cgroup names the groups, proc/self/mountinfo where their hierarchies are mounted.
// None when no group sets a limit or the files cannot be read.
std::optional<unsigned> CgroupCpuLimit(const std::filesystem::path& root);

} // namespace cpus

} // namespace tarnwick
