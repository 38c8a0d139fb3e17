#include "worksheet/ComputeCommand.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include "platform/Platform.h"
#include "viewer/TemplateResults.h"
#include "worksheet/ControlDataKeeper.h"
#include "worksheet/GridWiring.h"
#include "worksheet/ItemGridTable.h"
#include "worksheet/WorksheetControls.h"
#include "worksheet/WorksheetMode.h"

namespace tarnwick {

ComputeCommand::ComputeCommand(QWidget& form, WorksheetControls& controls, WorksheetMode& mode,
                               platform::Platform& platform, GridWiring& grid, ControlDataKeeper& keeper)
    : form_(form), controls_(controls), mode_(mode), platform_(platform), grid_(grid), keeper_(keeper)
{
}

void ComputeCommand::cmdComputeClick()
{
    // The program's own rule, the one the command line uses too: fields in order, the first
    // rejection shown and focused.
    if (controls_.grdData->Enabled()) {
        if (!grid_.CheckGridEntries()) return;
        // Rows that a smaller count put out of use go now: the data computed are those shown.
        controls_.grdData->DropKeptRows();
    } else {
        std::vector<std::string> texts = controls_.FieldTexts(mode_.InputCount());
        for (std::string& choice : controls_.ChoiceTexts()) texts.push_back(std::move(choice));
        const InputVerdict<> verdict = mode_.Check(texts);
        if (!verdict.Ok) {
            platform_.Warning(verdict.Message);
            if (const int field = mode_.FieldOfKey(verdict.Key); field >= 0) SelectRejectedField(controls_.Inputs[field]);
            return;
        }
    }

    // Keeping the control data for the next start is a convenience: its failure is told,
    // and the results are computed all the same.
    keeper_.SaveCurrentData();

    platform_.SetBusyCursor(true);
    const std::string failure = mode_.Compute();
    platform_.SetBusyCursor(false);
    if (!failure.empty()) {
        platform_.Error(failure);
        return;
    }

    if (viewer_) {
        // In the worksheet's place, so that each program's viewer opens over its own worksheet.
        if (!viewer_->isVisible()) viewer_->move(form_.pos());
        viewer_->show();
        form_.hide();
        viewer_->ShowProgramCaption();
    }
    ComposeReport();
}

void ComputeCommand::ComposeReport()
{
    if (!viewer_) return;
    const WorksheetControls& c = controls_;
    WorksheetReportHead head;
    head.NotesCaption = c.lblComments->text().toStdString();
    head.NotesLines = c.NotesLines();
    for (int k = 0; k < kInputFieldCount; ++k)
        head.Inputs.push_back({c.Inputs[k]->isVisibleTo(&form_), c.Labels[k]->text().toStdString(),
                               c.Inputs[k]->text().toStdString()});
    head.Limits = static_cast<LimitChoice>(c.RadioGroup1ItemIndex());
    const std::vector<std::string> lines = mode_.ReportLines(head, !viewer_->ResultLines().empty());
    if (platform::ReportPicture picture = mode_.Picture()) viewer_->AddResultLines(lines, std::move(picture));
    else viewer_->AddResultLines(lines);
}

} // namespace tarnwick
