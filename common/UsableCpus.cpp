/*
 * Works out a thread count from the CPUs the system lets the process run on and, on Linux, from
 * the CPU time its cgroups grant. UsableCpuCount has one body per platform; the Linux one takes
 * the smaller of AffinityCount and CgroupCpuLimit. The latter reads the process's groups from
 * proc, finds where each hierarchy is mounted, visits the group's folder and its ancestors, and
 * keeps the least quota found. A file that is absent or does not parse counts as no limit, so
 * failures lead to a higher count rather than an error.
 */
#include "common/UsableCpus.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <bit>
#include <windows.h>
#elif !defined(__EMSCRIPTEN__)
#include <sched.h>
#endif

namespace tarnwick {

namespace cpus {

namespace {

std::optional<long long> ReadInteger(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed: from_chars stops at the first character it cannot use, so "12x" would
    // otherwise read as 12. Empty and overflowing texts fail through the error code.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::string> ReadText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    // An empty file gives an empty text, distinct from the nullopt of one that cannot be opened.
    return text.str();
}

// Empty parts between separators are kept, so positions still count fields; an empty text gives no
// parts at all.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

// A mounted cgroup hierarchy: where it is mounted and the group at its mount point.
struct Mount {
    std::string point, root;
};

// The mount of the v2 hierarchy (`controller` empty) or of the v1 one carrying `controller`.
std::optional<Mount> FindMount(const std::string& mountinfo, const std::string& controller)
{
    std::istringstream lines(mountinfo);
    std::string line;
    while (std::getline(lines, line)) {
        // id parent major:minor root mount-point options [optional fields] - type source super-options
        const auto dash = line.find(" - ");
        // The number of optional fields varies from line to line, so the type and options are
        // counted from the dash and the earlier fields from the start.
        if (dash == std::string::npos) continue;
        const std::vector<std::string> head = Split(line.substr(0, dash), ' ');
        const std::vector<std::string> tail = Split(line.substr(dash + 3), ' ');
        // Guards the fixed indexes used below, up to head[4] and tail[2].
        if (head.size() < 5 || tail.size() < 3) continue;
        if (controller.empty() ? tail[0] != "cgroup2" : tail[0] != "cgroup") continue;
        if (!controller.empty()) {
            const std::vector<std::string> options = Split(tail[2], ',');
            // Whole names are compared: "rw,cpu,cpuacct" carries "cpu", while "rw,cpuset" does
            // not.
            if (std::find(options.begin(), options.end(), controller) == options.end()) continue;
        }
        return Mount{head[4], head[3]};
    }
    return std::nullopt;
}

// The folders of group `path` and of its ancestors up to the mount point, below `root`.
std::vector<std::filesystem::path> GroupFolders(const std::filesystem::path& root, const Mount& mount, std::string path)
{
    // Inside a namespace the group may lie outside the mount's root: then the mount point is the group.
    if (mount.root != "/") {
        // With mount root "/a", the group "/a/b" becomes "/b", which is its place below the mount
        // point.
        if (path.compare(0, mount.root.size(), mount.root) == 0) path = path.substr(mount.root.size());
        else path.clear();
    }
    std::vector<std::filesystem::path> folders;
    std::filesystem::path relative = std::filesystem::path(path).relative_path();
    // relative_path drops the leading slash; joining an absolute path with / would discard `root`.
    const std::filesystem::path top = root / std::filesystem::path(mount.point).relative_path();
    for (;;) {
        folders.push_back(top / relative);
        // Tested after the push, so that the mount point itself is included: "a/b" gives the
        // folders a/b, a and the mount point.
        if (relative.empty()) break;
        relative = relative.parent_path();
    }
    return folders;
}

void TakeLeast(std::optional<unsigned>& least, std::optional<unsigned> limit)
{
    // An absent limit leaves `least` as it is, so a group without a quota does not undo one found
    // elsewhere.
    if (limit && (!least || *limit < *least)) least = limit;
}

} // namespace

std::optional<unsigned> QuotaCpus(long long quota, long long period)
{
    if (quota <= 0 || period <= 0) return std::nullopt;
    // Rounds up without adding to the quota first, which could overflow: 150000 over 100000 gives
    // 1 + 1 = 2. A positive quota thus gives at least 1.
    const long long cpus = quota / period + (quota % period != 0);
    // Capped before the cast, since a huge quota over a tiny period would not fit in unsigned.
    return static_cast<unsigned>(std::min<long long>(cpus, 1 << 20));
}

std::optional<unsigned> CpuMaxLimit(std::string_view text)
{
    while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    const auto space = text.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view quota = text.substr(0, space), period = text.substr(space + 1);
    if (quota == "max") return std::nullopt;
    const auto q = ReadInteger(quota), p = ReadInteger(period);
    if (!q || !p) return std::nullopt;
    return QuotaCpus(*q, *p);
}

std::optional<unsigned> CgroupCpuLimit(const std::filesystem::path& root)
{
    const auto groups = ReadText(root / "proc/self/cgroup");
    const auto mountinfo = ReadText(root / "proc/self/mountinfo");
    if (!groups || !mountinfo) return std::nullopt;
    std::optional<unsigned> least;
    std::istringstream lines(*groups);
    std::string line;
    while (std::getline(lines, line)) {
        // hierarchy-id:controllers:path; v2 is "0::path".
        const auto first = line.find(':'), second = line.find(':', first + 1);
        // A path may itself contain colons, so just the first two divide the line and the rest
        // stays in `path`.
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1), path = line.substr(second + 1);
        // v1 and v2 lines can appear together; both feed the same `least`.
        if (controllers.empty()) {
            if (const auto mount = FindMount(*mountinfo, ""))
                for (const auto& folder : GroupFolders(root, *mount, path))
                    if (const auto text = ReadText(folder / "cpu.max")) TakeLeast(least, CpuMaxLimit(*text));
            continue;
        }
        const std::vector<std::string> names = Split(controllers, ',');
        if (std::find(names.begin(), names.end(), "cpu") == names.end()) continue;
        if (const auto mount = FindMount(*mountinfo, "cpu"))
            for (const auto& folder : GroupFolders(root, *mount, path)) {
                // v1 keeps the two numbers in separate files. A quota of -1 parses as a number and
                // is turned into no limit by QuotaCpus.
                const auto quota = ReadText(folder / "cpu.cfs_quota_us"), period = ReadText(folder / "cpu.cfs_period_us");
                if (!quota || !period) continue;
                const auto q = ReadInteger(*quota), p = ReadInteger(*period);
                if (q && p) TakeLeast(least, QuotaCpus(*q, *p));
            }
    }
    return least;
}

} // namespace cpus

