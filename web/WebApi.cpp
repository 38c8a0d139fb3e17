#include "web/WebApi.h"

#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>

#include "checks/InputChecks.h"
#include "methods/Method.h"
#include "methods/Runner.h"
#include "results/ReportText.h"

namespace tarnwick::web {

namespace {

using nlohmann::json;

// Keeps the last warning the field rules give one request (the desktop shows it in a box).
class KeptWarning final : public CheckNotifier {
public:
    void Warning(const std::string& text) override { Text = PageMessage(text); }
    void Beep() override {}
    std::string Text;
};

const methods::MethodDescription* FindMethod(const std::string& name)
{
    for (const methods::MethodDescription* method : methods::AllMethods())
        if (name == method->Name) return method;
    return nullptr;
}

// Whether the page can show the method as a form: none of its inputs is read from a file.
bool HasForm(const methods::MethodDescription& method)
{
    return std::none_of(method.Inputs.begin(), method.Inputs.end(),
                        [](const InputDescription& input) { return input.Rule == InputRule::Read; });
}

// Texts from the page go into JSON again: invalid UTF-8 must not throw there.
std::string Dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

} // namespace

std::string PageMessage(const std::string& message)
{
    std::string text = message;
    for (char& c : text)
        if (c == '\r') c = '\n';
    return text;
}

std::string FormsJson()
{
    json methodsList = json::array();
    for (const methods::MethodDescription* method : methods::AllMethods()) {
        json inputs = json::array();
        for (const InputDescription& input : method->Inputs) {
            inputs.push_back({{"key", input.Key},
                              {"caption", input.Caption},
                              {"rule", methods::RuleName(input.Rule)},
                              {"required", input.Required},
                              {"saved", input.Saved},
                              {"choices", methods::ChoiceWords(input)}});
        }
        methodsList.push_back({{"name", method->Name},
                               {"summary", method->Summary},
                               {"form", HasForm(*method)},
                               // The one method whose report follows the choice of limits.
                               {"limits", method == &methods::SingleTaskMethod()},
                               {"inputs", std::move(inputs)}});
    }
    return Dump(json{{"methods", std::move(methodsList)}, {"max_length", kMaxInputLength}, {"notes_caption", ReportContent{}.NotesCaption},
                     {"limits_caption", kLimitChoiceCaption},
                     {"limits_choices", kLimitChoiceCaptions}});
}

std::string KeyJson(char32_t key)
{
    KeptWarning warning;
    if (FilterNumericKey(key, warning) != 0) return Dump({{"ok", true}});
    return Dump({{"ok", false}, {"message", warning.Text}});
}

std::string LengthJson(const std::string& text)
{
    KeptWarning warning;
    const std::string kept = LimitInputLength(text, warning);
    return Dump({{"text", kept}, {"message", warning.Text}});
}

std::string InsertJson(const std::string& current, std::size_t start, std::size_t end, const std::string& text)
{
    KeptWarning warning;
    const std::optional<std::string> accepted = FilterInsertedText(text, warning);
    if (!accepted) return Dump({{"ok", false}, {"message", warning.Text}});
    start = std::min(start, current.size());
    end = std::min(std::max(end, start), current.size());
    const std::string result = current.substr(0, start) + *accepted + current.substr(end);
    if (!CheckInsertedLength(result, warning)) return Dump({{"ok", false}, {"message", warning.Text}});
    return Dump({{"ok", true}, {"text", result}});
}

std::string Session::Run(const std::string& name, const std::string& request)
{
    const methods::MethodDescription* method = FindMethod(name);
    if (!method) return Dump({{"ok", false}, {"fatal", "There is no method \"" + name + "\"."}});
    // Its reader is the command line's, which reads files.
    if (!HasForm(*method) || !method->Report)
        return Dump({{"ok", false}, {"fatal", "The " + name + " method reads its inputs from files, which this page cannot do yet."}});
    std::vector<std::string> texts;
    methods::ReportChoices choices;
    bool areaHasLines = false;
    try {
        const json in = json::parse(request);
        texts = in.value("texts", std::vector<std::string>{});
        choices.NotesLines = in.value("notes", std::vector<std::string>{});
        const int limits = in.value("limits", 0);
        if (limits == 1 || limits == 2) choices.Limits = static_cast<LimitChoice>(limits);
        areaHasLines = in.value("area_has_lines", false);
    } catch (const json::exception&) {
        return Dump({{"ok", false}, {"fatal", "The page sent a request the program cannot read."}});
    }
    methods::RunOptions options;
    options.Threads = 1; // WebAssembly opened from a file has no threads
    options.Stream = &stream_;
    try {
        const methods::RunOutcome outcome = methods::RunMethod(*method, std::move(texts), buffers_, options);
        if (!outcome.Verdict.Ok)
            return Dump({{"ok", false},
                         {"field", outcome.Verdict.Field},
                         {"key", method->Inputs[static_cast<std::size_t>(outcome.Verdict.Field) - 1].Key},
                         {"message", PageMessage(outcome.Verdict.Message)}});
        const methods::MethodResult& result = *outcome.Result;
        if (!result.Fatal.empty()) return Dump({{"ok", false}, {"fatal", PageMessage(result.Fatal)}});
        methods::ReportOutput report = method->Report(outcome.Texts, result, choices);
        // The viewer's rule line between two reports, as the report head puts it.
        if (areaHasLines) report.Lines.insert(report.Lines.begin(), kReportRule);
        return Dump({{"ok", true},
                     {"lines", report.Lines},
                     {"missing", PageMessage(report.Missing)},
                     {"json", methods::OutcomeJson(outcome)}});
    } catch (const std::exception& error) {
        return Dump({{"ok", false},
                     {"fatal", PageMessage(std::string("The computation could not be carried out; no report was written.\r\r(") +
                                           error.what() + ")")}});
    }
}

} // namespace tarnwick::web
