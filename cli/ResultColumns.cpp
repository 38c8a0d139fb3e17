#include "cli/ResultColumns.h"

namespace tarnwick::cli {

std::vector<std::string> SingleTaskResultColumns()
{
    std::vector<std::string> columns;
    for (const analysis::Field& field : analysis::TaskFields({})) columns.push_back(field.Key);
    columns.push_back("error");
    return columns;
}

} // namespace tarnwick::cli
