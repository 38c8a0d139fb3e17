#include "cli/Battery.h"

#include <ostream>

#include "checks/InputChecks.h"
#include "cli/BatteryFiles.h"
#include "cli/MethodCommand.h"
#include "cli/SingleCase.h"
#include "cli/StandardStreams.h"
#include "common/FileOutput.h"
#include "matrix/MatrixText.h"
#include "methods/Method.h"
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
    const auto drawChart = [&](const methods::MethodResult& result) {
#ifdef TARNWICK_CHARTS
        if (!options.Chart.empty()) {
            const auto& computed = *static_cast<const methods::BatteryCase*>(result.Figures.get());
            try {
                chart::WriteChartFile(chart::BatteryProfileChart(computed.Inputs, computed.Result), options.Chart);
            } catch (const FileOutputError& error) {
                err << "cannot write the chart to " << error.what() << '\n';
                return kExitWriteError;
            }
        }
#else
        (void)result;
#endif
        return kExitOk;
    };
    return RunMethodCommand(methods::BatteryBaseRateMethod(), {options.TestsFile, options.CorrelationsFile, options.Cutoff},
                            options.Json, estimation::Precision::Fast, {}, out, err, &in, drawChart);
}

} // namespace tarnwick::cli
