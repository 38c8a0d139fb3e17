/*
 * Checks a request for a chart, reads the files through the battery method's own reader, and
 * passes the texts with the data already read to RunMethodCommand. The drawing goes along as a
 * callback that receives the computed result. A chart that cannot be drawn is refused first,
 * before any file is read.
 */
#include "cli/Battery.h"

#include <ostream>

#include "cli/MethodCommand.h"
#include "cli/SingleCase.h"
#include "cli/StandardStreams.h"
#include "common/FileOutput.h"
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

    // The files read by the method's own reader, then the one path of every method.
    const methods::MethodDescription& method = methods::BatteryBaseRateMethod();
    // The order is that of the method's inputs, which its reader takes by position.
    const std::vector<std::string> texts{options.TestsFile, options.CorrelationsFile, options.Cutoff};
    const methods::InputsRead read = method.ReadInputs(texts);
    if (!read.Message.empty()) return refuse(read.Message);
    const auto drawChart = [&](const methods::MethodResult& result) {
#ifdef TARNWICK_CHARTS
        if (!options.Chart.empty()) {
            // The cast relies on this method's Figures pointing to a BatteryCase; the reference is
            // used only while result lives.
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
    // Only a plain pointer to the data is passed on, so read has to stay alive until this call
    // returns.
    return RunMethodCommand(method, texts, options.Json, estimation::Precision::Fast, {}, out, err, read.Data.get(),
                            drawChart);
}

} // namespace tarnwick::cli
