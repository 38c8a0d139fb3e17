// Output files on Windows: a file is replaced whole or not at all, a read-only file is refused,
// the null device and named pipes are written in place, UTF-8 names reach the file system, and
// what a killed write left is removed at the next write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <windows.h>

#include "common/FileOutput.h"
#include "tests/support/Files.h"
#include "common/Utf8Path.h"

namespace {

namespace fs = std::filesystem;
using tarnwick::FileOutput;
using tarnwick::FileOutputError;
using tarnwick::PathFromUtf8;
using tarnwick::WriteFileReplacing;

// Runs the output writer against the Windows file system, the null device and a named pipe, and
// judges it by the bytes and the folder entries left behind. A test gets its own empty scratch
// folder, which is deleted afterwards even if it holds read-only files. Paths are built as native
// wide paths and turned into UTF-8 just before they go to the writer, while the checks read
// through the native path. The entry count shows whether a temporary file stayed behind, so it has
// to follow any change in the files a test creates.
class FileOutputWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name together keep concurrent runs and tests out of each other's
        // folder.
        dir_ = fs::temp_directory_path() / ("tarnwick-output-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        // Windows refuses to delete a file with the read-only attribute, so it is cleared first.
        // Files directly in the folder are enough here, as no test protects one further down.
        for (const auto& entry : fs::directory_iterator(dir_))
            ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(dir_);
    }
    static std::string Read(const fs::path& path) { return tarnwick::test_support::ReadFile(path); }
    static void Put(const fs::path& path, const std::string& text) { tarnwick::test_support::WriteFile(path, text); }
    std::size_t Entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {})); }
    std::string Utf8(const fs::path& path) const
    {
        // u8string yields char8_t, which does not convert to std::string, so the bytes are copied
        // one by one.
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    }

    fs::path dir_;
};

TEST_F(FileOutputWindowsTest, ReplacesAWholeFileWithTheSameBytesAndLeavesNothingBeside)
{
    const fs::path file = dir_ / "out.csv";
    Put(file, "old old old");
    WriteFileReplacing(Utf8(file), "a\nb\n"); // the bytes as given: no line ends added
    EXPECT_EQ(Read(file), "a\nb\n");
    WriteFileReplacing(Utf8(dir_ / "new.csv"), "made");
    EXPECT_EQ(Read(dir_ / "new.csv"), "made");
    EXPECT_EQ(Entries(), 2u);
}

TEST_F(FileOutputWindowsTest, AUtf8NameReachesTheFileSystem)
{
    const std::string name = Utf8(dir_) + "\\r\xC3\xA9sultat \xCE\xA9.csv"; // "résultat Ω.csv"
    WriteFileReplacing(name, "text");
    EXPECT_EQ(Read(PathFromUtf8(name)), "text");
    // The expected name is spelled in UTF-16 here, so a mistake in PathFromUtf8 cannot hide by
    // being made twice.
    EXPECT_TRUE(fs::exists(dir_ / L"r\u00e9sultat \u03a9.csv"));
}

