#pragma once
// The tests allowing for covariates on the command line: one or two tasks and up to five
// covariates, each as MEAN,SD,VALUE, the correlations as the upper triangle of their matrix,
// checked as every front end checks them, and the report or a JSON object.
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/CovariateAbnormality.h"
#include "common/CaseInputs.h"

namespace CLI {
class App;
}

namespace tarnwick::cli {

struct CovariateOptions {
    std::string N;
    std::vector<std::string> Tasks;      // "MEAN,SD,SCORE" each, task A first
    std::vector<std::string> Covariates; // "MEAN,SD,VALUE" each
    std::string Correlations;            // the upper triangle, row by row, separated by commas
    std::string Prior;                   // "calibrated" (also when empty) or "standard", any case
    std::string Names;                   // the variables' names, tasks first, separated by commas
    bool Json = false;
    estimation::Precision Precision = estimation::Precision::Fast;
    // The power form's (power-covariates): n or, in its place, the target power; alpha, the
    // alternative, the simulated studies and the curve's file ("" when not given).
    bool Power = false;
    std::string TargetPower, Alpha, Alternative, Simulations, Chart;
};

// Adds --n, --task, --covariate, --correlations, --prior, --names and --json to the command;
// for the power form (options.Power) also --target-power, --alpha, --alternative,
// --simulations and --chart, --n then excluding --target-power.
void AddCovariateOptions(CLI::App& command, CovariateOptions& options);

// The inputs of the texts, or the first problem as the message the user sees: a text that is no
// number (the input fields' rules), a --task or --covariate that is not three numbers, a
// --correlations or --names list of the wrong length, an unknown prior; then the checks every
// front end shares (CovariateInputProblem).
struct CovariateReading {
    bool Ok = false;
    std::string Message;
    CovariateInputs Inputs;
};
CovariateReading ReadCovariateOptions(const CovariateOptions& options);

// The correlations of `size` variables from the upper triangle r12, r13, ..., r23, ... (each
// text by the input fields' rules, named by the variables of `in` in messages) into
// in.Correlations as the full matrix; "" when read, else the message.
std::string ReadUpperTriangle(const std::vector<std::string>& texts, CovariateInputs& in);

// The texts between the commas of `list` ("" gives none).
std::vector<std::string> SplitList(std::string_view list);


// Runs one case; writes the report or JSON to `out` and messages to `err`; returns the exit
// code (kExitBadInput on a rejection, kExitEstimationError when a figure could not be computed).
int RunCovariates(const CovariateOptions& options, std::ostream& out, std::ostream& err);

// The power form: the same reading, then the power case (cli/Power.h's RunPower).
int RunCovariatePower(const CovariateOptions& options, std::ostream& out, std::ostream& err);

} // namespace tarnwick::cli
