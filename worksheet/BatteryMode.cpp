#include "worksheet/BatteryMode.h"

#include "chart/ProfileChart.h"
#include "results/BatteryReport.h"

namespace tarnwick {

namespace {

constexpr std::array<const char*, kInputFieldCount> kBatteryCaptions{
    kBatteryCountCaption, kBatteryCutoffCaption, "Input 3", "Input 4", "Input 5", "Input 6 :", "Input 7 :", "Input 8 :",
};

// The battery's fields, grid and checks are BatteryGrid's; this mode shows them on the desktop.
class BatteryMode final : public GridMethodMode<BatteryGrid> {
public:
    explicit BatteryMode(ProgramIdentity identity) : identity_(std::move(identity)) {}
    // The number of tests and the cut-off; the tests stand in the grid, their correlations in
    // the matrix window.
    int SavedInputCount() const override { return 2; }
    const std::array<const char*, kInputFieldCount>& Captions() const override { return kBatteryCaptions; }
    const ProgramIdentity& Identity() const override { return identity_; }
    bool UsesLimitChoice() const override { return false; }

    std::string Compute() override
    {
        methods::CaseBuffers buffers;
        return grid_.Compute(buffers, 0, nullptr);
    }

    std::vector<std::string> ReportLines(const WorksheetReportHead& head, bool areaHasLines) const override
    {
        const methods::BatteryCase& computed = grid_.Case();
        BatteryReportContent content;
        content.Identity = identity_;
        content.NotesCaption = head.NotesCaption;
        content.NotesLines = head.NotesLines;
        return ComposeBatteryReportLines(content, computed.Inputs, computed.Result, areaHasLines);
    }

    platform::ReportPicture Picture() const override
    {
        const methods::BatteryCase& computed = grid_.Case();
        return chart::ChartPicture(chart::BatteryProfileChart(computed.Inputs, computed.Result));
    }

private:
    ProgramIdentity identity_;
};

} // namespace

std::unique_ptr<WorksheetMode> MakeBatteryMode(ProgramIdentity identity)
{
    return std::make_unique<BatteryMode>(std::move(identity));
}

} // namespace tarnwick
