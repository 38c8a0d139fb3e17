// The folder of the program's own executable file, from the path the system gives.
#include <gtest/gtest.h>

#include "common/ExeFolder.h"

namespace {

using namespace tarnwick;

TEST(ExeFolderTest, FolderOfTheProgram)
{
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"/usr/bin/tarnwick", "/usr/bin"},
        {"/opt/tools.exe.files/tarnwick", "/opt/tools.exe.files"}, // ".exe" inside, not at the end
        {"/home/a/prog.EXE", "/home/a"},                            // a Linux path that ends so
        {"C:\\Programs\\Tarnwick\\TARNWICK.EXE", "C:\\Programs\\Tarnwick"},
        {"C:\\a.exe.d\\prog.exe", "C:"}, // the first ".exe" ends the scan
        {"D:\\prog.Exe", "D:"},
        {"tarnwick", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ExeFolderOf(c.path), c.folder) << c.path;
}

} // namespace