#if defined(__EMSCRIPTEN__)

// WebAssembly opened from a page has no threads: one processor.
unsigned UsableCpuCount() { return 1; }

#elif defined(_WIN32)

unsigned UsableCpuCount()
{
    DWORD_PTR process = 0, system = 0;
    // The mask can be zero even on success, when the process has threads in several processor
    // groups; the hardware count then serves.
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
    // hardware_concurrency may return 0 when the number is unknown, hence the floor of 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

#else

namespace {

unsigned AffinityCount()
{
    // The mask grows until it holds every CPU the kernel knows of.
    for (int cpus = 1024; cpus <= (1 << 20); cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(static_cast<std::size_t>(cpus));
        if (!set) break;
        // The size in bytes, rounded up to whole mask words; the _S macros and the system call
        // take this, not the number of CPUs.
        const std::size_t size = CPU_ALLOC_SIZE(static_cast<std::size_t>(cpus));
        CPU_ZERO_S(size, set);
        const int got = sched_getaffinity(0, size, set);
        // Counted before the set is freed, and only if the call filled it.
        const int count = got == 0 ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (got == 0) return static_cast<unsigned>(std::max(1, count));
        if (errno != EINVAL) break;
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

unsigned UsableCpuCount()
{
    const unsigned affinity = AffinityCount();
    // Read once: a handful of files, where a computation of a few milliseconds asks each time.
    static const std::optional<unsigned> quota = cpus::CgroupCpuLimit("/");
    // With 8 CPUs in the mask and a quota of 2 the result is 2; without a quota it is 8.
    return std::max(1u, quota ? std::min(affinity, *quota) : affinity);
}

#endif

} // namespace tarnwick
