/*
 * Runs a power case through RunMethodCommand and draws its curve from the same result. The chart's
 * kind is checked before the computation, and the file is written from the hook that runs before
 * the report. A chart failure therefore ends the command with no report written.
 */
#include "cli/Power.h"

#include <ostream>
#include <stdexcept>

#include "cli/Battery.h"
#include "cli/MethodCommand.h"
#include "cli/SingleCase.h"
#include "cli/StandardStreams.h"
#include "common/FileOutput.h"
#include "methods/PowerMethods.h"
#ifdef TARNWICK_CHARTS
#include "chart/PowerCurve.h"
#endif

namespace tarnwick::cli {

int RunPower(const methods::MethodDescription& method, const std::vector<std::string>& texts, bool json,
             const std::string& chart, std::ostream& out, std::ostream& err)
{
    if (!chart.empty()) {
        if (!CanDrawCharts()) {
            err << kNoChartsMessage << '\n';
            return kExitBadInput;
        }
#ifdef TARNWICK_CHARTS
        if (!chart::ChartFormatOf(chart)) {
            err << MessageForTerminal("--chart: " + chart + " does not end in .svg, .png or .pdf.") << '\n';
            return kExitBadInput;
        }
#endif
    }
    // Captures by reference, which holds because RunMethodCommand calls the hook before it
    // returns.
    const auto drawChart = [&](const methods::MethodResult& result) {
#ifdef TARNWICK_CHARTS
        if (!chart.empty()) {
            // The cast is unchecked: with a chart requested, the method's figures must be a
            // methods::PowerCase.
            const auto& computed = *static_cast<const methods::PowerCase*>(result.Figures.get());
            try {
                chart::WritePowerCurveFile({methods::PowerCurveTitle(computed), methods::PowerCurveOfCase(computed)},
                                           chart);
            } catch (const FileOutputError& error) {
                err << "cannot write the chart to " << error.what() << '\n';
                return kExitWriteError;
            } catch (const std::exception& error) {
                err << "cannot draw the power curve: " << error.what() << '\n';
                return kExitEstimationError;
            }
        }
#else
        (void)result;
#endif
        return kExitOk;
    };
    return RunMethodCommand(method, texts, json, estimation::Precision::Fast, {}, out, err, nullptr, drawChart);
}

} // namespace tarnwick::cli
