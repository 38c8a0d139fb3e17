#pragma once
// What the command-line tests share: running tarnwick-cli in the process, and reading its CSV.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli/CommandLine.h"
#include "common/Csv.h"

namespace tarnwick::test_support {

struct Result {
    int exitCode;
    std::string out, err;
};

// tarnwick-cli with `arguments`, standard input `input`.
inline Result Cli(std::vector<std::string> arguments, const std::string& input = "")
{
    arguments.insert(arguments.begin(), "tarnwick-cli");
    std::vector<const char*> argv;
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    std::istringstream in(input);
    std::ostringstream out, err;
    const int code = cli::RunCommandLine(static_cast<int>(argv.size()), argv.data(), in, out, err);
    return {code, out.str(), err.str()};
}

// A folder of the running test's own: empty when made, and removed with all it holds when the
// object goes, whether the test passed or not. Its name holds the process and the test, so that
// test programs run at once never share one; it is one folder, not a folder in a folder, even
// for a parameterised test, whose name holds a '/' ("Case/Parameter").
class TestFolder {
public:
    explicit TestFolder(const std::string& prefix)
        : path_(std::filesystem::path(::testing::TempDir()) /
                (prefix + "_" + std::to_string(::getpid()) + "_" +
                 FileNamePart(::testing::UnitTest::GetInstance()->current_test_info()->name())))
    {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TestFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    static std::string FileNamePart(std::string name)
    {
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') c = '_';
        return name;
    }

    std::filesystem::path path_;
};

// A comma-separated output as rows of column name to text, in row order.
using Row = std::map<std::string, std::string>;
inline std::vector<Row> Rows(const std::string& csv, std::vector<std::string>* header = nullptr)
{
    const CsvTable table = ParseCsv(csv);
    EXPECT_EQ(table.Delimiter, ',');
    if (header) *header = table.Header.Fields;
    std::vector<Row> rows;
    for (const CsvRecord& record : table.Rows) {
        EXPECT_EQ(record.Fields.size(), table.Header.Fields.size());
        Row row;
        for (std::size_t i = 0; i < record.Fields.size() && i < table.Header.Fields.size(); ++i)
            row[table.Header.Fields[i]] = record.Fields[i];
        rows.push_back(row);
    }
    return rows;
}

} // namespace tarnwick::test_support
