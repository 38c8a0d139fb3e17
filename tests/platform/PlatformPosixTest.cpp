// Where the program keeps its control data on POSIX systems: the user's configuration folder
// and the folder beside the program (the Windows counterparts are in PlatformWindowsTest.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "common/ExeFolder.h"
#include "results/Metrics_Papers.h"

namespace {

using namespace tarnwick;

TEST(ExeFolderTest, UserConfigFolder)
{
    const auto with = [](std::string xdg, std::string home) {
        return UserConfigFolder([=](const char* name) { return std::string(name) == "HOME" ? home : xdg; });
    };
    EXPECT_EQ(with("/x/conf", "/home/a"), "/x/conf/tarnwick");
    EXPECT_EQ(with("", "/home/a"), "/home/a/.config/tarnwick");
    EXPECT_EQ(with("relative", "/home/a/"), "/home/a/.config/tarnwick"); // not absolute: ignored
}

TEST(ExeFolderTest, ControlDataBesideTheProgramOrInTheConfigFolder)
{
    const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                       ("tarnwick-paths-" + std::to_string(::getpid()));
    const std::string bin = (root / "bin").string(), config = (root / "config").string();
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(config);
    const auto writable = [](bool yes) { return [yes](const std::string&) { return yes; }; };
    const auto put = [](const std::string& folder) { std::ofstream(folder + "/tarnwick.txt") << "1 2 3"; };

    ControlDataPaths p = ResolveControlDataPaths(bin, config, "tarnwick.txt", writable(true));
    EXPECT_EQ(p.Save, bin + "/tarnwick.txt");
    EXPECT_EQ(p.Load, "");
    p = ResolveControlDataPaths(bin, config, "tarnwick.txt", writable(false));
    EXPECT_EQ(p.Save, config + "/tarnwick.txt");
    EXPECT_EQ(p.Load, "");
    put(bin); // set up beside a shared installation
    EXPECT_EQ(ResolveControlDataPaths(bin, config, "tarnwick.txt", writable(false)).Load, bin + "/tarnwick.txt");
    put(config); // the user's own, written by the last Compute
    EXPECT_EQ(ResolveControlDataPaths(bin, config, "tarnwick.txt", writable(false)).Load, config + "/tarnwick.txt");
    EXPECT_EQ(ResolveControlDataPaths(bin, config, "tarnwick.txt", writable(true)).Load, bin + "/tarnwick.txt");
    // An installed program keeps the user's data in the user's folder, even when run as root.
    EXPECT_EQ(ResolveControlDataPaths("/usr/bin", config, "tarnwick.txt", writable(true)).Save, config + "/tarnwick.txt");
    EXPECT_EQ(ResolveControlDataPaths("/usr/local/bin", config, "tarnwick.txt", writable(true)).Save, config + "/tarnwick.txt");
    EXPECT_EQ(ResolveControlDataPaths("/usr2/bin", config, "tarnwick.txt", writable(true)).Save, "/usr2/bin/tarnwick.txt");
    // No known program folder: never the root folder.
    p = ResolveControlDataPaths("", config, "tarnwick.txt", writable(true));
    EXPECT_EQ(p.Save, config + "/tarnwick.txt");
    EXPECT_FALSE(FolderWritable((root / "missing").string()));
    EXPECT_TRUE(FolderWritable(bin));
    std::filesystem::remove_all(root);
}

} // namespace
