#include "cli/CommandLine.h"

#include <algorithm>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "checks/InputChecks.h"
#include "cli/Batch.h"
#include "cli/Battery.h"
#include "cli/Covariates.h"
#include "cli/Dissociation.h"
#include "cli/SingleCase.h"
#include "methods/Method.h"

namespace tarnwick::cli {

int RunCommandLine(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err,
                   bool progress)
{
    CLI::App app{"Bayesian point and interval estimate of the abnormality of a patient's test score", "tarnwick-cli"};
    app.set_version_flag("--version", "tarnwick-cli " TARNWICK_VERSION);
    SingleCaseOptions options;
    BatchOptions batch;
    std::map<std::string, LimitChoice> limitNames{{"two-sided", LimitChoice::TwoSided},
                                                  {"one-sided-lower", LimitChoice::OneSidedLower},
                                                  {"one-sided-upper", LimitChoice::OneSidedUpper}};
    // The single-task method's inputs are the options of the command itself.
    std::string* const targets[] = {&options.Inputs.Mean, &options.Inputs.SD, &options.Inputs.N, &options.Inputs.Score};
    std::vector<CLI::Option*> inputOptions;
    const auto singleInputs = SingleTaskInputs();
    for (std::size_t i = 0; i < singleInputs.size(); ++i)
        inputOptions.push_back(
            app.add_option(std::string("--") + singleInputs[i].Option, *targets[i], singleInputs[i].Help));
    CLI::Option *mean = inputOptions[0], *sd = inputOptions[1], *n = inputOptions[2], *score = inputOptions[3];
    CLI::Option* limits = app.add_option("--limits", options.Limits, "Credible limits to report")
                              ->transform(CLI::CheckedTransformer(limitNames, CLI::ignore_case))
                              ->default_str("two-sided");
    CLI::Option* notes = app.add_option("--notes", options.Notes, "Notes for the report (lines split at \\n)");
    std::map<std::string, estimation::Precision> precisionNames{{"fast", estimation::Precision::Fast},
                                                                {"extended", estimation::Precision::Extended}};
    CLI::Option* precision = app.add_option("--precision", options.Precision,
                   "Normal probabilities of the draws: fast (double precision, vector instructions) or "
                   "extended (80-bit, every draw as the reference evaluation gives it)")
        ->transform(CLI::CheckedTransformer(precisionNames, CLI::ignore_case))
        ->default_str("fast");
    app.add_flag("--json", options.Json, "Print JSON instead of the report (with --batch: a JSON array)");
    CLI::Option* batchFile =
        app.add_option("--batch", batch.Input, "CSV file of cases with columns mean, sd, n, score (\"-\": standard input)");
    app.add_option("--output", batch.Output, "File for the batch's table (\"-\": standard output, the default)")
        ->needs(batchFile);
    app.add_option("--jobs", batch.Jobs, "Worker threads of the batch (default: one per core)")
        ->check(CLI::Range(1u, kMaxJobs))
        ->needs(batchFile);
    for (CLI::Option* single : {mean, sd, n, score, limits, notes}) batchFile->excludes(single);
    DissociationOptions dissociation;
    CLI::App* dissociationCommand = app.add_subcommand(
        methods::TwoTaskMethod().Command, "Tests for a dissociation between a patient's scores on two tasks");
    AddDissociationOptions(*dissociationCommand, dissociation);
    dissociationCommand->fallthrough(); // --precision (or --json) may stand after the subcommand too
    BatteryOptions battery;
    CLI::App* batteryCommand = app.add_subcommand(
        "battery", "How common the patient's number of abnormal scores on a battery of tests is in healthy people");
    AddBatteryOptions(*batteryCommand, battery);
    batteryCommand->fallthrough(); // --json may stand before the subcommand too
    CovariateOptions covariates;
    CLI::App* covariateCommand = app.add_subcommand(
        methods::CovariateMethod().Command,
        "Bayesian tests for a deficit (one task) or a dissociation (two tasks) allowing for covariates");
    AddCovariateOptions(*covariateCommand, covariates);
    covariateCommand->fallthrough();

    const auto usage = [&](const std::string& problem) {
        err << "tarnwick-cli: " << problem << "\n"
            << "usage: tarnwick-cli --mean TEXT --sd TEXT --n TEXT --score TEXT"
               " [--limits two-sided|one-sided-lower|one-sided-upper] [--notes TEXT] [--json]"
               " [--precision fast|extended]\n"
            << "       tarnwick-cli --batch FILE [--output FILE] [--json] [--jobs N] [--precision fast|extended]\n"
            << "       tarnwick-cli dissociation --mean-a TEXT --sd-a TEXT --mean-b TEXT --sd-b TEXT --r TEXT"
               " --n TEXT --score-a TEXT --score-b TEXT [--impaired-when-a low|high] [--impaired-when-b low|high]"
               " [--prior calibrated|standard] [--json] [--precision fast|extended]\n"
            << "       tarnwick-cli battery --tests TESTS.csv --correlations R.csv [--cutoff C] [--json]"
               " [--chart FILE.svg|FILE.png|FILE.pdf]\n"
            << "       tarnwick-cli covariates --n N --task MEAN,SD,SCORE [--task MEAN,SD,SCORE]"
               " [--covariate MEAN,SD,VALUE ...] --correlations R,... [--prior calibrated|standard]"
               " [--names A,B,...] [--json] [--precision fast|extended]\n"
            << "Run tarnwick-cli --help for more.\n";
        return kExitUsage;
    };
    // "--name=" is an empty value, as "--name=TEXT" is TEXT; the parser would take the next
    // argument for it ("--notes= --json" would lose --json), so it is handed over as "--name" "".
    std::vector<std::string> split;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with("--") && argument.size() > 3 && argument.find('=') == argument.size() - 1) {
            split.emplace_back(argument.substr(0, argument.size() - 1));
            split.emplace_back();
        } else {
            split.emplace_back(argument);
        }
    }
    std::reverse(split.begin(), split.end()); // CLI11 takes the arguments last first
    try {
        app.parse(split);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return kExitOk;
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << "\n";
        return kExitOk;
    } catch (const CLI::ParseError& error) {
        return usage(error.what());
    }

    if (*batteryCommand) {
        if (*dissociationCommand) return usage("battery cannot be combined with dissociation");
        for (CLI::Option* single : {mean, sd, n, score, limits, notes, batchFile, precision})
            if (*single) return usage(single->get_name() + " cannot be combined with battery");
        battery.Json = battery.Json || options.Json;
        return RunBattery(battery, out, err);
    }
    if (*dissociationCommand) {
        for (CLI::Option* single : {mean, sd, n, score, limits, notes, batchFile})
            if (*single) return usage(single->get_name() + " cannot be combined with dissociation");
        dissociation.Json = dissociation.Json || options.Json;
        dissociation.Precision = options.Precision;
        return RunDissociation(dissociation, out, err);
    }
    if (*covariateCommand) {
        for (CLI::Option* single : {mean, sd, n, score, limits, notes, batchFile})
            if (*single) return usage(single->get_name() + " cannot be combined with covariates");
        covariates.Json = covariates.Json || options.Json;
        covariates.Precision = options.Precision;
        return RunCovariates(covariates, out, err);
    }
    if (*batchFile) {
        batch.Json = options.Json;
        batch.Progress = progress;
        batch.Precision = options.Precision;
        return RunBatch(batch, in, out, err);
    }
    for (CLI::Option* required : {mean, sd, n, score})
        if (!*required) return usage(required->get_name() + " is required");
    return RunSingleCase(options, out, err);
}

} // namespace tarnwick::cli
