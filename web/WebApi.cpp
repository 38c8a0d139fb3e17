/*
 * Answers the page by passing its texts to the shared field rules, grids and methods and turning
 * each outcome into one JSON text. The free functions keep no data between calls; for grid
 * questions they read one static list of grids, so the page sends its captions, names or rows
 * along. A Session has its own grids, stream and buffers and keeps them from run to run. Its Run
 * sends a grid method to RunGrid and any other to the runner. Request texts that do not parse are
 * caught and answered, and every answer leaves through Dump.
 */
#include "web/WebApi.h"

#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>

#include "chart/ChartDrawing.h"
#include "checks/InputChecks.h"
#include "methods/Method.h"
#include "methods/PowerMethods.h"
#include "methods/Runner.h"
#include "results/ReportText.h"

namespace tarnwick::web {

namespace {

using nlohmann::json;

// Keeps the last warning the field rules give one request (the desktop shows it in a box).
class KeptWarning final : public CheckNotifier {
public:
    // A later warning replaces an earlier one. Text stays empty while no rule has warned, and
    // LengthJson sends it on as an empty message.
    void Warning(const std::string& text) override { Text = PageMessage(text); }
    void Beep() override {}
    std::string Text;
};

// Compares whole names, case included. The description belongs to the method list and is only
// borrowed; null means an unknown name, which Run answers with a fatal message.
const methods::MethodDescription* FindMethod(const std::string& name)
{
    for (const methods::MethodDescription* method : methods::AllMethods())
        if (name == method->Name) return method;
    return nullptr;
}

// Whether the page can show the method as a form: none of its inputs is read from a file.
bool HasForm(const methods::MethodDescription& method)
{
    // A method without inputs passes too, since none_of holds for an empty range.
    return std::none_of(method.Inputs.begin(), method.Inputs.end(),
                        [](const InputDescription& input) { return input.Rule == InputRule::Read; });
}

// The grid methods, for what the page shows of them (their checks keep state: a Session has its own).
const std::vector<std::unique_ptr<GridMethod>>& Grids()
{
    // Built at the first call and kept until the program ends, so the pointers FindGrid takes from
    // it stay good between calls.
    static const std::vector<std::unique_ptr<GridMethod>> grids = MakeGridMethods();
    return grids;
}

// The pointer is borrowed from `grids` and lives as long as that list. The list is const but the
// grid it returns is not: RunGrid needs to change it, while the free functions hold it as const.
GridMethod* FindGrid(const std::vector<std::unique_ptr<GridMethod>>& grids, const std::string& name)
{
    for (const std::unique_ptr<GridMethod>& grid : grids)
        if (name == grid->Method().Name) return grid.get();
    return nullptr;
}

json GridJson(const GridMethod& grid)
{
    // Starts as an array so that a grid without fields gives [] and not null; the other lists
    // built here start the same way.
    json fields = json::array();
    const std::vector<std::string> captions = grid.FieldCaptions();
    // The place in this list is the field's index: caption k, default k and offered values k
    // belong together, and a request's "fields" follow the same order.
    for (std::size_t k = 0; k < captions.size(); ++k)
        fields.push_back({{"caption", captions[k]},
                          {"default", grid.DefaultFieldText(static_cast<int>(k))},
                          {"offered", grid.OfferedValues(static_cast<int>(k))}});
    json choices = json::array();
    for (const GridChoiceList& choice : grid.ChoiceLists()) choices.push_back({{"caption", choice.Caption}, {"items", choice.Items}});
    const ItemGridLayout& layout = grid.Layout();
    return {{"fields", std::move(fields)},
            {"choices", std::move(choices)},
            {"columns", layout.ColumnCaptions},
            {"max_rows", layout.MaxRows},
            {"name_max_length", kGridNameMaxLength},
            {"number_max_length", kGridNumberMaxLength},
            {"matrix_cell_max_length", kMatrixCellMaxLength},
            {"name_too_long", PageMessage(GridNameTooLongMessage())},
            {"matrix_caption", kMatrixWindowTitle}};
}

// Serves both the grid's and the matrix's pastes. Row and column go out unchanged, and no cells
// give [].
json CellsJson(const std::vector<GridCellText>& cells)
{
    json list = json::array();
    for (const GridCellText& cell : cells) list.push_back({{"row", cell.Row}, {"column", cell.Column}, {"text", cell.Text}});
    return list;
}

// Texts from the page go into JSON again: invalid UTF-8 must not throw there.
std::string Dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// A power method's curve, as the desktop shows it below the report; "" for another method, or
// when a point of the curve cannot be computed (the report stands without it).
std::string PowerCurveSvg(const methods::MethodDescription& method, const methods::MethodResult& result)
{
    // The method is tested first because the static_cast below checks nothing at run time: only a
    // power method's figures may be read as a PowerCase.
    if (!methods::IsPowerMethod(method) || !result.Figures) return {};
    const auto& computed = *static_cast<const methods::PowerCase*>(result.Figures.get());
    // A std::runtime_error costs only the chart. Any other standard exception goes on to the
    // handler in Run or RunGrid, which answers the whole case as fatal.
    try {
        return chart::DrawingSvg(chart::PowerCurveDrawing({methods::PowerCurveTitle(computed), methods::PowerCurveOfCase(computed)}));
    } catch (const std::runtime_error&) {
        return {};
    }
}

} // namespace

// Replaces character by character, so the length stays the same: "a\r\rb" becomes two lines with a
// blank one between them. A "\r\n" pair would become two line ends.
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
        // A grid method counts as having a form even when one of its inputs has the Read rule, so
        // the grid is looked up before HasForm is asked.
        const GridMethod* grid = FindGrid(Grids(), method->Name);
        methodsList.push_back({{"name", method->Name},
                               {"summary", method->Summary},
                               {"form", grid != nullptr || HasForm(*method)},
                               {"grid", grid ? GridJson(*grid) : json(nullptr)},
                               // The one method whose report follows the choice of limits.
                               {"limits", method == &methods::SingleTaskMethod()},
                               {"precise", method->Precise},
                               {"inputs", std::move(inputs)}});
    }
    // The notes caption is read from a default-built ReportContent, so a change of that default
    // reaches the page as well.
    return Dump(json{{"methods", std::move(methodsList)}, {"max_length", kMaxInputLength}, {"notes_caption", ReportContent{}.NotesCaption},
                     {"limits_caption", kLimitChoiceCaption},
                     {"limits_choices", kLimitChoiceCaptions},
                     {"precision_caption", methods::kPrecisionCaption},
                     {"precision_choices", methods::kPrecisionWords}});
}

