// The control-data store: what Compute keeps comes back at the next start, a file that holds
// no valid set gives its message and nothing of it, and Clear Data leaves no file.
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "controldata/ControlDataStore.h"
#include "tests/support/Files.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;
using test_support::WriteFile;

// A folder of the test's own, removed with all it holds.
class Scratch {
public:
    Scratch()
    {
        std::random_device random;
        do path_ = fs::temp_directory_path() / ("tarnwick-store-" + std::to_string(random()));
        while (!fs::create_directory(path_));
    }
    ~Scratch()
    {
        std::error_code error;
        fs::remove_all(path_, error);
    }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

ControlDataSet BatteryOfTwo()
{
    ControlDataSet data;
    data.Fields = {"2", "30"};
    data.HasGrid = true;
    data.Rows = {{"Word list", "10.5", "2.25", ""}, {"Digit span", "-3", ".5", ""}};
    data.Triangle = {"0.5841"};
    return data;
}

TEST(ControlDataStoreTest, WhatComputeKeepsComesBackAtTheNextStart)
{
    Scratch dir;
    const std::string path = dir / "battery.txt";
    ASSERT_EQ(ControlDataStore({path, path}, false).Save(BatteryOfTwo()), "");
    // The bytes the earlier versions wrote and read: a program update keeps the user's data.
    EXPECT_EQ(ReadFile(path), "2 30       Word%20list 10.5 2.25 % Digit%20span -3 .5 %  0.5841");

    ControlDataStore store({path, path}, false);
    const ControlDataStore::Fields fields = store.LoadFields(2);
    EXPECT_EQ(fields.Error, "");
    EXPECT_EQ(fields.Texts, (std::vector<std::string>{"2", "30"}));
    const ControlDataStore::Grid grid = store.LoadGrid(2, 2);
    EXPECT_EQ(grid.Error, "");
    EXPECT_EQ(grid.Rows, (std::vector<GridRowTexts>{{"Word list", "10.5", "2.25", ""}, {"Digit span", "-3", ".5", ""}}));
    ASSERT_TRUE(grid.Matrix);
    EXPECT_EQ(grid.Matrix->Size(), 2);
    EXPECT_EQ((*grid.Matrix)(1, 0), 0.5841);
    EXPECT_EQ((*grid.Matrix)(0, 1), 0.5841);
}

TEST(ControlDataStoreTest, NoFileIsNoErrorAndNoData)
{
    Scratch dir;
    ControlDataStore store({dir / "saved.txt", ""}, false);
    const ControlDataStore::Fields fields = store.LoadFields(4);
    EXPECT_EQ(fields.Error, "");
    EXPECT_TRUE(fields.Texts.empty());
}

TEST(ControlDataStoreTest, AFileWithoutAValidSetGivesItsReasonAndNoneOfIt)
{
    struct Case {
        const char* bytes;
        int rows;
        const char* reason;
    };
    const Case cases[] = {
        {"100 x15 ", 0, "Invalid numeric input"},
        {"2 30 Memory 10 ", 2, "the file ends before the standard deviation in row 1"},
        {"2 30 A 10 abc % B 1 1 %  0.5", 2, "Invalid numeric input: the standard deviation in row 1"},
        {"2 30 A 10 2 % B 1 1 % ", 2, "the file ends before the correlation matrix is complete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        Scratch dir;
        const std::string path = dir / "data.txt";
        WriteFile(path, c.bytes);
        ControlDataStore store({path, path}, false);
        const ControlDataStore::Fields fields = store.LoadFields(2);
        const std::string expected =
            "Could not read the control data from " + path + " (" + c.reason + "); the worksheet starts without them.";
        if (c.rows == 0) {
            EXPECT_EQ(fields.Error, expected);
            EXPECT_TRUE(fields.Texts.empty());
            continue;
        }
        ASSERT_EQ(fields.Error, "");
        const ControlDataStore::Grid grid = store.LoadGrid(2, c.rows);
        EXPECT_EQ(grid.Error, expected);
        EXPECT_TRUE(grid.Rows.empty());
        EXPECT_FALSE(grid.Matrix);
    }
}

// The reasons are the system's own words, which the Windows build words otherwise.
#ifndef _WIN32
TEST(ControlDataStoreTest, AFolderInTheFilesPlaceIsNotReadNorRemoved)
{
    Scratch dir;
    const std::string path = dir / "data.txt";
    fs::create_directory(path);
    ControlDataStore store({path, path}, false);
    EXPECT_EQ(store.LoadFields(1).Error,
              "Could not read the control data from " + path + " (Is a directory); the worksheet starts without them.");
    store.Erase();
    EXPECT_TRUE(fs::is_directory(path));
}

TEST(ControlDataStoreTest, SavingMakesTheConfigurationFolderOrSaysWhyNot)
{
    Scratch dir;
    ControlDataSet data;
    data.Fields = {"100", "15"};
    const std::string nested = dir / "config/tarnwick/data.txt";
    EXPECT_EQ(ControlDataStore({nested, ""}, true).Save(data), "");
    EXPECT_EQ(ReadFile(nested), "100 15       ");

    // A file where the folder would go: the folder's reason, and the old data stay.
    WriteFile(dir / "blocked", "old");
    const std::string blocked = dir / "blocked/data.txt";
    EXPECT_EQ(ControlDataStore({blocked, ""}, true).Save(data),
              std::string(kControlDataNotKept) + blocked + " (Not a directory); the results are computed all the same.");
    EXPECT_EQ(ReadFile(dir / "blocked"), "old");
}
#endif

TEST(ControlDataStoreTest, EraseRemovesTheFileComputeWrites)
{
    Scratch dir;
    const std::string saved = dir / "saved.txt", shared = dir / "shared.txt";
    WriteFile(saved, "1 ");
    WriteFile(shared, "2 ");
    ControlDataStore({saved, shared}, false).Erase();
    EXPECT_FALSE(fs::exists(saved));
    EXPECT_TRUE(fs::exists(shared)); // the one set up for all users is not the user's to erase
}

} // namespace
} // namespace tarnwick
