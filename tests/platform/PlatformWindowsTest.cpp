// The program on Windows: where it keeps its control data (beside the program when that folder
// can be written, else under %APPDATA%; the POSIX counterparts are in PlatformPosixTest.cpp), and
// the extended precision of its threads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <windows.h>

#include "common/ExeFolder.h"
#include "results/Metrics_Papers.h"

namespace {

using namespace tarnwick;

TEST(ExeFolderWindowsTest, TheUsersFolderIsUnderAppData)
{
    const auto with = [](std::string appData) {
        return UserConfigFolder([=](const char* name) { return std::string(name) == "APPDATA" ? appData : ""; });
    };
    EXPECT_EQ(with("C:\\Users\\a\\AppData\\Roaming"), "C:\\Users\\a\\AppData\\Roaming\\Tarnwick");
    EXPECT_EQ(with("C:\\Users\\a\\AppData\\Roaming\\"), "C:\\Users\\a\\AppData\\Roaming\\Tarnwick");
    EXPECT_EQ(with("\\\\server\\profiles\\a"), "\\\\server\\profiles\\a\\Tarnwick");
    EXPECT_EQ(with("relative"), ""); // not absolute: no folder
    EXPECT_EQ(with(""), "");
}

TEST(ExeFolderWindowsTest, TheProgramsOwnFolder)
{
    const std::string exe = ExecutablePath();
    EXPECT_TRUE(exe.ends_with("engine_tests.exe")) << exe;
    EXPECT_EQ(GetExeFolder() + "\\engine_tests.exe", exe);
    EXPECT_TRUE(FolderWritable(std::filesystem::temp_directory_path().string()));
}

TEST(ExeFolderWindowsTest, ControlDataBesideTheProgramOrUnderAppData)
{
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("tarnwick-paths-" + std::to_string(::GetCurrentProcessId()));
    const std::string bin = (root / "bin").string(), config = (root / "config").string();
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(config);
    const auto writable = [](bool yes) { return [yes](const std::string&) { return yes; }; };

    ControlDataPaths p = ResolveControlDataPaths(bin, config, "tarnwick.txt", writable(true));
    EXPECT_EQ(p.Save, bin + "\\tarnwick.txt");
    p = ResolveControlDataPaths(bin, config, "tarnwick.txt", writable(false));
    EXPECT_EQ(p.Save, config + "\\tarnwick.txt");
    EXPECT_EQ(p.Load, "");
    std::ofstream(bin + "\\tarnwick.txt") << "1 2 3"; // set up for all users of the installation
    EXPECT_EQ(ResolveControlDataPaths(bin, config, "tarnwick.txt", writable(false)).Load, bin + "\\tarnwick.txt");
    // The real test of the folder: one that is written to, one that is not there.
    EXPECT_TRUE(FolderWritable(bin));
    EXPECT_FALSE(FolderWritable((root / "missing").string()));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(bin), {}), 1); // the probe is gone
    std::filesystem::remove_all(root);
}

// The extended path needs the x87 unit at 64-bit precision in every thread; Windows starts a
// thread at 53 bits unless the runtime sets it (mingw's does, at the start of each thread).
TEST(WindowsRuntimeTest, EveryThreadComputesInExtendedPrecision)
{
    const auto precision = [] {
        unsigned short control = 0;
        asm volatile("fnstcw %0" : "=m"(control));
        return control & 0x300u;
    };
    EXPECT_EQ(precision(), 0x300u);
    unsigned worker = 0;
    std::thread([&] { worker = precision(); }).join();
    EXPECT_EQ(worker, 0x300u);
    volatile long double third = 1.0L;
    third = third / 3.0L;
    EXPECT_NE(static_cast<double>(third), third); // more bits than a double holds
}

} // namespace
