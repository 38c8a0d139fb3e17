#pragma once
// A report's figure lines, composed from the method's outputs: each output's caption, its
// number as its kind prints (with the report's decimal separator) and its unit. A report names
// the outputs a line shows; the sections, verdicts and sentences around them are its own prose.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/Dissociation.h"

namespace tarnwick {

// The output under `key`. std::logic_error when there is none: a report that names an output
// its method does not have.
const analysis::Field& OutputOf(const std::vector<analysis::Field>& outputs, std::string_view key);

// An output's number as a report prints it, with its unit ("0.0328915", "3,2891%"); nothing when
// it is missing.
std::optional<std::string> FigureValue(const analysis::Field& output);

// `lead`, then "caption = value" of each named output in order, joined by `joiner`:
// " t = -0.6667, df = 27, two-tailed probability = 0.5106195". Nothing when any of them is
// missing: the report then says so in its own words.
std::optional<std::string> FigureLine(const std::vector<analysis::Field>& outputs,
                                      std::initializer_list<std::string_view> keys, std::string_view lead,
                                      std::string_view joiner = ", ");

// A line that opens with its first output, whose caption is then capitalised:
// " One-tailed probability = 0.0328915".
std::optional<std::string> FigureSentence(const std::vector<analysis::Field>& outputs,
                                          std::initializer_list<std::string_view> keys,
                                          std::string_view joiner = ", ");

// `text` with its first letter made a capital (an ASCII one; any other first character as it is).
std::string Capitalised(std::string text);

// Appends the line when there is one.
void AddFigureLine(std::vector<std::string>& lines, std::optional<std::string> line);

} // namespace tarnwick
