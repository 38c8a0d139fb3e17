#pragma once
// A desktop program's two windows, the worksheet and the results viewer, created in start-up
// order and linked to each other.
#include <memory>

namespace tarnwick {

namespace platform {
class Platform;
}
class TfrmTemplate;
class TfrmTemplateResults;
class WorksheetMode;

struct Forms {
    std::unique_ptr<TfrmTemplate> frmTemplate;
    std::unique_ptr<TfrmTemplateResults> frmTemplateResults;
    Forms();
    Forms(Forms&&) noexcept;
    Forms& operator=(Forms&&) noexcept;
    ~Forms();
};
// The single-task program's forms, or those of `mode`.
Forms CreateForms(platform::Platform& platform, std::unique_ptr<WorksheetMode> mode = nullptr);

} // namespace tarnwick
