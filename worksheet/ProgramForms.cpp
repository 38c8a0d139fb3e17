/*
 * Builds the worksheet and its results viewer, then links them: the worksheet gets the viewer to
 * report into, the viewer gets the worksheet's identity, the worksheet itself and its data paths.
 */
#include "worksheet/ProgramForms.h"

#include <string>
#include <vector>

#include "viewer/TemplateResults.h"
#include "worksheet/TemplateForm.h"

namespace tarnwick {

// Defined here because the header only declares the two form classes, which unique_ptr must see
// whole to delete.
Forms::Forms() = default;
Forms::Forms(Forms&&) noexcept = default;
Forms& Forms::operator=(Forms&&) noexcept = default;
Forms::~Forms() = default;

Forms CreateForms(platform::Platform& platform, std::unique_ptr<WorksheetMode> mode)
{
    Forms forms;
    forms.frmTemplate = std::make_unique<TfrmTemplate>(platform, mode ? std::move(mode) : MakeSingleTaskMode());
    forms.frmTemplateResults = std::make_unique<TfrmTemplateResults>(platform);
    forms.frmTemplate->SetResultsForm(forms.frmTemplateResults.get());
    forms.frmTemplateResults->SetIdentity(forms.frmTemplate->Identity());
    forms.frmTemplateResults->SetWorksheet(forms.frmTemplate.get());
    TfrmTemplate* sheet = forms.frmTemplate.get();
    // Captures the form's own address, which stays good when `forms` moves; the paths are read at
    // each call.
    forms.frmTemplateResults->SetProtectedFiles([sheet] {
        const ControlDataPaths paths = sheet->DataPaths();
        return std::vector<std::string>{paths.Save, paths.Load};
    });
    return forms;
}

} // namespace tarnwick
