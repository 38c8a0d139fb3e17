// Output files replace only what the user meant: links are followed, devices and FIFOs are
// written in place, write-protected files are refused, and a failure keeps the old file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <csignal>
#include <cstdio>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/FileOutput.h"
#include "tests/support/Files.h"

namespace {

namespace fs = std::filesystem;
using tarnwick::FileOutput;
using tarnwick::FileOutputError;
using tarnwick::WriteFileReplacing;

// Runs the output calls against a folder made afresh for the running test. The tests put old
// content in place, write through WriteFileReplacing or an uncommitted FileOutput, then read the
// target back and mostly count the folder's entries. The count matters as much as the content,
// because a temporary left beside the target changes it. SetUp must finish before dir_ is used,
// and TearDown removes whatever a failed test left.
class FileOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep runs that go on at the same time out of each
        // other's folders.
        dir_ = fs::temp_directory_path() / ("tarnwick-output-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier process with the same id may have died before TearDown; its files would upset
        // the counts.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        // Removing entries needs write and search permission on the folder itself. Adding the
        // owner's bits, rather than setting the whole mode, leaves the others as they are.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    static std::string Read(const fs::path& path) { return tarnwick::test_support::ReadFile(path); }
    static void Put(const fs::path& path, const std::string& text) { tarnwick::test_support::WriteFile(path, text); }
    // Counts names starting with a dot too, so a leftover temporary shows. It does not descend
    // into subfolders.
    std::size_t Entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {})); }

    fs::path dir_;
};

TEST_F(FileOutputTest, ReplacesAWholeFileAndKeepsItsPermissions)
{
    const fs::path file = dir_ / "out.csv";
    // The old text is longer than the new one, so writing over it without truncation would leave a
    // tail and fail the comparison.
    Put(file, "old old old");
    ::chmod(file.c_str(), 0640);
    WriteFileReplacing(file.string(), "new");
    EXPECT_EQ(Read(file), "new");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type bits from st_mode and keeps the permission bits with set-id and
    // sticky.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(FileOutputTest, WritesThroughASymbolicLinkAndKeepsTheLink)
{
    Put(dir_ / "real.txt", "old");
    // The link's target is relative, so it has to be resolved from the link's folder and not from
    // the working directory.
    fs::create_symlink("real.txt", dir_ / "link.txt");
    WriteFileReplacing((dir_ / "link.txt").string(), "new");
    // is_symlink examines the link itself. A rename onto the link's name would have put a regular
    // file here.
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
    EXPECT_EQ(Read(dir_ / "real.txt"), "new");
    // A dangling link creates the file it names.
    fs::create_symlink("missing.txt", dir_ / "dangling.txt");
    WriteFileReplacing((dir_ / "dangling.txt").string(), "made");
    EXPECT_TRUE(fs::is_symlink(dir_ / "dangling.txt"));
    EXPECT_EQ(Read(dir_ / "missing.txt"), "made");
}

TEST_F(FileOutputTest, WritesIntoAFifoWithoutReplacingIt)
{
    const fs::path fifo = dir_ / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO blocks until the other end is opened too, so the reader needs its own thread.
    // Its read ends when the writer closes, and join must come before received is examined.
    std::thread reader([&] { received = Read(fifo); });
    WriteFileReplacing(fifo.string(), "through the pipe");
    reader.join();
    EXPECT_EQ(received, "through the pipe");
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(FileOutputTest, AFullDeviceIsAnErrorNotASuccess)
{
    // This device opens normally and fails on writing with "no space left", so an error that shows
    // up only at a flush or close has to be reported as well.
    EXPECT_THROW(WriteFileReplacing("/dev/full", "text"), FileOutputError);
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(FileOutputTest, RefusesAWriteProtectedFileAndLeavesItAlone)
{
    const fs::path file = dir_ / "locked.txt";
    Put(file, "keep me");
    ::chmod(file.c_str(), 0444);
    try {
        WriteFileReplacing(file.string(), "new");
        // FAIL records the failure and returns from the test; it is reached only if no exception
        // came.
        FAIL() << "a write-protected file was replaced";
    } catch (const FileOutputError& error) {
        EXPECT_NE(std::string(error.what()).find("write-protected"), std::string::npos) << error.what();
    }
    EXPECT_EQ(Read(file), "keep me");
}

TEST_F(FileOutputTest, AnUncommittedOrFailedWriteLeavesNoTraceAndTheOldFile)
{
    const fs::path file = dir_ / "out.csv";
    Put(file, "old");
    {
        // The scope ends without a commit, so the destructor has to discard "half" together with
        // its temporary.
        FileOutput output(file.string());
        output.Write("half");
    }
    EXPECT_EQ(Read(file), "old");
    EXPECT_EQ(Entries(), 1u);

    EXPECT_THROW(WriteFileReplacing((dir_ / "no-such-folder" / "x").string(), "text"), FileOutputError);
    // The folder itself is the target here: it exists, but cannot be replaced by a file.
    EXPECT_THROW(WriteFileReplacing(dir_.string(), "text"), FileOutputError);
}

TEST_F(FileOutputTest, WritesInPlaceToThePipeOrSocketBehindADescriptorName)
{
    // What a shell hands over as /dev/stdout, /dev/fd/N or >(...): such a link names no file.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // The text is far smaller than a pipe's buffer, so the write returns although nobody has read
    // yet.
    WriteFileReplacing("/dev/fd/" + std::to_string(pipeEnds[1]), "through the pipe");
    ::close(pipeEnds[1]);
    char buffer[64] = {};
    // Both constructor arguments are evaluated before the string copies anything, so read has
    // filled the buffer by then. Its count supplies the length, as the text carries no terminator.
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(::read(pipeEnds[0], buffer, sizeof buffer))), "through the pipe");
    ::close(pipeEnds[0]);

    int sockets[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    // Linux refuses to open a socket through its /proc name, although it allows that for a pipe,
    // so this case cannot be served by a plain open.
    WriteFileReplacing("/proc/self/fd/" + std::to_string(sockets[0]), "through the socket");
    ::close(sockets[0]);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(::read(sockets[1], buffer, sizeof buffer))), "through the socket");
    ::close(sockets[1]);
    EXPECT_EQ(Entries(), 0u);
}

