// Fuzz target: the conversion and checks of the four typed inputs, and the classical figures
// of every accepted case. The input is split at line feeds into the four texts.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/Classical.h"
#include "checks/InputChecks.h"
#include "fuzz/Require.h"
#include "results/ReportText.h"

namespace {

// The field rules' warnings and beeps go nowhere here.
class SilentNotifier final : public tarnwick::CheckNotifier {
public:
    void Warning(const std::string&) override {}
    void Beep() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tarnwick;
    using fuzz::Require;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // One text through every step of a field's check.
    const std::string whole(input);
    const FieldConversion single = ConvertInputField(whole, kInputCaptions[0]);
    Require(single.Error != single.Message.empty());
    if (!single.Error) {
        // An accepted number: blanks only around it, at least one digit, a finite value.
        Require(single.Text == TrimInputBlanks(whole) && !single.Text.empty());
        Require(single.Text.find_first_of(" \t") == std::string::npos);
        Require(single.Text.find_first_of("0123456789") != std::string::npos);
        Require(std::isfinite(single.Value));
    }
    SilentNotifier silent;
    (void)LimitInputLength(whole, silent);
    (void)FormatInputLine(whole, whole);
    for (const char c : input) (void)IsNumericKey(static_cast<unsigned char>(c));
    // A pasted text goes in whole or not at all: the number's characters only, as they stand
    // in the text, and refused when longer than a field takes.
    if (const std::optional<std::string> pasted = FilterInsertedText(whole, silent)) {
        Require(pasted->find_first_not_of("-.0123456789") == std::string::npos);
        Require(whole.find(*pasted) != std::string::npos);
        Require(CheckInsertedLength(*pasted, silent) == (pasted->size() <= static_cast<std::size_t>(kMaxInputLength)));
    }

    std::array<std::string, kComputeInputCount> texts;
    std::size_t at = 0;
    for (std::string& text : texts) {
        const std::size_t end = input.find('\n', at);
        text = std::string(input.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        at = end == std::string_view::npos ? input.size() : end + 1;
    }
    const InputVerdict verdict = CheckComputeInputs(texts);
    if (!verdict.Ok) {
        Require(verdict.Field >= 1 && verdict.Field <= kComputeInputCount && !verdict.Message.empty());
        return 0;
    }
    Require(verdict.Field == 0 && verdict.Inputs.SD > 0 && verdict.Inputs.N >= 3);

    // The classical figures finish (the harness's -timeout bounds them) and are finite or an error.
    const ComputeInputs& in = verdict.Inputs;
    try {
        const analysis::TTestResult t = analysis::SingleCaseTTest(in.N, in.Mean, in.SD, in.Score);
        Require(t.OneTailedP >= 0 && t.OneTailedP <= 0.5 && t.TwoTailedP >= 0 && t.TwoTailedP <= 1);
    } catch (const analysis::ClassicalError&) {
    }
    const double zcc = (in.Score - in.Mean) / in.SD;
    if (!std::isfinite(zcc)) return 0;
    try {
        const analysis::NoncentralInterval ci = analysis::NoncentralTInterval(in.N, zcc);
        Require(std::isfinite(ci.EffectLower) && std::isfinite(ci.EffectUpper) && ci.EffectLower <= ci.EffectUpper);
        Require(ci.PctLower >= 0 && ci.PctUpper <= 100 && ci.PctLower <= ci.PctUpper);
    } catch (const analysis::ClassicalError&) {
    }
    return 0;
}
