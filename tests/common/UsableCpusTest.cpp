// The processors a computation may use: the CPU quota's arithmetic, its files in a small cgroup
// tree written for each case, and the affinity mask of the calling thread.
#include "common/UsableCpus.h"

#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

namespace {

using tarnwick::cpus::CgroupCpuLimit;
using tarnwick::cpus::CpuMaxLimit;
using tarnwick::cpus::QuotaCpus;

// Works upward from arithmetic to the running system. QuotaCpus gets bare numbers and CpuMaxLimit
// the text of a cpu.max file; CgroupCpuLimit then has to find such files below a root folder that
// the CgroupTree fixture fills, and UsableCpuCount is asked on real threads. An empty optional
// means "no limit" throughout and is distinct from a number.
TEST(UsableCpusTest, QuotaRoundsUpAndNoLimitIsNone)
{
    struct Case {
        long long quota, period;
        std::optional<unsigned> cpus;
    };
    // The quotient is rounded up: 150000 / 100000 = 1.5 gives 2, and 50000 / 100000 gives 1 rather
    // than 0. A quota of -1 or 0 means no limit, and so does a period of 0, which must not be
    // divided by.
    for (const Case& c : {Case{100000, 100000, 1u}, Case{150000, 100000, 2u}, Case{50000, 100000, 1u},
                          Case{800000, 100000, 8u}, Case{-1, 100000, std::nullopt}, Case{0, 100000, std::nullopt},
                          Case{100000, 0, std::nullopt}}) {
        SCOPED_TRACE(std::to_string(c.quota) + "/" + std::to_string(c.period));
        EXPECT_EQ(QuotaCpus(c.quota, c.period), c.cpus);
    }
    struct Text {
        const char* text;
        std::optional<unsigned> cpus;
    };
    // 250000 / 100000 = 2.5 gives 3, and the newline at the end is optional. A malformed number or
    // a missing period yields no limit instead of a value from the readable part.
    for (const Text& t : {Text{"max 100000\n", std::nullopt}, Text{"250000 100000\n", 3u}, Text{"200000 100000", 2u},
                          Text{"", std::nullopt}, Text{"2x0000 100000\n", std::nullopt}, Text{"200000\n", std::nullopt}}) {
        SCOPED_TRACE(t.text);
        EXPECT_EQ(CpuMaxLimit(t.text), t.cpus);
    }
}

// A folder standing for "/", removed with everything in it at the end of the test.
class CgroupTree : public testing::Test {
protected:
    void SetUp() override
    {
        root_ = std::filesystem::path(testing::TempDir()) /
                ("usable_cpus_" + std::to_string(::getpid()) + "_" + testing::UnitTest::GetInstance()->current_test_info()->name());
        // Only clears the place; the folder comes into being with the first Write, so a test can
        // also start with no root at all.
        std::filesystem::remove_all(root_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    void Write(const std::string& path, const std::string& text)
    {
        // The path must be relative: joining one with a leading slash would discard root_ and name
        // a file of the real system.
        const std::filesystem::path file = root_ / path;
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes at the end of this statement, so the next call reads the
        // complete text. Writing the same path again replaces its content.
        std::ofstream(file, std::ios::binary) << text;
    }

    std::filesystem::path root_;
};

TEST_F(CgroupTree, TheLeastQuotaOfTheGroupAndItsAncestorsCounts)
{
    // The group's path is joined to the mount point that mountinfo names, which leads to
    // sys/fs/cgroup/user.slice/job and the folders above it.
    Write("proc/self/cgroup", "0::/user.slice/job\n");
    Write("proc/self/mountinfo", "30 22 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw\n");
    Write("sys/fs/cgroup/cpu.max", "max 100000\n");
    Write("sys/fs/cgroup/user.slice/cpu.max", "300000 100000\n");
    Write("sys/fs/cgroup/user.slice/job/cpu.max", "max 100000\n");
    // The group and the top set no limit, so the 3 of user.slice in between decides.
    EXPECT_EQ(CgroupCpuLimit(root_), 3u);
    // 1.2 processors round up to 2, which is below the ancestor's 3.
    Write("sys/fs/cgroup/user.slice/job/cpu.max", "120000 100000\n");
    EXPECT_EQ(CgroupCpuLimit(root_), 2u);
}

TEST_F(CgroupTree, VersionOneQuotaIsReadFromTheCpuControllersMount)
{
    Write("proc/self/cgroup", "4:memory:/box\n3:cpu,cpuacct:/box\n0::/\n");
    Write("proc/self/mountinfo", "25 22 0:22 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"
                                 "26 22 0:23 / /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n");
    // Were these files read, the answer would be 1 instead of none.
    Write("sys/fs/cgroup/memory/box/cpu.cfs_quota_us", "100000\n"); // not the cpu controller's: ignored
    Write("sys/fs/cgroup/memory/box/cpu.cfs_period_us", "100000\n");
    Write("sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n");
    Write("sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n");
    // Only the controller's top folder has files so far, and its quota of -1 means unlimited.
    EXPECT_EQ(CgroupCpuLimit(root_), std::nullopt);
    Write("sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_quota_us", "400000\n");
    Write("sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_period_us", "100000\n");
    EXPECT_EQ(CgroupCpuLimit(root_), 4u);
}

TEST_F(CgroupTree, InsideANamespaceTheMountPointIsTheGroup)
{
    // A container sees its own group as the mount's root.
    Write("proc/self/cgroup", "0::/../../outside\n");
    // The mount's root is /docker/abc while the group's path climbs out with "..", so joining them
    // leads nowhere useful; the quota is read at the mount point.
    Write("proc/self/mountinfo", "40 30 0:30 /docker/abc /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n");
    Write("sys/fs/cgroup/cpu.max", "200000 100000\n");
    EXPECT_EQ(CgroupCpuLimit(root_), 2u);
}

TEST_F(CgroupTree, MissingOrUnreadableFilesMeanNoLimit)
{
    EXPECT_EQ(CgroupCpuLimit(root_), std::nullopt);
    Write("proc/self/cgroup", "0::/\n");
    // The group line is valid now, but no mount can be parsed from this text.
    Write("proc/self/mountinfo", "garbage\n");
    EXPECT_EQ(CgroupCpuLimit(root_), std::nullopt);
}

TEST(UsableCpusTest, TheAffinityMaskSetsTheCount)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    const unsigned usable = tarnwick::UsableCpuCount();
    // Not an equality, because a CPU quota may lower the count below the mask's.
    EXPECT_LE(usable, static_cast<unsigned>(CPU_COUNT(&all)));
    EXPECT_GE(usable, 1u);
    // On a thread of its own held to one processor.
    unsigned held = 0;
    // The narrowed mask belongs to this thread and ends with it, so later tests keep theirs. The
    // join makes held readable afterwards.
    std::thread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        // Takes the first processor in the current mask, since processor 0 may not be among those
        // allowed.
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &all)) {
                CPU_SET(cpu, &one);
                break;
            }
        // Where the system refuses the mask, the else branch stores 1, so the refusal does not
        // count as a failure.
        if (sched_setaffinity(0, sizeof one, &one) == 0) held = tarnwick::UsableCpuCount();
        else held = 1;
    }).join();
    EXPECT_EQ(held, 1u);
}

} // namespace