TEST_F(FileOutputWindowsTest, RefusesAReadOnlyFileAndLeavesItAlone)
{
    const fs::path file = dir_ / "locked.txt";
    Put(file, "keep me");
    ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    // A plain EXPECT_THROW would not show the message, and the message must tell the user why the
    // file was refused.
    try {
        WriteFileReplacing(Utf8(file), "new");
        FAIL() << "a read-only file was replaced";
    } catch (const FileOutputError& error) {
        EXPECT_NE(std::string(error.what()).find("write-protected"), std::string::npos) << error.what();
    }
    EXPECT_EQ(Read(file), "keep me");
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(FileOutputWindowsTest, TheNullDeviceIsWrittenInPlaceInAnyFolderAndCase)
{
    // The name is reserved in either case, with an extension and behind a folder. A writer that
    // made a temporary file beside the last one would leave or rename an entry in the scratch
    // folder.
    for (const std::string& name : std::vector<std::string>{"NUL", "nul", "nul.txt", Utf8(dir_) + "\\NUL"}) {
        SCOPED_TRACE(name);
        FileOutput output(name);
        output.Write("gone");
        output.Commit();
    }
    EXPECT_EQ(Entries(), 0u);
}

TEST_F(FileOutputWindowsTest, ANamedPipeIsWrittenInPlace)
{
    const std::wstring name = L"\\\\.\\pipe\\tarnwick-test-" + std::to_wstring(::GetCurrentProcessId());
    // The pipe must exist before the writer opens it, so it is created here and not in the reader
    // thread. It has one instance and is inbound: the server reads and the client writes.
    const HANDLE server = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 4096, 0,
                                             nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    std::string received;
    // The result of ConnectNamedPipe is not needed: it also returns FALSE when the client was
    // faster, and reading works all the same. The loop ends when ReadFile fails after the client
    // has closed its end.
    std::thread reader([&] {
        ::ConnectNamedPipe(server, nullptr);
        char buffer[256];
        DWORD n = 0;
        while (::ReadFile(server, buffer, sizeof buffer, &n, nullptr) && n > 0) received.append(buffer, n);
    });
    // Narrowing character by character is valid because the name is pure ASCII.
    const std::string utf8Name(name.begin(), name.end());
    WriteFileReplacing(utf8Name, "through the pipe");
    reader.join();
    ::CloseHandle(server);
    EXPECT_EQ(received, "through the pipe");
}

TEST_F(FileOutputWindowsTest, AnUncommittedOrFailedWriteLeavesNoTraceAndTheOldFile)
{
    const fs::path file = dir_ / "out.csv";
    Put(file, "old");
    {
        // Going out of scope without Commit must drop the text and any temporary file.
        FileOutput output(Utf8(file));
        output.Write("half");
    }
    EXPECT_EQ(Read(file), "old");
    EXPECT_EQ(Entries(), 1u);
    EXPECT_THROW(WriteFileReplacing(Utf8(dir_ / "no-such-folder" / "x"), "text"), FileOutputError);
    EXPECT_THROW(WriteFileReplacing(Utf8(dir_), "text"), FileOutputError);
    EXPECT_THROW(WriteFileReplacing("", "text"), FileOutputError);
    // The byte FF occurs in no valid UTF-8 text, so the name cannot be converted and has to be
    // reported as an output error.
    EXPECT_THROW(WriteFileReplacing(Utf8(dir_) + "\\bad\xFF.csv", "text"), FileOutputError);
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(FileOutputWindowsTest, ANewWriteRemovesWhatAKilledWriteLeftOfItsOwnNamesOnly)
{
    const fs::path file = dir_ / "out.csv";
    Put(file, "old");
    const std::string ended = "99999999"; // no process has this id
    Put(dir_ / (".out.csv." + ended + ".0"), "left by a killed write");
    // The near misses are a non-digit in the counter, a leading zero in the id, a longer file
    // name, another file name and a missing leading dot.
    const char* kept[] = {".out.csv.99999999.0x", ".out.csv.099999999.0", ".out.csvx.99999999.0",
                          ".other.csv.99999999.0", "out.csv.99999999.0"};
    for (const char* name : kept) Put(dir_ / name, "not ours to remove");
    fs::create_directory(dir_ / (".out.csv." + ended + ".2"));

    WriteFileReplacing(Utf8(file), "new");
    EXPECT_EQ(Read(file), "new");
    EXPECT_FALSE(fs::exists(dir_ / (".out.csv." + ended + ".0")));
    EXPECT_TRUE(fs::is_directory(dir_ / (".out.csv." + ended + ".2")));
    // That is out.csv, the five kept names and the directory: 7 entries.
    EXPECT_EQ(Entries(), 1u + std::size(kept) + 1u);
}

} // namespace
