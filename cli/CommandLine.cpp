/*
 * Builds the parser from the method descriptions, parses the arguments and hands the work to one
 * runner. The options of the single-task method sit on the command itself, and each method with a
 * command name gets a subcommand. Parsing writes into local texts and flags, so these must stay in
 * place until it is done. Afterwards the listing of methods is tried first, then a subcommand,
 * then the batch, and last the single case. Combinations the parser was not told about are refused
 * by hand on the way.
 */
#include "cli/CommandLine.h"

#include <algorithm>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/Batch.h"
#include "cli/Battery.h"
#include "cli/MethodCommand.h"
#include "cli/Power.h"
#include "cli/SingleCase.h"
#include "cli/StandardStreams.h"
#include "methods/Method.h"
#include "methods/PowerMethods.h"

namespace tarnwick::cli {

namespace {

// One option per input of `method`, as its description gives it: required or not, a choice's
// words checked, its help; the texts land in `texts`, in input order.
std::vector<CLI::Option*> AddInputOptions(CLI::App& app, const methods::MethodDescription& method,
                                          std::vector<std::string>& texts)
{
    // Sized before the loop because each option is bound to its element of texts; a later change
    // of size could leave the options pointing at freed memory.
    texts.assign(method.Inputs.size(), "");
    std::vector<CLI::Option*> options;
    for (std::size_t i = 0; i < method.Inputs.size(); ++i) {
        const InputDescription& input = method.Inputs[i];
        CLI::Option* option = app.add_option(std::string("--") + input.Option, texts[i], input.Help);
        // The command itself is the single-task method: its inputs are checked by name below,
        // so that --batch can stand without them.
        if (input.Required && *method.Command) option->required();
        // default_str only changes what the help shows. When the option is left out its text stays
        // "", and the method's reader has to handle that.
        if (const std::vector<std::string> words = methods::ChoiceWords(input); !words.empty())
            option->check(CLI::IsMember(words, CLI::ignore_case))->default_str(words[0]);
        options.push_back(option);
    }
    return options;
}

// What a subcommand adds to its method's inputs: --json, and the chart for the battery.
std::string FrontEndUsage(const methods::MethodDescription& method)
{
    // Methods are compared by address, so this works only with the one shared description that the
    // accessor returns.
    if (&method == &methods::BatteryBaseRateMethod() || methods::IsPowerMethod(method))
        return " [--json] [--chart FILE.svg|FILE.png|FILE.pdf]";
    return std::string(" [--json]") + (method.Precise ? " [--precision fast|extended]" : "");
}

} // namespace

int RunCommandLine(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err,
                   bool progress)
{
    const methods::MethodDescription& single = methods::SingleTaskMethod();
    CLI::App app{single.Summary, "tarnwick-cli"};
    app.set_version_flag("--version", "tarnwick-cli " TARNWICK_VERSION);
    SingleCaseOptions options;
    BatchOptions batch;
    std::map<std::string, LimitChoice> limitNames{{"two-sided", LimitChoice::TwoSided},
                                                  {"one-sided-lower", LimitChoice::OneSidedLower},
                                                  {"one-sided-upper", LimitChoice::OneSidedUpper}};
    // The single-task method's inputs are the options of the command itself.
    std::vector<std::string> singleTexts;
    const std::vector<CLI::Option*> singleOptions = AddInputOptions(app, single, singleTexts);
    // The transformer replaces the word, in upper or lower case, with the value from the map
    // before it is stored in options.Limits.
    CLI::Option* limits = app.add_option("--limits", options.Limits, "Credible limits to report")
                              ->transform(CLI::CheckedTransformer(limitNames, CLI::ignore_case))
                              ->default_str("two-sided");
    CLI::Option* notes = app.add_option("--notes", options.Notes, "Notes for the report (lines split at \\n)");
    std::map<std::string, estimation::Precision> precisionNames{{methods::kPrecisionWords[0], estimation::Precision::Fast},
                                                                {methods::kPrecisionWords[1], estimation::Precision::Extended}};
    CLI::Option* precision = app.add_option("--precision", options.Precision,
                   "Normal probabilities of the draws: fast (double precision, vector instructions) or "
                   "extended (80-bit, every draw as the reference evaluation gives it)")
        ->transform(CLI::CheckedTransformer(precisionNames, CLI::ignore_case))
        ->default_str("fast");
    app.add_flag("--json", options.Json, "Print JSON instead of the report (with --batch: a JSON array)");
    CLI::Option* batchFile =
        app.add_option("--batch", batch.Input, "CSV file of cases with columns mean, sd, n, score (\"-\": standard input)");
    // needs() makes the parser reject --output without --batch, and the same holds for --jobs.
    // Later checks for --batch therefore cover these two as well.
    app.add_option("--output", batch.Output, "File for the batch's table (\"-\": standard output, the default)")
        ->needs(batchFile);
    app.add_option("--jobs", batch.Jobs, "Worker threads of the batch (default: one per core)")
        ->check(CLI::Range(1u, kMaxJobs))
        ->needs(batchFile);
    // The options of one single case, which neither a batch nor a subcommand takes.
    std::vector<CLI::Option*> caseOptions = singleOptions;
    caseOptions.insert(caseOptions.end(), {limits, notes});
    // An exclusion works in both directions, so the order of the two options on the command line
    // makes no difference.
    for (CLI::Option* option : caseOptions) batchFile->excludes(option);

    // A subcommand per method, its options from the method's inputs or from its compact form
    // (whose reader the method owns).
    struct Subcommand {
        // Options are bound to the members of this struct, so an element must not move once its
        // options have been added.
        const methods::MethodDescription* Method = nullptr;
        CLI::App* App = nullptr;
        std::vector<std::string> Texts;
        // A compact form's texts: one list per option, a repeated option's, or one text.
        std::vector<std::vector<std::string>> Lists;
        std::vector<std::string> Singles;
        bool Json = false;
        CLI::Option* Size = nullptr;   // a power method's --n
        CLI::Option* Target = nullptr; // and --target-power, one of which it needs
    };
    std::vector<Subcommand> subcommands;
    // Room for every method is reserved up front. If emplace_back reallocated, the --json flags
    // already added would write to freed memory.
    subcommands.reserve(methods::AllMethods().size());
    // One text serves every subcommand with a chart, since two subcommands in one call are refused
    // further down.
    std::string chart;
    for (const methods::MethodDescription* method : methods::AllMethods()) {
        // A method with an empty command name has no subcommand.
        if (!*method->Command) continue;
        Subcommand& s = subcommands.emplace_back();
        s.Method = method;
        s.App = app.add_subcommand(method->Command, method->Summary);
        std::vector<std::pair<std::string_view, CLI::Option*>> keyed; // the options that stand for one input each
        // A lambda because the flag's place in the help differs: a compact form can put it among
        // its options, other methods put it last.
        const auto addJson = [&] { s.App->add_flag("--json", s.Json, "Print JSON instead of the report"); };
        if (method->Compact) {
            const methods::CompactForm& form = method->Compact();
            s.Lists.resize(form.Options.size());
            s.Singles.resize(form.Options.size());
            for (std::size_t i = 0; i < form.Options.size(); ++i) {
                const methods::CompactOption& o = form.Options[i];
                // The flag is added just before the option at this index. An index at or past the
                // end never matches here and is dealt with after the loop, so the flag is added
                // exactly once either way.
                if (i == form.CaseOptions) addJson();
                const std::string name = std::string("--") + o.Option;
                // Without allow_extra_args(false), an option bound to a list would go on taking
                // the arguments after its first value. With it, each value needs the option's name
                // again.
                CLI::Option* option = o.Repeated ? s.App->add_option(name, s.Lists[i], o.Help)->allow_extra_args(false)
                                                 : s.App->add_option(name, s.Singles[i], o.Help);
                if (o.Required) option->required();
                if (!o.Words.empty()) option->check(CLI::IsMember(o.Words, CLI::ignore_case))->default_str(o.Words[0]);
                keyed.emplace_back(o.Key, option);
            }
            if (form.CaseOptions >= form.Options.size()) addJson();
        } else {
            const std::vector<CLI::Option*> inputs = AddInputOptions(*s.App, *method, s.Texts);
            for (std::size_t i = 0; i < inputs.size(); ++i) keyed.emplace_back(method->Inputs[i].Key, inputs[i]);
            if (method == &methods::BatteryBaseRateMethod())
                s.App->add_option("--chart", chart, "Write the profile chart to this .svg, .png or .pdf file");
        }
        // The two options are looked up by key, so this works for compact and ordinary forms
        // alike. A power method must have inputs with the keys n and target_power, as both
        // pointers are used without a test.
        if (methods::IsPowerMethod(*method)) {
            s.App->add_option("--chart", chart, "Write the power curve to this .svg, .png or .pdf file");
            // The control sample's size or, in its place, the target power.
            for (const auto& [key, option] : keyed)
                if (key == "n") s.Size = option;
                else if (key == "target_power") s.Target = option;
            s.Size->excludes(s.Target);
        }
        if (!method->Compact) addJson();
        s.App->fallthrough(); // --precision or --json may stand on either side of the subcommand
    }
    bool listJson = false;
    CLI::App* methodsCommand = app.add_subcommand("methods", "List every method with its inputs and outputs");
    methodsCommand->add_flag("--json", listJson, "Print the list as JSON");
    methodsCommand->fallthrough();

    // Writes the problem and one usage line per form of the command, then returns the exit code so
    // that callers can return it directly. The subcommands' lines come from the method
    // descriptions and follow the methods by themselves.
    const auto usage = [&](const std::string& problem) {
        err << "tarnwick-cli: " << problem << "\n"
            << "usage: tarnwick-cli " << methods::InputUsage(single)
            << " [--limits two-sided|one-sided-lower|one-sided-upper] [--notes TEXT] [--json]"
               " [--precision fast|extended]\n"
            << "       tarnwick-cli --batch FILE [--output FILE] [--json] [--jobs N] [--precision fast|extended]\n";
        for (const Subcommand& s : subcommands)
            err << "       tarnwick-cli " << s.Method->Command << " " << methods::InputUsage(*s.Method)
                << FrontEndUsage(*s.Method) << "\n";
        err << "       tarnwick-cli methods [--json]\n"
            << "Run tarnwick-cli --help for more.\n";
        return kExitUsage;
    };
    // "--name=" is an empty value, as "--name=TEXT" is TEXT; the parser would take the next
    // argument for it ("--notes= --json" would lose --json), so it is handed over as "--name" "".
    std::vector<std::string> split;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // The first equals sign has to be the last character: --notes= becomes --notes and an
        // empty text, while --notes=a= has an earlier one and goes through unchanged.
        if (argument.starts_with("--") && argument.size() > 3 && argument.find('=') == argument.size() - 1) {
            split.emplace_back(argument.substr(0, argument.size() - 1));
            split.emplace_back();
        } else {
            split.emplace_back(argument);
        }
    }
    std::reverse(split.begin(), split.end()); // CLI11 takes the arguments last first
    try {
        // The calls for help and version are themselves kinds of ParseError, so their handlers
        // have to stand before the general one; otherwise --help would end as a usage error.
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

    if (*methodsCommand) {
        // An option tests as true when it was given on the command line, and a subcommand when it
        // was named.
        for (CLI::Option* option : caseOptions)
            if (*option) return usage(option->get_name() + " cannot be combined with methods");
        out << (listJson || options.Json ? methods::MethodsJson() : methods::MethodsText());
        return FinishWriting(out, err, kExitOk);
    }
    // Runs at most one subcommand: the first one named either fails a check or returns the exit
    // code of its runner.
    for (Subcommand& s : subcommands) {
        if (!*s.App) continue;
        const std::string name = s.Method->Command;
        for (const Subcommand& other : subcommands)
            if (&other != &s && *other.App) return usage(name + " cannot be combined with " + other.Method->Command);
        // These options belong to the command itself, and fallthrough lets them be typed after a
        // subcommand too, so the parser accepts them and they are refused here. --precision joins
        // them when the method has no use for it.
        std::vector<CLI::Option*> refused = caseOptions;
        refused.push_back(batchFile);
        if (!s.Method->Precise) refused.push_back(precision);
        for (CLI::Option* option : refused)
            if (*option) return usage(option->get_name() + " cannot be combined with " + name);
        // The flag before the subcommand's name sets options.Json and the one after it sets
        // s.Json; either is enough.
        const bool json = s.Json || options.Json;
        const bool power = methods::IsPowerMethod(*s.Method);
        // The parser has already refused both together, so past this line exactly one of them was
        // given.
        if (power && !*s.Size && !*s.Target) return usage("--n or --target-power is required");
        methods::ReportChoices choices;
        std::vector<std::string> texts = s.Texts;
        if (s.Method->Compact) {
            std::vector<std::vector<std::string>> given;
            // The lists go to the form's reader in the order of its options. A repeated option
            // that was left out gives an empty list, any other gives a list of one empty text.
            for (std::size_t i = 0; i < s.Lists.size(); ++i)
                given.push_back(s.Method->Compact().Options[i].Repeated ? s.Lists[i] : std::vector{s.Singles[i]});
            methods::CompactReading reading = s.Method->Compact().Read(given);
            if (!reading.Message.empty()) {
                err << MessageForTerminal(reading.Message) << '\n';
                return kExitBadInput;
            }
            // From here on texts holds the method's ordinary inputs, so the runners below need not
            // know which form was typed.
            texts = std::move(reading.Texts);
            choices.Names = std::move(reading.Names);
        }
        if (s.Method == &methods::BatteryBaseRateMethod())
            return RunBattery({texts[0], texts[1], texts[2], chart, json}, out, err);
        if (power) return RunPower(*s.Method, texts, json, chart, out, err);
        return RunMethodCommand(*s.Method, std::move(texts), json, options.Precision, choices, out, err);
    }
    // These are copied only now because parsing is what fills options; --json and --precision are
    // shared by the batch and the single case.
    if (*batchFile) {
        batch.Json = options.Json;
        batch.Progress = progress;
        batch.Precision = options.Precision;
        return RunBatch(batch, in, out, err);
    }
    // AddInputOptions leaves these options unmarked for this method, so a missing one is caught
    // here. The texts are then taken by position in the method's inputs.
    for (CLI::Option* required : singleOptions)
        if (!*required) return usage(required->get_name() + " is required");
    options.Inputs = {singleTexts[0], singleTexts[1], singleTexts[2], singleTexts[3]};
    return RunSingleCase(options, out, err);
}

} // namespace tarnwick::cli
