#pragma once
// A worksheet's control data kept for the next patient: loaded into the fields, the grid and
// the matrix window at start-up, saved after Compute, erased by Clear Data, each through the
// control-data store and with its messages on the platform.
#include "controldata/ControlDataStore.h"
#include "common/ExeFolder.h"

namespace tarnwick {

namespace platform {
class Platform;
}
class GridWiring;
class WorksheetMode;
struct WorksheetControls;

class ControlDataKeeper {
public:
    ControlDataKeeper(WorksheetControls& controls, WorksheetMode& mode, platform::Platform& platform, GridWiring& grid);

    // Fills the worksheet from the file kept last time (told and left empty when it cannot be
    // read), then shows the fields the mode uses.
    void LoadPreviousData();
    // False when the file could not be written (the error box, kControlDataNotKept and the
    // reason, has been shown).
    bool SaveCurrentData();
    // Clear Data: empties the worksheet (after asking, when a grid's rows or correlations
    // would go) and erases the kept file.
    void ClearData();

    // Where the control data are written and read (beside the program, or in the user's
    // configuration folder when the program's folder cannot be written), as they stand now.
    ControlDataPaths DataPaths() const;
    ControlDataStore Store() const;

private:
    WorksheetControls& controls_;
    WorksheetMode& mode_;
    platform::Platform& platform_;
    GridWiring& grid_;
};

} // namespace tarnwick