std::string KeyJson(char32_t key)
{
    KeptWarning warning;
    // A result of 0 means the key is refused, and the warning the filter gave meanwhile becomes
    // the message.
    if (FilterNumericKey(key, warning) != 0) return Dump({{"ok", true}});
    return Dump({{"ok", false}, {"message", warning.Text}});
}

std::string LengthJson(const std::string& text)
{
    KeptWarning warning;
    // Must run before the answer is built, because this call is what fills warning.Text.
    const std::string kept = LimitInputLength(text, warning);
    return Dump({{"text", kept}, {"message", warning.Text}});
}

// Filters the new text alone, puts it in place of the selection, then checks the length of the
// whole result, so that replaced characters make room for new ones. With "12.34", start 1, end 3
// and an accepted "0", the result is "1" + "0" + "34" = "1034".
std::string InsertJson(const std::string& current, std::size_t start, std::size_t end, const std::string& text)
{
    KeptWarning warning;
    const std::optional<std::string> accepted = FilterInsertedText(text, warning);
    if (!accepted) return Dump({{"ok", false}, {"message", warning.Text}});
    // The offsets count bytes of the UTF-8 text. Both are brought into 0..size with end not before
    // start, as substr throws for a start beyond the size: start 9 and end 2 in a five-byte text
    // both become 5, an insertion at the end.
    start = std::min(start, current.size());
    end = std::min(std::max(end, start), current.size());
    // The selection's ends at whole characters: a byte inside one (the page never sends one)
    // must not split it.
    const auto inside = [&](std::size_t at) { return at < current.size() && (static_cast<unsigned char>(current[at]) & 0xC0) == 0x80; };
    // Noted before the ends move, because start goes back and end goes forward. A caret at 1
    // inside a two-byte character would otherwise become the selection 0..2 and delete that
    // character; with end set back to start, the text goes in before it.
    const bool caret = start == end;
    while (inside(start)) --start;
    while (inside(end)) ++end;
    if (caret) end = start;
    const std::string result = current.substr(0, start) + *accepted + current.substr(end);
    if (!CheckInsertedLength(result, warning)) return Dump({{"ok", false}, {"message", warning.Text}});
    return Dump({{"ok", true}, {"text", result}});
}

