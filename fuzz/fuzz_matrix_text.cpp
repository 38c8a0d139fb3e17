// The correlation-matrix reader on arbitrary bytes (with or without a size and names asked
// for, in every layout: full, triangle, names as a header row and first column): a matrix it accepts has a usable shape,
// its checks and Cholesky root agree, and both written forms read back to the same matrix;
// read as a pasted block, the text gives cells that are numbers or blanks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "matrix/MatrixText.h"

namespace {

using namespace tarnwick::matrix;

void Check(bool ok)
{
    if (!ok) std::abort();
}

std::vector<std::string> Tokens(const std::string& text)
{
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while ((i = text.find_first_not_of(' ', i)) != std::string::npos) {
        const std::size_t end = std::min(text.find(' ', i), text.size());
        tokens.push_back(text.substr(i, end - i));
        i = end;
    }
    return tokens;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte, when there is one, may ask for a size as a caller would.
    MatrixReadOptions options;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!text.empty() && text.front() >= '\x01' && text.front() <= '\x14') {
        options.ExpectedSize = text.front();
        text.remove_prefix(1);
    } else if (!text.empty() && text.front() >= '\x15' && text.front() <= '\x1F') {
        // ... or a size and the names of its tests, as the battery command asks: T1, T2, ...
        options.ExpectedSize = text.front() - 0x13;
        for (int i = 1; i <= options.ExpectedSize; ++i) options.ExpectedNames.push_back("T" + std::to_string(i));
        text.remove_prefix(1);
    }
    // The same text pasted as a block: at most 20 x 20 cells, each a number or blank.
    const NumberBlock block = ReadNumberBlock(text);
    Check(block.Ok != block.Rows.empty());
    for (const auto& row : block.Rows) {
        Check(!row.empty() && row.size() <= static_cast<std::size_t>(kMaxMatrixSize));
        for (const CellConversion& cell : row) Check(cell.Ok ? !cell.Text.empty() : cell.Message.empty());
    }
    Check(block.Rows.size() <= static_cast<std::size_t>(kMaxMatrixSize));

    const MatrixReadResult read = ReadMatrixText(text, options);
    if (!read.Ok) {
        Check(!read.Message.empty());
        return 0;
    }
    const CorrelationMatrix& R = read.Matrix;
    Check(R.Size() >= kMinMatrixSize && R.Size() <= kMaxMatrixSize);
    Check(options.ExpectedSize == 0 || R.Size() == options.ExpectedSize);
    Check(R.Names().empty() || static_cast<int>(R.Names().size()) == R.Size());
    if (!options.ExpectedNames.empty()) Check(R.Names().empty() || R.Names() == options.ExpectedNames);

    const std::string problem = MatrixProblem(R);
    const CholeskyRoot root = Cholesky(R);
    if (problem.empty()) Check(root.Ok());

    const MatrixReadResult csv = ReadMatrixText(WriteMatrixCsv(R));
    Check(csv.Ok && csv.Matrix == R);
    const MatrixReadResult tokens = ReadTriangleTokens(Tokens(WriteTriangleTokens(R)), R.Size());
    Check(tokens.Ok);
    for (int i = 1; i < R.Size(); ++i)
        for (int j = 0; j < i; ++j)
            Check(tokens.Matrix(i, j) == R(i, j) && tokens.Matrix.Text(i, j) == R.Text(i, j));
    return 0;
}
