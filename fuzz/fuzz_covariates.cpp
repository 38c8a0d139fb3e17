// The readers of the tests allowing for covariates on arbitrary texts.
//
// Input, a first byte choosing the reader, then texts separated by NUL bytes:
//   'h': a battery header line (comma-separated column names), then the row's fields: the
//        header's reading (which tasks, covariates and correlations), the row's checks and,
//        when they pass, the row's computation, whose results must be finite texts;
//   'o': the command's option texts n, task A, task B ("" for none), covariates (';' between
//        them), --correlations, --names, --prior: their reading and checks (the compact form's
//        reader giving the same verdict, the method's check loop taking what it accepts), and
//        for accepted inputs the closed-form figures, which must be finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/CovariateAbnormality.h"
#include "cli/Batch.h"
#include "common/Csv.h"
#include "methods/CovariateForm.h"
#include "methods/Runner.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::cli;
using namespace tarnwick::methods;

std::vector<std::string> Texts(std::string_view text)
{
    std::vector<std::string> texts;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\0'), text.size());
        texts.emplace_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return texts;
}

void Header(const std::vector<std::string>& texts)
{
    if (texts.empty()) return;
    CsvRecord header;
    header.Line = 1;
    header.Fields = SplitList(texts[0]);
    BatchLayout layout;
    try {
        layout = ReadLayout(header, ',', "fuzz");
    } catch (const BatchFileError&) {
        return;
    }
    CsvRecord record;
    record.Line = 2;
    record.Fields.assign(texts.begin() + 1, texts.end());
    BatchCase row = CheckRow(record, layout);
    if (!row.Checked()) {
        if (row.Error.empty()) std::abort();
        return;
    }
    static CaseBuffers buffers;
    ComputeRow(row, BatchOptions{}, buffers);
    if (row.Results.size() != layout.ResultColumns.size() - 1) std::abort();
    for (const auto& result : row.Results)
        if (result && (result->find("nan") != std::string::npos || result->find("inf") != std::string::npos)) std::abort();
}

void Options(std::vector<std::string> texts)
{
    texts.resize(7);
    CovariateFormTexts options;
    options.N = texts[0];
    for (const std::string* task : {&texts[1], &texts[2]})
        if (!task->empty()) options.Tasks.push_back(*task);
    std::string_view covariates = texts[3];
    while (!covariates.empty()) {
        const std::size_t end = std::min(covariates.find(';'), covariates.size());
        options.Covariates.emplace_back(covariates.substr(0, end));
        covariates.remove_prefix(std::min(end + 1, covariates.size()));
    }
    options.Correlations = texts[4];
    options.Names = texts[5];
    options.Prior = texts[6];
    const CovariateReading reading = ReadCovariateForm(options);
    // The command's reader of the same options agrees, and the method's own check loop takes
    // the texts it places wherever the form took them.
    const std::vector<std::vector<std::string>> given{{options.N},           options.Tasks,   options.Covariates,
                                                      {options.Correlations}, {options.Prior}, {options.Names}};
    const CompactReading compact = CovariateForm().Read(given);
    if (compact.Message != reading.Message) std::abort();
    if (!reading.Ok) {
        if (reading.Message.empty()) std::abort();
        return;
    }
    if (!CheckMethod(CovariateMethod(), compact.Texts).Verdict.Ok) std::abort();
    try {
        const analysis::ConditionalFigures c = analysis::ComputeConditionalFigures(reading.Inputs);
        for (const double v : {c.MeanA, c.SDA, c.Z, c.MeanB.value_or(0), c.SDB.value_or(1), c.R.value_or(0)})
            if (!std::isfinite(v)) std::abort();
    } catch (const std::exception&) {
        // A figure beyond the double range is refused with the library's error: no figure printed.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (text.empty()) return 0;
    const char mode = text.front();
    text.remove_prefix(1);
    if (mode == 'h') Header(Texts(text));
    else if (mode == 'o') Options(Texts(text));
    return 0;
}