std::string GridRowsJson(const std::string& method, const std::string& fields)
{
    json rows = json::array();
    const GridMethod* grid = FindGrid(Grids(), method);
    std::vector<std::string> texts;
    try {
        // get throws a json::exception too when the JSON is sound but not a list of strings, so
        // [1, 2] ends in the same handler as a broken text.
        texts = json::parse(fields).get<std::vector<std::string>>();
    } catch (const json::exception&) {
        // Treats an unreadable request like an unknown method: no grid, hence the answer {"rows":
        // []}.
        grid = nullptr;
    }
    if (grid)
        for (const std::string& caption : grid->RowCaptions(texts)) rows.push_back({{"caption", caption}, {"role", grid->RowRole(caption)}});
    return Dump({{"rows", std::move(rows)}});
}

// Only plans the paste. No cell texts are held here, so the answer lists the cells to fill, and
// the row captions come with the request.
std::string GridPasteJson(const std::string& method, const std::string& captions, int top, int left, const std::string& text)
{
    const GridMethod* grid = FindGrid(Grids(), method);
    std::vector<std::string> rows;
    try {
        rows = json::parse(captions).get<std::vector<std::string>>();
    } catch (const json::exception&) {
        grid = nullptr;
    }
    if (!grid) return Dump({{"ok", false}, {"message", "The page sent a request the program cannot read."}});
    const GridPaste paste = PlanGridPaste(grid->Layout(), rows, top, left, text);
    // A paste with a problem is refused whole; no cells go out beside the message.
    if (!paste.Problem.empty()) return Dump({{"ok", false}, {"message", PageMessage(paste.Problem)}});
    return Dump({{"ok", true}, {"cells", CellsJson(paste.Cells)}});
}

// Answers with a bare array rather than an object, and with [] when either list cannot be read.
std::string GridNamesJson(const std::string& captions, const std::string& names)
{
    try {
        return Dump(GridVariableNames(json::parse(captions).get<std::vector<std::string>>(),
                                      json::parse(names).get<std::vector<std::string>>()));
    } catch (const json::exception&) {
        return Dump(json::array());
    }
}

std::string MatrixPasteJson(const std::string& captions, const std::string& names, int top, int left, const std::string& text)
{
    std::vector<std::string> variables;
    try {
        variables = GridVariableNames(json::parse(captions).get<std::vector<std::string>>(),
                                      json::parse(names).get<std::vector<std::string>>());
    } catch (const json::exception&) {
        // Leaves the size at 0, so an unreadable request goes to the range test below together
        // with a matrix of the wrong size.
        variables.clear();
    }
    const int size = static_cast<int>(variables.size());
    if (size < matrix::kMinMatrixSize || size > matrix::kMaxMatrixSize)
        return Dump({{"ok", false}, {"message", "The page sent a request the program cannot read."}});
    MatrixPaste paste = PlanMatrixPaste(text, size, variables, top, left);
    if (!paste.Problem.empty()) return Dump({{"ok", false}, {"message", PageMessage(paste.Problem)}});
    // A whole matrix is reduced to its cells below the diagonal, so the page gets one kind of
    // answer for both pastes. Indexes count from 0: size 3 gives (1,0), (2,0), (2,1).
    if (paste.Whole)
        for (int i = 1; i < size; ++i)
            for (int j = 0; j < i; ++j) paste.Lower.push_back({i, j, paste.Whole->Text(i, j)});
    return Dump({{"ok", true}, {"cells", CellsJson(paste.Lower)}});
}

std::string ClearQuestionJson(const std::string& rows, const std::string& correlations)
{
    std::vector<GridRowTexts> kept;
    std::vector<std::string> texts;
    try {
        for (const std::vector<std::string>& row : json::parse(rows).get<std::vector<std::vector<std::string>>>()) {
            GridRowTexts cells;
            // Stops at the shorter of the two: surplus cells of a row are dropped, and missing
            // ones stay as a new GridRowTexts has them.
            for (std::size_t c = 0; c < cells.size() && c < row.size(); ++c) cells[c] = row[c];
            kept.push_back(std::move(cells));
        }
        texts = json::parse(correlations).get<std::vector<std::string>>();
    } catch (const json::exception&) {
        // The correlations are parsed after the rows are already kept, so a failure there must
        // clear both; the question is then asked of no data rather than of half.
        kept.clear();
        texts.clear();
    }
    return Dump({{"question", PageMessage(GridClearQuestion(kept, texts))}});
}

Session::Session() : grids_(MakeGridMethods()) {}
Session::~Session() = default;

namespace {

// The precision a request asks for: its word, or the default (fast) when it names none.
std::optional<estimation::Precision> PrecisionOf(const json& in)
{
    // value() throws when the request is not an object or the word is not a string, so this must
    // be called inside the callers' try blocks.
    const std::string word = in.value("precision", std::string());
    if (word.empty() || word == methods::kPrecisionWords[0]) return estimation::Precision::Fast;
    if (word == methods::kPrecisionWords[1]) return estimation::Precision::Extended;
    // An unknown word is not taken as fast: the callers refuse the request.
    return std::nullopt;
}

} // namespace

