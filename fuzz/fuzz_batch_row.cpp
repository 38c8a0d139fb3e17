// One battery row on arbitrary field texts: the worksheet's checks, then the row's whole
// computation (estimate, effect-size limits, classical figures) and its result texts.
//
// Input: the texts of mean, sd, n and score separated by NUL bytes; a first byte 'c' reads
// them as a semicolon-separated file would (decimal comma). A first byte 'd' (or 'D', with
// decimal comma) makes it a two-task row: mean_a, sd_a, mean_b, sd_b, r, n, score_a, score_b.
// A first byte 'p' makes it a deficit power row: mean, sd, expected_score, n, target_power,
// alpha, alternative, test, simulations; 'q' a difference power row: mean_a, sd_a,
// expected_score_a, mean_b, sd_b, expected_score_b, r, n, target_power, alpha, alternative,
// test, prior, simulations; 'v' a covariate power row: n, mean_a, sd_a, expected_score_a, mean_b,
// sd_b, expected_score_b, cov1_mean, cov1_sd, cov1_value, r_a_b, r_a_cov1, r_b_cov1, prior,
// target_power, alpha, alternative, simulations. A simulated power is computed only for up to
// 2000 simulated studies (and the Bayesian difference tests', with or without covariates, not at
// all), so that a run stays quick.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Batch.h"
#include "cli/ResultColumns.h"
#include "common/Csv.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::cli;

enum class PowerRow { Deficit, Difference, Covariates };

const BatchLayout& PowerLayout(PowerRow kind)
{
    static const auto make = [](PowerRow kind) {
        CsvRecord header;
        header.Line = 1;
        header.Fields = {"id", "mean", "sd", "expected_score", "n", "target_power", "alpha", "alternative", "test",
                         "simulations"};
        if (kind == PowerRow::Difference)
            header.Fields = {"id", "mean_a", "sd_a", "expected_score_a", "mean_b", "sd_b", "expected_score_b", "r", "n",
                             "target_power", "alpha", "alternative", "test", "prior", "simulations"};
        if (kind == PowerRow::Covariates)
            header.Fields = {"id",        "n",       "mean_a",     "sd_a",       "expected_score_a", "mean_b",
                             "sd_b",      "expected_score_b", "cov1_mean", "cov1_sd", "cov1_value", "r_a_b",
                             "r_a_cov1",  "r_b_cov1", "prior",     "target_power", "alpha",  "alternative",
                             "simulations"};
        return ReadLayout(header, ',', "fuzz");
    };
    static const BatchLayout layouts[3] = {make(PowerRow::Deficit), make(PowerRow::Difference),
                                           make(PowerRow::Covariates)};
    return layouts[static_cast<int>(kind)];
}

// The checked value of the row's input `key`.
double ValueOf(const BatchCase& row, std::string_view key)
{
    const auto& inputs = row.Method->Inputs;
    for (std::size_t i = 0; i < inputs.size(); ++i)
        if (key == inputs[i].Key) return (*row.Values)[i];
    std::abort();
}

const BatchLayout& Layout(bool decimalComma, bool twoTask)
{
    static const auto make = [](char delimiter, bool twoTask) {
        CsvRecord header;
        header.Line = 1;
        header.Fields = {"id", "mean", "sd", "n", "score"};
        if (twoTask) header.Fields = {"id", "mean_a", "sd_a", "mean_b", "sd_b", "r", "n", "score_a", "score_b"};
        return ReadLayout(header, delimiter, "fuzz");
    };
    static const BatchLayout layouts[2][2] = {{make(',', false), make(';', false)}, {make(',', true), make(';', true)}};
    return layouts[twoTask][decimalComma];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const char mode = text.empty() ? '\0' : text.front();
    const bool twoTask = mode == 'd' || mode == 'D';
    const bool decimalComma = mode == 'c' || mode == 'D';
    const bool difference = mode == 'q', covariates = mode == 'v', power = mode == 'p' || difference || covariates;
    const PowerRow kind = difference ? PowerRow::Difference : covariates ? PowerRow::Covariates : PowerRow::Deficit;
    if (twoTask || decimalComma || power) text.remove_prefix(1);
    CsvRecord record;
    record.Line = 2;
    record.Fields.emplace_back("id");
    for (int f = 0; f < (covariates ? 18 : difference ? 14 : power ? 9 : twoTask ? 8 : 4); ++f) {
        const std::size_t end = std::min(text.find('\0'), text.size());
        record.Fields.emplace_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    const BatchLayout& layout = power ? PowerLayout(kind) : Layout(decimalComma, twoTask);
    BatchCase row = CheckRow(record, layout);
    if (!row.Checked()) {
        if (row.Error.empty()) std::abort();
        return 0;
    }
    if (covariates) {
        // One task only (a task B without its mean is not used): two tasks take posterior draws.
        if (!std::isnan(ValueOf(row, "mean_b")) || !(ValueOf(row, "simulations") <= 2000)) return 0;
    } else if (power) {
        // The test's choice: the deficit's 0 is the exact test, the difference's 1; 2 the Bayesian.
        const std::vector<double>& v = *row.Values;
        const double test = difference ? v[11] : v[8], simulations = difference ? v[13] : v[6];
        const bool exact = difference ? test == 1 && std::isnan(simulations) : test == 0;
        if (!exact && (!(simulations <= 2000) || (difference && test == 2))) return 0;
    }
    static CaseBuffers buffers;
    ComputeRow(row, BatchOptions{}, buffers);
    if (row.Results.size() != layout.ResultColumns.size() - 1) std::abort();
    for (const auto& result : row.Results)
        if (result && (result->find("nan") != std::string::npos || result->find("inf") != std::string::npos)) std::abort();
    // A single-task score equal to the mean (mean, sd, n, score) is computed at any scale of mean and SD.
    if (!twoTask && !power && (*row.Values)[3] == (*row.Values)[0] && !row.Error.empty()) std::abort();
    return 0;
}
