#pragma once
// The worksheet's Compute command: the inputs checked through the mode (the first rejection
// told and its field, grid cell or matrix cell focused), the control data kept, the mode's
// computation, and its report appended to the results viewer, which opens in the
// worksheet's place.
class QWidget;

namespace tarnwick {

namespace platform {
class Platform;
}
class ControlDataKeeper;
class GridWiring;
class TfrmTemplateResults;
class WorksheetMode;
struct WorksheetControls;

class ComputeCommand {
public:
    ComputeCommand(QWidget& form, WorksheetControls& controls, WorksheetMode& mode, platform::Platform& platform,
                   GridWiring& grid, ControlDataKeeper& keeper);

    // The viewer that Compute shows and writes its report into (none: Compute only computes).
    void SetViewer(TfrmTemplateResults* viewer) { viewer_ = viewer; }
    TfrmTemplateResults* Viewer() const { return viewer_; }

    void cmdComputeClick();
    // Appends the report of the last computation to the viewer's text.
    void ComposeReport();

private:
    QWidget& form_;
    WorksheetControls& controls_;
    WorksheetMode& mode_;
    platform::Platform& platform_;
    GridWiring& grid_;
    ControlDataKeeper& keeper_;
    TfrmTemplateResults* viewer_ = nullptr;
};

} // namespace tarnwick