// Rebuilds the grid's entries from the request, has the matrix and then the whole grid checked,
// and computes and reports from the state the check leaves in `grid`. Check, Compute and Checked
// must therefore follow one another on the same grid.
std::string Session::RunGrid(GridMethod& grid, const std::string& request)
{
    GridEntries entries;
    std::vector<std::vector<std::string>> lower;
    methods::ReportChoices choices;
    bool areaHasLines = false;
    estimation::Precision precision = estimation::Precision::Fast;
    try {
        const json in = json::parse(request);
        entries.Fields = in.value("fields", std::vector<std::string>{});
        entries.Choices = in.value("choices", std::vector<std::string>{});
        for (const std::vector<std::string>& row : in.value("rows", std::vector<std::vector<std::string>>{})) {
            GridRowTexts texts;
            for (std::size_t c = 0; c < texts.size() && c < row.size(); ++c) texts[c] = row[c];
            entries.Rows.push_back(std::move(texts));
        }
        lower = in.value("matrix", std::vector<std::vector<std::string>>{});
        choices.NotesLines = in.value("notes", std::vector<std::string>{});
        areaHasLines = in.value("area_has_lines", false);
        const std::optional<estimation::Precision> asked = PrecisionOf(in);
        // Fast is accepted for every method, whether named or left out; the other precision needs
        // a method marked Precise.
        if (!asked || (*asked != estimation::Precision::Fast && !grid.Method().Precise))
            return Dump({{"ok", false}, {"fatal", "The page asked for a precision this method does not offer."}});
        precision = *asked;
    } catch (const json::exception&) {
        return Dump({{"ok", false}, {"fatal", "The page sent a request the program cannot read."}});
    }
    // The fields in use and the rows their counts give, as the desktop's grid shows them.
    entries.Fields.resize(grid.FieldCaptions().size());
    entries.RowCaptions = grid.RowCaptions(entries.Fields);
    // The fields decide the number of rows, not the request: with 3 captions and 5 rows sent, the
    // last 2 are dropped, and with 2 sent a blank one is added.
    entries.Rows.resize(entries.RowCaptions.size());
    std::vector<std::string> typed;
    for (const GridRowTexts& row : entries.Rows) typed.push_back(row[0]);
    const std::vector<std::string> names = GridVariableNames(entries.RowCaptions, typed);
    const int size = static_cast<int>(entries.Rows.size());
    if (size >= matrix::kMinMatrixSize) {
        lower.resize(static_cast<std::size_t>(size));
        MatrixEntryVerdict matrix = CheckMatrixTexts(size, names, lower);
        // A rejected matrix is not answered here. Its verdict travels in the entries, so that
        // grid.Check settles which complaint the page gets.
        entries.MatrixOk = matrix.Ok;
        entries.Matrix = std::move(matrix.Matrix);
        entries.MatrixMessage = matrix.Message;
        entries.MatrixRow = matrix.Row;
        entries.MatrixColumn = matrix.Column;
    } else {
        // No correlations to check: the identity of the rows' variables.
        entries.MatrixOk = true;
        entries.Matrix = matrix::CorrelationMatrix(size);
        entries.Matrix.SetNames(names);
    }
    // Compute takes no entries: it works on the case this check leaves in the grid, so it may run
    // only after an accepted verdict.
    const GridVerdict verdict = grid.Check(entries);
    if (!verdict.Ok)
        return Dump({{"ok", false},
                     {"message", PageMessage(verdict.Message)},
                     {"field", verdict.Field},
                     {"row", verdict.Row},
                     {"column", verdict.Column},
                     {"in_matrix", verdict.InMatrix},
                     {"matrix_row", verdict.MatrixRow},
                     {"matrix_column", verdict.MatrixColumn}});
    try {
        // The fixed seeds at every case, as the desktop's grid methods and the command line compute.
        if (const std::string failure = grid.Compute(buffers_, 1, nullptr, precision); !failure.empty())
            return Dump({{"ok", false}, {"fatal", PageMessage(failure)}});
        // A reference into the grid's own state, read only after Compute has reported no failure,
        // since Result is dereferenced below.
        const methods::RunOutcome& outcome = grid.Checked();
        choices.Names = grid.ReportNames();
        methods::ReportOutput report = grid.Method().Report(outcome.Texts, *outcome.Result, choices);
        if (areaHasLines) report.Lines.insert(report.Lines.begin(), kReportRule);
        // The battery's profile, as the desktop shows it below the report.
        std::string svg = PowerCurveSvg(grid.Method(), *outcome.Result);
        // The cast yields null for a grid that is not the battery's; for the battery the profile
        // replaces what PowerCurveSvg gave.
        if (const auto* battery = dynamic_cast<const BatteryGrid*>(&grid))
            svg = chart::DrawingSvg(chart::ProfileDrawing(
                chart::BatteryProfileChart(battery->Case().Inputs, battery->Case().Result), chart::TableTextWidth));
        return Dump({{"ok", true},
                     {"lines", report.Lines},
                     {"missing", PageMessage(report.Missing)},
                     {"json", methods::OutcomeJson(outcome)},
                     {"svg", svg}});
    } catch (const std::exception& error) {
        // Exceptions from the report and the charts end here as well as those from computing, so
        // the page still gets a JSON answer.
        return Dump({{"ok", false},
                     {"fatal", PageMessage(EstimationFailureMessage(error.what(), false))}});
    }
}

