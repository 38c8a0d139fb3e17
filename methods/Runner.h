#pragma once
// The one path from what a user typed to what every front end writes: the texts of a method's
// inputs go through the one check loop, the checked values to the method's Compute, and the
// outputs to the report, the JSON object or a batch row.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "methods/Method.h"

namespace tarnwick::methods {

// The precisions of the draws' normal probabilities by their words, in the order of
// estimation::Precision (fast, the default, then extended), and what a front end calls the choice.
inline constexpr const char* kPrecisionWords[] = {"fast", "extended"};
inline constexpr const char* kPrecisionCaption = "Normal probabilities of the draws:";

struct RunOptions {
    unsigned Threads = 0; // 0: one per core
    estimation::Precision Precision = estimation::Precision::Fast;
    estimation::VariateReuse Reuse = estimation::VariateReuse::Off;
    // The caller's generator stream, which the draws continue (the desktop's process stream);
    // null: a fresh stream at the fixed seeds (the command line, the batch).
    distrib::UniformStream* Stream = nullptr;
    // What the method's own reader made of its Read inputs (ComputeContext::Data), or null.
    const void* Data = nullptr;
};

// One case run: its texts as typed, the check's verdict (which input was refused, and why) and,
// when the inputs passed, the method's result.
struct RunOutcome {
    const MethodDescription* Method = nullptr;
    std::vector<std::string> Texts;
    InputVerdict<> Verdict;
    std::optional<MethodResult> Result;
};

// The check loop over `texts` (in the order of the method's inputs; a missing one is blank),
// an optional number left blank not checked and NaN among the values; the verdict's Field
// counts every input.
InputVerdict<> CheckMethodInputs(const MethodDescription& method, std::span<const std::string> texts);

// Checks `texts` (in the order of the method's inputs; a missing one is blank) and computes a
// case that passes. An optional number left blank is not checked and is NaN to Compute.
RunOutcome RunMethod(const MethodDescription& method, std::vector<std::string> texts, CaseBuffers& buffers,
                     const RunOptions& options = {});

// How a form shows one input: the label its messages name it by ("" keeps the input's own
// caption), and whether the form's layout holds it, so that it must be given even where the
// method lets it be left out (a task's row in use).
struct InputShown {
    std::string Caption;
    bool Required = false;
};

// RunMethod's two halves, for a front end that does something between them (the desktop keeps
// the control data of inputs that passed; the batch checks rows as it reads them and computes
// them on its workers): the check, which leaves the outcome without a result, and the
// computation of an outcome whose inputs passed. `shown`, when given, holds one entry per
// input; `typed`, when given, the texts as the user typed them, which the messages quote (a
// batch's cells before their decimal commas were read as points).
RunOutcome CheckMethod(const MethodDescription& method, std::vector<std::string> texts,
                       std::span<const InputShown> shown = {}, std::span<const std::string> typed = {});
void ComputeOutcome(RunOutcome& outcome, CaseBuffers& buffers, const RunOptions& options = {});

// The method's Compute of checked values (CheckMethod's verdict), in the caller's stream or
// from the fixed seeds: what ComputeOutcome runs.
MethodResult ComputeValues(const MethodDescription& method, std::span<const double> values, CaseBuffers& buffers,
                           const RunOptions& options = {});

// The one JSON shape of a run (ResultJson): the method's name, each input given (a required one
// always, an optional one when typed) as typed, every output, and the error: the refused input's
// message, else the result's failures, else null.
std::string OutcomeJson(const RunOutcome& outcome);

// A batch row's result cells: for each column, the printed text ('.' decimals) of the output of
// that key; nothing for a figure not computed or a key the case has not (the other test of a
// method with two). The last column, "error", is not filled here.
std::vector<std::optional<std::string>> RowTexts(const std::vector<std::string>& columns, const MethodResult& result);

} // namespace tarnwick::methods