TEST_F(FileOutputTest, ANewWriteRemovesWhatAKilledWriteLeftOfItsOwnNamesOnly)
{
    const fs::path file = dir_ / "out.csv";
    Put(file, "old");
    const std::string ended = "99999999"; // above any process id the system hands out
    // The parent process is alive during the test, so a temporary bearing its id could still be in
    // use.
    const std::string live = std::to_string(::getppid());
    Put(dir_ / (".out.csv." + ended + ".0"), "left by a killed write");
    Put(dir_ / (".out.csv." + ended + ".12"), "left by a killed write");
    // Each name misses the removable pattern in one respect: a living process, a letter after the
    // counter, a leading zero in the id, two other target names, and no leading dot.
    const char* kept[] = {".out.csv.LIVE.0", ".out.csv.99999999.0x", ".out.csv.099999999.0", ".out.csvx.99999999.0",
                          ".other.csv.99999999.0", "out.csv.99999999.0"};
    for (std::string name : kept) {
        if (name.find("LIVE") != std::string::npos) name.replace(name.find("LIVE"), 4, live);
        Put(dir_ / name, "not ours to remove");
    }
    // A link of the pattern stays, and so does what it points to.
    Put(dir_ / "precious", "keep");
    // This link and the folder below match the pattern by name but are not regular files, so they
    // have to stay.
    fs::create_symlink("precious", dir_ / (".out.csv." + ended + ".1"));
    fs::create_directory(dir_ / (".out.csv." + ended + ".2"));

    WriteFileReplacing(file.string(), "new");
    EXPECT_EQ(Read(file), "new");
    EXPECT_FALSE(fs::exists(dir_ / (".out.csv." + ended + ".0")));
    EXPECT_FALSE(fs::exists(dir_ / (".out.csv." + ended + ".12")));
    EXPECT_TRUE(fs::is_symlink(dir_ / (".out.csv." + ended + ".1")));
    EXPECT_EQ(Read(dir_ / "precious"), "keep");
    EXPECT_TRUE(fs::is_directory(dir_ / (".out.csv." + ended + ".2")));
    // One for out.csv, six for the kept names and three for the precious file, the link and the
    // folder: 10 in all.
    EXPECT_EQ(Entries(), 1u + std::size(kept) + 3u);
}

// The temporary written beside the target has a longer name: a name that leaves it no room is
// refused when the output is opened, before anything is computed, and nothing is created.
TEST_F(FileOutputTest, ANameWithoutRoomForItsTemporaryIsRefusedWhenOpened)
{
    // The temporary adds a dot in front and the process id and counter behind. With a seven-digit
    // id and a one-digit counter that makes 250 + 1 + 8 + 2 = 261 bytes.
    const std::string longest = std::string(246, 'a') + ".csv"; // 250 bytes, within the folder's 255
    try {
        FileOutput output((dir_ / longest).string());
        FAIL() << "a name without room for its temporary was opened";
    } catch (const FileOutputError& error) {
        // rfind from position 0 can match only at the start, so this checks the prefix and leaves
        // the stated maximum open.
        EXPECT_EQ(error.Reason().rfind("the name is too long: at most ", 0), 0u) << error.Reason();
    }
    EXPECT_EQ(Entries(), 0u);
    // 204 bytes leave 51 for what the temporary adds.
    const fs::path fits = dir_ / (std::string(200, 'a') + ".csv");
    WriteFileReplacing(fits.string(), "new");
    EXPECT_EQ(Read(fits), "new");
}

} // namespace
