#include "controldata/ControlDataStore.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "common/FileOutput.h"
#include "matrix/MatrixText.h"

namespace tarnwick {

ControlDataStore::ControlDataStore(ControlDataPaths paths, bool makeSaveFolder)
    : paths_(std::move(paths)), makeSaveFolder_(makeSaveFolder)
{
}

std::string ControlDataStore::ReadFailure(const std::string& reason) const
{
    return "Could not read the control data from " + paths_.Load + " (" + reason + "); the worksheet starts without them.";
}

ControlDataStore::Fields ControlDataStore::LoadFields(int count)
{
    bytes_.clear();
    Fields fields;
    if (paths_.Load.empty()) return fields;
    ControlFileContent file = ReadControlFile(paths_.Load);
    if (!file.Error.empty()) {
        fields.Error = ReadFailure(file.Error);
        return fields;
    }
    const ControlDataValues read = ReadControlValues(file.Bytes, std::clamp(count, 0, kInputFieldCount));
    if (read.Invalid) {
        // Half a set of control data is no set: the worksheet starts empty.
        fields.Error = ReadFailure(kInvalidNumericInput);
        return fields;
    }
    for (std::size_t k = 0; k < read.Values.size(); ++k) fields.Texts.push_back(LoadedFieldText(read.Values[k], read.Tokens[k]));
    bytes_ = std::move(file.Bytes);
    return fields;
}

ControlDataStore::Grid ControlDataStore::LoadGrid(int fieldTokens, int rows) const
{
    Grid grid;
    const int triangle = rows >= 2 ? rows * (rows - 1) / 2 : 0;
    GridDataValues read = ReadGridData(bytes_, fieldTokens, rows, triangle);
    if (!read.Problem.empty()) {
        grid.Error = ReadFailure(read.Problem);
        return grid;
    }
    if (triangle > 0) {
        matrix::MatrixReadResult matrix = matrix::ReadTriangleTokens(read.Triangle, rows);
        if (!matrix.Ok) {
            grid.Error = ReadFailure(matrix.Message);
            return grid;
        }
        grid.Matrix = std::move(matrix.Matrix);
    }
    grid.Rows = std::move(read.Rows);
    return grid;
}

std::string ControlDataStore::Save(const ControlDataSet& data) const
{
    const std::string& path = paths_.Save;
    std::string reason;
    try {
        std::error_code error;
        // The user's configuration folder may not exist yet; when it cannot be made, its
        // reason is the one to give, not the write's "No such file or directory".
        if (makeSaveFolder_) std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        if (error) {
            reason = error.message();
        } else {
            std::string content = ControlDataText(data.Fields);
            if (data.HasGrid) content += GridDataText(data.Rows, data.Triangle);
            // Written beside the old file and renamed into place, so a failure leaves the old one.
            WriteFileReplacing(path, content);
            return {};
        }
    } catch (const FileOutputError& error) {
        reason = error.Reason();
    }
    return std::string(kControlDataNotKept) + path + " (" + reason + "); the results are computed all the same.";
}

void ControlDataStore::Erase() const
{
    std::error_code error;
    if (!std::filesystem::is_directory(paths_.Save, error)) std::filesystem::remove(paths_.Save, error);
}

} // namespace tarnwick
