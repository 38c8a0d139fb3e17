#include "cli/Battery.h"

#include <cerrno>
#include <ostream>

#include <CLI/CLI.hpp>

#include "checks/InputChecks.h"
#include "cli/BatteryFiles.h"
#include "cli/SingleCase.h"
#include "cli/StandardStreams.h"
#include "common/FileOutput.h"
#include "matrix/MatrixText.h"
#include "results/BatteryReport.h"
#ifdef TARNWICK_CHARTS
#include "chart/ProfileChart.h"
#endif

namespace tarnwick::cli {

bool CanDrawCharts()
{
#ifdef TARNWICK_CHARTS
    return true;
#else
    return false;
#endif
}

void AddBatteryOptions(CLI::App& command, BatteryOptions& options)
{
    command.add_option("--tests", options.TestsFile, "CSV file of the tests: name,mean,sd,score, one row per test")
        ->required();
    command
        .add_option("--correlations", options.CorrelationsFile,
                    "CSV file of the tests' correlation matrix: full (optionally with the tests' names as a header "
                    "row and first column) or its lower triangle")
        ->required();
    command.add_option("--cutoff", options.Cutoff,
                       "Percentile below which a score is abnormally low (above 0, below 50; default 5)");
    command.add_option("--chart", options.Chart, "Write the profile chart to this .svg, .png or .pdf file");
    command.add_flag("--json", options.Json, "Print JSON instead of the report");
}

nlohmann::ordered_json BatteryJson(const analysis::BatteryInputs& in, const analysis::BatteryResult& result)
{
    nlohmann::ordered_json j;
    nlohmann::ordered_json tests = nlohmann::ordered_json::array();
    for (const analysis::BatteryTest& t : in.Tests)
        tests.push_back({{"name", t.Name}, {"mean", t.Mean}, {"sd", t.SD}, {"score", t.Score}});
    j["tests"] = tests;
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (int i = 0; i < in.R.Size(); ++i) {
        nlohmann::ordered_json row = nlohmann::ordered_json::array();
        for (int l = 0; l < in.R.Size(); ++l) row.push_back(in.R(i, l));
        rows.push_back(row);
    }
    j["correlations"] = rows;
    j["cutoff"] = in.CutoffPercent;
    j["z_crit"] = result.Rule.ZCrit;
    j["z2"] = result.Rule.Z2;
    j["z"] = result.Patient.Z;
    j["deviation_t"] = result.Patient.DeviationT;
    const analysis::BatteryCounts& counts = result.Patient.Counts;
    j["low_count"] = counts.Low;
    j["deviation_low_count"] = counts.DeviationLow;
    j["deviation_two_tailed_count"] = counts.DeviationTwoTailed;
    j["pair_count"] = counts.Pair;
    const analysis::BatteryPopulation& p = result.Population;
    j["low_pct"] = p.LowPct;
    j["low_pct_independent"] = p.LowPctIndependent;
    j["deviation_low_pct"] = p.DeviationLowPct;
    j["deviation_two_tailed_pct"] = p.DeviationTwoTailedPct;
    j["pair_pct"] = p.PairPct;
    j["low_pct_patient"] = result.LowPctPatient;
    j["deviation_low_pct_patient"] = result.DeviationLowPctPatient;
    j["deviation_two_tailed_pct_patient"] = result.DeviationTwoTailedPctPatient;
    j["pair_pct_patient"] = result.PairPctPatient;
    j["draws"] = p.Draws;
    j["low_pct_exact"] = result.LowExact;
    return j;
}

int RunBattery(const BatteryOptions& options, std::ostream& out, std::ostream& err)
{
    const auto refuse = [&](const std::string& message) {
        err << MessageForTerminal(message) << '\n';
        return kExitBadInput;
    };
    if (!options.Chart.empty()) {
        if (!CanDrawCharts()) return refuse(kNoChartsMessage);
#ifdef TARNWICK_CHARTS
        if (!chart::ChartFormatOf(options.Chart))
            return refuse("--chart: " + options.Chart + " does not end in .svg, .png or .pdf.");
#endif
    }

    analysis::BatteryInputs in;
    if (!options.Cutoff.empty()) {
        const FieldConversion cutoff = ConvertInputField(options.Cutoff, "--cutoff");
        if (cutoff.Error || TrimInputBlanks(options.Cutoff).find_first_of("0123456789") == std::string::npos)
            return refuse("--cutoff: \"" + TrimInputBlanks(options.Cutoff) + "\" is not a number.");
        in.CutoffPercent = cutoff.Value;
        in.CutoffTyped = TrimInputBlanks(options.Cutoff);
    }

    std::string text, message;
    if (!ReadSmallFile(options.TestsFile, kMaxTestsTextBytes, text, message)) return refuse(message);
    const BatteryTestsRead tests = ReadBatteryTestsText(text);
    if (!tests.Ok) return refuse(options.TestsFile + ": " + tests.Message);
    in.Tests = tests.Tests;
    // A count of tests out of range is the first thing to say, before the matrix's size.
    if (in.Tests.size() < static_cast<std::size_t>(analysis::kBatteryMinTests)) return refuse(analysis::BatteryProblem(in));

    if (!ReadSmallFile(options.CorrelationsFile, matrix::kMaxMatrixTextBytes, text, message)) return refuse(message);
    matrix::MatrixReadOptions matrixOptions;
    matrixOptions.ExpectedSize = static_cast<int>(in.Tests.size());
    for (const analysis::BatteryTest& t : in.Tests) matrixOptions.ExpectedNames.push_back(t.Name);
    const matrix::MatrixReadResult matrix = matrix::ReadMatrixText(text, matrixOptions);
    if (!matrix.Ok) return refuse(options.CorrelationsFile + ": " + matrix.Message);
    in.R = matrix.Matrix;

    if (const std::string problem = analysis::BatteryProblem(in); !problem.empty()) return refuse(problem);
    const analysis::BatteryResult result = analysis::ComputeBattery(in);

#ifdef TARNWICK_CHARTS
    if (!options.Chart.empty()) {
        try {
            chart::WriteChartFile(chart::BatteryProfileChart(in, result), options.Chart);
        } catch (const FileOutputError& error) {
            err << "cannot write the chart to " << error.what() << '\n';
            return kExitWriteError;
        }
    }
#endif

    errno = 0; // from here on set only by a failing write
    if (options.Json) {
        out << BatteryJson(in, result).dump(2) << '\n';
    } else {
        const BatteryReportContent content;
        out << JoinReportLines(ComposeBatteryReportLines(content, in, result, false));
    }
    return FinishWriting(out, err, kExitOk);
}

} // namespace tarnwick::cli