std::string Session::Run(const std::string& name, const std::string& request)
{
    const methods::MethodDescription* method = FindMethod(name);
    if (!method) return Dump({{"ok", false}, {"fatal", "There is no method \"" + name + "\"."}});
    // Asked before HasForm, which would turn away a grid method that has an input with the Read
    // rule.
    if (GridMethod* grid = FindGrid(grids_, name)) return RunGrid(*grid, request);
    // Its reader is the command line's, which reads files.
    if (!HasForm(*method) || !method->Report)
        return Dump({{"ok", false}, {"fatal", "The " + name + " method reads its inputs from files, which this page cannot do."}});
    std::vector<std::string> texts;
    methods::ReportChoices choices;
    bool areaHasLines = false;
    estimation::Precision precision = estimation::Precision::Fast;
    try {
        const json in = json::parse(request);
        texts = in.value("texts", std::vector<std::string>{});
        choices.NotesLines = in.value("notes", std::vector<std::string>{});
        const int limits = in.value("limits", 0);
        // Any other number, such as 0 or 7, leaves the default of ReportChoices in place, so no
        // value outside the two known ones is cast.
        if (limits == 1 || limits == 2) choices.Limits = static_cast<LimitChoice>(limits);
        areaHasLines = in.value("area_has_lines", false);
        const std::optional<estimation::Precision> asked = PrecisionOf(in);
        if (!asked || (*asked != estimation::Precision::Fast && !method->Precise))
            return Dump({{"ok", false}, {"fatal", "The page asked for a precision this method does not offer."}});
        precision = *asked;
    } catch (const json::exception&) {
        return Dump({{"ok", false}, {"fatal", "The page sent a request the program cannot read."}});
    }
    methods::RunOptions options;
    options.Precision = precision;
    options.Threads = 1; // WebAssembly opened from a file has no threads
    // Lent, not copied: the next run through here goes on where this one stops. RunGrid does not
    // hand it on, so grid runs leave it where it stood.
    options.Stream = &stream_;
    try {
        // The texts are moved away here; the report below must read them from outcome.Texts.
        const methods::RunOutcome outcome = methods::RunMethod(*method, std::move(texts), buffers_, options);
        // Field counts the inputs from 1, so a refusal with Field 2 takes its key from Inputs[1].
        // Result is not touched until the verdict is Ok.
        if (!outcome.Verdict.Ok)
            return Dump({{"ok", false},
                         {"field", outcome.Verdict.Field},
                         {"key", method->Inputs[static_cast<std::size_t>(outcome.Verdict.Field) - 1].Key},
                         {"message", PageMessage(outcome.Verdict.Message)}});
        const methods::MethodResult& result = *outcome.Result;
        // The inputs were accepted but the case gives no report, so the answer names no field.
        if (!result.Fatal.empty()) return Dump({{"ok", false}, {"fatal", PageMessage(result.Fatal)}});
        methods::ReportOutput report = method->Report(outcome.Texts, result, choices);
        // The viewer's rule line between two reports, as the report head puts it.
        if (areaHasLines) report.Lines.insert(report.Lines.begin(), kReportRule);
        return Dump({{"ok", true},
                     {"lines", report.Lines},
                     {"missing", PageMessage(report.Missing)},
                     {"json", methods::OutcomeJson(outcome)},
                     {"svg", PowerCurveSvg(*method, result)}});
    } catch (const std::exception& error) {
        // The exception's own text goes in the brackets, and PageMessage turns the two '\r' before
        // them into a blank line.
        return Dump({{"ok", false},
                     {"fatal", PageMessage(std::string("The computation could not be carried out; no report was written.\r\r(") +
                                           error.what() + ")")}});
    }
}

} // namespace tarnwick::web
