/*
 * Takes the single-task column names from the method's own description.
 */
#include "cli/ResultColumns.h"

#include "methods/Method.h"

namespace tarnwick::cli {

std::vector<std::string> SingleTaskResultColumns() { return methods::SingleTaskMethod().ResultColumns(); }

} // namespace tarnwick::cli
