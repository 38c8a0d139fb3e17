/*
 * Turns a method's outputs into printable text. A key is looked up among the outputs, the number
 * found is formatted with its unit, and the "caption = value" parts are joined behind a lead. The
 * line and sentence builders share one composer and differ only in the lead and the capital. A
 * missing number turns the result into nullopt, which AddFigureLine later skips, while an unknown
 * key throws.
 */
#include "results/FigureLines.h"

#include <stdexcept>

#include "common/NumberFormat.h"

namespace tarnwick {

namespace {

std::optional<std::string> Compose(const std::vector<analysis::Field>& outputs,
                                   std::initializer_list<std::string_view> keys, std::string_view lead,
                                   std::string_view joiner, bool capitalise)
{
    std::string line(lead);
    bool first = true;
    for (const std::string_view key : keys) {
        const analysis::Field& output = OutputOf(outputs, key);
        const std::optional<std::string> value = FigureValue(output);
        // One missing number discards the parts already built as well, so a half-filled line never
        // gets out.
        if (!value) return std::nullopt;
        if (!first) line += joiner;
        line += (first && capitalise ? Capitalised(output.Caption) : std::string(output.Caption)) + " = " + *value;
        first = false;
    }
    return line;
}

} // namespace

const analysis::Field& OutputOf(const std::vector<analysis::Field>& outputs, std::string_view key)
{
    for (const analysis::Field& output : outputs)
        if (key == output.Key) return output;
    throw std::logic_error("a report names the output \"" + std::string(key) + "\", which its method does not have");
}

std::optional<std::string> FigureValue(const analysis::Field& output)
{
    // The separator is asked for on each call, and the unit is added only when there is a number
    // to carry it.
    std::optional<std::string> text = analysis::PrintedText(output, DecimalSeparator());
    if (text) *text += OutputUnit(output.Kind);
    return text;
}

std::optional<std::string> FigureLine(const std::vector<analysis::Field>& outputs,
                                      std::initializer_list<std::string_view> keys, std::string_view lead,
                                      std::string_view joiner)
{
    return Compose(outputs, keys, lead, joiner, false);
}

std::optional<std::string> FigureSentence(const std::vector<analysis::Field>& outputs,
                                          std::initializer_list<std::string_view> keys, std::string_view joiner)
{
    return Compose(outputs, keys, " ", joiner, true);
}

std::string Capitalised(std::string text)
{
    // Plain range tests keep this independent of the locale: 't' - 'a' + 'A' gives 'T', while a
    // digit or the first byte of a UTF-8 letter stays as it is.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

void AddFigureLine(std::vector<std::string>& lines, std::optional<std::string> line)
{
    if (line) lines.push_back(std::move(*line));
}

} // namespace tarnwick
