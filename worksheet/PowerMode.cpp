#include "worksheet/PowerMode.h"

#include <new>
#include <optional>

#include "analysis/CaseFigures.h"
#include "chart/PowerCurve.h"
#include "common/Text.h"
#include "methods/PowerMethods.h"

namespace tarnwick {

namespace {

constexpr int kSampleSizeField = 4;

// The fields' captions are the method's numeric inputs', the unused field's the template's.
std::array<const char*, kInputFieldCount> PowerCaptions()
{
    std::array<const char*, kInputFieldCount> captions = kInputCaptions;
    std::size_t k = 0;
    for (const InputDescription& input : methods::DeficitPowerMethod().Inputs)
        if (!IsChoiceRule(input.Rule) && k < captions.size()) captions[k++] = input.Caption;
    return captions;
}

class PowerMode final : public WorksheetMode {
public:
    explicit PowerMode(ProgramIdentity identity) : identity_(std::move(identity)) {}
    const methods::MethodDescription& Method() const override { return methods::DeficitPowerMethod(); }
    const std::array<const char*, kInputFieldCount>& Captions() const override
    {
        static const std::array<const char*, kInputFieldCount> captions = PowerCaptions();
        return captions;
    }
    const ProgramIdentity& Identity() const override { return identity_; }
    bool UsesLimitChoice() const override { return false; }
    int SampleSizeLetterField() const override { return kSampleSizeField; }

    std::vector<ChoiceList> ChoiceLists() const override
    {
        std::vector<ChoiceList> lists;
        for (const InputDescription& input : Method().Inputs)
            if (input.Rule == InputRule::Choice) lists.push_back({input.Caption, methods::ChoiceWords(input)});
        return lists;
    }

    std::string Compute() override
    {
        curve_.reset();
        try {
            methods::CaseBuffers buffers;
            distrib::UniformStream fresh; // the fixed seeds, as the command line
            result_ = Method().Compute(checked_.Verdict.Inputs, {0, buffers, estimation::Precision::Fast, estimation::VariateReuse::Off,
                                                 fresh});
            if (!result_.Fatal.empty()) return EstimationFailureMessage(analysis::PlainFailureText(result_.Fatal), false);
            const auto& computed = *static_cast<const methods::PowerCase*>(result_.Figures.get());
            try {
                curve_ = chart::PowerCurveChart{methods::PowerCurveTitle(computed), methods::PowerCurveOfCase(computed)};
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception&) {
                // The report stands without its curve.
            }
        } catch (const std::bad_alloc&) {
            return OutOfMemoryFailure();
        }
        return {};
    }

    std::vector<std::string> ReportLines(const WorksheetReportHead& head, bool areaHasLines) const override
    {
        const auto& computed = *static_cast<const methods::PowerCase*>(result_.Figures.get());
        PowerReportContent content = computed.Report;
        content.Identity = identity_;
        content.NotesCaption = head.NotesCaption;
        content.NotesLines = head.NotesLines;
        content.Inputs = head.Inputs;
        // A field left blank (n or the target, alpha, the studies) is left out, as on the command line.
        for (ReportInputField& field : content.Inputs)
            if (TrimInputBlanks(field.Text).empty()) field.Visible = false;
        // Then the lists' choices, as the command line shows those given.
        const auto inputs = Method().Inputs;
        for (std::size_t i = 0; i < inputs.size() && i < checked_.Verdict.Inputs.size(); ++i)
            if (inputs[i].Rule == InputRule::Choice)
                content.Inputs.push_back({true, inputs[i].Caption,
                                          methods::ChoiceWords(inputs[i])[static_cast<std::size_t>(checked_.Verdict.Inputs[i])]});
        return ComposePowerReportLines(content, computed.Figures, areaHasLines);
    }

    platform::ReportPicture Picture() const override
    {
        if (!curve_) return {};
        return chart::PowerCurvePicture(*curve_);
    }

private:
    ProgramIdentity identity_;
    methods::MethodResult result_;
    std::optional<chart::PowerCurveChart> curve_;
};

} // namespace

std::unique_ptr<WorksheetMode> MakePowerMode(ProgramIdentity identity)
{
    return std::make_unique<PowerMode>(std::move(identity));
}

} // namespace tarnwick
